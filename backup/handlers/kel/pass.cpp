#include "backup/handlers/kel/pass.h"

#include "peers/ruq_backup.h"
#include "peers/ruq_phonebook.h"
#include "peers/ruq_sms.h"

namespace qvapi {
namespace {

// The phone's statuses, of all the families that these contents use. Any other becomes
// QV_ERR_UNKNOWN.
constexpr StatusRange kKelStatuses[] = {
    {RUQ_PB_STATUS_BUSY, RUQ_PB_STATUS_BUSY, QV_ERR_DEVICE_BLOCKED},
    {RUQ_PB_STATUS_NOT_READY, RUQ_PB_STATUS_NOT_READY, QV_ERR_DEVICE_NOT_READY},
    {RUQ_PB_STATUS_REFUSED_VALUE, RUQ_PB_STATUS_NO_MEMORY, QV_ERR_INVALID_PARAMETER},
    {RUQ_PB_STATUS_REFUSED_FIRST, RUQ_PB_STATUS_REFUSED_LAST, QV_ERR_ENTRY_REFUSED},
    {RUQ_PB_STATUS_FULL, RUQ_PB_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_PB_STATUS_NO_ENTRY, RUQ_PB_STATUS_NO_ENTRY, QV_ERR_NOT_FOUND},
    {RUQ_PB_STATUS_GROUPS_FULL, RUQ_PB_STATUS_LAST, QV_ERR_MESSAGE_UNREADABLE},
    // A full calendar counts here as an unreadable entry; its content takes it as memory low.
    {RUQ_CAL_STATUS_FULL, RUQ_CAL_STATUS_FULL, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_CAL_STATUS_NO_ROOM, RUQ_CAL_STATUS_NO_ROOM, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_CAL_STATUS_REFUSED_VALUE, RUQ_CAL_STATUS_REFUSED_VALUE, QV_ERR_INVALID_PARAMETER},
    {RUQ_CAL_STATUS_BAD_REQUEST, RUQ_CAL_STATUS_BAD_REQUEST, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_CAL_STATUS_NO_ENTRY, RUQ_CAL_STATUS_NO_ENTRY, QV_ERR_NOT_FOUND},
    {RUQ_CAL_STATUS_EMPTY, RUQ_CAL_STATUS_EMPTY, QV_ERR_NO_MORE_ITEMS},
    {RUQ_CAL_STATUS_UNREADABLE, RUQ_CAL_STATUS_NOT_CONFIGURED, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_CAL_STATUS_BAD_TEXT, RUQ_CAL_STATUS_BAD_TEXT, QV_ERR_INVALID_STRING},
    {RUQ_CAL_STATUS_REFUSED, RUQ_CAL_STATUS_REFUSED, QV_ERR_MESSAGE_REFUSED},
    {RUQ_SMS_STATUS_FULL, RUQ_SMS_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_SMS_STATUS_NO_LOCATION, RUQ_SMS_STATUS_NO_LOCATION, QV_ERR_INVALID_PARAMETER},
    {RUQ_CFG_STATUS_NOT_SUPPORTED, RUQ_CFG_STATUS_NOT_SUPPORTED, QV_ERR_DEVICE_NOT_SUPPORTED},
    {RUQ_CFG_STATUS_FULL, RUQ_CFG_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_CFG_STATUS_REFUSED_VALUE, RUQ_CFG_STATUS_REFUSED_VALUE, QV_ERR_INVALID_PARAMETER},
    {RUQ_CFG_STATUS_BUSY, RUQ_CFG_STATUS_BUSY, QV_ERR_DEVICE_BLOCKED},
    {RUQ_GSET_STATUS_REFUSED_GROUP, RUQ_GSET_STATUS_REFUSED_VALUE, QV_ERR_INVALID_PARAMETER},
    {RUQ_GSET_STATUS_FULL, RUQ_GSET_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_ITEMLIST_STATUS_NO_ROOM, RUQ_ITEMLIST_STATUS_NO_ROOM, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_ITEMLIST_STATUS_EMPTY, RUQ_ITEMLIST_STATUS_REFUSED_LAST, QV_ERR_INVALID_PARAMETER},
    {RUQ_ITEMLIST_STATUS_LATER_REFUSED_FIRST, RUQ_ITEMLIST_STATUS_LATER_REFUSED_LAST,
     QV_ERR_INVALID_PARAMETER},
    {RUQ_BM_STATUS_NOT_READY, RUQ_BM_STATUS_NOT_READY, QV_ERR_NOT_INITIALIZED},
    {RUQ_BM_STATUS_BUSY, RUQ_BM_STATUS_BUSY, QV_ERR_DEVICE_BLOCKED},
    {RUQ_BM_STATUS_FULL, RUQ_BM_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_BM_STATUS_UNREADABLE_FIRST, RUQ_BM_STATUS_UNREADABLE_LAST, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_BM_STATUS_NO_ROOM, RUQ_BM_STATUS_NO_ROOM, QV_ERR_DEVICE_MEMORY_LOW},
};

constexpr bool IsLibraryCode(QVRESULT status) { return (status & 0x80000000u) != 0; }

}  // namespace

QVRESULT MapKelStatus(QVRESULT status) {
  if (status == RUQ_ERR_PHONE_GONE) return QV_ERR_DEVICE_DISCONNECTED;
  if (status == QV_OK || IsLibraryCode(status)) return status;
  return MapPhoneStatus(status, kKelStatuses, QV_ERR_UNKNOWN);
}

QVRESULT UnlessLost(QVRESULT result) {
  if (IsPhoneLost(result)) ThrowError(QV_ERR_DEVICE_DISCONNECTED);
  return result;
}

QVRESULT KelPass::Send(DWORD message, void* record) {
  return UnlessLost(MapKelStatus(connection_.Send(message, record)));
}

QVRESULT KelPass::EnsureFileSystem() {
  if (files_.is_open()) return QV_OK;
  DWORD media = device().media;
  return UnlessLost(files_.Open(device().device_id, media));
}

PhoneFileSystem& KelPass::files() {
  ThrowIfFailed(EnsureFileSystem());
  return files_;
}

bool KelPass::KeepsMessagesAsFiles() const {
  const AccessTable& access = device().access;
  return access.sms == Access::kFileSystem || access.mms == Access::kFileSystem;
}

QVRESULT KelPass::Connect(bool with_files) {
  Report({.notify_class = DE_NOTIFY_OPENING});
  QVRESULT result = connection_.Open(device().device_id, device().media);
  if (Succeeded(result) && with_files) {
    DWORD media = device().media;
    result = files_.Open(device().device_id, media);
    if (Failed(result)) connection_.Close();
  }
  ReportFailure(result);
  Report({.notify_class = DE_NOTIFY_OPENED});
  return result;
}

void KelPass::Disconnect() {
  Report({.notify_class = DE_NOTIFY_CLOSING});
  files_.Close();
  connection_.Close();
  Report({.notify_class = DE_NOTIFY_CLOSED});
}

}  // namespace qvapi
