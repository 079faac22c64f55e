#pragma once

#include "frame/pc_file.h"

namespace qvapi {

// A PC file that is read and written by offset, so that small fields do not cost a system call
// each. One thread at a time.
//
// A write that fails may have stored a part of its own bytes, but loses nothing that an earlier one
// accepted: that stays pending for the next Flush. Closing drops what is pending.
class BufferedFile {
 public:
  QVRESULT Open(const String& path, PcFile::Mode mode);
  void Close() { *this = {}; }

  // With what is pending.
  uint64_t size() const { return size_; }

  // False unless the whole buffer was filled.
  [[nodiscard]] bool Read(uint64_t offset, std::span<uint8_t> buffer);

  // These answer the system's results.
  QVRESULT Write(uint64_t offset, ByteView bytes);
  QVRESULT Flush();
  QVRESULT Truncate(uint64_t size);

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  // Bytes of the file from some offset on.
  struct Window {
    uint64_t offset = 0;
    Bytes bytes;

    uint64_t end() const { return offset + bytes.size(); }
  };

  bool ReadThrough(uint64_t offset, std::span<uint8_t> buffer);
  QVRESULT WriteThrough(uint64_t offset, ByteView bytes);

  PcFile file_;
  uint64_t size_ = 0;
  Window cached_;
  Window pending_;
};

}  // namespace qvapi
