// What a run that completes tells the sysop on the standard error of what looked wrong: a
// counter too wide for its column, a user file with no user or cut inside a record, a Config.Ra
// too short for its fields. The reports, the console and the exit status are those of any run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using kit::EncodeUserFile;

// A counter too wide for its column pushes the frame out: the sysop reads which, once for each
// user, measure and report, though both variants and several pages show it. The category
// report's lines come once its two variants are written, before the summary, which may fail.
TEST(WarningTest, EachCounterTooWideForItsColumnIsNamedOnce) {
  const std::string z(35, 'Z');
  const std::string ana = AsShown(
      "Ana Bel\x82n N\xA3\xA4"
      "ez Castellanos-Ruiz");
  const std::string tail = ") is wider than its column; that line of the frame grows by ";
  const std::string ranking =
      "galdern: TXT\\Ranking.Asc and TXT\\Ranking.Ans: 123456 (calls made by " + z + tail +
      "2\n"
      "galdern: TXT\\Ranking.Asc and TXT\\Ranking.Ans: 2147483647 (KB uploaded by " +
      z + tail +
      "5\n"
      "galdern: TXT\\Ranking.Asc and TXT\\Ranking.Ans: 1200000 (KB downloaded by " +
      ana + tail + "2\n";
  const std::string summary =
      "galdern: TXT\\Inicial.Asc and TXT\\Inicial.Ans: 123456 (calls made by " + z + tail +
      "2\n"
      "galdern: TXT\\Inicial.Asc and TXT\\Inicial.Ans: 2147483647 (KB uploaded by " +
      z + tail +
      "5\n"
      "galdern: TXT\\Inicial.Asc and TXT\\Inicial.Ans: 1200000 (KB downloaded by " +
      ana + tail + "3\n";
  for (bool summaryFails : {false, true}) {
    SCOPED_TRACE(summaryFails ? "the summary fails" : "a complete run");
    BbsDir dir;
    fs::create_directory(dir / "txt");
    if (summaryFails) fs::create_directory(dir / "txt/Inicial.Asc");
    LayOut(dir, {"TXT\\", "", "Mi BBS"});
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, summaryFails ? 2 : 0) << WhatHappened(run);
    EXPECT_EQ(MaskLocations(run.console),
              AsShown(summaryFails ? FailedAt(2, "TXT\\", "Path/File access error")
                                   : CompleteConsole("TXT\\")))
        << WhatHappened(run);
    EXPECT_EQ(run.errors.empty(), !summaryFails) << WhatHappened(run);
    EXPECT_EQ(run.wideFields, summaryFails ? ranking : ranking + summary) << WhatHappened(run);
  }
}

// A user file with no user beyond the sysop's record is almost always a broken copy: the run
// writes its empty tables as ever, and says so.
TEST(WarningTest, AUserFileWithNoUserButTheFirstIsNamed) {
  struct Case {
    const char* file;
    std::string bytes;
    bool warned;
    std::string cutShort;  // the line of a file that ends inside a record
  };
  const std::string sysop = EncodeUserFile({{"Sysop", 9, 9, 9, 9, 9, 9}});
  const Case cases[] = {
      {"empty", "", true, ""},
      {"the sysop's record alone", sysop, true, ""},
      {"the sysop's record and 1015 bytes more", sysop + std::string(1015, 'x'), true,
       ": 1 whole record and 1015 bytes of a record cut short; those bytes are left out\n"},
      {"deleted users only", EncodeUserFile({{"Sysop"}, {""}, {""}}), true, ""},
      {"deleted users whose counters would rank",
       EncodeUserFile({{"Sysop"}, {"", 5, 5, 5, 5, 5, 5}, {"", 0, 0, 0, 0, 0, 1}}), true, ""},
      {"one user whose counters are all 0", EncodeUserFile({{"Sysop"}, {"Nuevo"}}), false, ""},
      {"one user who ranks, after deleted ones",
       EncodeUserFile({{"Sysop"}, {""}, {"Nuevo", 0, 0, 0, 0, 0, 1}}), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    BbsDir dir;
    fs::create_directory(dir / "Msg");
    dir.Write("Config.Ra", kit::EncodeConfig({"", "MSG\\", "X"}));
    dir.Write("Msg/users.bbs", c.bytes);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
    // Windows opens the name as given; a POSIX host names the file it found.
    const std::string name = UnderWine() ? "msg\\users.bbs" : "msg\\users.bbs (Msg/users.bbs)";
    EXPECT_EQ(
        run.errors,
        (c.warned ? "galdern: " + name + ": no user beyond the first record: every table is empty\n"
                  : "") +
            (c.cutShort.empty() ? "" : "galdern: " + name + c.cutShort))
        << WhatHappened(run);
    EXPECT_TRUE(dir.Has("Inicial.Ans"));
  }
}

// A Config.Ra cut short (a truncated copy, a wrong file) is read as before, the fields past its
// end as empty, and one line says which: the run goes on in the current directory.
TEST(WarningTest, AConfigRaTooShortForItsFieldsIsNamed) {
  struct Case {
    std::uintmax_t length;
    std::string said;  // after "galdern: Config.Ra: "
  };
  const std::string all =
      "the report folder, the user folder, the BBS name and the system directory";
  const Case cases[] = {
      {0, "0 bytes, too short for " + all + "; they are read as empty"},
      {100, "100 bytes, too short for " + all + "; they are read as empty"},
      {812, "812 bytes, too short for " + all + "; they are read as empty"},
      {813, "813 bytes, too short for " + all +
                "; the report folder is read only as far as the file goes, the user folder, the "
                "BBS name and the system directory are read as empty"},
      {1117, "1117 bytes, too short for the BBS name; it is read as empty"},
      {1288, "1288 bytes, too short for the BBS name; it is read only as far as the file goes"},
      {1289, ""},
      {4096, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    BbsDir dir;
    LayOut(dir, {"", "", "Mi BBS"});
    fs::resize_file(dir / "Config.Ra", c.length);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
    EXPECT_EQ(run.errors, c.said.empty() ? "" : "galdern: Config.Ra: " + c.said + "\n")
        << WhatHappened(run);
    EXPECT_EQ(fs::file_size(dir / "Config.Ra"), c.length) << "read, never written";
    for (const char* report : kReports) EXPECT_TRUE(dir.Has(report)) << report;
  }
}

// A Config.Ra long enough for its settings, whose settings look like no configuration (a file
// of another release, of another kind, of nothing), is named with what was read; the run goes
// on as ever. The sample's and a real BBS's raise no line.
TEST(WarningTest, AConfigRaOfAnotherLayoutIsNamed) {
  const std::string sample = kit::EncodeConfig({"TXT\\", "", "Mi BBS"});
  std::string random(4096, '\0');
  std::uint32_t seed = 2026;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  std::string text;
  while (text.size() < 4096) text += "[General]\r\nBBSName=Mi BBS\r\nUserDir=C:\\RA\\MSG\r\n";
  struct Case {
    const char* situation;
    std::string bytes;
    std::string said;  // after "galdern: Config.Ra: "
  };
  const Case cases[] = {
      {"the sample", sample, ""},
      {"the sample 40 bytes further on", std::string(40, '\0') + sample,
       "1329 bytes, but its report folder, user folder, BBS name and system directory are all "
       "empty: is it from another version?"},
      {"zeros", std::string(2048, '\0'),
       "2048 bytes, but its report folder, user folder, BBS name and system directory are all "
       "empty: is it from another version?"},
      {"a text file", text, "?"},
      {"random bytes", random, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    fs::create_directory(dir / "txt");
    LayOut(dir, {"", "", "X"});
    dir.Write("Config.Ra", c.bytes);
    RunResult run = RunGaldern(dir);
    std::string first = run.errors.substr(0, run.errors.find('\n') + 1);
    if (c.said.empty()) {
      EXPECT_EQ(run.errors, "") << WhatHappened(run);
      EXPECT_EQ(run.status, 0) << WhatHappened(run);
    } else if (c.said == "?") {  // what is read depends on the bytes: the line's form
      EXPECT_THAT(first, ::testing::StartsWith("galdern: Config.Ra: " +
                                               std::to_string(c.bytes.size()) + " bytes, but its "))
          << WhatHappened(run);
      EXPECT_THAT(first, ::testing::EndsWith(": is it from another version?\n"))
          << WhatHappened(run);
    } else {
      EXPECT_EQ(first, "galdern: Config.Ra: " + c.said + "\n") << WhatHappened(run);
      EXPECT_EQ(run.status, 0) << WhatHappened(run);
    }
  }
}

TEST(WarningTest, ARealBbssConfigRaRaisesNoLine) {
  const fs::path real = GALDERN_REAL_BBS_DIR;
  if (!fs::exists(real / "CONFIG.RA")) GTEST_SKIP() << "no real BBS data at " << real;
  BbsDir dir;
  fs::create_directories(dir / "ANSI");
  fs::create_directories(dir / "MSG");
  fs::copy_file(real / "CONFIG.RA", dir / "CONFIG.RA");  // a scratch copy
  dir.Write("MSG/USERS.BBS", kit::EncodeUserFile(kit::GoldenUsers()));
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
}

// A user file that ends inside a record is read as its whole records; the bytes after them are
// named, with the file as every line names it.
TEST(WarningTest, AUserFileThatEndsInsideARecordIsNamed) {
  struct Case {
    std::uintmax_t length;
    std::string said;
  };
  const Case cases[] = {
      {6600, "6 whole records and 504 bytes of a record cut short; those bytes are left out"},
      {2 * 1016 + 1, "2 whole records and 1 byte of a record cut short; that byte is left out"},
      {3 * 1016 - 1,
       "2 whole records and 1015 bytes of a record cut short; those bytes are left out"},
      {3 * 1016, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    BbsDir dir;
    fs::create_directory(dir / "Msg");
    dir.Write("Config.Ra", kit::EncodeConfig({"", "MSG\\", "X"}));
    std::vector<kit::UserFixture> users = {{"Sysop"}};
    for (int i = 1; i < 7; ++i)
      users.push_back({"User " + std::to_string(i), i, i, i, i, i, static_cast<std::uint16_t>(i)});
    std::string bytes = EncodeUserFile(users);
    bytes.resize(c.length, 'x');
    dir.Write("Msg/users.bbs", bytes);
    RunResult run = RunGaldern(dir);
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(""))) << WhatHappened(run);
    const std::string name = UnderWine() ? "msg\\users.bbs" : "msg\\users.bbs (Msg/users.bbs)";
    EXPECT_EQ(run.errors, c.said.empty() ? "" : "galdern: " + name + ": " + c.said + "\n")
        << WhatHappened(run);
    // The whole records are ranked as ever: the last whole one is the top caller.
    const std::string top = "User " + std::to_string(c.length / 1016 - 1);
    EXPECT_THAT(dir.Read("Ranking.Asc"), ::testing::HasSubstr(top));
  }
}

// A user file too long to count names itself as every other line does.
TEST(WarningTest, TheOverflowLineNamesTheFileAsTheHostFoundIt) {
  SKIP_UNDER_WINE();  // Windows opens the name as given: there is no second name
  BbsDir dir;
  fs::create_directory(dir / "Msg");
  dir.Write("Config.Ra", kit::EncodeConfig({"", "MSG\\", "X"}));
  dir.Write("Msg/users.bbs", "");
  fs::resize_file(dir / "Msg/users.bbs", 32768ull * 1016);
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 2) << WhatHappened(run);
  EXPECT_EQ(run.errors,
            "galdern: msg\\users.bbs (Msg/users.bbs): 32768 records; a run counts at most 32767\n")
      << WhatHappened(run);
}

// Ten users whose calls are too wide: one line for the report, the widest and how many more.
TEST(WarningTest, ManyTooWideCountersOfAMeasureAreOneLine) {
  BbsDir dir;
  std::vector<kit::UserFixture> users = {{"Sysop"}, {"Big", 12345678}};
  for (int i = 0; i < 11; ++i) users.push_back({"Wide " + std::to_string(i), 1000000 + i});
  LayOut(dir, {"", "", "X"}, users);
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_EQ(run.errors, "") << WhatHappened(run);
  const std::string tail = ") is wider than its column; that line of the frame grows by ";
  EXPECT_EQ(run.wideFields,
            "galdern: Ranking.Asc and Ranking.Ans: 12345678 (calls made by Big" + tail +
                "4, and 9 more of that column are too wide\n"
                "galdern: Inicial.Asc and Inicial.Ans: 12345678 (calls made by Big" +
                tail + "4, and 9 more of that column are too wide\n")
      << WhatHappened(run);
}

// The warning names the user as the report shows the name: its control bytes as spaces.
TEST(WarningTest, TheUserIsNamedAsTheReportShowsTheName) {
  BbsDir dir;
  LayOut(dir, {"", "", "X"}, {{"Sysop"}, {"BAD\rNAME\x1B", 1234567}});
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  EXPECT_THAT(dir.Read("Ranking.Asc"), ::testing::HasSubstr("BAD NAME "));
  EXPECT_THAT(run.wideFields,
              ::testing::StartsWith("galdern: Ranking.Asc and Ranking.Ans: 1234567 (calls made by "
                                    "BAD NAME) is wider than its column"))
      << WhatHappened(run);
}

// A wrong or broken copy of random bytes: at most one line per report and measure.
TEST(WarningTest, AUserFileOfRandomBytesGivesNoFlood) {
  BbsDir dir;
  LayOut(dir, {"", "", "X"});
  std::mt19937 random(2026);
  std::string bytes(400 * 1016, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  dir.Write("users.bbs", bytes);
  RunResult run = RunGaldern(dir);
  EXPECT_EQ(run.status, 0) << WhatHappened(run);
  const std::regex line(
      "galdern: (Ranking|Inicial)\\.Asc and (Ranking|Inicial)\\.Ans: -?[0-9]+ \\(([a-zA-Z ]+) by "
      ".*");
  std::map<std::string, int> perMeasure;
  std::istringstream lines(run.wideFields);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    EXPECT_EQ(match[1].str(), match[2].str()) << text;
    ++perMeasure[match[1].str() + " " + match[3].str()];
  }
  EXPECT_FALSE(perMeasure.empty());
  for (const auto& [measure, count] : perMeasure) EXPECT_EQ(count, 1) << measure;
  EXPECT_LE(perMeasure.size(), 12u);
  EXPECT_THAT(run.wideFields, ::testing::HasSubstr(" more of that column are too wide\n"))
      << WhatHappened(run);
}

}  // namespace
}  // namespace galdern::e2e
