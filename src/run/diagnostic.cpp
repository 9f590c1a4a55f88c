/*
 * Builds the lines of a run's diagnostics as lists of pieces, each marked as the system's text or
 * not, and returns them for the caller to show. A line starts with the program's name and grows
 * through Add, which is where the two kinds of text are kept apart; several warnings put their
 * reason together first and pass it through DiagnosticLine. WideFields is the one part with state:
 * Note gathers over a report, and TakeWarnings turns what was gathered into lines and starts
 * afresh.
 */
#include "run/diagnostic.h"

#include <algorithm>

#include "host/console_utf8.h"
#include "output/report_page.h"

namespace galdern {
namespace {

// Appends text of one kind, joining it to a piece of the same kind before it.
void Add(Diagnostic& line, std::string_view text, bool systemText = false) {
  // An empty text must not open a piece: an empty reason, for one, leaves the line ending at its
  // colon with no blank piece after it.
  if (text.empty()) return;
  if (line.empty() || line.back().systemText != systemText) line.push_back({"", systemText});
  line.back().text += text;
}

Diagnostic Started() {
  Diagnostic line;
  Add(line, kProgramName);
  Add(line, ": ");
  return line;
}

// "a, b and c".
std::string Listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before a name, so a single name gets none; of three, the second gets the
    // comma and the third the "and".
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// "1 byte", "504 bytes".
std::string Counted(std::uint64_t count, std::string_view noun) {
  // Zero takes the plural, as in "0 bytes".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// What a counter counts, as the warning names it before "by" and the user.
std::string_view MeasureWords(Category measure) {
  // Without a default, a compiler that checks switches can point out a category added later and
  // not named here.
  switch (measure) {
    case Category::kCalls:
      return "calls made";
    case Category::kUploads:
      return "files uploaded";
    case Category::kDownloads:
      return "files downloaded";
    case Category::kUploadKb:
      return "KB uploaded";
    case Category::kDownloadKb:
      return "KB downloaded";
    case Category::kMessages:
      return "messages posted";
  }
  return "";
}

// Each wording starts with "the ", and OddConfigWarning cuts it off at the first space. A wording
// without the article would lose its first word there.
std::string_view SettingWords(Setting setting) {
  switch (setting) {
    case Setting::kOutputDir:
      return "the report folder";
    case Setting::kUserDir:
      return "the user folder";
    case Setting::kBbsName:
      return "the BBS name";
    case Setting::kSystemDir:
      return "the system directory";
  }
  return "";
}

}  // namespace

// With no subject the host's name takes its place, and with neither the reason follows the
// program's name directly.
Diagnostic DiagnosticLine(std::string_view subject, const FailureDetail& detail) {
  Diagnostic line = Started();
  if (!subject.empty()) {
    Add(line, subject);
    // The two are compared as the console shows them: the BBS's code page 437 bytes and the
    // system's spelling (UTF-8 on Windows) of one name are different bytes.
    bool same =
        detail.hostName == subject || SystemTextUtf8(detail.hostName) == ConsoleTextUtf8(subject);
    if (!detail.hostName.empty() && !same) {
      Add(line, " (");
      Add(line, detail.hostName, true);
      Add(line, ")");
    }
    Add(line, ": ");
  } else if (!detail.hostName.empty()) {
    Add(line, detail.hostName, true);
    Add(line, ": ");
  }
  Add(line, detail.reason, true);
  return line;
}

Diagnostic IgnoredWordsNotice(const std::vector<std::string>& words) {
  Diagnostic line = Started();
  Add(line, "the command line is ignored:");
  for (const std::string& word : words) {
    Add(line, " ");
    Add(line, word, true);
  }
  return line;
}

Diagnostic DryRunSpellingNotice(const std::vector<std::string>& words) {
  Diagnostic line = Started();
  // Joins the words as Listed does, but piece by piece: the words are the system's text and the
  // separators are not, so one joined string would lose the difference.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) Add(line, i + 1 == words.size() ? " and " : ", ");
    Add(line, words[i], true);
  }
  Add(line, words.size() == 1 ? " is" : " are");
  Add(line, " taken for --dry-run: no report is written");
  return line;
}

Diagnostic NamesakeWarning(std::string_view subject, const NameChoice& choice) {
  Diagnostic line = Started();
  Add(line, subject);
  Add(line, choice.directory ? ": several directories" : ": several files");
  Add(line, " match without regard to case; using ");
  Add(line, choice.used, true);
  Add(line, ", passing over ");
  for (std::size_t i = 0; i < choice.passedOver.size(); ++i) {
    if (i > 0) Add(line, ", ");
    Add(line, choice.passedOver[i], true);
  }
  return line;
}

Diagnostic WideFieldWarning(const WideField& field, std::size_t more) {
  // As the report shows it, without the padding of the stored field.
  std::string name = ShownName(field.entry.Name());
  // A name of spaces alone ends up empty: find_last_not_of then gives npos, and adding one wraps
  // it to 0.
  name.erase(name.find_last_not_of(' ') + 1);
  Diagnostic line = Started();
  Add(line, field.report);
  Add(line, ": " + std::to_string(field.entry.Counter(field.measure)) + " (");
  Add(line, MeasureWords(field.measure));
  Add(line, " by ");
  Add(line, name);
  Add(line, ") is wider than its column; that line of the frame grows by ");
  Add(line, std::to_string(field.growth));
  if (more > 0) Add(line, ", and " + std::to_string(more) + " more of that column are too wide");
  return line;
}

void WideFields::Note(const WideField& field) {
  // The width of the counter itself: a report may show it in columns of several widths.
  auto digits = [](const RankEntry& entry, Category measure) {
    // A minus sign counts towards the width, so -100 is as wide as 1000.
    return std::to_string(entry.Counter(measure)).size();
  };
  auto same = [&field](const Widest& widest) {
    return widest.report == field.report && widest.measure == field.measure;
  };
  // A search in a plain list, not a sorted map, keeps the notes in the order first noted, which
  // TakeWarnings promises.
  auto it = std::find_if(notes_.begin(), notes_.end(), same);
  if (it == notes_.end()) {
    notes_.push_back({std::string(field.report), field.measure, field.entry, field.growth, {}});
    // push_back may move the notes and leave the old iterator dangling, and the insert below needs
    // a valid one.
    it = notes_.end() - 1;
  } else if (digits(field.entry, field.measure) > digits(it->entry, it->measure)) {
    // Reached for a strictly wider counter, so the first of equal width stays. The growth must
    // change along with the entry, since the warning tells both of the same place.
    it->entry = field.entry;
    it->growth = field.growth;
  }
  // Being a set, it counts a user once however many pages and variants show the name.
  it->users.insert(std::string(field.entry.Name()));
}

std::vector<Diagnostic> WideFields::TakeWarnings() {
  std::vector<Diagnostic> lines;
  for (const Widest& widest : notes_) {
    WideField field{widest.report, widest.entry, widest.measure, widest.growth};
    // Note puts a name into each note it makes, so the size is at least one and the subtraction
    // cannot wrap. The user named in the line is the one taken off.
    lines.push_back(WideFieldWarning(field, widest.users.size() - 1));
  }
  notes_.clear();
  return lines;
}

Diagnostic MissingConfigNotice(std::string_view directory) {
  Diagnostic line = Started();
  Add(line, "Config.Ra: none in ");
  Add(line, directory, true);
  Add(line, " (the directory galdern runs in); its settings are read as empty");
  return line;
}

Diagnostic ShortConfigWarning(const SiteSettings& settings) {
  // A short setting goes into all and into one of the other two, and which of those stays empty
  // picks the ending below. The list must not be empty, or the line would name no setting.
  std::vector<std::string_view> all, pastEnd, cut;
  for (const ShortSetting& setting : settings.tooShort) {
    all.push_back(SettingWords(setting.setting));
    (setting.cut ? cut : pastEnd).push_back(SettingWords(setting.setting));
  }
  std::string reason =
      std::to_string(settings.sourceLength) + " bytes, too short for " + Listed(all);
  if (cut.empty()) {
    reason += all.size() == 1 ? "; it is read as empty" : "; they are read as empty";
  } else if (pastEnd.empty()) {
    reason += "; it is read only as far as the file goes";
  } else {
    // With the BBS name cut and the system directory past the end, this gives "; the BBS name is
    // read only as far as the file goes, the system directory is read as empty". The first verb is
    // singular because the file's end cuts one field.
    reason += "; " + Listed(cut) + " is read only as far as the file goes, " + Listed(pastEnd) +
              (pastEnd.size() == 1 ? " is" : " are") + " read as empty";
  }
  return DiagnosticLine(kConfigFileName, {settings.sourceHostName, reason});
}

Diagnostic OddConfigWarning(const SiteSettings& settings, const OddSettings& odd) {
  // The reason ends in a comma on purpose: the switch below carries the sentence on.
  Diagnostic line =
      DiagnosticLine(kConfigFileName,
                     {settings.sourceHostName, std::to_string(settings.sourceLength) + " bytes, "});
  std::string_view folder = SettingWords(odd.setting);
  switch (odd.kind) {
    case OddSettings::Kind::kAllEmpty:
      Add(line, "but its report folder, user folder, BBS name and system directory are all empty");
      break;
    case OddSettings::Kind::kNoName:
    case OddSettings::Kind::kNoSeparator:
      // Drops the article after "its": "the report folder" has its first space at 3, so the text
      // from 4 on is "report folder".
      Add(line, "but its " + std::string(folder.substr(folder.find(' ') + 1)) + " \"");
      Add(line, SettingText(settings, odd.setting));  // from the file: shown inert
      Add(line, odd.kind == OddSettings::Kind::kNoName ? "\" holds bytes that no DOS name holds"
                                                       : "\" has no \\ to end a folder");
      break;
  }
  Add(line, ": is it from another version?");
  return line;
}

Diagnostic PartialRecordWarning(std::string_view subject, const std::string& hostName,
                                std::uint64_t records, std::uint64_t leftOver) {
  // For 12 records and 1 byte: "12 whole records and 1 byte of a record cut short; that byte is
  // left out".
  std::string reason = Counted(records, "whole record") + " and " + Counted(leftOver, "byte") +
                       " of a record cut short; " +
                       (leftOver == 1 ? "that byte is" : "those bytes are") + " left out";
  return DiagnosticLine(subject, {hostName, reason});
}

}  // namespace galdern
