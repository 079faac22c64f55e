// The fuzzer's input as a file of its own in the temporary folder, for the code that reads files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/failure.h"
#include "frame/pc_file.h"

namespace qvapi {

// The file is removed when this goes.
class InputFile {
 public:
  InputFile(const uint8_t* data, size_t size, StringView extension) {
    ThrowIfFailed(file_.Create(QVTEXT("fuzz"), extension));
    PcFile writer;
    ThrowIfFailed(writer.Open(file_.path(), PcFile::Mode::kCreate));
    ThrowIfFailed(writer.Write({data, size}));
    writer.Close();
  }

  const String& path() const { return file_.path(); }

 private:
  TemporaryFile file_;
};

}  // namespace qvapi
