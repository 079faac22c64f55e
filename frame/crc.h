// The step of the checksum behind path uids and backup files. It resembles CRC-32 and is not: two
// rows of its table are exchanged. Stored identifiers and files depend on that.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace qvapi {

inline constexpr std::array<uint32_t, 256> kCrcTable = [] {
  constexpr uint32_t kPolynomial = 0xEDB88320;
  std::array<uint32_t, 256> table{};
  for (uint32_t index = 0; index < table.size(); ++index) {
    uint32_t value = index;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (value & 1 ? kPolynomial : 0);
    table[index] = value;
  }
  std::swap_ranges(&table[128], &table[160], &table[160]);
  return table;
}();

// With the rows exchanged it is not linear, so it cannot take several bytes at once.
constexpr uint32_t CrcStep(uint32_t crc, uint8_t byte) {
  return (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF];
}

}  // namespace qvapi
