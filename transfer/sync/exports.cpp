#include <qvapi/folder_sync.h>

#include <cstring>

#include "frame/exports/family.h"
#include "frame/memory.h"
#include "transfer/sync/computer_item.h"
#include "transfer/sync/device_item.h"
#include "transfer/sync/session.h"

using namespace qvapi;

namespace {

constexpr DWORD kAllFlags =
    FOLDERSYNC_IGNORE_LOG | FOLDERSYNC_ONE_WAY | FOLDERSYNC_NO_LOG | FOLDERSYNC_COMPARE_ONLY;
constexpr DWORD kLogItemType = 3;  // Only a run makes one.

// Functions go into one set of the pair, and objects into the other.
template <class Entry>
QVRESULT Register(FOLDERSYNC_HANDLE handle, CSetBase& (CFolderSync::*sets)(), DWORD state,
                  Entry* entry) {
  return SyncFamily().Call(handle, [&](CFolderSync& session) {
    CSetBase& pair = (session.*sets)();
    return (std::is_function_v<Entry> ? pair.functions : pair.objects).Register(state, entry);
  });
}

template <class Entry>
QVRESULT RegisterWhileInitialized(FOLDERSYNC_HANDLE handle, CSetBase& (CFolderSync::*sets)(),
                                  DWORD state, Entry* entry) {
  if (!SyncFamily().IsInitialized()) return QV_ERR_NOT_INITIALIZED;
  return IsReadable(entry) ? Register(handle, sets, state, entry) : QV_ERR_INVALID_POINTER;
}

// An item whose session is gone can only be closed.
CFolderSyncItem& LiveItem(const HandleUse& use, QVRESULT refusal) {
  if (!use || !use.As<CFolderSyncItem>().HasSession()) ThrowError(refusal);
  return use.As<CFolderSyncItem>();
}

template <class Body>
QVRESULT CallItem(FOLDERSYNC_ITEM handle, Body body) {
  return Guard([&] {
    const HandleUse use = CFolderSyncItem::Registry().Use(handle);
    return body(LiveItem(use, QV_ERR_INVALID_HANDLE));
  });
}

using CallOuts = CComputerSyncItem::PreDeleteCallOuts;

template <class Entry>
QVRESULT RegisterPreDelete(FOLDERSYNC_ITEM handle, std::atomic<Entry*> CallOuts::*slot, DWORD state,
                           Entry* entry) {
  return CallItem(handle, [&](CFolderSyncItem& item) {
    RequireReadable(entry);
    // The export refuses a state outside the range of the two; a phone's item, which has no slots,
    // refuses every state within it, and a computer's item those between the two.
    const bool stores = state == FOLDERSYNC_REGISTER, clears = state == FOLDERSYNC_UNREGISTER;
    if (state < FOLDERSYNC_REGISTER || state > FOLDERSYNC_UNREGISTER) {
      return QV_ERR_INVALID_PARAMETER;
    }
    auto* computer = dynamic_cast<CComputerSyncItem*>(&item);
    if (!computer) return QV_ERR_DEVICE_NOT_SUPPORTED;
    if (!stores && !clears) return QV_ERR_INVALID_PARAMETER;
    computer->pre_delete().*slot = stores ? entry : nullptr;
    return QV_OK;
  });
}

std::shared_ptr<CFolderSyncItem> MakeItem(CFolderSync& session, DWORD type, const WCHAR* device_id,
                                          StringView root) {
  if (type == FOLDERSYNC_ITEM_COMPUTER) {
    return std::make_shared<CComputerSyncItem>(session.weak_from_this(), String(root));
  }
  if (type == FOLDERSYNC_ITEM_DEVICE) {
    return std::make_shared<CDeviceSyncItem>(session.weak_from_this(), root,
                                             IsReadableText(device_id) ? device_id : String());
  }
  ThrowError(type == kLogItemType ? QV_ERR_OUT_OF_MEMORY : QV_ERR_INVALID_PARAMETER);
}

// A file entry and a folder entry begin alike, and that beginning is all that a path needs.
FileEntry ReadCallersEntry(const void* entry) {
  constexpr size_t kCommonSize = offsetof(FileEntry, attributes);
  if (!IsReadable(entry, kCommonSize)) ThrowError(QV_ERR_INVALID_PARAMETER);
  FileEntry file{};
  std::memcpy(&file, entry, kCommonSize);
  if (!IsReadable(file.parent, sizeof *file.parent)) ThrowError(QV_ERR_INVALID_POINTER);
  for (const WCHAR* text : {file.name, file.parent->name, file.parent->parent_path}) {
    if (text) DerefText(text);
  }
  return file;
}

}  // namespace

QVRESULT QVCALL FSyncAPI_Initialize(DWORD version, DWORD) {
  return SyncFamily().Initialize(version);
}

QVRESULT QVCALL FSyncAPI_Terminate(DWORD) { return SyncFamily().Terminate(); }

DWORD QVCALL FSyncAPI_GetAPIVersion() { return SyncFamily().api_version(); }

DWORD QVCALL QVGetFolderSyncAPIVersion() { return 0; }

QVRESULT QVCALL QVOpenFolderSync(DWORD, FOLDERSYNC_HANDLE* handle) {
  return Guard([&] {
    FOLDERSYNC_HANDLE& place = Deref(handle);
    const auto session = std::make_shared<CFolderSync>();
    return CFolderSync::Registry().Open(session, place, [&] { session->Open(); });
  });
}

QVRESULT QVCALL QVCloseFolderSync(FOLDERSYNC_HANDLE handle) {
  return SyncFamily().Close<CFolderSync>(handle);
}

QVRESULT QVCALL FolderSyncRegisterNotificationCallback(FOLDERSYNC_HANDLE handle, DWORD state,
                                                       FolderSyncNotifyCallback callback) {
  return Register(handle, &CFolderSync::listeners, state, callback);
}

QVRESULT QVCALL FolderSyncRegisterNotificationIF(FOLDERSYNC_HANDLE handle, DWORD state,
                                                 IFolderSyncNotify* listener) {
  return RegisterWhileInitialized(handle, &CFolderSync::listeners, state, listener);
}

QVRESULT QVCALL FolderSyncRegisterFileFilter(FOLDERSYNC_HANDLE handle, DWORD state,
                                             FolderSyncFilterCallback callback) {
  return Register(handle, &CFolderSync::file_filters, state, callback);
}

QVRESULT QVCALL FolderSyncRegisterFileFilterIF(FOLDERSYNC_HANDLE handle, DWORD state,
                                               IFolderSyncFileFilter* filter) {
  return Register(handle, &CFolderSync::file_filters, state, filter);
}

QVRESULT QVCALL FolderSyncRegisterFolderFilter(FOLDERSYNC_HANDLE handle, DWORD state,
                                               FolderSyncFilterCallback callback) {
  return Register(handle, &CFolderSync::folder_filters, state, callback);
}

QVRESULT QVCALL FolderSyncRegisterFolderFilterIF(FOLDERSYNC_HANDLE handle, DWORD state,
                                                 IFolderSyncFileFilter* filter) {
  return Register(handle, &CFolderSync::folder_filters, state, filter);
}

QVRESULT QVCALL FolderSyncRegisterConflictResolver(FOLDERSYNC_HANDLE handle, DWORD state,
                                                   FolderSyncConflictCallback callback) {
  return Register(handle, &CFolderSync::resolvers, state, callback);
}

QVRESULT QVCALL FolderSyncRegisterConflictResolverIF(FOLDERSYNC_HANDLE handle, DWORD state,
                                                     IFolderSyncConflictResolver* resolver) {
  return RegisterWhileInitialized(handle, &CFolderSync::resolvers, state, resolver);
}

QVRESULT QVCALL FolderSyncSynchronize(FOLDERSYNC_HANDLE handle, FOLDERSYNC_ITEM item_1,
                                      FOLDERSYNC_ITEM item_2, DWORD flags, DWORD,
                                      FOLDERSYNC_STATISTICS* statistics) {
  return SyncFamily().Call(handle, [&](CFolderSync& session) {
    const HandleUse use_1 = CFolderSyncItem::Registry().Use(item_1);
    const HandleUse use_2 = CFolderSyncItem::Registry().Use(item_2);
    CFolderSyncItem& first = LiveItem(use_1, QV_ERR_INVALID_POINTER);
    CFolderSyncItem& second = LiveItem(use_2, QV_ERR_INVALID_POINTER);
    if (flags & ~kAllFlags) return QV_ERR_INVALID_PARAMETER;
    if (item_1 == item_2) return QV_ERR_INVALID_POINTER;
    return session
        .Synchronize(first, second, flags, IsReadableArray(statistics, 1) ? statistics : nullptr)
        .code();
  });
}

QVRESULT QVCALL FolderSyncCancelOperation(FOLDERSYNC_HANDLE handle) {
  return SyncFamily().Call(handle, [](CFolderSync& session) { session.Cancel(); });
}

QVRESULT QVCALL FolderSyncItemCreate(FOLDERSYNC_HANDLE handle, DWORD type, const WCHAR* device_id,
                                     const WCHAR* root, FOLDERSYNC_ITEM* item) {
  return SyncFamily().Call(handle, [&](CFolderSync& session) {
    FOLDERSYNC_ITEM& place = Deref(item);
    if (DerefText(root).empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
    place = nullptr;
    place = CFolderSyncItem::Registry().Add(MakeItem(session, type, device_id, root));
  });
}

QVRESULT QVCALL FolderSyncItemClose(FOLDERSYNC_ITEM handle) {
  return CFolderSyncItem::Registry().Close(handle);
}

QVRESULT QVCALL FolderSyncItemGetItemType(FOLDERSYNC_ITEM handle, DWORD* type) {
  return CallItem(handle, [&](CFolderSyncItem& item) { Deref(type) = item.type(); });
}

QVRESULT QVCALL FolderSyncItemGetRootFolderPath(FOLDERSYNC_ITEM handle, BSTR* path) {
  return CallItem(handle, [&](CFolderSyncItem& item) {
    BSTR& place = Deref(path);
    place = NewBstr(item.root());
  });
}

QVRESULT QVCALL FolderSyncItemGetAbsolutePath(FOLDERSYNC_ITEM handle, const void* entry,
                                              BSTR* path) {
  return CallItem(handle, [&](CFolderSyncItem& item) {
    BSTR& place = Deref(path);
    place = NewBstr(item.GetAbsolutePath(ReadCallersEntry(entry)));
  });
}

QVRESULT QVCALL FolderSyncItemFreeBuffer(BSTR* buffer) {
  return Guard([&] {
    BSTR& text = Deref(buffer);
    text = SafeSysFreeString(text);
  });
}

QVRESULT QVCALL FolderSyncItemRegisterFilePreDeleteCallback(FOLDERSYNC_ITEM handle, DWORD state,
                                                            FolderSyncPreDeleteCallback callback) {
  return RegisterPreDelete(handle, &CallOuts::file_callback, state, callback);
}

QVRESULT QVCALL FolderSyncItemRegisterFolderPreDeleteCallback(
    FOLDERSYNC_ITEM handle, DWORD state, FolderSyncPreDeleteCallback callback) {
  return RegisterPreDelete(handle, &CallOuts::folder_callback, state, callback);
}

QVRESULT QVCALL FolderSyncItemRegisterFilePreDeleteIF(FOLDERSYNC_ITEM handle, DWORD state,
                                                      IFolderSyncPreDelete* call_out) {
  return RegisterPreDelete(handle, &CallOuts::object, state, call_out);
}

QVRESULT QVCALL FolderSyncItemRegisterFolderPreDeleteIF(FOLDERSYNC_ITEM handle, DWORD state,
                                                        IFolderSyncPreDelete* call_out) {
  return RegisterPreDelete(handle, &CallOuts::object, state, call_out);
}
