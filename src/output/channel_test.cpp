#include "output/channel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_util.h"

namespace galdern {
namespace {

using fixture::ReadFile;
using fixture::WriteFile;

using testing::FailureOf;

class ChannelsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::TestHost host;
  Channels channels{host};
};

TEST_F(ChannelsTest, ConsoleLinesEndInCrLfAndNeverShow0xFF) {
  channels.OpenForOutput("cons:", kConsoleChannel);
  channels.WritePlain(kConsoleChannel, {}, true);
  channels.WritePlain(kConsoleChannel, {" \xFE Generando... "}, false);
  channels.WritePlain(kConsoleChannel,
                      {"a\xFF"
                       "b",
                       "", std::string(300, 'x')},
                      true);
  channels.WriteFormatted(kConsoleChannel, "[###]", {42}, true);
  channels.CloseAllChannels();
  EXPECT_EQ(host.console, "\r\n \xFE Generando... ab" + std::string(300, 'x') + "\r\n[ 42]\r\n");
  EXPECT_FALSE(std::filesystem::exists("cons:"));
}

TEST_F(ChannelsTest, AnExistingFileKeepsItsContentUntilTheFirstWriteOut) {
  WriteFile("Report.Asc", std::string(2000, 'o'));
  channels.OpenForOutput("REPORT.ASC", kReportChannel);
  channels.WritePlain(kReportChannel, {std::string(512, 'n')}, false);
  EXPECT_EQ(ReadFile("Report.Asc"), std::string(2000, 'o')) << "512 bytes stay in the buffer";
  channels.WritePlain(kReportChannel, {"\xFF\x1B"}, false);
  EXPECT_EQ(ReadFile("Report.Asc"), std::string(512, 'n')) << "the 513th byte wrote them out";
  channels.CloseChannel(kReportChannel);
  EXPECT_EQ(ReadFile("Report.Asc"), std::string(512, 'n') + "\xFF\x1B");
  EXPECT_FALSE(channels.IsOpen(kReportChannel));
}

TEST_F(ChannelsTest, ClosingHoldsExactlyWhatWasWritten) {
  for (std::size_t length : {0u, 1u, 511u, 512u, 513u, 600u, 1025u}) {
    WriteFile("Ranking.Asc", std::string(3000, 'o'));
    channels.OpenForOutput("Ranking.Asc", kReportChannel);
    channels.WritePlain(kReportChannel, {std::string(length, 'x')}, false);
    channels.CloseChannel(kReportChannel);
    EXPECT_EQ(ReadFile("Ranking.Asc"), std::string(length, 'x'));
  }
  EXPECT_EQ(FailureOf([&] { channels.OpenForOutput("NEW\\Made.Ans", kReportChannel); }),
            FailureCode::kPathNotFound);
  EXPECT_EQ(FailureOf([&] { channels.CloseChannel(kReportChannel); }),
            FailureCode::kBadFileNameOrNumber);
}

TEST_F(ChannelsTest, TheSameFileMayNotBeOpenTwice) {
  channels.OpenForOutput("Inicial.Asc", 3);
  EXPECT_EQ(FailureOf([&] { channels.OpenForOutput("INICIAL.ASC", 4); }),
            FailureCode::kFileAlreadyOpen);
  EXPECT_EQ(FailureOf([&] { channels.OpenForOutput("Other.Asc", 3); }),
            FailureCode::kFileAlreadyOpen);
  EXPECT_FALSE(channels.IsOpen(4));
  EXPECT_EQ(FailureOf([&] { channels.WritePlain(5, {"x"}, true); }),
            FailureCode::kBadFileNameOrNumber);
}

TEST_F(ChannelsTest, AFullDiskClosesTheChannelAndKeepsWhatTheDiskTook) {
  host.diskRoom = 700;
  channels.OpenForOutput("Inicial.Asc", kReportChannel);
  EXPECT_EQ(FailureOf([&] { channels.WritePlain(kReportChannel, {std::string(1100, 'x')}, true); }),
            FailureCode::kDiskFull);
  EXPECT_FALSE(channels.IsOpen(kReportChannel));
  EXPECT_EQ(ReadFile("Inicial.Asc"), std::string(700, 'x'));
}

TEST_F(ChannelsTest, AFullDiskAtCloseFreesTheChannel) {
  host.diskRoom = 10;
  channels.OpenForOutput("Inicial.Asc", kReportChannel);
  channels.WritePlain(kReportChannel, {"twenty bytes of text"}, false);
  EXPECT_EQ(FailureOf([&] { channels.CloseAllChannels(); }), FailureCode::kDiskFull);
  EXPECT_FALSE(channels.IsOpen(kReportChannel));
  EXPECT_EQ(ReadFile("Inicial.Asc"), "twenty byt");
}

}  // namespace
}  // namespace galdern
