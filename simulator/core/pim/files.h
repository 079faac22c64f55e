// A smartphone's synchronised files, as its data-store handler knows them. Its folders are fixed,
// and what a caller writes into them is a playlist. The public functions are what its user does.
#pragma once

#include "simulator/core/phone_database/file_body.h"
#include "simulator/core/pim/store.h"

namespace qvsim {

struct Playlist {
  String location;
  String title;
  std::vector<String> entries;
  bool operator==(const Playlist&) const = default;
};

// The text in which the library writes a playlist. Refuses with PIM_E_BAD_REQUEST.
Playlist ReadPlaylist(ByteView text);
Bytes WritePlaylist(const Playlist& playlist);

class SmartphoneFiles final : public PimStore {
 public:
  static constexpr uint64_t kPlaylists = 2;
  static constexpr uint64_t kAlbums = 3;

  explicit SmartphoneFiles(Phone& phone) : phone_(phone), items_(phone, "files") {}

  std::vector<PimItem> Items() override { return items_.All(); }
  bool Has(uint64_t uid) override { return items_.Find(uid).has_value(); }
  std::vector<PimFolder> Folders() override;
  std::optional<uint64_t> Apply(const PimChange& change) override;

  // A playlist as the phone's database describes it.
  DatabaseItem Mirrored(const PimItem& item) override;

  uint64_t Put(const Playlist& playlist, uint64_t folder = kPlaylists);

 private:
  uint64_t FolderNumber(StringView path);

  Phone& phone_;
  PimTable items_;
};

}  // namespace qvsim
