#include "backup/core/file/checksum.h"

#include <algorithm>

#include "frame/crc.h"

namespace qvapi {
namespace {

constexpr uint64_t kBlockSize = 0x40000;

// Of a file above this size, only the first block and a tail are covered.
constexpr uint64_t kHugeFile = 1'001'000'000;
constexpr uint64_t kTailLimit = 1'000'000'000;

uint32_t FeedBackwards(uint32_t crc, ByteView block) {
  for (const uint8_t* byte = block.data() + block.size(); byte != block.data();) {
    crc = CrcStep(crc, *--byte);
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
