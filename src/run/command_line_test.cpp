/*
 * Checks how ReadCommandLine sorts words into an answer, a dry run or ignored words. Help and
 * version requests count only when they stand alone, while "--dry-run" counts in any place. Words
 * that have no effect must come back unchanged and in order.
 */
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
  EXPECT_EQ(Read({"/?"}).answer, Read({"--help"}).answer);
  EXPECT_EQ(Read({"--version"}).answer, "galdern " GALDERN_VERSION "\r\n");
  // Near misses: another case, a second word, a letter too few or too many. The empty command line
  // belongs here too, with nothing to answer and nothing to ignore.
  const std::vector<std::vector<const char*>> ignored = {
      {},           {"-H"},   {"--Help"}, {"--help", "x"}, {"-h", "x"}, {"x", "--version"},
      {"--versio"}, {"help"}, {"-hh"},    {"-v"},          {"/?x"},     {"/"}};
  for (const auto& arguments : ignored) {
    CommandLine line = Read(arguments);
    EXPECT_EQ(line.answer, std::nullopt);
    EXPECT_FALSE(line.dryRun);
    EXPECT_EQ(line.ignored, std::vector<std::string>(arguments.begin(), arguments.end()));
  }
}

// A dry run wherever it is asked for, the other words named as ignored; an almost-spelled one
// is no dry run.
TEST(CommandLineTest, ADryRunIsAskedForByItsWordAnywhere) {
  const std::pair<std::vector<const char*>, std::vector<std::string>> cases[] = {
      {{"--dry-run"}, {}},
      {{"--dry-run", "-v"}, {"-v"}},
      {{"x", "--dry-run", "--help"}, {"x", "--help"}},
  };
  // "--help" beside "--dry-run" is not alone, so it is listed as ignored and the usage text is not
  // given.
  for (const auto& [arguments, ignored] : cases) {
    CommandLine line = Read(arguments);
    EXPECT_TRUE(line.dryRun);
    EXPECT_EQ(line.answer, std::nullopt);
    EXPECT_EQ(line.ignored, ignored);
  }
  // The word must match exactly, in its case and its hyphens.
  for (const char* almost : {"--dry-runs", "--dryrun", "-dry-run", "--Dry-Run"}) {
    EXPECT_FALSE(Read({almost}).dryRun) << almost;
  }
}

}  // namespace
}  // namespace galdern
