#pragma once

#include <memory>

#include "platform/held_folder.h"
#include "transfer/sync/item.h"

namespace qvapi {

// A folder on the PC. Hidden and system entries, links and junctions take no part, and a missing
// root is an empty one.
class CComputerSyncItem final : public CFolderSyncItem {
 public:
  struct PreDeleteCallOuts {
    std::atomic<FolderSyncPreDeleteCallback> file_callback = nullptr;
    std::atomic<FolderSyncPreDeleteCallback> folder_callback = nullptr;
    std::atomic<IFolderSyncPreDelete*> object = nullptr;  // Asked in place of the callbacks.
  };

  CComputerSyncItem(std::weak_ptr<CHandleBase> session, String root)
      : CFolderSyncItem(std::move(session), std::move(root)) {}

  DWORD type() const override { return FOLDERSYNC_ITEM_COMPUTER; }
  bool TellsCaseApart() const override { return true; }
  PreDeleteCallOuts& pre_delete() { return pre_delete_; }

  void ScanFolderTree(SyncHost& host, const ProgressBand& band, bool with_history,
                      const std::optional<RootId>& root_before) override;
  void ReadTimeAgain(FileEntry& file) const override;
  std::optional<EntryFacts> ReadFactsAgain(const FileEntry& file) override;

  std::optional<RootId> RootIdentity() const override;
  void ThrowIfRootRefused() const override;
  void ThrowIfRootReplaced() const override;
  void EndRun() override;
  std::optional<EntryFacts> GetListingLogInfo(const String& name) override;
  QVRESULT LoadListingLog(const String& name, XmlContentHandler& handler) override;
  Success SaveListingLog(const String& name, const XmlWriter& log) override;
  Success CopyListingLogToComputer(const String& name, StringView pc_folder) override;
  QVRESULT CopyToComputer(const FileEntry& file, const String& target_folder,
                          const ReplaceCheck& replace_if) override;

 private:
  static void ReadFolder(SyncHost& host, const String& path, ScannedFolder& folder,
                         uint64_t& file_count, const std::function<void()>& opened = {});

  Verdict AskBeforeDeleting(const SyncListNode& node) override;
  DWORD CallOut(const SyncListNode& node);
  QVRESULT Receive(CFolderSyncItem& source, const FileEntry& file,
                   const ReplaceCheck& replace_if) override;
  QVRESULT MakeFolder(const FolderEntry& folder) override;
  void RefuseUnlistedFoldersOnTheWay(StringView folder) const override;
  QVRESULT RemoveFile(const FileEntry& file) override;
  QVRESULT RemoveFolder(const FolderEntry& folder) override;

  PreDeleteCallOuts pre_delete_;
  std::unique_ptr<HeldFolder> held_root_;  // From the scan to the end of the run.
};

}  // namespace qvapi
