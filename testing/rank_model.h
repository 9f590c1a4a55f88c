// A deliberately simple model of the top-ten tables, to check the program's ranking against:
// per measure, a stable sort of the accepted records by value, descending, positives only,
// the first ten. It decodes the user file on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace galdern::kit {

struct ModelEntry {
  std::string name;  // 35 bytes, padded with spaces
  std::array<std::int64_t, 6> counters{};
};

using ModelTable = std::array<std::vector<ModelEntry>, 6>;

ModelTable ModelTopTen(std::string_view userFile);

}  // namespace galdern::kit
