#include <qvapi/backup.h>

#include <mutex>

#include "backup/core/file/file_info.h"
#include "backup/core/handler_factory.h"
#include "backup/core/session/session.h"
#include "frame/exports/family.h"
#include "frame/memory.h"

using namespace qvapi;

namespace {

// Reserved pointers and places for results must not point to anything.
void RequireUnset(const void* pointer, QVRESULT otherwise = QV_ERR_INVALID_PARAMETER) {
  if (IsReadable(pointer)) ThrowError(otherwise);
}

// A full record, read no further than the caller's form reaches.
DE_BACKUP_OPTIONS ReadOptions(const DE_BACKUP_OPTIONS* record) {
  const DWORD size = DerefSized(record).size;
  const DWORD client = BackupFamily().client_version();
  const bool may_omit_size = client == 10 || client == 20;
  if (size == 0 && may_omit_size && !IsReadable(record, sizeof *record)) {
    ThrowError(QV_ERR_INVALID_POINTER);
  }
  if (size == DE_BACKUP_OPTIONS_SIZE || (size == 0 && may_omit_size)) return *record;
  if (size != DE_BACKUP_OPTIONS_SIZE_V1) ThrowError(QV_ERR_INVALID_PARAMETER);
  return {size, record->platform_content, record->platform_sub, record->ct_content, record->ct_sub};
}

QVRESULT RunWhole(DEHANDLE handle, DWORD options, const DE_BACKUP_OPTIONS* record,
                  const WCHAR* path, void (Operation::*run)()) {
  return BackupFamily().Call(handle, [&](CDEHandler& session) {
    const DE_BACKUP_OPTIONS what = ReadOptions(record);
    session.Run(options, what, DerefText(path), run);
  });
}

std::optional<StringView> OptionalText(const WCHAR* text) {
  return IsReadableText(text) ? std::optional<StringView>(text) : std::nullopt;
}

QVRESULT RunByExtension(DEHANDLE handle, DWORD options, const DE_BACKUP_OPTIONS* record,
                        const WCHAR* path, const WCHAR* extensions, const WCHAR* excluded,
                        void (Operation::*run)(const ExtensionTexts&)) {
  return BackupFamily().Call(handle, [&](CDEHandler& session) {
    if (DerefSized(record).size < DE_BACKUP_OPTIONS_SIZE) ThrowError(QV_ERR_INVALID_PARAMETER);
    session.Run(options, *record, DerefText(path), [&](Operation& operation) {
      (operation.*run)({OptionalText(extensions), OptionalText(excluded)});
    });
  });
}

}  // namespace

QVRESULT QVCALL DEAPI_Initialize(DWORD version, DWORD) {
  return BackupFamily().Initialize(version);
}

QVRESULT QVCALL DEAPI_Terminate(DWORD) { return BackupFamily().Terminate(); }

DWORD QVCALL DEGetAPIVersion() { return BackupFamily().api_version(); }

// ---- Sessions.

QVRESULT QVCALL QVOpenDE(const WCHAR* device_id, DWORD* media, const void* reserved,
                         DEHANDLE* handle) {
  return Guard([&] {
    const StringView id = DerefText(device_id);
    DWORD& media_word = Deref(media);
    RequireUnset(reserved);
    if (Deref(handle)) ThrowError(QV_ERR_INVALID_PARAMETER);
    const auto session = std::make_shared<CDEHandler>(BackupFamily().client_version());
    return CDEHandler::Registry().Open(session, *handle, [&] { session->Open(id, media_word); });
  });
}

QVRESULT QVCALL QVCloseDE(DEHANDLE handle) { return BackupFamily().Close<CDEHandler>(handle); }

QVRESULT QVCALL DEGetDeviceInfo(DEHANDLE handle, DE_DEVICE_INFO* info) {
  if (!IsReadable(info)) return QV_ERR_INVALID_POINTER;
  return BackupFamily().Call(handle,
                             [&](CDEHandler& session) { session.GetDeviceInfo(DerefSized(info)); });
}

// Callbacks also take the states of the first versions, and ignore a state they do not know.
constexpr RegisterStates::Alias kOldCallbackStates[] = {{0, DE_REGISTER}, {1, DE_UNREGISTER}};
constexpr RegisterStates kCallbackStates = {.aliases = kOldCallbackStates, .unknown = QV_OK};

QVRESULT QVCALL DERegisterNotifyCallback(DEHANDLE handle, DWORD state, DENotifyCallback callback) {
  return BackupFamily().Call(handle, [&](CDEHandler& session) {
    return session.callbacks().Register(state, callback, kCallbackStates);
  });
}

QVRESULT QVCALL DERegisterNotifyIF(DEHANDLE handle, DWORD state, IDENotify* receiver) {
  return BackupFamily().Call(
      handle, [&](CDEHandler& session) { return session.interfaces().Register(state, receiver); });
}

QVRESULT QVCALL DEBackup(DEHANDLE handle, DWORD options, const DE_BACKUP_OPTIONS* what,
                         const WCHAR* path) {
  return RunWhole(handle, options, what, path, &Operation::Backup);
}

QVRESULT QVCALL DERestore(DEHANDLE handle, DWORD options, const DE_BACKUP_OPTIONS* what,
                          const WCHAR* path) {
  return RunWhole(handle, options, what, path, &Operation::Restore);
}

QVRESULT QVCALL DEBackupUFByExt(DEHANDLE handle, DWORD options, const DE_BACKUP_OPTIONS* what,
                                const WCHAR* path, const WCHAR* extensions, const WCHAR* excluded,
                                const void*) {
  return RunByExtension(handle, options, what, path, extensions, excluded,
                        &Operation::BackupUFByExt);
}

QVRESULT QVCALL DERestoreUFByExt(DEHANDLE handle, DWORD options, const DE_BACKUP_OPTIONS* what,
                                 const WCHAR* path, const WCHAR* extensions,
                                 const WCHAR* excluded) {
  return RunByExtension(handle, options, what, path, extensions, excluded,
                        &Operation::RestoreUFByExt);
}

QVRESULT QVCALL DECancel(DEHANDLE handle) {
  return BackupFamily().Call(handle, [](CDEHandler& session) { return session.Cancel(); });
}

QVRESULT QVCALL DEGetOperationResult(DEHANDLE handle, DE_OPERATION_RESULT* result) {
  return BackupFamily().Call(
      handle, [&](CDEHandler& session) { session.GetOperationResult(DerefSized(result)); });
}

// ---- Backup files.

QVRESULT QVCALL DEGetFileInfo(DEHANDLE, const WCHAR* path, DE_FILE_INFO* info) {
  return Guard([&] {
    const String file(DerefText(path));
    if (DerefSized(info).size != DE_FILE_INFO_SIZE) ThrowError(QV_ERR_INVALID_PARAMETER);
    FileSummary(file, BackupFamily().client_version()).GetFileInfo(*info);
  });
}

QVRESULT QVCALL DEGetFileDevIMEI(DEHANDLE, const WCHAR* path, BSTR* imei) {
  return Guard([&] {
    const String file(DerefText(path));
    RequireUnset(Deref(imei));
    *imei = NewBstr(FileSummary(file, BackupFamily().client_version()).info.device.id);
  });
}

QVRESULT QVCALL DECheckFileIntegrity(const WCHAR* path, const void* reserved) {
  return Guard([&] {
    const String name(DerefText(path));
    RequireUnset(reserved);
    CFileAccess file;
    file.Open(name, CFileAccess::Mode::kRead);
    return file.CheckIntegrity();
  });
}

// ---- Item finds. Their calls count as in flight, but Terminate leaves them open.

namespace {

template <class Body>
QVRESULT CallItemFind(DEFINDHANDLE handle, Body&& body) {
  return BackupFamily().Call(handle, [&](CDEItemFind& find) {
    const std::lock_guard lock(find.calls());
    return body(find);
  });
}

}  // namespace

QVRESULT QVCALL DEItemFindBegin(const WCHAR* path, DWORD content, const void* reserved,
                                DWORD* count, DEFINDHANDLE* find) {
  static constexpr DWORD kContents[] = {DE_CONTENT_CONTACTS, DE_CONTENT_CALENDAR,
                                        DE_CONTENT_MESSAGES, DE_CONTENT_BOOKMARKS,
                                        DE_CONTENT_USER_FILES};
  return Guard([&] {
    const String name(DerefText(path));
    RequireUnset(reserved);
    Deref(count);
    RequireUnset(Deref(find), QV_ERR_INVALID_HANDLE);
    if (!std::ranges::count(kContents, content)) return QV_ERR_INVALID_PARAMETER;
    *count = 0;
    *find = nullptr;  // Also when the find fails.
    const std::shared_ptr<CDEItemFind> listed =
        BeginItemFind(name, content, BackupFamily().client_version());
    *count = listed->count();
    *find = CDEItemFind::Registry().Add(listed);
    return QV_OK;
  });
}

QVRESULT QVCALL DEItemFindGetInfo(DEFINDHANDLE handle, DWORD index, DE_ITEM_INFO* info) {
  return CallItemFind(handle,
                      [&](CDEItemFind& find) { return find.GetInfo(index, DerefSized(info)); });
}

QVRESULT QVCALL DEItemFindGetItem(DEFINDHANDLE handle, DWORD index, DE_ITEM_DATA* data) {
  return CallItemFind(handle, [&](CDEItemFind& find) {
    if (DerefSized(data).size == 0) return QV_ERR_INVALID_PARAMETER;
    return find.GetItem(index, *data);
  });
}

QVRESULT QVCALL DEItemFindEnd(DEFINDHANDLE handle) {
  return BackupFamily().Close<CDEItemFind>(handle);
}

// ---- Withdrawn.

QVRESULT QVCALL DEBackupUFSpec(void*, void*, void*, void*, void*, void*) {
  return QV_ERR_NOT_SUPPORTED;
}

QVRESULT QVCALL DERestoreUFSpec(void*, void*, void*, void*, void*, void*, void*) {
  return QV_ERR_NOT_SUPPORTED;
}

QVRESULT QVCALL DEGetFileUFContent(void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }

QVRESULT QVCALL DEGetDeviceFolderStructure(void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }

QVRESULT QVCALL DEAllocMemLocationPairStructure(void*, void*) { return QV_ERR_NOT_SUPPORTED; }

QVRESULT QVCALL DEAllocMemFileStorageStructure(void*, void*) { return QV_ERR_NOT_SUPPORTED; }
