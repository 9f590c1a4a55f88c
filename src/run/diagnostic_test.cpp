#include "run/diagnostic.h"

#include <gtest/gtest.h>

#include <cstring>

namespace galdern {
namespace {

// Which pieces of a line are the system's (shown as it spells them) and which the BBS's (code
// page 437): a host shows the two kinds differently, so a wrong kind garbles a name.
std::string Kinds(const Diagnostic& line) {
  std::string kinds;
  for (const DiagnosticPiece& piece : line) {
    kinds += (piece.systemText ? "[sys:" : "[437:") + piece.text + "]";
  }
  return kinds;
}

TEST(DiagnosticLineTest, TheSubjectIsTheBbssTheHostNameAndReasonTheSystems) {
  struct Case {
    std::string subject;
    FailureDetail detail;
    std::string kinds;
  };
  const Case cases[] = {
      {"TXT\\Ranking.Asc",
       {"TXT/Ranking.Asc", "a link of account jos\xC3\xA9 to a file of account root, not followed"},
       "[437:galdern: TXT\\Ranking.Asc (][sys:TXT/Ranking.Asc][437:): ]"
       "[sys:a link of account jos\xC3\xA9 to a file of account root, not followed]"},
      // The same name twice is named once.
      {"Ranking.Asc",
       {"Ranking.Asc", "No such file or directory"},
       "[437:galdern: Ranking.Asc: ][sys:No such file or directory]"},
      // A name the system spells in UTF-8 (Windows) that reads as the code page 437 name does is
      // named once; the same bytes too (POSIX), and a byte the system shows otherwise twice.
      {"C:\\RA\\A\xA5O\\Ranking.Asc",
       {"C:\\RA\\A\xC3\x91O\\Ranking.Asc", "Sharing violation"},
       "[437:galdern: C:\\RA\\A\xA5O\\Ranking.Asc: ][sys:Sharing violation]"},
      {"A\xA5O\\Ranking.Asc",
       {"A\xA5O\\Ranking.Asc", "x"},
       "[437:galdern: A\xA5O\\Ranking.Asc: ][sys:x]"},
      {"A\xA5O\\Ranking.Asc",
       {"A\xA5O/Ranking.Asc", "x"},
       "[437:galdern: A\xA5O\\Ranking.Asc (][sys:A\xA5O/Ranking.Asc][437:): ][sys:x]"},
      {"A\xA5O", {"A\xC3\x91o", "x"}, "[437:galdern: A\xA5O (][sys:A\xC3\x91o][437:): ][sys:x]"},
      // No subject (the end of the run): the host's name stands first.
      {"",
       {"TXT/Inicial.Ans", "Input/output error"},
       "[437:galdern: ][sys:TXT/Inicial.Ans][437:: ][sys:Input/output error]"},
      // No file at all.
      {"", {"", "out of memory"}, "[437:galdern: ][sys:out of memory]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    EXPECT_EQ(Kinds(DiagnosticLine(c.subject, c.detail)), c.kinds);
  }
}

TEST(DiagnosticLineTest, TheIgnoredWordsAreTheSystems) {
  EXPECT_EQ(JoinedText(IgnoredWordsNotice({"-v", "jos\xC3\xA9"})),
            "galdern: the command line is ignored: -v jos\xC3\xA9");
  Diagnostic line = IgnoredWordsNotice({"-v"});
  EXPECT_TRUE(line.back().systemText);
}

RankEntry Entry(const char* name, Category measure, std::int32_t counter) {
  RankEntry entry;
  std::memcpy(entry.name.data(), name, std::strlen(name));
  entry.counters[IndexOf(measure)] = counter;
  return entry;
}

// One line per report and measure, told in the order first noted: the widest counter, the first
// of them where two have as many digits, and how many more users' counters are too wide there
// (a user shown on several pages, or in both variants, counts once).
TEST(WideFieldsTest, EachReportAndMeasureIsToldOnceWithItsFirstWidestCounter) {
  const RankEntry ana = Entry("Ana", Category::kUploadKb, 123456),
                  bea = Entry("Bea", Category::kUploadKb, 654321),
                  cris = Entry("Cris", Category::kUploadKb, 1234567),
                  dora = Entry("Dora", Category::kMessages, 99999);
  WideFields wide;
  wide.Note({"Ranking.Asc", ana, Category::kUploadKb, 1});
  wide.Note({"Ranking.Asc", bea, Category::kUploadKb, 1});  // as wide: Ana stays named
  wide.Note({"Ranking.Asc", dora, Category::kMessages, 2});
  wide.Note({"Ranking.Asc", ana, Category::kUploadKb, 1});  // on another page
  wide.Note({"Inicial.Asc", bea, Category::kUploadKb, 1});
  wide.Note({"Inicial.Asc", cris, Category::kUploadKb, 2});  // wider: Cris is named
  std::vector<std::string> told;
  for (const Diagnostic& line : wide.TakeWarnings()) told.push_back(JoinedText(line));
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0],
            "galdern: Ranking.Asc: 123456 (KB uploaded by Ana) is wider than its column; that "
            "line of the frame grows by 1, and 1 more of that column are too wide");
  EXPECT_EQ(told[1],
            "galdern: Ranking.Asc: 99999 (messages posted by Dora) is wider than its column; that "
            "line of the frame grows by 2");
  EXPECT_EQ(told[2],
            "galdern: Inicial.Asc: 1234567 (KB uploaded by Cris) is wider than its column; that "
            "line of the frame grows by 2, and 1 more of that column are too wide");
  EXPECT_TRUE(wide.TakeWarnings().empty()) << "told once";
}

}  // namespace
}  // namespace galdern
