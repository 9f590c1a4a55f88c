#include "run/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/version.h"

namespace galdern {
namespace {

// The vector outlives the call, which is all the span made from it needs; the result holds its own
// strings.
CommandLine Read(std::vector<const char*> arguments) { return ReadCommandLine(arguments); }

TEST(CommandLineTest, OnlyExactlyOneHelpOrVersionIsAnswered) {
  EXPECT_THAT(Read({"--help"}).answer,
              ::testing::Optional(::testing::StartsWith("Usage: galdern\r\n")));
  EXPECT_EQ(Read({"-h"}).answer, Read({"--help"}).answer);
  for (const char* help : {"/?", "/h", "/H", "-?"}) {
    EXPECT_EQ(Read({help}).answer, Read({"--help"}).answer) << help;
  }
  EXPECT_EQ(Read({"--version"}).answer, "galdern " GALDERN_VERSION "\r\n");
  const std::vector<std::vector<const char*>> ignored = {
      {},           {"-H"},   {"--Help"}, {"--help", "x"}, {"-h", "x"}, {"x", "--version"},
      {"--versio"}, {"help"}, {"-hh"},    {"-v"},          {"/?x"},     {"/"},
      {"/hh"},      {"-??"},  {"?"}};
  for (const auto& arguments : ignored) {
    CommandLine line = Read(arguments);
    EXPECT_EQ(line.answer, std::nullopt);
    EXPECT_FALSE(line.dryRun);
    EXPECT_EQ(line.ignored, std::vector<std::string>(arguments.begin(), arguments.end()));
  }
}

// A dry run wherever it is asked for, the other words named as ignored. A word that begins
// as the dry run's does, in any letter case and with any of the three option marks, is taken
// for it and named; a word that only almost begins so is ignored.
TEST(CommandLineTest, ADryRunIsAskedForByAnyWordThatBeginsAsItsDoes) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> taken;
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {{"--dry-run"}, {}, {}},
      {{"--dry-run", "-v"}, {}, {"-v"}},
      {{"x", "--dry-run", "--help"}, {}, {"x", "--help"}},
      {{"--dryrun"}, {"--dryrun"}, {}},
      {{"--DRY-RUN"}, {"--DRY-RUN"}, {}},
      {{"--Dry-Run", "--dry-run=yes"}, {"--Dry-Run", "--dry-run=yes"}, {}},
      {{"-dry-run"}, {"-dry-run"}, {}},
      {{"-DRY"}, {"-DRY"}, {}},
      {{"/dry-run"}, {"/dry-run"}, {}},
      {{"/Dry"}, {"/Dry"}, {}},
      {{"--dry"}, {"--dry"}, {}},
      {{"--dry-runs", "x"}, {"--dry-runs"}, {"x"}},
  };
  for (const Case& c : cases) {
    CommandLine line = Read(c.arguments);
    EXPECT_TRUE(line.dryRun) << c.arguments.front();
    EXPECT_EQ(line.answer, std::nullopt);
    EXPECT_EQ(line.takenForDryRun, c.taken);
    EXPECT_EQ(line.ignored, c.ignored);
  }
  for (const char* almost :
       {"--dr", "-dr", "/dr", "dry-run", "--d-ry", "\\dry-run", "-", "--drz"}) {
    CommandLine line = Read({almost});
    EXPECT_FALSE(line.dryRun) << almost;
    EXPECT_EQ(line.ignored, std::vector<std::string>{almost});
  }
}

}  // namespace
}  // namespace galdern
