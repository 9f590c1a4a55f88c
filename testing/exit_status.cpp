// A stand-in for galdern.exe in the tests of the nightly batch file under Wine: it ends at once
// with the status that GALDERN_TEST_STATUS holds in hexadecimal, as a program that Windows could
// not run to its end does (0xC0000139, an entry point missing from a system library).
#include <windows.h>

#include <cstdlib>

int main() {
  const char* status = std::getenv("GALDERN_TEST_STATUS");
  ExitProcess(status == nullptr ? 0 : static_cast<UINT>(std::strtoul(status, nullptr, 16)));
}
