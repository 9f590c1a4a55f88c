// Windows XP has no GetTickCount64, which the C++ runtime's thread library imports for its timed
// waits (Vista and later): the 32-bit programs, which start on XP, take this one instead. It
// counts the same milliseconds from the performance counter, which XP has; the thread library
// only ever subtracts two of them.
#include <windows.h>

namespace {

ULONGLONG WINAPI TickCount64() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  auto ticks = static_cast<ULONGLONG>(now.QuadPart);
  auto perSecond = static_cast<ULONGLONG>(frequency.QuadPart);
  return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

}  // namespace

// The pointer that the library calls through: defined here, the linker takes it before it
// searches the system's import library, and the program imports no GetTickCount64.
extern "C" ULONGLONG(WINAPI* const galdern_tick_count_64)() __asm__("__imp__GetTickCount64@0");
ULONGLONG(WINAPI* const galdern_tick_count_64)() = TickCount64;
