// The service's side of the tagged records of peers/phone_database.h.
#pragma once

#include "simulator/core/phone_database/store.h"

namespace qvsim {

// Refuses with QV_ERR_INVALID_PARAMETER a value that has the wrong tag or is not whole.
class RecordReader {
 public:
  explicit RecordReader(ByteView record) : rest_(record) {}

  DWORD Word();
  uint64_t Wide();
  ByteView Data();
  String Text();

  std::vector<uint64_t> Uids();
  DatabaseItem Item(bool in_batch = false);
  DatabaseFolder Folder();
  LogEntry Entry();

 private:
  ByteView Take(uint64_t count);
  uint64_t Tagged(BYTE tag, size_t width);

  ByteView rest_;
};

class RecordWriter {
 public:
  RecordWriter& Word(DWORD number);
  RecordWriter& Wide(uint64_t number);
  RecordWriter& Data(ByteView data);
  RecordWriter& Text(StringView text);

  RecordWriter& Uids(std::span<const uint64_t> uids);
  RecordWriter& Item(const DatabaseItem& item);
  RecordWriter& Folder(const DatabaseFolder& folder);
  RecordWriter& Entry(const LogEntry& entry);

  Bytes& bytes() { return bytes_; }

 private:
  RecordWriter& Counted(BYTE tag, ByteView data);

  Bytes bytes_;
};

}  // namespace qvsim
