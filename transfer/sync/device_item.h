#pragma once

#include "frame/device/phone_file_system.h"
#include "transfer/sync/item.h"

namespace qvapi {

// A folder on a phone. It is connected from the first request of a run to the run's end.
class CDeviceSyncItem final : public CFolderSyncItem {
 public:
  CDeviceSyncItem(std::weak_ptr<CHandleBase> session, StringView root, String device_id);

  DWORD type() const override { return FOLDERSYNC_ITEM_DEVICE; }

  void EndRun() override;
  void ScanFolderTree(SyncHost& host, const ProgressBand& band, bool with_history,
                      const std::optional<RootId>& root_before) override;
  std::optional<EntryFacts> ReadFactsAgain(const FileEntry& file) override;
  void Cancel() override { files_.Cancel(); }
  std::optional<EntryFacts> GetListingLogInfo(const String& name) override;
  QVRESULT LoadListingLog(const String& name, XmlContentHandler& handler) override;
  Success SaveListingLog(const String& name, const XmlWriter& log) override;

  // The copy has the phone's own time stamp, so the next run finds the two logs alike.
  Success CopyListingLogToComputer(const String& name, StringView pc_folder) override;
  QVRESULT CopyToComputer(const FileEntry& file, const String& target_folder,
                          const ReplaceCheck& replace_if) override;

 private:
  static ScannedFolder Convert(const VEXUAPI_FOLDER_CONTENT& listed);

  bool IsListed(const EntryFacts& file) const override;
  FILETIME AsHeld(FILETIME time) const override;
  void OnDuplicate(SyncHost&, const FolderEntry&, const EntryFacts&, bool) const override {
    ThrowError(QV_ERR_ALREADY_EXISTS);
  }
  // Copies a PC file to its place here, and creates the folders that are missing on the way. The
  // phone cannot put a file in place in one step, so a target that is replaced is checked by the
  // run before the copy alone.
  QVRESULT Receive(CFolderSyncItem& source, const FileEntry& file,
                   const ReplaceCheck& replace_if) override;
  QVRESULT MakeFolder(const FolderEntry& folder) override;
  QVRESULT RemoveFile(const FileEntry& file) override;
  QVRESULT RemoveFolder(const FolderEntry& folder) override;

  QVRESULT Connect();
  std::optional<EntryFacts> ReadFacts(StringView name, StringView folder);  // As ReadFactsAgain.
  QVRESULT MakeFolderAndParents(const FolderEntry& folder);

  const String device_id_;
  PhoneFileSystem files_;
};

}  // namespace qvapi
