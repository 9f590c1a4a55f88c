#include "run/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/version.h"

namespace galdern {
namespace {

std::optional<std::string> Answer(std::vector<const char*> arguments) {
  return CommandLineAnswer(arguments);
}

TEST(CommandLineTest, OnlyExactlyOneHelpOrVersionIsAnswered) {
  EXPECT_THAT(Answer({"--help"}), ::testing::Optional(::testing::StartsWith("Usage: galdern\r\n")));
  EXPECT_EQ(Answer({"-h"}), Answer({"--help"}));
  EXPECT_EQ(Answer({"/?"}), Answer({"--help"}));
  EXPECT_EQ(Answer({"--version"}), "galdern " GALDERN_VERSION "\r\n");
  const std::vector<std::vector<const char*>> ignored = {
      {},           {"-H"},   {"--Help"}, {"--help", "x"}, {"-h", "x"}, {"x", "--version"},
      {"--versio"}, {"help"}, {"-hh"},    {"-v"},          {"/?x"},     {"/"}};
  for (const auto& arguments : ignored) EXPECT_EQ(Answer(arguments), std::nullopt);
}

}  // namespace
}  // namespace galdern
