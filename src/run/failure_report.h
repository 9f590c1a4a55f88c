#pragma once

#include <string_view>

#include "host/host.h"
#include "output/channel.h"

namespace galdern {

// Writes the report line of the failure, closes every channel (a further failure while
// closing gives a further report line), writes the diagnostic line for the standard error
// (subject: the file the run was working on, as it names it; empty for none), asks for a key
// when the console is interactive, and returns the exit status of a failed run.
int FailureReport(Host& host, Channels& channels, const RunFailure& failure,
                  std::string_view subject);

}  // namespace galdern
