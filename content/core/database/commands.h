// The records that travel to and from the phone-database service (peers/phone_database.h).
#pragma once

#include <vector>

#include "content/core/types.h"
#include "frame/bytes.h"
#include "peers/phone_database.h"

namespace qvapi {

struct CDBCmdItemData {
  Uid uid = 0;
  Uid folder = 0;
  Bytes body = {};
  String text = {};  // Of a note.
  uint64_t stamp = 0;
  String name = {};
  DWORD status = 0;
};

struct CDBCmdFolderItemData {
  Uid uid = 0;
  String name = {};
  Uid parent = 0;
  String extra_text = {};
};

struct CLogItemResp {
  Uid item = 0;
  Uid folder = 0;
  DWORD kind = 0;  // DBLOG_
  DWORD flag = 0;
  uint64_t time = 0;
};

// Writes a request, value by value.
class CHLVXCommand {
 public:
  CHLVXCommand& WriteUInt32(uint32_t value);
  CHLVXCommand& WriteUInt64(uint64_t value);
  CHLVXCommand& WriteBlob(ByteView bytes);
  CHLVXCommand& WriteString(StringView text);

  CHLVXCommand& WriteUids(std::span<const Uid> uids);
  CHLVXCommand& WriteItem(const CDBCmdItemData& item);
  CHLVXCommand& WriteBatch(std::span<const CDBCmdItemData> items);
  CHLVXCommand& WriteFolder(const CDBCmdFolderItemData& folder);
  CHLVXCommand& WriteLogItem(const CLogItemResp& entry);

  // The values, with the padding that the service has always been sent. Empty without values.
  Bytes Encode() const;

 private:
  void Reserve(size_t needed, size_t growth);
  CHLVXCommand& WriteItemContent(const CDBCmdItemData& item);

  ByteWriter values_;
  size_t capacity_ = 0;
};

// Reads an answer that it does not own. A wrong tag, or a value that is cut short, throws
// QV_ERR_NOT_FOUND; but bytes or a text whose length runs past the end are empty.
class CommandReader {
 public:
  explicit CommandReader(ByteView record) : reader_(record, QV_ERR_NOT_FOUND) {}

  uint32_t ReadUInt32();
  uint64_t ReadUInt64();
  Bytes ReadBlob();
  String ReadString();

  // A list appends each entry once it is whole, so that those before a cut stay when the rest
  // throws.
  void ReadUids(std::vector<Uid>& uids);
  CDBCmdItemData ReadItem();
  CDBCmdFolderItemData ReadFolder();
  void ReadLogItems(std::vector<CLogItemResp>& entries);
  Bytes ReadFileData();

 private:
  void ExpectTag(BYTE tag);
  ByteView ReadCounted(BYTE tag);

  ByteReader reader_;
};

}  // namespace qvapi
