/*
 * Decodes the user file's 1016-byte records into one list in file order, then filters, sorts and
 * cuts a copy of it for each of the six counters, so one user may stand in several columns.
 */
#include "testing/rank_model.h"

#include <algorithm>

namespace galdern::kit {
namespace {

// Unsigned, so that a byte from 0x80 up does not turn negative and fill the higher bits when
// Decode joins bytes with OR.
std::int64_t Byte(std::string_view record, std::size_t at) {
  return static_cast<unsigned char>(record[at]);
}

ModelEntry Decode(std::string_view record) {
  ModelEntry entry;
  // The cap also keeps 35 - count from wrapping below zero.
  std::size_t count = std::min<std::size_t>(static_cast<unsigned char>(record[0]), 35);
  entry.name = std::string(record.substr(1, count)) + std::string(35 - count, ' ');
  for (std::size_t i = 0; i < 5; ++i) {
    std::size_t at = 456 + 4 * i;  // the layout stated on its own, as the fixtures do
    std::uint32_t raw =
        static_cast<std::uint32_t>(Byte(record, at) | Byte(record, at + 1) << 8 |
                                   Byte(record, at + 2) << 16 | Byte(record, at + 3) << 24);
    // Signed: bytes FF FF FF FF give -1, which ModelTopTen drops; the two-byte counter below stays
    // unsigned, up to 65535.
    entry.counters[i] = static_cast<std::int32_t>(raw);
  }
  entry.counters[5] = Byte(record, 448) | Byte(record, 449) << 8;
  return entry;
}

}  // namespace

ModelTable ModelTopTen(std::string_view userFile) {
  std::vector<ModelEntry> accepted;
  // The first record is skipped and a partial last one ignored: 2500 bytes yield only the record
  // at 1016.
  for (std::size_t at = 1016; at + 1016 <= userFile.size(); at += 1016) {
    if (userFile[at] != '\0') accepted.push_back(Decode(userFile.substr(at, 1016)));
  }
  ModelTable table;
  for (std::size_t c = 0; c < 6; ++c) {
    std::vector<ModelEntry> column;
    for (const ModelEntry& entry : accepted) {
      if (entry.counters[c] > 0) column.push_back(entry);
    }
    // Equal values keep their file order.
    std::stable_sort(column.begin(), column.end(), [c](const ModelEntry& a, const ModelEntry& b) {
      return a.counters[c] > b.counters[c];
    });
    if (column.size() > 10) column.resize(10);
    table[c] = column;
  }
  return table;
}

}  // namespace galdern::kit
