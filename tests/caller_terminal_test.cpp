// The Ansi reports as a caller's terminal draws them: a real terminal engine (tmux, 80 x 25),
// fed each page after other text has left the cursor low, as a BBS menu does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/code_page.h"
#include "testing/e2e_util.h"

namespace galdern::e2e {
namespace {

bool HasTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// What a terminal set to code page 437 receives, for one that speaks UTF-8: each glyph as its
// character, control bytes (ESC, CR, LF) as they are, and the pause code, where the BBS stops
// and waits for a key, left out.
std::string AsReceived(std::string_view cp437) {
  std::string utf8;
  for (char byte : cp437) {
    auto code = static_cast<unsigned char>(byte);
    if (code == 0x01) continue;
    if (code < 0x80) {
      utf8 += byte;
    } else {
      code_page::AppendUtf8(utf8, code_page::CharacterOf(code));
    }
  }
  return utf8;
}

// The pages of an Ansi report, each from its erase to the next one.
std::vector<std::string> AnsiPages(const std::string& report) {
  std::vector<std::string> pages;
  for (std::size_t start = 0; start < report.size();) {
    std::size_t next = report.find("\x1B[2J", start + 1);
    if (next == std::string::npos) next = report.size();
    pages.push_back(report.substr(start, next - start));
    start = next;
  }
  return pages;
}

// A tmux server of the test's own for each screen, on a socket in the test's directory, so that
// no screen waits for the last one's server to go.
class Terminal {
 public:
  explicit Terminal(const fs::path& dir) : dir_(dir) {}
  ~Terminal() {
    for (int i = 0; i < shown_; ++i) Tmux(i, "kill-server 2>/dev/null");
  }

  // The 25 rows of a fresh screen after the terminal has shown the file.
  std::vector<std::string> Show(const fs::path& file) {
    int screen = shown_++;
    std::string done = file.string() + ".done" + std::to_string(screen);
    Tmux(screen, "new-session -d -x 80 -y 25 \"cat '" + file.string() + "'; touch '" + done +
                     "'; sleep 60\"");
    std::string shown;
    // Drawn once the file is through and its last line shows; a loaded machine may take a while.
    bool drawn = false;
    for (int i = 0; i < 500 && !drawn; ++i) {
      if (fs::exists(done)) {
        shown = Capture(screen);
        drawn = shown.find("pulse <Enter>") != std::string::npos;
      }
      if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!drawn) ADD_FAILURE() << "the terminal never drew the page through its last line";
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < shown.size();) {
      std::size_t end = shown.find('\n', start);
      if (end == std::string::npos) end = shown.size();
      rows.push_back(shown.substr(start, end - start));
      start = end + 1;
    }
    return rows;
  }

 private:
  std::string Socket(int screen) const {
    return (dir_ / ("tmux-" + std::to_string(screen) + ".sock")).string();
  }
  int Tmux(int screen, const std::string& arguments) {
    return std::system(("tmux -f /dev/null -S '" + Socket(screen) + "' " + arguments).c_str());
  }
  std::string Capture(int screen) {
    std::string command = "tmux -f /dev/null -S '" + Socket(screen) + "' capture-pane -p";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      text.append(buffer, got);
    }
    if (pipe) pclose(pipe);
    return text;
  }

  fs::path dir_;
  int shown_ = 0;
};

// The characters of a row, as the terminal drew them.
std::size_t Columns(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TEST(CallerTerminalTest, EveryAnsiPageStartsOnTheTopRowWithItsFrameWhole) {
  if (!HasTmux()) GTEST_SKIP() << "needs tmux";
  BbsDir dir;
  std::vector<kit::UserFixture> users = {{"Sysop"}};
  for (int i = 1; i <= 12; ++i) {
    users.push_back({"Usuario " + std::to_string(i), 100 - i, i, 2 * i, 1000 * i, 500 + i, 7});
  }
  LayOut(dir, {"", "", "Mi BBS"}, users);
  ASSERT_EQ(RunGaldern(dir).status, 0);
  std::string menu;
  for (int line = 1; line <= 21; ++line) menu += "menu line " + std::to_string(line) + "\r\n";
  Terminal terminal(dir.path());
  for (const char* report : {"Ranking.Ans", "Inicial.Ans"}) {
    std::vector<std::string> pages = AnsiPages(dir.Read(report));
    EXPECT_EQ(pages.size(), std::string(report) == "Ranking.Ans" ? 6u : 1u);
    for (std::size_t page = 0; page < pages.size(); ++page) {
      SCOPED_TRACE(std::string(report) + ", page " + std::to_string(page + 1));
      kit::WriteFile(dir / "shown", menu + AsReceived(pages[page]));
      std::vector<std::string> rows = terminal.Show(dir / "shown");
      ASSERT_GE(rows.size(), 18u);
      EXPECT_THAT(rows[0], ::testing::MatchesRegex(" ?\u250C(\u2500)+\u2510")) << "the top border";
      EXPECT_THAT(rows[1], ::testing::MatchesRegex(".*(Ranking de|RANKING DE) .*")) << "the title";
      for (std::size_t row = 0; row < 16; ++row) {
        EXPECT_EQ(Columns(rows[row]), 79u) << "row " << row + 1 << ": " << rows[row];
      }
      EXPECT_THAT(rows[15], ::testing::MatchesRegex(" ?\u2514(\u2500|\u2534)+\u2518"));
      EXPECT_EQ(rows[17], " pulse <Enter>...");  // the terminal keeps no trailing blank
      for (const std::string& row : rows) {
        EXPECT_THAT(row, ::testing::Not(::testing::HasSubstr("menu line")))
            << "the screen was erased";
      }
    }
  }
}

}  // namespace
}  // namespace galdern::e2e
