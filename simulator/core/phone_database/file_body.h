// The bodies of the items of DBMODE_FILES.
#pragma once

#include <array>

#include "simulator/core/base.h"

namespace qvsim {

// The values of a details record, each sort in the record's order. Those left out are empty or 0.
// A playlist's two texts are its name and its MIME type.
struct FileBody {
  DWORD kind = 0;  // CA_FILE_KIND_
  std::vector<String> texts = {};
  std::vector<DWORD> words = {};
  uint64_t wide = 0;
  Bytes data = {};
  std::vector<std::array<String, 3>> entries = {};  // Of a playlist.
};

// Refuses an unknown kind.
Bytes EncodeFileBody(const FileBody& body);

// For a file whose details the phone could not give.
Bytes EncodeErrorBody(QVRESULT code);

}  // namespace qvsim
