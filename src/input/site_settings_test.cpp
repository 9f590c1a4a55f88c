/*
 * Writes configuration files into a temporary current directory, reads them back through
 * ReadSiteSettings and compares the decoded texts, and in places the folder's contents. The
 * fixture's Read() looks in the current directory, so a test must write its file before calling
 * it. The judging of odd settings is tested on structs built by hand, without files. The last test
 * reads a copy of a real configuration and is skipped where there is none.
 */
#include "input/site_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_util.h"

namespace galdern {
namespace {

using kit::ConfigFixture;
using kit::EncodeConfig;
using kit::PutCountedField;
using kit::ReadFile;
using kit::WriteFile;

// Members are constructed in the order declared, so the temporary directory is in place before the
// host is made and outlives it.
class SiteSettingsTest : public ::testing::Test {
 protected:
  SiteSettings Read() { return ReadSiteSettings(host.files); }
  kit::CurrentTempDir dir;
  kit::TestHost host;
};

TEST_F(SiteSettingsTest, ReadsTheFourCountedFields) {
  WriteFile("Config.Ra",
            EncodeConfig({"C:\\RA\\TXT\\ ", "C:\\RA\\MSG\\", "La Cueva", "C:\\RA\\", 6331}));
  SiteSettings settings = Read();
  EXPECT_EQ(settings.outputDir, "C:\\RA\\TXT\\ ");  // stored as it is, trailing space too
  EXPECT_EQ(settings.userDir, "C:\\RA\\MSG\\");
  EXPECT_EQ(settings.bbsName, "La Cueva");
  EXPECT_EQ(settings.systemDir, "C:\\RA\\");
}

// A missing file reads as an empty one would, and nothing is made in its place.
TEST_F(SiteSettingsTest, AMissingFileGivesEmptySettingsAndIsNotCreated) {
  SiteSettings settings = Read();
  EXPECT_EQ(settings.outputDir, "");
  EXPECT_EQ(settings.userDir, "");
  EXPECT_EQ(settings.bbsName, "");
  EXPECT_EQ(settings.systemDir, "");
  EXPECT_FALSE(settings.source);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 0) << "nothing created";
}

TEST_F(SiteSettingsTest, AnEmptyFileIsThereAndGivesEmptySettings) {
  WriteFile("Config.Ra", "");
  SiteSettings settings = Read();
  EXPECT_EQ(settings.userDir, "");
  // The texts are as empty as for a missing file; only a source that is set tells the two apart.
  EXPECT_TRUE(settings.source);
  EXPECT_EQ(ReadFile("Config.Ra"), "");
}

TEST_F(SiteSettingsTest, AnotherSpellingOfTheNameIsTheFileAndNothingIsCreated) {
  WriteFile("CONFIG.RA", EncodeConfig({"TXT\\", "", "Upper"}));
  EXPECT_EQ(Read().bbsName, "Upper");
  // Still one entry: asking for Config.Ra found CONFIG.RA and made no second file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(SiteSettingsTest, CountsAboveTheRoomTakeTheWholeField) {
  std::string file(1400, '\0');
  // The field takes 61 bytes, a count byte and room for 60 of text. A count of 255 must therefore
  // be cut to 60.
  PutCountedField(file, 812, 61, 255, std::string(60, 'O'));
  PutCountedField(file, 995, 61, 61, std::string(60, 'U'));
  PutCountedField(file, 1056, 61, 200, std::string(60, 'S'));
  // The field starts at 1056, so its count byte and 60 bytes of text end at 1116. An X in the
  // result would mean the cut came one byte late.
  file[1117] = 'X';  // past the system directory's field
  PutCountedField(file, 1258, 31, 255, std::string(30, 'B'));
  file[1289] = 'X';  // past the BbsName field: not part of it
  WriteFile("Config.Ra", file);
  SiteSettings settings = Read();
  EXPECT_EQ(settings.outputDir, std::string(60, 'O'));
  EXPECT_EQ(settings.userDir, std::string(60, 'U'));
  EXPECT_EQ(settings.bbsName, std::string(30, 'B'));
  EXPECT_EQ(settings.systemDir, std::string(60, 'S'));
}

// The fields are written whole and the file is then cut, so a count byte can survive while its
// text is lost. At length 1260 the count 5 at 1258 and one B at 1259 remain, and the result is B
// followed by four 0 bytes. Where the count byte itself is cut off, it reads as 0 and the text is
// empty.
TEST_F(SiteSettingsTest, BytesPastTheEndOfAShortFileReadAsZero) {
  struct Case {
    std::size_t length;
    std::string outputDir, userDir, bbsName, systemDir;
  };
  const Case cases[] = {
      {1258, "OUT\\", "USR\\", "", "C:\\RA\\"},  // BbsName's count byte is past the end
      {1260, "OUT\\", "USR\\", std::string("B\0\0\0\0", 5), "C:\\RA\\"},
      {1060, "OUT\\", "USR\\", "", std::string("C:\\\0\0\0", 6)},
      {1056, "OUT\\", "USR\\", "", ""},  // the system directory's count byte is past the end
      {998, "OUT\\", std::string("US\0\0", 4), "", ""},
      {812, "", "", "", ""},
      {0, "", "", "", ""},
  };
  for (const Case& c : cases) {
    // 1289 is where the last field ends: 1258, plus the count byte, plus 30 bytes of text.
    std::string file(1289, '\0');
    PutCountedField(file, 812, 61, 4, "OUT\\");
    PutCountedField(file, 995, 61, 4, "USR\\");
    PutCountedField(file, 1056, 61, 6, "C:\\RA\\");
    PutCountedField(file, 1258, 31, 5, "BBBBB");
    file.resize(c.length);
    WriteFile("Config.Ra", file);
    SiteSettings settings = Read();
    EXPECT_EQ(settings.outputDir, c.outputDir) << c.length;
    EXPECT_EQ(settings.userDir, c.userDir) << c.length;
    EXPECT_EQ(settings.bbsName, c.bbsName) << c.length;
    EXPECT_EQ(settings.systemDir, c.systemDir) << c.length;
    EXPECT_EQ(ReadFile("Config.Ra"), file) << "never written";
  }
}

// Only a missing file reads as empty settings; a name that is there but cannot be read as a file
// must fail.
TEST_F(SiteSettingsTest, ADirectoryOfThatNameIsAnAccessError) {
  std::filesystem::create_directory("Config.Ra");
  EXPECT_EQ(kit::FailureOf([&] { Read(); }), FailureCode::kPathFileAccessError);
}

// Settings that look like no configuration: judged by what they hold, each folder in turn.
TEST(OddSettingsTest, EachKindOfOddSettingIsFoundInItsFolder) {
  using Kind = OddSettings::Kind;
  struct Case {
    std::string outputDir, userDir, bbsName, systemDir;
    std::optional<OddSettings> odd;
  };
  // An empty folder is exempt from the separator rule, and one text that is not empty is enough to
  // rule out kAllEmpty. "C:" fails because a colon is no separator.
  const Case cases[] = {
      {"", "", "", "", OddSettings{Kind::kAllEmpty}},
      {"", "", "Mi BBS", "", std::nullopt},
      {"TXT\\", "MSG\\", "X", "C:\\RA\\", std::nullopt},
      {"C:\\RA\\TXT\\", "", "", "", std::nullopt},
      {"My Files/", "", "", "", std::nullopt},    // a space, the other separator
      {"\x82t\x82\\", "", "", "", std::nullopt},  // a code page letter
      {"TXT", "", "X", "", OddSettings{Kind::kNoSeparator, Setting::kOutputDir}},
      {"TXT\\", "MSG", "X", "", OddSettings{Kind::kNoSeparator, Setting::kUserDir}},
      {"TXT\\", "", "X", "C:", OddSettings{Kind::kNoSeparator, Setting::kSystemDir}},
      {"T\x1FXT\\", "", "X", "", OddSettings{Kind::kNoName, Setting::kOutputDir}},
      {"TXT\\", "M|SG\\", "X", "", OddSettings{Kind::kNoName, Setting::kUserDir}},
      {"TXT\\", "", "X", "C:\\R:A\\", OddSettings{Kind::kNoName, Setting::kSystemDir}},
      {"TXT\\", "", "\x01\x02", "", std::nullopt},  // the name is no folder
  };
  for (const Case& c : cases) {
    // The FileIdentity marks the file as found and the list of short settings stays empty.
    // Otherwise FindOddSettings would return nothing before judging the texts.
    SiteSettings settings{c.outputDir, c.userDir, c.bbsName, c.systemDir, FileIdentity{}, "", 1289};
    std::optional<OddSettings> odd = FindOddSettings(settings);
    SCOPED_TRACE(kit::Readable(c.outputDir + "|" + c.userDir + "|" + c.systemDir));
    // ASSERT, not EXPECT: past this line both optionals hold a value or neither does, so c.odd can
    // be dereferenced below.
    ASSERT_EQ(odd.has_value(), c.odd.has_value());
    if (odd) {
      EXPECT_EQ(odd->kind, c.odd->kind);
      EXPECT_EQ(odd->setting, c.odd->setting);
    }
  }
  // A missing or cut file has its lines of its own.
  EXPECT_FALSE(FindOddSettings(SiteSettings{}));
  // All four texts are empty, which would be kAllEmpty, but one entry in the list of short
  // settings is enough to withhold that verdict.
  SiteSettings cut{"", "", "", "", FileIdentity{}, "", 100, {{Setting::kOutputDir}}};
  EXPECT_FALSE(FindOddSettings(cut));
}

TEST(SiteSettingsRealBbsTest, ReadsTheConfigurationOfARealBbs) {
  // The macro must expand to a string literal, since it is joined to the file name by literal
  // concatenation.
  std::filesystem::path real = GALDERN_REAL_BBS_DIR "/CONFIG.RA";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "no real BBS data at " << real;
  kit::CurrentTempDir dir;
  std::filesystem::copy_file(real, "CONFIG.RA");  // a scratch copy in the test directory
  kit::TestHost host;
  SiteSettings settings = ReadSiteSettings(host.files);
  EXPECT_EQ(settings.outputDir, "E:\\BBS\\ANSI\\");
  EXPECT_EQ(settings.userDir, "E:\\BBS\\MSG\\");
  EXPECT_EQ(settings.systemDir, "E:\\BBS\\");
  EXPECT_EQ(settings.bbsName.size(), 20u);
}

}  // namespace
}  // namespace galdern
