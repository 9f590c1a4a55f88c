#include "run/diagnostic.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace galdern
