// The wire form between the simulator's Dubrex codec and its phones: three words, a text and data.
#pragma once

#include "simulator/core/octets.h"

namespace qvsim {

enum DubrexRequest : DWORD { kTask = 1, kStatusQuery, kSupply, kLastSupply, kDocument };

struct DubrexFrame {
  // The data points into `bytes`. Refuses what is cut short.
  static DubrexFrame Decode(ByteView bytes) {
    const auto word = [&] {
      return static_cast<DWORD>(FromLittleEndian(TakeFront(bytes, sizeof(DWORD))));
    };
    return {word(), word(), std::string(AsChars(TakeFront(bytes, word()))), bytes};
  }

  Bytes Encode() const {
    Bytes bytes;
    for (const DWORD word : {code, task_id, static_cast<DWORD>(text.size())}) {
      AppendLittleEndian(bytes, word);
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
  }

  DWORD code = 0;  // A DubrexRequest, or the status of a reply.
  DWORD task_id = 0;
  std::string text;  // XML in UTF-8.
  ByteView data;
};

}  // namespace qvsim
