// The one line a failed run writes to the standard error, in the form command-line tools use,
// so that a sysop reading the night's log learns which file failed and why.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "host/host.h"
#include "output/report_page.h"

namespace galdern {

inline constexpr std::string_view kProgramName = "galdern";

// "galdern: NAME (HOST NAME): REASON": the file as the run names it (as stored in Config.Ra)
// and, where it differs, the name the host used; without a file, what failed.
std::string DiagnosticLine(std::string_view subject, const FailureDetail& detail);

// The warning for a part of a name that several files or directories match without regard to
// case: which one the run uses, and which it passes over.
std::string NamesakeWarning(std::string_view subject, const NameChoice& choice);

// The warning for a counter too wide for its column in a report.
std::string WideFieldWarning(const WideField& field);

// The notice of a run that found no Config.Ra in the directory it runs in.
std::string MissingConfigNotice(std::string_view directory);

}  // namespace galdern
