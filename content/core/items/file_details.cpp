#include "content/core/items/file_details.h"

#include <tuple>

#include "content/core/items/arrays.h"
#include "peers/phone_database.h"

namespace qvapi {
namespace {

// A size word and three terminators.
constexpr size_t kSmallestStoredEntry = sizeof(DWORD) + 3 * sizeof(WCHAR);

// Each record's fields behind its size word, in the order of the record and of the stored body.
// Copying, releasing and unpacking all go by these.
template <class Record>
constexpr std::tuple<> kFields;

template <>
constexpr auto kFields<CA_FILE_DETAILS_16> = std::tuple(&CA_FILE_DETAILS_16::texts,
                                                        &CA_FILE_DETAILS_16::values,
                                                        &CA_FILE_DETAILS_16::bytes,
                                                        &CA_FILE_DETAILS_16::last_value);
template <>
constexpr auto kFields<CA_FILE_DETAILS_32> = std::tuple(&CA_FILE_DETAILS_32::texts,
                                                        &CA_FILE_DETAILS_32::bytes,
                                                        &CA_FILE_DETAILS_32::wide_value,
                                                        &CA_FILE_DETAILS_32::values,
                                                        &CA_FILE_DETAILS_32::last_texts);
template <>
constexpr auto kFields<CA_FILE_DETAILS_48> = std::tuple(&CA_FILE_DETAILS_48::texts,
                                                        &CA_FILE_DETAILS_48::bytes,
                                                        &CA_FILE_DETAILS_48::wide_value,
                                                        &CA_FILE_DETAILS_48::values);

template <class Record, class Visitor>
void ForEachField(Visitor&& visit) {
  std::apply([&](auto... field) { (visit(field), ...); }, kFields<Record>);
}

// Calls `visit` with the member of CA_FILE_DETAILS for the kind and that record's stored size.
// False for an unknown kind.
template <class Visitor>
bool VisitKind(DWORD kind, Visitor&& visit) {
  switch (kind) {
    case CA_FILE_KIND_16:
      visit(&CA_FILE_DETAILS::kind16, DBFILE_SIZE_KIND_16);
      return true;
    case CA_FILE_KIND_32:
      visit(&CA_FILE_DETAILS::kind32, DBFILE_SIZE_KIND_32);
      return true;
    case CA_FILE_KIND_48:
      visit(&CA_FILE_DETAILS::kind48, DBFILE_SIZE_KIND_48);
      return true;
    case CA_FILE_KIND_PLAYLIST:
    case CA_FILE_KIND_ALBUM:
      visit(&CA_FILE_DETAILS::playlist, DBFILE_SIZE_PLAYLIST);
      return true;
    default:
      return false;
  }
}

template <class T>
concept Number = std::is_integral_v<T>;

template <class T>
concept PlainDetails = std::tuple_size_v<decltype(kFields<T>)>
!= 0;

// ---- Copying.

void Copy(const Number auto& source, Number auto& target) { target = source; }
void Copy(const BSTR& source, BSTR& target) { target = CopyText(source); }
void Copy(const CA_BYTES& source, CA_BYTES& target) { CopyBytes(source, target); }

template <class T, size_t kCount>
void Copy(const T (&source)[kCount], T (&target)[kCount]) {
  for (size_t index = 0; index < kCount; ++index) Copy(source[index], target[index]);
}

template <PlainDetails Record>
void Copy(const Record& source, Record& target) {
  ForEachField<Record>([&](auto field) { Copy(source.*field, target.*field); });
}

void Copy(const CA_PLAYLIST& source, CA_PLAYLIST& target) {
  if (ReadableText(source.mime_type) != CA_PLAYLIST_MIME_TYPE) ThrowError(QV_ERR_BAD_FILE_FORMAT);
  target.name = CopyText(source.name);
  target.value = source.value;
  target.mime_type = CopyText(source.mime_type);

  const std::span entries = RequireSpan(source.entries, source.entry_count);
  auto copy = AllocArray(target.entries, target.entry_count, entries.size()).begin();
  for (const CA_PLAYLIST_ENTRY& entry : entries) {
    if (entry.size != CA_PLAYLIST_ENTRY_SIZE || entry.text) ThrowError(QV_ERR_INVALID_PARAMETER);
    copy->size = entry.size;
    copy->name = CopyText(entry.name);
    copy->location = CopyText(entry.location);
    ++copy;
  }
}

// ---- Releasing.

void Release(const Number auto&) {}
void Release(const BSTR& text) { SafeSysFreeString(text); }
void Release(const CA_BYTES& bytes) { FreeHeapBlock(bytes.data); }

template <class T, size_t kCount>
void Release(const T (&elements)[kCount]) {
  for (const T& element : elements) Release(element);
}

template <PlainDetails Record>
void Release(const Record& record) {
  ForEachField<Record>([&](auto field) { Release(record.*field); });
}

void Release(const CA_PLAYLIST& playlist) {
  for (const CA_PLAYLIST_ENTRY& entry : ReadableSpan(playlist.entries, playlist.entry_count)) {
    for (const BSTR text : {entry.name, entry.location, entry.text}) Release(text);
  }
  FreeHeapBlock(playlist.entries);
  Release(playlist.name);
  Release(playlist.mime_type);
}

// ---- Unpacking.

void Unpack(ByteReader& body, DWORD& value) { value = body.U32(); }
void Unpack(ByteReader& body, ULONGLONG& value) { value = body.U64(); }
void Unpack(ByteReader& body, CA_BYTES& bytes) { AssignBytes(bytes, body.Take(body.U32())); }

void Unpack(ByteReader& body, BSTR& text) {
  String units;
  while (const WCHAR unit = body.U16()) units += unit;
  text = NewBstrOrNull(units);
}

template <class T, size_t kCount>
void Unpack(ByteReader& body, T (&elements)[kCount]) {
  for (T& element : elements) Unpack(body, element);
}

template <PlainDetails Record>
void Unpack(ByteReader& body, Record& record) {
  ForEachField<Record>([&](auto field) { Unpack(body, record.*field); });
}

void Unpack(ByteReader& body, CA_PLAYLIST& playlist) {
  Unpack(body, playlist.name);
  const DWORD count = body.U32();
  body.Require(count, kSmallestStoredEntry);
  for (CA_PLAYLIST_ENTRY& entry : AllocArray(playlist.entries, playlist.entry_count, count)) {
    if (body.U32() != DBFILE_SIZE_PLAYLIST_ENTRY) ThrowError(QV_ERR_FILE_OLD_FORMAT);
    entry.size = CA_PLAYLIST_ENTRY_SIZE;
    for (BSTR* text : {&entry.name, &entry.location, &entry.text}) Unpack(body, *text);
  }
  Unpack(body, playlist.value);
  Unpack(body, playlist.mime_type);
}

// The folder, not the body, tells an album from a playlist.
void CompletePlaylist(Uid folder, CA_DATA_FILE& file) {
  BSTR& mime_type = file.details.playlist->mime_type;
  if (folder == DBFILE_ALBUM_FOLDER) {
    file.details_kind = CA_FILE_KIND_ALBUM;
    SafeSysFreeString(std::exchange(mime_type, NewBstr(CA_ALBUM_MIME_TYPE)));
  } else if (!mime_type) {
    mime_type = NewBstr(CA_PLAYLIST_MIME_TYPE);
  }
}

}  // namespace

void CopyFileDetails(const CA_DATA_FILE& source, CA_DATA_FILE& file) {
  file.details_kind = source.details_kind;
  VisitKind(source.details_kind, [&](auto member, DWORD /*stored_size*/) {
    const auto* details = SizedRecord(source.details.*member);
    if (!details) ThrowError(QV_ERR_INVALID_PARAMETER);
    Copy(*details, AllocRecord(file.details.*member));
  });
}

void UnpackFileSyncRecord(ByteView bytes, Uid folder, CA_DATA_FILE& file) {
  ByteReader body(bytes, QV_ERR_FAILED);
  const DWORD kind = body.U32();
  body.Skip(sizeof(DWORD));
  const DWORD size = body.U32();
  body.Require(sizeof(DWORD));
  if (kind == DBFILE_KIND_ERROR) {
    ThrowIfFailed(body.U32());
    ThrowError(QV_ERR_FAILED);
  }

  const bool known = VisitKind(kind, [&](auto member, DWORD stored_size) {
    if (size < stored_size) ThrowError(QV_ERR_FILE_OLD_FORMAT);
    file.details_kind = kind == CA_FILE_KIND_ALBUM ? CA_FILE_KIND_PLAYLIST : kind;
    Unpack(body, AllocRecord(file.details.*member));
  });
  if (!known) ThrowError(QV_ERR_FAILED);
  if (file.details_kind == CA_FILE_KIND_PLAYLIST) CompletePlaylist(folder, file);
}

void ReleaseFileDetails(CA_DATA_FILE& file) noexcept {
  VisitKind(file.details_kind, [&](auto member, DWORD /*stored_size*/) {
    const auto* details = SizedRecord(file.details.*member);
    if (!details) return;
    Release(*details);
    FreeHeapBlock(details);
  });
  file.details = {};
}

}  // namespace qvapi
