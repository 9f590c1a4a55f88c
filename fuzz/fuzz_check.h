// What the fuzzers share: a property that must hold.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace galdern::fuzz {

// A property that does not hold ends the run, so that libFuzzer keeps the input that broke it.
inline void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace galdern::fuzz
