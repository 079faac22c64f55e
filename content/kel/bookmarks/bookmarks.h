// The bookmarks of a feature phone: one file each, in a tree of folders below the phone's bookmark
// root (docs/feature-phones.md).
#pragma once

#include <optional>

#include "content/kel/kel_content.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {

// All folders may hold bookmarks and folders, and be deleted.
inline constexpr DWORD kBookmarkFolderAttributes =
    CA_FOLDER_ACCESS | CA_FOLDER_HOLDS_ITEMS | CA_FOLDER_HOLDS_FOLDERS | CA_FOLDER_DELETABLE;

// Whether a relative path names the root: "\", any run of backslashes, or nothing.
bool IsBookmarkRootPath(StringView path);

// Over one file-system session. A bookmark's uid hashes its file name and the full path of its
// folder, so it names one file of one folder for good.
class CKelBookmarkContent final : public CKelContentBase, private IFSAPINotify {
 public:
  CKelBookmarkContent() : CKelContentBase(FolderDepth::kTree) {}

  ContentType GetContentType() const override { return ContentType::kBookmarks; }
  QVRESULT CheckFolderOperationSupport() override { return QV_OK; }
  Success GetContentCapability(DWORD target, String& document) override;

  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success AddPendingFolder(DWORD temporary_id, StringView path) override;

  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  Success DeleteItem(const ItemRef& item) override;
  Success CreateFolder(const ItemRef& folder, const String& path) override;
  Success DeleteFolder(const ItemRef& folder) override;
  Success RenameFolder(const ItemRef& folder, const String& name) override;
  Success FinishCommit() override;

  Success EnableNotifications(DWORD state) override;

 protected:
  Success Connect() override;
  void Disconnect() override;
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) override;

 private:
  // Where an existing bookmark lives.
  struct BookmarkFile {
    Uid folder_uid;
    String location;  // The folder's full path.
    String name;
  };

  // ---- bookmarks.cpp
  void RequireSession() const;
  String FullPath(StringView relative_path) const;
  BookmarkFile FindBookmarkFile(const ItemRef& item, Uid uid);
  String KnownFileName(const ItemRef& item, Uid uid);
  QVRESULT ReadBookmarkFile(StringView location, StringView name, ItemData data);
  // Answers the phone's result, for a caller that branches on it.
  QVRESULT ProbeFile(StringView location, StringView name, uint64_t* stamp = nullptr);
  String MakeNewFileName(StringView location);
  DWORD ConnectionLost(DWORD status) override;

  // ---- bookmark_folders.cpp
  void ReadFolderTree(StringView relative_path, Folder& parent);
  QVRESULT FindDeepestFolder(StringView start, String& deepest);  // Answers the phone's result.
  void DeleteSubfolders(StringView location);
  QVRESULT CreateFolderLevels(StringView path);

  PhoneFileSystem files_;
  std::optional<ConnectionListening> listening_;
  String root_path_;  // Ends with a backslash.

  // The naming of new files, which probes from `next_number_` in `named_folder_` and begins again
  // with every commit.
  WORD next_number_ = 0;
  String named_folder_;
};

}  // namespace qvapi
