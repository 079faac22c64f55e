#include "backup/handlers/content_type/records.h"

#include "backup/core/file/fields.h"
#include "platform/win32.h"

namespace qvapi {
namespace {

// The date block is a CA_DATA_DATE: a size word, a u16 year and then a byte for each field.
constexpr size_t kDateYearAt = 4;

// Notes where data of `length` bytes lies, and takes it or steps over it.
Bytes TakeOrSkip(FieldReader& in, uint64_t length, RecordData mode, uint64_t& offset) {
  offset = in.position();
  if (mode == RecordData::kTake) return in.Take(length);
  in.Skip(length);
  return {};
}

}  // namespace

void WriteVersitRecord(CFileAccess& file, DWORD kind, ByteView data) {
  if (data.size() > UINT32_MAX) ThrowError(QV_ERR_INVALID_PARAMETER);
  file.WriteBytes(
      ByteWriter().U32(kStoredVersitSize).U32(kind).U32(static_cast<DWORD>(data.size())).view());
  if (!data.empty()) file.WriteBytes(data);
}

void WriteNoteRecord(CFileAccess& file, StringView text) {
  if (text.size() > UINT16_MAX) ThrowError(QV_ERR_INVALID_PARAMETER);  // Before any byte.
  file.WriteDWord(kStoredNoteSize);
  file.WriteString(text);
}

void WriteMessageRecord(CFileAccess& file, const CA_DATA_MMS& message) {
  const size_t count = message.addresses ? message.address_count : 0;
  ByteWriter out;
  out.U32(kStoredMessageSize).U32(message.status).U8(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const CA_MESSAGE_ADDRESS& address = message.addresses[i];
    out.U32(kStoredAddressSize).U32(address.kind);
    PutString(out, ViewOf(address.address));
  }
  ByteWriter date;
  date.U32(kStoredDateSize).U16(message.date.year).U8(message.date.month).U8(message.date.day);
  date.U8(message.date.hour).U8(message.date.minute).U8(message.date.second).U8(0);
  date.U32(static_cast<DWORD>(message.date.zone_offset));
  date.U32(static_cast<DWORD>(message.date.period_offset));
  out.Append(date.view());
  const DWORD length = message.data ? message.length : 0;
  out.U32(length);
  file.WriteBytes(out.view());
  if (length) file.WriteBytes({message.data, length});
}

void WriteGroupRecord(CFileAccess& file, StringView name, std::span<const DWORD> members) {
  ByteWriter out;
  PutString(out, name);
  out.U32(static_cast<DWORD>(members.size()));
  for (DWORD member : members) out.U32(member);
  file.WriteBytes(out.view());
}

uint64_t WriteFolderHead(CFileAccess& file, StringView name, DWORD count) {
  file.WriteString(name);
  const uint64_t at = file.GetPosition();
  file.WriteDWord(count);
  return at;
}

void EndFolder(CFileAccess& file, uint64_t count_at, size_t listed, DWORD stored) {
  if (stored < listed) file.RewriteAt(count_at, ByteWriter().U32(stored).view());
  file.EndSubSection();
}

VersitRecord ReadVersitRecord(CFileAccess& file, RecordData mode) {
  FieldReader in = file.Fields();
  VersitRecord record;
  record.size = in.U32();
  record.kind = in.U32();
  record.length = in.U32();
  record.data = TakeOrSkip(in, record.length, mode, record.data_offset);
  return record;
}

NoteRecord ReadNoteRecord(CFileAccess& file, RecordData mode) {
  FieldReader in = file.Fields();
  NoteRecord record;
  record.size = in.U32();
  if (mode == RecordData::kTake) {
    record.text_offset = in.position() + sizeof(WORD);
    record.text = in.Text();
  } else {
    const WORD units = in.U16();
    record.text_offset = in.position();
    in.Skip(uint64_t{units} * sizeof(WCHAR));
    record.text.resize(units);  // Only its length tells.
  }
  return record;
}

MessageRecord ReadMessageRecord(CFileAccess& file, RecordData mode) {
  FieldReader in = file.Fields();
  MessageRecord record;
  record.size = in.U32();
  record.status = in.U32();
  const BYTE count = in.U8();
  for (BYTE i = 0; i < count; ++i) {
    StoredAddress address;
    address.size = in.U32();
    address.kind = in.U32();
    address.text = in.Text();
    record.addresses.push_back(std::move(address));
  }
  const Bytes date = in.Take(kStoredDateSize);
  std::copy(date.begin(), date.end(), record.date.begin());
  record.length = in.U32();
  record.data = TakeOrSkip(in, record.length, mode, record.data_offset);
  return record;
}

GroupRecord ReadGroupRecord(CFileAccess& file, RecordData mode) {
  FieldReader in = file.Fields();
  GroupRecord record;
  record.name = in.Text();
  const DWORD count = in.U32();
  in.Require(count, sizeof(DWORD));
  record.members_offset = in.position();
  if (mode == RecordData::kSkip) {
    in.Skip(uint64_t{count} * sizeof(DWORD));
    record.members.resize(count);
    return record;
  }
  record.members.reserve(count);
  for (DWORD i = 0; i < count; ++i) record.members.push_back(in.U32());
  return record;
}

FolderHead ReadFolderHead(CFileAccess& file) {
  FieldReader in = file.Fields();
  FolderHead head;
  head.name = in.Text();
  head.count = in.U32();
  return head;
}

FILETIME MessageTime(const MessageRecord& message) {
  ByteReader in(ByteView(message.date).subspan(kDateYearAt));
  SYSTEMTIME time{};
  time.wYear = in.U16();
  time.wMonth = in.U8();
  time.wDay = in.U8();
  time.wHour = in.U8();
  time.wMinute = in.U8();
  time.wSecond = in.U8();
  FILETIME result{};
  if (!SystemTimeToFileTime(&time, &result)) return {};
  return result;
}

CA_DATA_VERSIT VersitData(VersitRecord& record) {
  return {.size = CA_DATA_VERSIT_SIZE,
          .kind = record.kind,
          .length = static_cast<DWORD>(record.data.size()),
          .data = record.data.empty() ? nullptr : record.data.data()};
}

}  // namespace qvapi
