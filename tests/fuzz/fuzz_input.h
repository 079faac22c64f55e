// What several fuzz targets make of their input: a first byte that chooses among readers, and
// texts in the forms that phones and files hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/text.h"

namespace qvapi {

// The first byte chooses one of `count` readers; the rest is the reader's input.
struct ChosenInput {
  ChosenInput(const uint8_t* data, size_t size, size_t count)
      : reader(size == 0 ? 0 : data[0] % count), bytes(data + (size != 0), size - (size != 0)) {}

  size_t reader;
  std::span<const uint8_t> bytes;
};

// One byte in each character, as replies that carry UTF-8 arrive.
inline String ByteText(std::span<const uint8_t> bytes) {
  return String(bytes.begin(), bytes.end());
}

}  // namespace qvapi
