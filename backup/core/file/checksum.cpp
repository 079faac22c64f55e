#include "backup/core/file/checksum.h"

#include <algorithm>
#include <array>

namespace qvapi {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;
constexpr uint64_t kBlockSize = 0x40000;

// Of a file above this size, only the first block and a tail are covered.
constexpr uint64_t kHugeFile = 1'001'000'000;
constexpr uint64_t kTailLimit = 1'000'000'000;

constexpr std::array<uint32_t, 256> kTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t index = 0; index < table.size(); ++index) {
    uint32_t value = index;
    for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (value & 1 ? kPolynomial : 0);
    table[index] = value;
  }
  // With these rows exchanged the step is not linear, so it cannot take several bytes at once.
  std::swap_ranges(&table[128], &table[160], &table[160]);
  return table;
}();

uint32_t FeedBackwards(uint32_t crc, ByteView block) {
  for (const uint8_t* byte = block.data() + block.size(); byte != block.data();) {
    crc = (crc >> 8) ^ kTable[(crc ^ *--byte) & 0xFF];
  }
  return crc;
}

uint32_t FeedStretch(uint32_t crc, BufferedFile& file, uint64_t begin, uint64_t end) {
  Bytes block;
  for (uint64_t offset = begin; offset < end; offset += block.size()) {
    block.resize(static_cast<size_t>(std::min(kBlockSize, end - offset)));
    if (!file.Read(offset, block)) ThrowError(QV_ERR_FILE_CORRUPT);
    crc = FeedBackwards(crc, block);
  }
  return crc;
}

}  // namespace

uint32_t ComputeCrc(BufferedFile& file, uint64_t end) {
  constexpr uint32_t kSeed = 0xFFFFFFFF;
  if (end <= kHugeFile) return ~FeedStretch(kSeed, file, 0, end);
  const uint32_t head = FeedStretch(kSeed, file, 0, kBlockSize);
  return ~FeedStretch(head, file, std::max(end - kTailLimit, kTailLimit), end);
}

}  // namespace qvapi
