// A quick lower bound of the tenth best of a column's counters, so that the ranking looks
// closely only at the few that can be among the ten.
#pragma once

#include <cstdint>
#include <span>

namespace galdern {

// A value the tenth greatest of values is not below: the values are dealt in turn to sixteen
// groups, each of which keeps its greatest, and ten of those sixteen are at least the tenth
// greatest of them. Counters that rise or fall through the values make it the tenth greatest
// itself; for fewer than ten values it is the least int32, which bounds nothing.
//
// Its own translation unit: inlined into the ranking, GCC no longer takes the sixteen groups
// four at a time.
std::int32_t TenthBestBound(std::span<const std::int32_t> values);

}  // namespace galdern
