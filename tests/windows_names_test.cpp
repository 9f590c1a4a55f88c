// A Windows machine's own names: Config.Ra's folders are code page 437 text, as the DOS BBS wrote
// them, and mean the same folder whatever the machine's ANSI code page; the system's names and
// words reach the sysop as the system spells them. Wine runs the program under a system language
// that lacks the letters (a locale made for the test with localedef).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class WindowsNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "the Windows program's names; runs under Wine";
    if (std::system("command -v localedef >/dev/null") != 0) GTEST_SKIP() << "needs localedef";
    for (const char* locale : {"ru_RU", "de_DE"}) {
      std::string make = "localedef -i " + std::string(locale) + " -f UTF-8 " +
                         (locales / (std::string(locale) + ".UTF-8")).string() + " 2>/dev/null";
      if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no locale source for " << locale;
    }
  }

  // The program run in dir's subfolder `in` ("." for dir), under the system language `locale`.
  RunResult RunIn(const BbsDir& dir, const std::string& in, const std::string& locale) {
    return RunGaldern(dir,
                      {.shell = "cd '" + in + "' && eval \"LOCPATH=" + locales.path().string() +
                                " LC_ALL=" + locale + " $GALDERN\""});
  }

  // The folder as Windows names it under Wine: drive Z: is the root.
  static std::string WindowsName(const fs::path& path) {
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }

  TempDir locales;
};

// Ñ is 0xA5 and É 0x90 in code page 437: on a Russian machine (ANSI code page 1251) those bytes
// are other letters, and the folders must still be AÑO and CAFÉ.
TEST_F(WindowsNamesTest, ConfigRasFoldersAreTheirCodePageLetters) {
  struct Case {
    const char* situation;
    bool beneath;  // the report folder beneath the system directory, or named whole
  };
  for (const Case& c : {Case{"beneath the system directory", true}, Case{"named whole", false}}) {
    SCOPED_TRACE(c.situation);
    BbsDir dir;
    fs::create_directory(dir / "A\u00D1O");
    fs::create_directory(dir / "CAF\u00C9");
    std::string outputDir = c.beneath ? "C:\\RA\\A\xA5O\\" : WindowsName(dir.path()) + "\\A\xA5O\\";
    LayOut(dir, {outputDir, "C:\\RA\\CAF\x90\\", "Mi BBS", "C:\\RA\\"}, kit::GoldenUsers(),
           "CAF\u00C9/users.bbs");
    RunResult run = RunIn(dir, ".", "ru_RU.UTF-8");
    EXPECT_EQ(run.status, 0) << WhatHappened(run);
    EXPECT_EQ(run.errors, "") << WhatHappened(run);
    EXPECT_EQ(run.console, AsShown(CompleteConsole(outputDir))) << WhatHappened(run);
    for (const char* report : kReports) {
      EXPECT_TRUE(dir.Has(std::string("A\u00D1O/") + report)) << report;
    }
  }
}

// The folder the program runs in, on a machine whose language lacks its letters, named right.
TEST_F(WindowsNamesTest, TheSystemsNamesAreShownAsItSpellsThem) {
  struct Case {
    const char* folder;
    const char* locale;
  };
  for (const Case& c :
       {Case{"J\u00F6rg", "ru_RU.UTF-8"}, Case{"\u0411\u0411\u0421", "de_DE.UTF-8"}}) {
    SCOPED_TRACE(c.folder);
    BbsDir dir;
    fs::create_directory(dir / c.folder);
    RunResult run = RunIn(dir, c.folder, c.locale);
    EXPECT_EQ(run.status, 1) << WhatHappened(run);
    EXPECT_THAT(run.errors,
                ::testing::StartsWith("galdern: Config.Ra: none in " + WindowsName(dir / c.folder) +
                                      " (the directory galdern runs in)"))
        << WhatHappened(run);
  }
}

// galdern-view takes its file's name from the wide command line: a name that the machine's ANSI
// code page cannot hold (Ñ on a Russian machine, Cyrillic on a German one) reaches the file as
// typed, never the file that a best fit of it names (ANO), and a message names it as typed.
TEST_F(WindowsNamesTest, TheViewerOpensANameOfAnyLanguage) {
  struct Case {
    const char* folder;
    const char* bestFit;  // what the ANSI code page would make of it
    const char* locale;
  };
  for (const Case& c :
       {Case{"A\u00D1O", "ANO", "ru_RU.UTF-8"}, Case{"\u0411\u0411\u0421", "???", "de_DE.UTF-8"}}) {
    SCOPED_TRACE(c.folder);
    BbsDir dir;
    fs::create_directory(dir / c.folder);
    kit::WriteFile(dir / c.folder / "Inicial.Asc", "\xDA\xC4\xBF\r\n");
    if (std::string_view(c.bestFit) != "???") {
      fs::create_directory(dir / c.bestFit);
      kit::WriteFile(dir / c.bestFit / "Inicial.Asc", "another file\r\n");
    }
    std::vector<std::string> viewer = Runner();
    viewer.push_back(
        (fs::path(ProgramCommand().back()).parent_path() / "galdern-view.exe").string());
    auto view = [&](const std::string& name) {
      return RunGaldern(dir, {.shell = "LOCPATH=" + locales.path().string() + " LC_ALL=" +
                                       c.locale + " " + Quoted(viewer) + " '" + name + "'"});
    };
    RunResult shown = view(std::string(c.folder) + "\\Inicial.Asc");
    EXPECT_EQ(shown.status, 0) << WhatHappened(shown);
    EXPECT_THAT(shown.console, HasSubstr("\u250C\u2500\u2510")) << WhatHappened(shown);
    EXPECT_THAT(shown.console, Not(HasSubstr("another file"))) << WhatHappened(shown);
    RunResult missing = view(std::string(c.folder) + "\\Missing.Asc");
    EXPECT_EQ(missing.status, 1) << WhatHappened(missing);
    EXPECT_THAT(missing.rawErrors,
                HasSubstr("galdern-view: " + std::string(c.folder) + "\\Missing.Asc: "))
        << WhatHappened(missing);
  }
}

}  // namespace
}  // namespace galdern::e2e
