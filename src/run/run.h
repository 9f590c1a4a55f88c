// The run from start to end: banner, settings, user file, the four reports, and how it ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/files.h"

namespace galdern {

inline constexpr int kExitComplete = 0;
inline constexpr int kExitUserFileMissing = 1;
inline constexpr int kExitFailure = 2;

// A report the run began: as Config.Ra names it, and by the name the files were handed.
struct BegunReport {
  std::string name;
  std::string local;
};

struct RunEnd {
  int status = kExitFailure;
  std::vector<BegunReport> reports;
};

// Runs the whole sequence on the files and the console: its exit status, and the reports it
// began. Every failure ends here, through the failure report.
RunEnd RunToEnd(Files& files, Console& console);

// The exit status of the whole sequence.
inline int Run(Files& files, Console& console) { return RunToEnd(files, console).status; }

}  // namespace galdern
