#include <qvapi/file_export.h>

#include "frame/exports/family.h"
#include "frame/memory.h"
#include "transfer/export/finder.h"

using namespace qvapi;

namespace {

// Older callers register a callback with these.
constexpr DWORD kCallbackOn = 0;
constexpr DWORD kCallbackOff = 1;

}  // namespace

QVRESULT QVCALL IEAPI_Initialize(DWORD version, DWORD) {
  return ExportFamily().Initialize(version);
}

QVRESULT QVCALL IEAPI_Terminate(DWORD) { return ExportFamily().Terminate(); }

DWORD QVCALL IEAPI_GetAPIVersion() { return ExportFamily().api_version(); }

QVRESULT QVCALL QVOpenIE(const WCHAR* device_id, DWORD* media, const WCHAR* application_name,
                         IEHANDLE* handle, void* reserved) {
  return Guard([&] {
    DWORD& medium = Deref(media);
    IEHANDLE& place = Deref(handle);
    DerefOptional(static_cast<BYTE*>(reserved));
    const auto session =
        std::make_shared<CIEHandler>(DerefText(device_id), DerefText(application_name));
    place = nullptr;
    return CIEHandler::Registry().Open(session, place, [&] { session->Open(medium); });
  });
}

QVRESULT QVCALL QVCloseIE(IEHANDLE handle) { return ExportFamily().Close<CIEHandler>(handle); }

QVRESULT QVCALL IEFindFileBegin(IEHANDLE handle, const WCHAR* folder, const IE_OPTIONS* options,
                                IEHANDLE* find) {
  if (!IsReadable(find)) return find ? QV_ERR_INVALID_POINTER : QV_ERR_INVALID_HANDLE;
  return ExportFamily().Call(handle, [&](CIEHandler& session) {
    *find = session.FindFileBegin(FindOptions(DerefSized(options)), folder);
  });
}

QVRESULT QVCALL IESetFindFileFilter(IEHANDLE handle, IEFindFileFilterCallback filter) {
  return ExportFamily().Call(handle, [&](CIEFileFinder& find) {
    RequireReadable(filter);
    return find.filter_functions().Add(filter);
  });
}

QVRESULT QVCALL IEFindFileNext(IEHANDLE handle, IE_FILE_INFO* info) {
  return ExportFamily().Call(handle, [&](CIEFileFinder& find) { return find.Next(Deref(info)); });
}

QVRESULT QVCALL IEFindFileRestart(IEHANDLE handle) {
  return ExportFamily().Call(handle, [](CIEFileFinder& find) { find.Restart(); });
}

QVRESULT QVCALL IEFindFileEnd(IEHANDLE* handle) {
  if (!IsReadable(handle)) return QV_ERR_INVALID_POINTER;
  const QVRESULT result =
      ExportFamily().Call(*handle, [](CIEFileFinder& find) { return find.WriteTransferLogs(); });
  if (Succeeded(ExportFamily().Close<CIEFileFinder>(*handle))) *handle = nullptr;
  return result;
}

QVRESULT QVCALL IEFetchFile(IEHANDLE handle, IE_FILE_INFO* info, DWORD flags) {
  if (!IsReadableArray(info, 1)) return QV_ERR_INVALID_POINTER;
  return ExportFamily().Call(handle, [&](CIEFileFinder& find) { return find.Fetch(*info, flags); });
}

QVRESULT QVCALL IECancelOperation(IEHANDLE handle) {
  return ExportFamily().Call(handle, [](CIEFileFinder& find) { return find.Cancel(); });
}

QVRESULT QVCALL IEFreeIEFileInfoStructure(IEHANDLE handle, IE_FILE_INFO* info) {
  return ExportFamily().Call(handle, [&](ExportObject&) {
    if (!DerefOptional(info)) return;
    for (BSTR* text : {&info->phone_folder, &info->name, &info->mime_type}) {
      *text = SafeSysFreeString(*text);
    }
  });
}

QVRESULT QVCALL IERegisterNotificationCallback(IEHANDLE handle, IENotificationCallback callback,
                                               DWORD state) {
  static constexpr RegisterStates::Alias kOldStates[] = {{kCallbackOn, IE_REGISTER},
                                                         {kCallbackOff, IE_UNREGISTER}};
  return ExportFamily().Call(handle, [&](ExportObject& object) {
    return object.callbacks().Register(state, callback, {.aliases = kOldStates});
  });
}

QVRESULT QVCALL IERegisterNotificationIF(IEHANDLE handle, DWORD state, IIENotify* listener) {
  return ExportFamily().Call(
      handle, [&](ExportObject& object) { return object.interfaces().Register(state, listener); });
}
