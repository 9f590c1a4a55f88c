// The run from start to end: banner, settings, user file, the four reports, and how it ends.
#pragma once

#include <string>
#include <string_view>

#include "host/console.h"
#include "host/files.h"

namespace galdern {

inline constexpr int kExitComplete = 0;
inline constexpr int kExitUserFileMissing = 1;
inline constexpr int kExitFailure = 2;

// Runs the whole sequence on the files and the console and returns the exit status. Every
// failure ends here, through the failure report.
int Run(Files& files, Console& console);

}  // namespace galdern
