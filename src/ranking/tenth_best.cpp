/*
 * Keeps sixteen running maxima over the values and returns the tenth greatest of them.
 */
#include "ranking/tenth_best.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace galdern {

std::int32_t TenthBestBound(std::span<const std::int32_t> values) {
  constexpr std::size_t kGroups = 16;
  constexpr std::size_t kTenth = 10;
  std::array<std::int32_t, kGroups> best;
  best.fill(std::numeric_limits<std::int32_t>::min());  // a group left empty bounds nothing
  std::size_t first = 0;
  for (; first + kGroups <= values.size(); first += kGroups) {
    for (std::size_t g = 0; g < kGroups; ++g) {
      std::int32_t value = values[first + g];
      best[g] = value > best[g] ? value : best[g];
    }
  }
  // The values after the last whole sixteen go to the first groups: of 100 values, 96 are taken
  // above and four go to groups 0 to 3.
  for (std::size_t g = 0; first + g < values.size(); ++g) {
    best[g] = std::max(best[g], values[first + g]);
  }
  std::nth_element(best.begin(), best.begin() + (kTenth - 1), best.end(), std::greater<>());
  return best[kTenth - 1];
}

}  // namespace galdern
