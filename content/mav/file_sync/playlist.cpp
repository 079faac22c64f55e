#include "content/mav/file_sync/playlist.h"

#include "content/core/items/arrays.h"
#include "frame/exports/error.h"

namespace qvapi {
namespace {

constexpr StringView kLineEnd = QVTEXT("\r\n");
constexpr StringView kLocationTag = QVTEXT("#EXTURL:");
constexpr StringView kTitleTag = QVTEXT("#EXTTITLE:");

void Require(bool valid) {
  if (!valid) ThrowError(QV_ERR_INVALID_PARAMETER);
}

bool IsNullOrReadable(const WCHAR* text) { return !text || IsReadableText(text); }

// A text that is to be one line.
StringView LineText(const WCHAR* text) {
  const StringView line = ReadableText(text);
  Require(line.find_first_of(kLineEnd) == StringView::npos);
  return line;
}

// The playlist with its entries, whose array is null exactly when there are none.
const CA_PLAYLIST& RequirePlaylist(const CA_DATA_FILE& file) {
  Require(file.size == CA_DATA_FILE_SIZE && IsNullOrReadable(file.name) && file.status == 0 &&
          file.reserved == 0);
  const CA_PLAYLIST* playlist = SizedRecord(file.details.playlist);
  Require(playlist && !ReadableText(playlist->name).empty() &&
          playlist->entry_count <= kMaxPlaylistEntries);
  Require(playlist->entry_count == 0 ? playlist->entries == nullptr
                                     : IsReadableArray(playlist->entries, playlist->entry_count));
  return *playlist;
}

void AppendUnits(Bytes& text, StringView units) {
  for (const WCHAR unit : units) {
    text.push_back(static_cast<BYTE>(unit));
    text.push_back(static_cast<BYTE>(unit >> 8));
  }
}

void AppendLine(Bytes& text, StringView tag, StringView value) {
  AppendUnits(text, tag);
  AppendUnits(text, value);
  AppendUnits(text, kLineEnd);
}

}  // namespace

QVRESULT CheckPlaylistFile(const CA_DATA_FILE& file) {
  return CodeOfFailure([&] {
    const bool is_playlist =
        file.details_kind == CA_FILE_KIND_PLAYLIST || file.details_kind == CA_FILE_KIND_ALBUM;
    Require(is_playlist);
    RequirePlaylist(file);
  });
}

Bytes BuildPlaylistText(const CA_DATA_FILE& file) {
  const CA_PLAYLIST& playlist = RequirePlaylist(file);
  Require(playlist.mime_type != nullptr);
  const std::span entries(playlist.entries, playlist.entry_count);
  for (const CA_PLAYLIST_ENTRY& entry : entries) {
    Require(entry.size == CA_PLAYLIST_ENTRY_SIZE && IsNullOrReadable(entry.name) && !entry.text &&
            !ReadableText(entry.location).empty());
  }

  Bytes text;
  AppendLine(text, kLocationTag, LineText(file.name));
  AppendLine(text, kTitleTag, LineText(playlist.name));
  for (const CA_PLAYLIST_ENTRY& entry : entries) AppendLine(text, {}, LineText(entry.location));
  return text;
}

}  // namespace qvapi
