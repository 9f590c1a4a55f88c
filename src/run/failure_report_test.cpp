/*
 * Checks the location part of a failure report in two ways: by raising a failure and reading back
 * its formatted place, and by walking the source tree to see that each program file is either
 * numbered or listed as making no failing call. The second test reads the sources as text, so it
 * needs the tree on the disk when it runs.
 */
#include "run/failure_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace galdern {
namespace {

namespace fs = std::filesystem;

TEST(FailureLocationTest, NamesTheLineOfTheRaisingCallInHex) {
  try {
    RaiseFailure(FailureCode::kDiskFull);  // a file outside the program: number 0
  } catch (const RunFailure& failure) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "0000:%04X", __LINE__ - 3);
    EXPECT_EQ(FailureLocation(failure.where()), expected);
    EXPECT_EQ(failure.code(), FailureCode::kDiskFull);
    return;
  }
  FAIL() << "nothing raised";
}

// Every source file of the program that may make a failing call has its number, so that no
// failure report says 0000. A file that makes none is named here, and is checked for calls that
// would.
TEST(FailureLocationTest, EverySourceFileThatMayFailHasItsNumber) {
  const std::vector<std::string> failsNever = {
      "src/base/code_page.cpp",         "src/base/dos_names.cpp",
      "src/base/failure.cpp",           "src/host/host_errors.cpp",
      "src/host/posix_errors.cpp",      "src/host/console_utf8.cpp",
      "src/host/posix_locks.cpp",       "src/host/posix_terminal.cpp",
      "src/host/win32_errors.cpp",      "src/host/posix_walk.cpp",
      "src/host/posix_interrupter.cpp", "src/input/system_directory.cpp",
      "src/ranking/rank_table.cpp",     "src/run/command_line.cpp",
      "src/run/diagnostic.cpp",         "src/host/posix_accounts.cpp",
      "src/host/win32_xp.cpp",          "src/host/posix_console.cpp",
      "src/host/posix_fd.cpp",          "src/host/posix_system.cpp",
      "src/host/posix_processes.cpp",   "src/ranking/tenth_best.cpp",
  };
  const fs::path root = GALDERN_SOURCE_DIR;
  std::span<const std::string_view> numbered = NumberedSourceFiles();
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    // Forward slashes on every platform, as both lists spell their names.
    std::string name = fs::relative(entry.path(), root).generic_string();
    if (entry.path().extension() != ".cpp" || name.ends_with("_test.cpp")) continue;
    bool listed = std::find(numbered.begin(), numbered.end(), name) != numbered.end();
    bool exempt = std::find(failsNever.begin(), failsNever.end(), name) != failsNever.end();
    EXPECT_TRUE(listed || exempt) << name << " has no number for its failure reports";
    // The search is plain text, so a mention in a comment or a string counts as a call. A name in
    // both lists, as src/host/win32_errors.cpp is, keeps its number and is still searched.
    if (!exempt) continue;
    std::ostringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    for (const char* call :
         {"RaiseFailure(", "RaiseHostError(", "channels.", "host.", "->Close("}) {
      if (name == "src/base/failure.cpp" && std::string_view(call) == "RaiseFailure(") continue;
      EXPECT_EQ(text.str().find(call), std::string::npos) << name << " calls " << call;
    }
  }
}

}  // namespace
}  // namespace galdern
