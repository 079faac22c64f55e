// What the SMS and MMS contents of a smartphone share.
#pragma once

#include "content/mav/pim_sync_base.h"
#include "frame/device/sibling.h"
#include "peers/wembapi.h"

namespace qvapi {

// The messages of a smartphone, in the folders of message_folders.h, whose ids are also their type
// words. Folder changes are collected like item changes. Besides its store's reports, the content
// can hear from the messaging service of each message that arrives.
class CMavMessageContent : public CPIMSyncConnBase, private IWEMBAPINotification {
 public:
  QVRESULT CheckFolderOperationSupport() override { return QV_OK; }
  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success GetIDList(DWORD folder_id, DWORD options, ItemList& items) override;

  Success DeleteItem(const ItemRef& item) override;
  Success CreateFolder(const ItemRef& folder, const String& path) override;
  Success DeleteFolder(const ItemRef& folder) override;
  Success RenameFolder(const ItemRef& folder, const String& name) override;

  // CA_REGISTER and CA_REGISTER_WITH_DETAILS also open the messaging service, and throw its
  // failure.
  Success EnableNotifications(DWORD state) override;

 protected:
  void Disconnect() override;

  enum class Purpose { kRead, kWrite, kMark };

  // The uid that the reference names, 0 for a new item when writing. Without an identifier, reads
  // and writes need a known folder, and the item table must hold a uid: QV_ERR_REQUEST_FAILED when
  // it holds 0. An identifier of another phone or content is QV_ERR_INVALID_PARAMETER to a read,
  // which also refuses one whose reserved word is not 0, and QV_ERR_NOT_FOUND to the others.
  Uid ResolveMessageUid(const ItemRef& item, Purpose purpose);

  // The handler's name of a known folder; QV_ERR_INVALID_PARAMETER for another.
  String HandlerFolderOf(DWORD folder_id);

 private:
  QVRESULT QVCALL Notify(const WEMBAPI_NOTIFICATION* record) override;
  QVRESULT QVCALL Notify2(const void*) override { return QV_OK; }
  BYTE message_kind() const;
  QVRESULT StartMessagingReports();
  void StopMessagingReports();

  SiblingUse messaging_service_{WEMBAPI(), kWembApiVersion};
  WEMBAPI_HANDLE messaging_ = nullptr;
  bool reports_registered_ = false;
};

}  // namespace qvapi
