// The base of every smartphone content (docs/smartphone-contents.md).
#pragma once

#include "content/core/connection.h"
#include "content/mav/data_store.h"
#include "content/mav/store_sink.h"
#include "frame/device/com_holder.h"

namespace qvapi {

// One content of a phone's PIM access handler. Changes are only prepared while a commit walks its
// operations; CommitChanges then sends them all in one call.
//
// As it stands it serves a content whose only folder is the root. Such a content adds reading,
// writing and the check of its data.
//
// Failures. Its operations, and those of the contents that build on it, fail as every content's do
// (connection.h): the Check functions answer why not, and the others throw. So do its own helpers,
// which answer successes alone, unless they say otherwise.
class CPIMSyncConnBase : public CContentConnectionBase,
                         private StoreSink::Receiver,
                         private CVEXUDeviceNotify {
 public:
  StoreFormat GetStoreFormat() const final { return StoreFormat::kSmartphone; }
  QVRESULT CheckIDListSupport() override { return QV_OK; }
  // The phone's own copy is read after a stored item that fails.
  DatabaseFailureRule database_failure_rule() const override { return {.final_for_read = false}; }

  // `mode` is 0 or the options of a listing.
  Success RefreshContent(DWORD mode) override;
  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;

  void SetResultIndex(size_t index) final { result_index_ = index; }
  Success DeleteItem(const ItemRef& item) override;
  Success CommitChanges(std::span<ItemRef> results) override;
  Success AfterCommit() override;

 protected:
  Success Connect() override;
  void Disconnect() override;

  // ---- Listing and reading.

  DataStore GetDataStoreHandler() const;

  // The phone's part of GetIDList. Without a handler's folder, it lists the whole store.
  QVRESULT ListFromHandler(DWORD folder_id, DWORD options, ItemList& items,
                           std::optional<StringView> handler_folder = {});

  // Reads a Versit item into an empty record of either format. Answers the converter's success,
  // which may be partial.
  QVRESULT ReadVersitItem(Uid uid, ItemData data) const;

  // Throws QV_ERR_INVALID_PARAMETER for a reference without an identifier whose folder is unknown.
  void RequireKnownFolder(const ItemRef& item);

  // The PC file of the phone's device information, for which it refreshes if need be. Throws
  // QV_ERR_DEVICE_NOT_SUPPORTED when there is none.
  String FindDeviceInfoFile();

  // ---- Changing. These throw the handler's failure, mapped, and then queue nothing.

  // For the commit's current operation, which may queue several.
  void QueueOperation(const StoreRequest& request);

  // Adds an item when `uid` is 0, else replaces it. Files go with PIM_FORMAT_NONE.
  void WriteHandlerItem(Uid uid, ByteView body, DWORD format = PIM_FORMAT_DEFAULT,
                        std::optional<String> argument = {});
  void DeleteHandlerItem(Uid uid);

  // `name` takes the place of the path's last part.
  void RenameHandlerFolder(StringView path, StringView name, ByteView payload = {});

  // Carries one change out at once, outside any commit, and answers as RefreshContent does.
  QVRESULT RunOperation(const StoreRequest& request);

 private:
  struct PendingOperation {
    StoreOperation operation;
    size_t result_index;
    StoreOperation::Outcome outcome = {};
  };

  // ---- pim_sync_base.cpp
  DWORD content_bit() const;
  void Advise(const DataStore& store);
  // Answers the handler's code as it is, or the code that stopped the call before it, and throws
  // no Failure: its callers map it.
  QVRESULT StartOperation(DWORD mode, std::span<const StoreOperation* const> operations);
  QVRESULT Synchronize(DWORD mode, std::span<const StoreOperation* const> operations);
  bool IsProgressDue(DWORD percent);
  std::optional<ItemRef> MakeChangeRecord(const WCHAR* id, const WCHAR* folder) const;

  QVRESULT OnStoreProgress(DWORD percent) override;
  void OnStoreChange(DWORD type, DWORD value, const WCHAR* id, const WCHAR* folder) override;
  void DeviceRemoved(const WCHAR* device_id, DWORD status) override;

  // ---- pim_sync_commit.cpp
  // These answer the handler's code, by which CommitChanges ends its retries and settles them.
  QVRESULT SendPass(std::span<PendingOperation* const> batch);
  QVRESULT SendWithRetries();
  void ReportOperationResults(std::span<ItemRef> results);

  CRQSrvPtr<IRuqPIMAccessHandler, IID_IRuqPIMAccessHandler, RQ_SERVICE_PIM_ACCESS> access_;
  ComPtr<StoreSink> sink_;
  // Kept from the advice, so that taking the sink back needs no call that can fail.
  ComPtr<IConnectionPoint> sink_point_;
  DWORD cookie_ = PIM_NO_COOKIE;
  bool listening_ = false;

  std::vector<PendingOperation> pending_;
  size_t result_index_ = 0;
  std::atomic<bool> committing_ = false;
  std::optional<uint64_t> last_progress_ms_;  // The sink's alone.
};

}  // namespace qvapi
