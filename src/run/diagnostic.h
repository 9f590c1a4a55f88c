// The lines a run writes to the standard error, in the form command-line tools use, so that a
// sysop reading the night's log learns which file failed and why, and what looked wrong. Each
// keeps apart what the BBS's files name (code page 437) and what the system names (a path, the
// system's own words), which the host shows each as spelled.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "host/console.h"
#include "host/files.h"
#include "input/site_settings.h"
#include "output/report_pass.h"

namespace galdern {

inline constexpr std::string_view kProgramName = "galdern";

// "galdern: NAME (HOST NAME): REASON": the file as the run names it (as stored in Config.Ra)
// and, where it differs, the name the host used; without a file, what failed.
Diagnostic DiagnosticLine(std::string_view subject, const FailureDetail& detail);

// The warning for a part of a name that several files or directories match without regard to
// case: which one the run uses, and which it passes over.
Diagnostic NamesakeWarning(std::string_view subject, const NameChoice& choice);

// The warning for a counter too wide for its column in a report, with how many more of that
// report and measure are too wide as well.
Diagnostic WideFieldWarning(const WideField& field, std::size_t more = 0);

// The counters too wide for their columns, told once per report and measure, after the report's
// two variants: the widest counter (the first of the widest, where it first showed), and how
// many more users' counters of that measure are too wide there. A broken user file of random
// bytes would otherwise give hundreds of lines; both variants and every page a user stands on
// show the same counter.
class WideFields {
 public:
  void Note(const WideField& field);
  // A line for each report and measure noted since the last time, in the order first noted;
  // they are then forgotten.
  std::vector<Diagnostic> TakeWarnings();

 private:
  struct Widest {
    std::string report;
    Category measure;
    RankEntry entry;
    int growth;
    std::set<std::string> users;  // every user whose counter of it is too wide
  };
  std::vector<Widest> notes_;
};

// The notice of a run that found no Config.Ra in the directory it runs in.
Diagnostic MissingConfigNotice(std::string_view directory);

// "galdern: the command line is ignored: -v x", the words as the system gave them.
Diagnostic IgnoredWordsNotice(const std::vector<std::string>& words);

// "galdern: --dryrun is taken for --dry-run: no report is written", the words as the system
// gave them.
Diagnostic DryRunSpellingNotice(const std::vector<std::string>& words);

// The warning for a Config.Ra too short for the fields of some settings: those that lie wholly
// past its end are read as empty, the one its end cuts is read as far as the file goes.
Diagnostic ShortConfigWarning(const SiteSettings& settings);

// A Config.Ra whose settings look like no configuration, with what was read.
Diagnostic OddConfigWarning(const SiteSettings& settings, const OddSettings& odd);

// The warning for a user file that ends inside a record: the bytes after the last whole one.
Diagnostic PartialRecordWarning(std::string_view subject, const std::string& hostName,
                                std::uint64_t records, std::uint64_t leftOver);

}  // namespace galdern
