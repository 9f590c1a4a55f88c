// A dry run: the whole night on a host whose reports are written nowhere. The run is the same
// run, with every rule of the real one: only the four files are not opened for writing, and
// where each would go is noted instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace galdern {

// Runs the night on host, writing no report, and then says on the standard error where each
// report would have gone. The exit status is the one the night would have had.
int DryRun(Host& host);

}  // namespace galdern
