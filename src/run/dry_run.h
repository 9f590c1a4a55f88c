// A dry run: the whole night on files whose reports are written nowhere. The run is the same
// run, with every rule of the real one: only the four files are not opened for writing, and
// where each would go is noted instead.
#pragma once

#include "host/console.h"
#include "host/files.h"

namespace galdern {

// Runs the night on files, writing no report, and then says on the console's standard error
// where each report would have gone. The exit status is the one the night would have had.
int DryRun(Files& files, Console& console);

}  // namespace galdern
