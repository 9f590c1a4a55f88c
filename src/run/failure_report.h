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

// Has a run that ends without a way to report (no memory even for the failure itself: the C++
// runtime then terminates) still write the failure report line, "Unprintable error", and the
// diagnostic line, and end with the status of a failed run. Called first thing, while nothing
// can have failed yet.
void InstallLastResortReport();

}  // namespace galdern
