#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/console.h"
#include "output/channel.h"

namespace galdern {

// Writes the report line of the failure, closes every channel (a further failure while
// closing gives a further report line), writes the diagnostic line for the standard error
// (subject: the file the run was working on, as it names it; empty for none), asks for a key
// when the console is interactive, and returns the exit status of a failed run.
int FailureReport(Console& console, Channels& channels, const RunFailure& failure,
                  std::string_view subject);

// Has a run that ends without a way to report (no memory even for the failure itself: the C++
// runtime then terminates) still write the failure report line, "Unprintable error", and the
// diagnostic line, and end with the status of a failed run. Called first thing, while nothing
// can have failed yet.
void InstallLastResortReport();

// "FFFF:LLLL": the number of the source file that made the failing call (its place in
// NumberedSourceFiles, from 1; 0 for a file not in it) and the line of the call, both in
// upper-case hexadecimal.
std::string FailureLocation(const SourceLocation& where);

// The source files of the program that may make a failing call, in the order that numbers them.
// New files go at the end, so that the numbers in old reports keep their meaning.
std::span<const std::string_view> NumberedSourceFiles();

}  // namespace galdern
