/*
 * Runs Channels against a test host whose console collects its text and whose drive can be told to
 * run short of room or to fail. Most checks read the file back after a write, a close or a refused
 * open, since what is on disk at each step is the promise under test. Lengths are picked around
 * the 512-byte buffer: the 513th and 1025th bytes are the ones that force a write-out. Tests that
 * write one file repeatedly build a new Channels each time, because an opened file stays guarded
 * for that object's life.
 */
#include "output/channel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_util.h"

namespace galdern {
namespace {

using kit::ReadFile;
using kit::WriteFile;

using kit::FailureOf;

// The host is declared before channels because members are built in order and channels keeps
// references to the host's files and console.
class ChannelsTest : public ::testing::Test {
 protected:
  kit::CurrentTempDir dir;
  kit::TestHost host;
  Channels channels{host.files, host.console};
};

TEST_F(ChannelsTest, ConsoleLinesEndInCrLfAndNeverShow0xFF) {
  channels.OpenForOutput("cons:", kConsoleChannel);
  channels.WritePlain(kConsoleChannel, {}, true);
  channels.WritePlain(kConsoleChannel, {" \xFE Generando... "}, false);
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and "b" is one. The 300 bytes after it show that a long line is not broken.
  channels.WritePlain(kConsoleChannel,
                      {"a\xFF"
                       "b",
                       "", std::string(300, 'x')},
                      true);
  // 42 needs two of the three positions, so one space goes before it.
  channels.WriteFormatted(kConsoleChannel, "[###]", {42}, true);
  channels.CloseAllChannels();
  EXPECT_EQ(host.console.text,
            "\r\n \xFE Generando... ab" + std::string(300, 'x') + "\r\n[ 42]\r\n");
  // The lower-case device name went to the console and made no disk file of that name.
  EXPECT_FALSE(std::filesystem::exists("cons:"));
}

TEST_F(ChannelsTest, AnExistingFileKeepsItsContentUntilTheFirstWriteOut) {
  WriteFile("Report.Asc", std::string(2000, 'o'));
  channels.OpenForOutput("REPORT.ASC", kReportChannel);
  // Emit's quick copy needs strictly fewer bytes than the free space, so exactly 512 take the path
  // through EmitFilling, which may fill the buffer but must not write it out yet.
  channels.WritePlain(kReportChannel, {std::string(512, 'n')}, false);
  EXPECT_EQ(ReadFile("Report.Asc"), std::string(2000, 'o')) << "512 bytes stay in the buffer";
  // A file takes 0xFF like any other byte, while the console leaves it out.
  channels.WritePlain(kReportChannel, {"\xFF\x1B"}, false);
  EXPECT_EQ(ReadFile("Report.Asc"), std::string(512, 'n'))
      << "the 513th byte emptied the file and wrote them out: no old byte after the new ones";
  channels.CloseChannel(kReportChannel);
  EXPECT_EQ(ReadFile("Report.Asc"), std::string(512, 'n') + "\xFF\x1B");
  EXPECT_FALSE(channels.IsOpen(kReportChannel));
}

TEST_F(ChannelsTest, ClosingHoldsExactlyWhatWasWritten) {
  // The lengths lie on both sides of one full buffer and just past two (2 * 512 + 1 = 1025). With
  // 0 nothing is ever buffered, yet closing must still remove the 3000 old bytes.
  for (std::size_t length : {0u, 1u, 511u, 512u, 513u, 600u, 1025u}) {
    WriteFile("Ranking.Asc", std::string(3000, 'o'));
    Channels run(host.files, host.console);  // a run writes each file once
    run.OpenForOutput("Ranking.Asc", kReportChannel);
    run.WritePlain(kReportChannel, {std::string(length, 'x')}, false);
    run.CloseChannel(kReportChannel);
    EXPECT_EQ(ReadFile("Ranking.Asc"), std::string(length, 'x'));
  }
  EXPECT_EQ(FailureOf([&] { channels.OpenForOutput("NEW\\Made.Ans", kReportChannel); }),
            FailureCode::kPathNotFound);
  // The failed open above must leave no entry behind, so closing that number finds no channel.
  EXPECT_EQ(FailureOf([&] { channels.CloseChannel(kReportChannel); }),
            FailureCode::kBadFileNameOrNumber);
}

TEST_F(ChannelsTest, AnInputFileIsNeverWrittenThroughAnotherName) {
  WriteFile("users.bbs", "the user file");
  // A hard link is a second name for the same file with no path to follow, so only the file's
  // identity can give it away, not its name.
  std::filesystem::create_hard_link("users.bbs", "Ranking.Ans");
  std::vector<std::string> names = {"Ranking.Ans", "USERS.BBS"};
  std::error_code noSymlinks;  // a Windows build without the privilege has none
  std::filesystem::create_symlink("users.bbs", "Inicial.Asc", noSymlinks);
  if (!noSymlinks) names.push_back("Inicial.Asc");
  // ProtectInput stores the identity by value, so the guard does not depend on the file staying
  // open.
  channels.ProtectInput(
      static_cast<Files&>(host.files).Open("users.bbs", Access::kRead)->Identity());
  for (const std::string& report : names) {
    EXPECT_EQ(FailureOf([&] { channels.OpenForOutput(report, kReportChannel); }),
              FailureCode::kFileAlreadyOpen)
        << report;
    // A refused open must leave the number free; the next name in the loop uses it again.
    EXPECT_FALSE(channels.IsOpen(kReportChannel));
  }
  EXPECT_EQ(ReadFile("users.bbs"), "the user file");
  channels.OpenForOutput("Ranking.Asc", kReportChannel);  // any other file is written
  channels.CloseChannel(kReportChannel);
}

// Two report names that lead to one file (a link): the second would replace the first report.
TEST_F(ChannelsTest, AFileWrittenEarlierInTheRunIsNotWrittenAgainThroughAnotherName) {
  std::error_code noSymlinks;
  // Ranking.Asc does not exist yet, so the link points at nothing until the first open creates the
  // file.
  std::filesystem::create_symlink("Ranking.Asc", "Inicial.Asc", noSymlinks);
  if (noSymlinks) GTEST_SKIP() << "no symbolic links here";
  std::filesystem::create_hard_link("Inicial.Asc", "Ranking.Ans", noSymlinks);
  channels.OpenForOutput("Ranking.Asc", kReportChannel);
  channels.WritePlain(kReportChannel, {"the plain report"}, true);
  channels.CloseChannel(kReportChannel);
  // These reach the first report through a link, through another letter case and through a link
  // made from the link.
  for (const char* other : {"Inicial.Asc", "RANKING.ASC", "Ranking.Ans"}) {
    EXPECT_EQ(FailureOf([&] { channels.OpenForOutput(other, kReportChannel); }),
              FailureCode::kFileAlreadyOpen)
        << other;
  }
  EXPECT_EQ(ReadFile("Ranking.Asc"), "the plain report\r\n");
  channels.OpenForOutput("cons:", kReportChannel);  // the console is no file
  channels.CloseChannel(kReportChannel);
}

TEST_F(ChannelsTest, TheSameFileMayNotBeOpenTwice) {
  channels.OpenForOutput("Inicial.Asc", 3);
  EXPECT_EQ(FailureOf([&] { channels.OpenForOutput("INICIAL.ASC", 4); }),
            FailureCode::kFileAlreadyOpen);
  // Here the number is taken, not the file; both raise the same failure.
  EXPECT_EQ(FailureOf([&] { channels.OpenForOutput("Other.Asc", 3); }),
            FailureCode::kFileAlreadyOpen);
  EXPECT_FALSE(channels.IsOpen(4));
  EXPECT_EQ(FailureOf([&] { channels.WritePlain(5, {"x"}, true); }),
            FailureCode::kBadFileNameOrNumber);
}

// However the channel ends, the old content beyond what the disk took is gone.
TEST_F(ChannelsTest, AFullDiskClosesTheChannelAndKeepsWhatTheDiskTook) {
  // One full-disk run. With room for 700, the 1100 bytes and CR LF are written out in pieces of
  // 512: the first fits and leaves 188, the second is cut there, and 512 + 188 = 700 bytes are
  // kept. The twenty-byte texts stay in the buffer, so they meet the full disk only at the close.
  struct Case {
    std::string oldContent;
    // How many bytes the drive still takes; with 0 the old content is emptied and nothing replaces
    // it.
    std::size_t room;
    std::string written;
    bool endsLine;  // the failure comes from a write; else from closing
    std::string kept;
  } cases[] = {
      {"", 700, std::string(1100, 'x'), true, std::string(700, 'x')},
      {std::string(3000, 'o'), 700, std::string(1100, 'x'), true, std::string(700, 'x')},
      {"", 10, "twenty bytes of text", false, "twenty byt"},
      {std::string(3000, 'o'), 10, "twenty bytes of text", false, "twenty byt"},
      {std::string(3000, 'o'), 0, "twenty bytes of text", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldContent.size());
    SCOPED_TRACE(c.room);
    WriteFile("Inicial.Asc", c.oldContent);
    host.files.drive = kit::DriveFaults{.room = c.room};
    // A Channels used for an earlier case would still guard this file and refuse to open it.
    Channels run(host.files, host.console);
    run.OpenForOutput("Inicial.Asc", kReportChannel);
    // Both calls share one lambda as either may raise. When the write does, the close is skipped,
    // so finding the channel closed below proves that the write closed it.
    auto failure = FailureOf([&] {
      run.WritePlain(kReportChannel, {c.written}, c.endsLine);
      run.CloseAllChannels();
    });
    EXPECT_EQ(failure, FailureCode::kDiskFull);
    EXPECT_FALSE(run.IsOpen(kReportChannel));
    EXPECT_EQ(ReadFile("Inicial.Asc"), c.kept);
  }
}

// A fault of the first write-out, the emptying included, closes the channel at once: the
// failure report's close would meet it again. A later fault leaves the channel open for that
// close, which meets it once more.
TEST_F(ChannelsTest, AFailingDriveClosesTheChannelAtItsFirstWriteOut) {
  struct Case {
    const char* situation;
    kit::DriveFaults drive;
    // True when the first write-out succeeded and a later one failed.
    bool leftOpen;
    std::string kept;
  };
  const Case cases[] = {
      {"the emptying", {.truncate = FailureCode::kDeviceFault}, false, std::string(3000, 'o')},
      {"the first write", {.write = FailureCode::kDeviceFault}, false, ""},
      {"the second write",
       {.write = FailureCode::kDeviceFault, .cleanWrites = 1},
       true,
       std::string(512, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    WriteFile("Inicial.Ans", std::string(3000, 'o'));
    host.files.drive = c.drive;
    Channels run(host.files, host.console);
    run.OpenForOutput("Inicial.Ans", kReportChannel);
    // The 1100 bytes need write-outs at the 513th and 1025th byte, so one clean write lets the
    // first pass and fails the second, with 512 bytes on disk.
    EXPECT_EQ(FailureOf([&] { run.WritePlain(kReportChannel, {std::string(1100, 'x')}, false); }),
              FailureCode::kDeviceFault);
    EXPECT_EQ(run.IsOpen(kReportChannel), c.leftOpen);
    // A channel closed by its failed write leaves nothing to close, so nothing is raised. One left
    // open meets the fault again and must be freed all the same.
    std::optional<FailureCode> atClose = FailureOf([&] { run.CloseAllChannels(); });
    EXPECT_EQ(atClose.has_value(), c.leftOpen);
    EXPECT_FALSE(run.IsOpen(kReportChannel));
    EXPECT_EQ(ReadFile("Inicial.Ans"), c.kept);
  }
}

}  // namespace
}  // namespace galdern
