/*
 * Runs the whole sequence on real files in the current directory and compares the exit status, the
 * console bytes and the reports with what is expected. A test writes Config.Ra and the user file,
 * sets a fault or a special clock where it needs one, then calls Run and looks at what is left
 * behind. Line numbers in failure reports are masked as ####, so the tests pin the file that
 * raised a failure but not its line.
 */
#include "run/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <regex>

#include "input/user_file.h"
#include "testing/console_text.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

using kit::EncodeConfig;
using kit::EncodeUserFile;
using kit::ReadFile;
using kit::SameBytes;
using kit::UserFixture;
using kit::WriteFile;
using namespace kit;

// The test framework builds a new fixture for each test, so faults and counters set on host do not
// reach the next one. Within a test they do: a loop that calls Run several times must clear the
// console text itself.
class RunTest : public ::testing::Test {
 protected:
  void WriteBbs(const kit::ConfigFixture& config, const std::vector<UserFixture>& users,
                const std::string& usersFile = "users.bbs") {
    WriteFile("Config.Ra", EncodeConfig(config));
    WriteFile(usersFile, EncodeUserFile(users));
  }
  // The folder is joined to the report name as it stands, so a dir that is not empty must end in a
  // separator. The parameter hides the member of the same name.
  bool AnyReportExists(const std::string& dir = "") {
    for (const char* report : kReports) {
      if (std::filesystem::exists(dir + report)) return true;
    }
    return false;
  }

  // Declared before host, so it is built first and destroyed last.
  kit::CurrentTempDir dir;
  kit::TestHost host;
};

TEST_F(RunTest, ACompleteRunWritesNineLinesAndTheFourGoldenFiles) {
  // Made in lower case while Config.Ra says TXT\, so the run also has to find the folder without
  // regard to case.
  std::filesystem::create_directory("txt");
  WriteBbs({"TXT\\", "", "Mi BBS"}, kit::GoldenUsers());
  EXPECT_EQ(galdern::Run(host.files, host.console), kExitComplete);
  EXPECT_TRUE(SameBytes(CompleteConsole("TXT\\"), host.console.text));
  EXPECT_EQ(host.files.syncs, 1);
  // With the variable set, even to nothing, each golden file is overwritten before it is compared,
  // so the comparison then only repeats what was just written.
  bool update = std::getenv("GALDERN_UPDATE_GOLDEN") != nullptr;
  for (const char* report : kReports) {
    std::string written = ReadFile(std::string("txt/") + report);
    std::filesystem::path golden = std::filesystem::path(GALDERN_GOLDEN_DIR) / report;
    if (update) WriteFile(golden, written);
    EXPECT_TRUE(SameBytes(ReadFile(golden), written)) << report;
  }
}

// The name is joined to UserDir with no separator added: C:\RA gives c:\rausers.bbs, not a file in
// c:\ra. No user file is written, so each case ends with the missing-file status, before any
// report is begun.
TEST_F(RunTest, TheUserFilePathIsLowerCasedAndProbedAsBuilt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\RA\\", "c:\\ra\\users.bbs"},
      {"C:\\RA", "c:\\rausers.bbs"},
      {"MSG\\\x8E\x99", "msg\\\x8E\x99users.bbs"},  // code page letters keep their case
      {"", "users.bbs"},
  };
  for (const auto& [userDir, path] : cases) {
    EXPECT_EQ(UserFilePath(userDir), path);
    WriteFile("Config.Ra", EncodeConfig({"OUT\\", std::string(userDir), "X"}));
    host.console.text.clear();
    EXPECT_EQ(galdern::Run(host.files, host.console), kExitUserFileMissing);
    EXPECT_TRUE(SameBytes(std::string(kOpening) + " ** error: El archivo \"" + std::string(path) +
                              "\" no existe.\x07\r\n",
                          host.console.text));
    EXPECT_FALSE(AnyReportExists());
  }
}

TEST_F(RunTest, WithoutConfigRaEverythingIsInTheCurrentDirectory) {
  // Upper case on the disk, while the run asks for users.bbs.
  WriteFile("USERS.BBS", EncodeUserFile(kit::GoldenUsers()));
  EXPECT_EQ(galdern::Run(host.files, host.console), kExitComplete);
  EXPECT_EQ(host.console.text, CompleteConsole(""));
  EXPECT_THAT(host.console.diagnostics,
              ::testing::StartsWith(
                  "galdern: Config.Ra: none in " + std::filesystem::current_path().string() +
                  " (the directory galdern runs in); its settings are read as empty\n"));
  EXPECT_FALSE(std::filesystem::exists("Config.Ra")) << "nothing the run did not make is made";
  for (const char* report : kReports) EXPECT_TRUE(std::filesystem::exists(report)) << report;
}

TEST_F(RunTest, TooManyRecordsIsAnOverflowBeforeAnyReport) {
  WriteBbs({"", "", ""}, {});
  // Grows the file to 33,292,288 bytes without encoding any records. The scan of the user file
  // comes before the first report, so no progress line is expected.
  std::filesystem::resize_file("users.bbs", 32768ull * 1016);
  EXPECT_EQ(galdern::Run(host.files, host.console), kExitFailure);
  // The two spaces after GALDERN are right: the module name ends in one and " at address " begins
  // with another.
  EXPECT_TRUE(SameBytes(std::string(kOpening) + "\r\nOverflow in module GALDERN  at address " +
                            kit::FileNumber("src/input/user_file.cpp") + ":####\r\n",
                        MaskLines(host.console.text)));
  EXPECT_FALSE(AnyReportExists());
}

// The disk reports a write-back error only when the run's files are put on it.
TEST_F(RunTest, AWriteBackErrorAtTheEndOfTheRunIsAFailure) {
  WriteBbs({"", "", "Mi BBS"}, kit::GoldenUsers());
  host.files.syncFault = FailureCode::kDeviceIoError;
  EXPECT_EQ(galdern::Run(host.files, host.console), kExitFailure);
  // The channels are closed before the sync, so the full console text of a good run stands ahead
  // of the failure line. The number is that of run.cpp, where the sync is called.
  EXPECT_TRUE(SameBytes(CompleteConsole("") +
                            "\r\nDevice I/O error in module GALDERN  at address " +
                            kit::FileNumber("src/run/run.cpp") + ":####\r\n",
                        MaskLines(host.console.text)));
}

TEST_F(RunTest, AFullDiskInTheThirdPassKeepsWhatWasWritten) {
  WriteBbs({"", "", "Mi BBS"}, kit::GoldenUsers());
  const std::string golden = GALDERN_GOLDEN_DIR;
  // Room for both Ranking files and 700 bytes more: the third report is cut at byte 700 and the
  // fourth is never begun. The cast is needed because braces refuse a narrowing conversion.
  host.files.drive = kit::DriveFaults{
      .room = static_cast<std::size_t>(std::filesystem::file_size(golden + "/Ranking.Asc") +
                                       std::filesystem::file_size(golden + "/Ranking.Ans") + 700)};
  EXPECT_EQ(galdern::Run(host.files, host.console), kExitFailure);
  EXPECT_EQ(ReadFile("Ranking.Asc"), ReadFile(golden + "/Ranking.Asc"));
  EXPECT_EQ(ReadFile("Ranking.Ans"), ReadFile(golden + "/Ranking.Ans"));
  EXPECT_EQ(ReadFile("Inicial.Asc"), ReadFile(golden + "/Inicial.Asc").substr(0, 700));
  EXPECT_FALSE(std::filesystem::exists("Inicial.Ans"));
  EXPECT_EQ(host.files.syncs, 0) << "a failure report does not sync";
  std::string expected = std::string(kOpening) + Progress("Ranking.Asc") + Progress("Ranking.Ans") +
                         Progress("Inicial.Asc") + "\r\nDisk full in module GALDERN  at address " +
                         kit::FileNumber("src/output/summary_report.cpp") + ":####\r\n";
  EXPECT_TRUE(SameBytes(expected, MaskLines(host.console.text)));
}

// A drive fault after the first write-out leaves the report open; the failure report's close
// meets it again.
TEST_F(RunTest, AFailureWhileClosingGivesASecondReportLine) {
  WriteBbs({"", "", ""}, kit::GoldenUsers());
  // One write succeeds before the fault sets in. With no clean write, as in the next test, a
  // single report line is expected.
  host.files.drive = kit::DriveFaults{.write = FailureCode::kDeviceIoError, .cleanWrites = 1};
  EXPECT_EQ(galdern::Run(host.files, host.console), kExitFailure);
  // First the write of the category report, then the close in the failure report.
  std::string line = "\r\nDevice I/O error in module GALDERN  at address ";
  // The two lines differ only in the file number, which shows who made the failing call: the
  // report's write first, then the closing of the channels.
  EXPECT_TRUE(SameBytes(std::string(kOpening) + Progress("Ranking.Asc") + line +
                            kit::FileNumber("src/output/category_report.cpp") + ":####\r\n" + line +
                            kit::FileNumber("src/run/failure_report.cpp") + ":####\r\n",
                        MaskLines(host.console.text)));
}

// A disk that takes nothing, or a drive that fails the emptying or the first write of a report:
// one failure report, and the run ends there.
TEST_F(RunTest, AFailureAtAReportsFirstWriteIsReportedOnce) {
  struct Case {
    const char* situation;
    kit::DriveFaults drive;
    const char* message;
  };
  const Case cases[] = {
      {"no room", {.room = 0}, "Disk full"},
      {"the emptying", {.truncate = FailureCode::kDiskFull}, "Disk full"},
      {"the first write", {.write = FailureCode::kDeviceIoError}, "Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    host.console.text.clear();
    WriteBbs({"", "", ""}, kit::GoldenUsers());
    host.files.drive = c.drive;
    EXPECT_EQ(galdern::Run(host.files, host.console), kExitFailure);
    // All three cases bear the number of category_report.cpp. A failure to open a report bears
    // that of report_pass.cpp, as the key prompt test shows, so the emptying is not part of the
    // open.
    EXPECT_TRUE(SameBytes(std::string(kOpening) + Progress("Ranking.Asc") + "\r\n" + c.message +
                              " in module GALDERN  at address " +
                              kit::FileNumber("src/output/category_report.cpp") + ":####\r\n",
                          MaskLines(host.console.text)));
  }
}

TEST_F(RunTest, TheKeyPromptOnlyOnAnInteractiveConsole) {
  for (bool interactive : {false, true}) {
    host.console.text.clear();
    host.console.interactive = interactive;
    WriteBbs({"NOWHERE\\", "", ""}, {});
    EXPECT_EQ(galdern::Run(host.files, host.console), kExitFailure);
    // The progress line is shown before the report is opened, so it appears even though the folder
    // does not exist.
    std::string expected = std::string(kOpening) + Progress("NOWHERE\\Ranking.Asc") +
                           "\r\nPath not found in module GALDERN  at address " +
                           kit::FileNumber("src/output/report_pass.cpp") + ":####\r\n";
    if (interactive) expected += "\r\nHit any key to return to system<key>\r\n";
    EXPECT_TRUE(SameBytes(expected, MaskLines(host.console.text)));
  }
  // Counted over both passes, since nothing resets it between them.
  EXPECT_EQ(host.console.keyWaits, 1);
}

// A clock that moves on to the next day at every reading shows which page read it when.
TEST_F(RunTest, EveryPageOfARunTakesItsOwnDate) {
  WriteBbs({"", "", "X"}, {});
  struct MovingClock final : kit::TestConsole {
    // Steps before it answers, so the first reading is the 18th.
    Date Today() override { return {1999, 12, ++day}; }
    int day = 17;
  } clock;
  kit::MachineFiles files;
  EXPECT_EQ(galdern::Run(files, clock), kExitComplete);
  // Runs on across the reports, so kReports must be in the order they are written: 18 to 23 and 24
  // to 29 for the six pages of each Ranking file, then 30 and 31 for the Inicial files. That uses
  // up December; one more page would expect a 32nd. A page that read the clock twice would leave a
  // gap and fail.
  int day = 18;
  for (const char* report : kReports) {
    std::string written = ReadFile(report);
    std::vector<std::string> stamps;
    static const std::regex kStamp("[0-9]{2}/12/1999");
    for (auto it = std::sregex_iterator(written.begin(), written.end(), kStamp);
         it != std::sregex_iterator(); ++it) {
      stamps.push_back(it->str());
    }
    std::vector<std::string> expected;
    for (int page = 0; page < (std::string_view(report).starts_with("Ranking") ? 6 : 1); ++page) {
      expected.push_back(std::to_string(day++) + "/12/1999");
    }
    EXPECT_EQ(stamps, expected) << report;
  }
}

// An exception of the library (out of memory, say) still ends the run with one report line.
TEST_F(RunTest, AnExceptionFromTheLibraryIsAnUnprintableError) {
  // Real users are needed here: an empty user file adds a warning of its own, and the diagnostics
  // are compared whole.
  WriteBbs({"", "", "X"}, kit::GoldenUsers());
  struct BrokenClock final : kit::TestConsole {
    // First reached after the progress line of Ranking.Asc, while that report is the file being
    // worked on.
    Date Today() override { throw std::runtime_error("no clock"); }
  } broken;
  kit::MachineFiles files;
  EXPECT_EQ(galdern::Run(files, broken), kExitFailure);
  EXPECT_TRUE(SameBytes(std::string(kOpening) + Progress("Ranking.Asc") +
                            "\r\nUnprintable error in module GALDERN  at address " +
                            kit::FileNumber("src/run/run.cpp") + ":####\r\n",
                        MaskLines(broken.text)));
  EXPECT_EQ(broken.diagnostics, "galdern: no clock\n") << "what failed, not the report file";
}

// bad_alloc is also a std::exception, so its handler in RunToEnd must stay ahead of the general
// one. Otherwise the diagnostic would carry the library's own what() text, which differs between
// implementations.
TEST_F(RunTest, RunningOutOfMemoryIsNamedAsSuch) {
  WriteBbs({"", "", "X"}, kit::GoldenUsers());
  struct NoMemory final : kit::TestConsole {
    Date Today() override { throw std::bad_alloc(); }
  } starved;
  kit::MachineFiles files;
  EXPECT_EQ(galdern::Run(files, starved), kExitFailure);
  EXPECT_EQ(starved.diagnostics, "galdern: out of memory\n");
}

}  // namespace
}  // namespace galdern
