#include "simulator/core/pim/files.h"

#include <qvapi/content_items.h>

#include "simulator/core/octets.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

constexpr StringView kLocationTag = QVTEXT("#EXTURL:");
constexpr StringView kTitleTag = QVTEXT("#EXTTITLE:");
constexpr StringView kLineEnd = QVTEXT("\r\n");

const PimContent kFiles(PIM_CONTENT_FILES, "files", DBMODE_FILES, {},
                        [](Phone& phone) -> PimStore* {
                          return phone.IsFeaturePhone() ? nullptr : &phone.Store<SmartphoneFiles>();
                        });

const PimFolder kFolders[] = {
    {QVTEXT("Images"), 1},
    {QVTEXT("Playlists"), SmartphoneFiles::kPlaylists},
    {QVTEXT("Albums"), SmartphoneFiles::kAlbums},
    {QVTEXT("Music"), 10},
    {QVTEXT("Videos"), 11},
    {QVTEXT("Sounds"), 12},
};

String Tagged(StringView line, StringView tag) {
  if (!line.starts_with(tag)) Refuse(PIM_E_BAD_REQUEST);
  return String(line.substr(tag.size()));
}

void AddSamplePlaylists(Phone& phone, size_t count) {
  if (phone.IsFeaturePhone()) return;
  SmartphoneFiles& files = phone.Store<SmartphoneFiles>();
  for (size_t i = 0; i < count; ++i) {
    const String number = qvapi::ToDecimal(i + 1);
    files.Put({Concat(QVTEXT("E:\\Music\\Mix "), number, QVTEXT(".m3u")),
               QVTEXT("Mix ") + number,
               {QVTEXT("E:\\Music\\Tone 0001.mp3"),
                Concat(QVTEXT("E:\\Music\\Song "), number, QVTEXT(".mp3"))}},
              i % 2 == 0 ? SmartphoneFiles::kPlaylists : SmartphoneFiles::kAlbums);
  }
}

const SampleMaker kSamples("files/playlists", AddSamplePlaylists);

}  // namespace

Playlist ReadPlaylist(ByteView text) {
  if (text.size() % sizeof(WCHAR) != 0) Refuse(PIM_E_BAD_REQUEST);
  const String units = FromUtf16(text);
  if (!StringView(units).ends_with(kLineEnd)) Refuse(PIM_E_BAD_REQUEST);
  std::vector<String> lines;
  for (size_t start = 0; start < units.size();) {
    const size_t end = units.find(kLineEnd, start);
    lines.push_back(units.substr(start, end - start));
    start = end + kLineEnd.size();
  }
  if (lines.size() < 2) Refuse(PIM_E_BAD_REQUEST);
  Playlist playlist{Tagged(lines[0], kLocationTag), Tagged(lines[1], kTitleTag)};
  playlist.entries.assign(lines.begin() + 2, lines.end());
  return playlist;
}

Bytes WritePlaylist(const Playlist& playlist) {
  String text =
      Concat(kLocationTag, playlist.location, kLineEnd, kTitleTag, playlist.title, kLineEnd);
  for (const String& entry : playlist.entries) text += Concat(entry, kLineEnd);
  return ToUtf16(text);
}

std::vector<PimFolder> SmartphoneFiles::Folders() {
  return {std::begin(kFolders), std::end(kFolders)};
}

uint64_t SmartphoneFiles::FolderNumber(StringView path) {
  for (const PimFolder& folder : kFolders) {
    if (qvapi::EqualsIgnoreCase(folder.path, path)) return folder.number;
  }
  Refuse(PIM_E_NOT_FOUND);
}

uint64_t SmartphoneFiles::Put(const Playlist& playlist, uint64_t folder) {
  return items_.Put({.body = WritePlaylist(playlist), .folder = folder, .format = PIM_FORMAT_NONE});
}

std::optional<uint64_t> SmartphoneFiles::Apply(const PimChange& change) {
  const auto lock = phone_.Lock();
  switch (change.action) {
    case PIM_ACTION_ADD_ITEM: {
      const uint64_t folder = FolderNumber(change.argument);
      if (folder != kPlaylists && folder != kAlbums) Refuse(PIM_E_REFUSED);
      return Put(ReadPlaylist(change.payload), folder);
    }
    case PIM_ACTION_REPLACE_ITEM: {
      std::optional<PimItem> item = items_.Find(change.uid);
      if (!item) Refuse(PIM_E_NOT_FOUND);
      item->body = WritePlaylist(ReadPlaylist(change.payload));
      return items_.Put(*item);
    }
    case PIM_ACTION_DELETE_ITEM:
      if (!items_.Delete(change.uid)) Refuse(PIM_E_NOT_FOUND);
      return change.uid;
    default:
      Refuse(QV_ERR_STORE_NOT_SUPPORTED);
  }
}

DatabaseItem SmartphoneFiles::Mirrored(const PimItem& item) {
  const Playlist playlist = ReadPlaylist(item.body);
  FileBody body{.kind = CA_FILE_KIND_PLAYLIST, .texts = {playlist.title}};
  for (const String& entry : playlist.entries) body.entries.push_back({String(), entry, String()});
  return {.uid = item.uid,
          .folder = item.folder,
          .body = EncodeFileBody(body),
          .name = playlist.location};
}

}  // namespace qvsim
