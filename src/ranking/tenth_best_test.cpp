#include "ranking/tenth_best.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace galdern {
namespace {

constexpr std::int32_t kNoBound = std::numeric_limits<std::int32_t>::min();

std::int32_t TenthBest(std::vector<std::int32_t> values) {
  std::nth_element(values.begin(), values.begin() + 9, values.end(), std::greater<>());
  return values[9];
}

// Counters that rise or fall through the block bound the tenth best exactly, whatever their
// number and wherever the sixteen groups end; fewer than ten bound nothing.
TEST(TenthBestBoundTest, RisingOrFallingCountersGiveTheTenthBestItself) {
  for (std::size_t size : {0u, 1u, 9u, 10u, 11u, 15u, 16u, 17u, 31u, 100u, 127u, 128u}) {
    std::vector<std::int32_t> rising, falling;
    for (std::size_t i = 0; i < size; ++i) {
      rising.push_back(static_cast<std::int32_t>(3 * i) - 20);
      falling.push_back(1000 - static_cast<std::int32_t>(7 * i));
    }
    for (const std::vector<std::int32_t>* values : {&rising, &falling}) {
      EXPECT_EQ(TenthBestBound(*values), size < 10 ? kNoBound : TenthBest(*values))
          << size << (values == &rising ? " rising" : " falling");
    }
  }
}

// On any counters the bound is never above the tenth best: ties, negatives, extremes, the best
// ten crowded into one group or spread over all.
TEST(TenthBestBoundTest, NeverAboveTheTenthBest) {
  std::mt19937 random(51);
  for (int round = 0; round < 20000; ++round) {
    std::size_t size = std::uniform_int_distribution<std::size_t>(10, 128)(random);
    std::vector<std::int32_t> values(size);
    int kind = round % 4;
    for (std::size_t i = 0; i < size; ++i) {
      if (kind == 0) {
        values[i] = std::uniform_int_distribution<std::int32_t>(-3, 3)(random);
      } else if (kind == 1) {
        values[i] = static_cast<std::int32_t>(random());
      } else if (kind == 2) {
        // The large values all in the one group of every sixteenth place.
        values[i] =
            i % 16 == 5 ? 1000 + static_cast<std::int32_t>(i) : static_cast<std::int32_t>(i);
      } else {
        values[i] = random() % 8 == 0 ? std::numeric_limits<std::int32_t>::max()
                                      : std::numeric_limits<std::int32_t>::min();
      }
    }
    ASSERT_LE(TenthBestBound(values), TenthBest(values)) << "round " << round << ", kind " << kind;
  }
}

}  // namespace
}  // namespace galdern
