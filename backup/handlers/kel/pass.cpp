#include "backup/handlers/kel/pass.h"

#include "peers/ruq_calendar.h"
#include "peers/ruq_phonebook.h"

namespace qvapi {
namespace {

// The library's answer when the phone has gone away.
constexpr QVRESULT kLibraryLostPhone = 0x8004360A;

// The phone's statuses, of all the families that these contents use. Any other becomes
// QV_ERR_UNKNOWN.
constexpr StatusRange kKelStatuses[] = {
    {RUQ_PB_STATUS_BUSY, RUQ_PB_STATUS_BUSY, QV_ERR_DEVICE_BLOCKED},
    {803, 803, QV_ERR_DEVICE_NOT_READY},
    {808, RUQ_PB_STATUS_NO_MEMORY, QV_ERR_INVALID_PARAMETER},
    {810, 814, QV_ERR_ENTRY_REFUSED},
    {RUQ_PB_STATUS_FULL, RUQ_PB_STATUS_FULL, QV_ERR_DEVICE_MEMORY_LOW},
    {RUQ_PB_STATUS_NO_ENTRY, RUQ_PB_STATUS_NO_ENTRY, QV_ERR_NOT_FOUND},
    {RUQ_PB_STATUS_GROUPS_FULL, 837, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_CAL_STATUS_FULL, RUQ_CAL_STATUS_FULL, QV_ERR_MESSAGE_UNREADABLE},
    {0x1303, 0x1303, QV_ERR_DEVICE_MEMORY_LOW},
    {0x1304, 0x1304, QV_ERR_INVALID_PARAMETER},
    {RUQ_CAL_STATUS_BAD_REQUEST, RUQ_CAL_STATUS_BAD_REQUEST, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_CAL_STATUS_NO_ENTRY, RUQ_CAL_STATUS_NO_ENTRY, QV_ERR_NOT_FOUND},
    {RUQ_CAL_STATUS_EMPTY, RUQ_CAL_STATUS_EMPTY, QV_ERR_NO_MORE_ITEMS},
    {0x1308, 0x130B, QV_ERR_MESSAGE_UNREADABLE},
    {RUQ_CAL_STATUS_BAD_TEXT, RUQ_CAL_STATUS_BAD_TEXT, QV_ERR_INVALID_STRING},
    {0x130E, 0x130E, QV_ERR_MESSAGE_REFUSED},
    {0x1403, 0x1403, QV_ERR_DEVICE_MEMORY_LOW},
    {0x1405, 0x1405, QV_ERR_INVALID_PARAMETER},
    {0x2202, 0x2202, QV_ERR_DEVICE_NOT_SUPPORTED},
    {0x2204, 0x2204, QV_ERR_DEVICE_MEMORY_LOW},
    {0x2207, 0x2207, QV_ERR_INVALID_PARAMETER},
    {0x220B, 0x220B, QV_ERR_DEVICE_BLOCKED},
    {0x3906, 0x3907, QV_ERR_INVALID_PARAMETER},
    {0x3909, 0x3909, QV_ERR_DEVICE_MEMORY_LOW},
    {0x3E03, 0x3E03, QV_ERR_DEVICE_MEMORY_LOW},
    {0x3E06, 0x3E0A, QV_ERR_INVALID_PARAMETER},
    {0x3E0C, 0x3E0E, QV_ERR_INVALID_PARAMETER},
    {0x3F00, 0x3F00, QV_ERR_NOT_INITIALIZED},
    {0x3F01, 0x3F01, QV_ERR_DEVICE_BLOCKED},
    {0x3F04, 0x3F04, QV_ERR_DEVICE_MEMORY_LOW},
    {0x3F05, 0x3F08, QV_ERR_MESSAGE_UNREADABLE},
    {0x3F09, 0x3F09, QV_ERR_DEVICE_MEMORY_LOW},
};

constexpr bool IsLibraryCode(QVRESULT status) { return (status & 0x80000000u) != 0; }

}  // namespace

QVRESULT MapKelStatus(QVRESULT status) {
  if (status == kLibraryLostPhone) return QV_ERR_DEVICE_DISCONNECTED;
  if (status == QV_OK || IsLibraryCode(status)) return status;
  return MapPhoneStatus(status, kKelStatuses, QV_ERR_UNKNOWN);
}

QVRESULT UnlessLost(QVRESULT result) {
  if (IsLostPhone(result)) ThrowError(QV_ERR_DEVICE_DISCONNECTED);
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
