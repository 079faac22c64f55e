// Reading, writing and deleting files, and the requests that travel as reads and writes.
#include "platform/win32.h"
#include "simulator/core/files/request_channel.h"
#include "simulator/vexulink/session.h"

using namespace qvsim;

namespace {

// Empty when a file is meant.
RequestChannel::Service ServiceFor(const VEXUAPI_FILE_INFO& info, const WCHAR* folder) {
  return folder ? nullptr : RequestChannel::Find(ViewOf(info.mime_type));
}

ByteView DataOf(const VEXUAPI_FILE_INFO& info, const BYTE* data) {
  return info.size == 0 ? ByteView() : ByteView(&Required(data), info.size);
}

Call DescribeTransfer(const char* name, const VEXUAPI_FILE_INFO& info, String path) {
  return {.name = name,
          .path = std::move(path),
          .arguments = {{"name", String(ViewOf(info.name))},
                        {"attributes", info.attributes},
                        {"size", info.size},
                        {"mime_type", String(ViewOf(info.mime_type))}}};
}

Bytes SendRequest(Session& session, const RequestChannel::Service& service, bool is_read,
                  const VEXUAPI_FILE_INFO& info, const BYTE* data) {
  const ChannelRequest request{.is_read = is_read,
                               .in_backup_session = session.for_backup(),
                               .name = ViewOf(info.name),
                               .attributes = info.attributes,
                               .data = is_read && !data ? ByteView() : DataOf(info, data)};
  Call call = DescribeTransfer(is_read ? "VEXUReadFile" : "VEXUWriteFile", info, {});
  call.arguments["data"] = Bytes(request.data.begin(), request.data.end());
  Bytes reply;
  session.Run(std::move(call), [&] {
    session.ReportProgress(is_read ? VEXU_OPERATION_READ : VEXU_OPERATION_WRITE, true);
    reply = service(session.phone(), request);
  });
  return reply;
}

void HandOut(ByteView contents, VEXUAPI_FILE_INFO& info, BYTE*& buffer) {
  buffer = LendBuffer(contents.size());
  std::ranges::copy(contents, buffer);
  info.size = static_cast<DWORD>(contents.size());
}

// Straight into the caller's buffer, so that benchmarks measure the library and not our copying.
void HandOut(std::ifstream file, VEXUAPI_FILE_INFO& info, BYTE*& buffer) {
  const std::streamsize size = file.seekg(0, std::ios::end).tellg();
  BYTE* const contents = LendBuffer(static_cast<size_t>(size));
  if (!file.seekg(0).read(reinterpret_cast<char*>(contents), size)) {
    ReleaseBuffer(contents);
    Refuse(QV_ERR_FILE_READ);
  }
  buffer = contents;
  info.size = static_cast<DWORD>(size);
}

void ReadFromService(Session& session, const RequestChannel::Service& service,
                     VEXUAPI_FILE_INFO& info, BYTE*& buffer) {
  const Bytes reply = SendRequest(session, service, true, info, buffer);
  ReleaseBuffer(std::exchange(buffer, nullptr));
  HandOut(reply, info, buffer);
  info.attributes = VEXU_ATTRIBUTES_DEFAULT;
  info.modified = ToFileTime(Now());
}

void ReadFromFile(Session& session, const String& path, VEXUAPI_FILE_INFO& info, BYTE*& buffer) {
  session.Run(DescribeTransfer("VEXUReadFile", info, path), [&] {
    const FileEntry file = session.files().File(path);
    session.ReportProgress(VEXU_OPERATION_READ);
    HandOut(session.files().HandOut(path), info, buffer);
    info.attributes = file.attributes;
    info.modified = file.modified;
    if (!info.mime_type) info.mime_type = LendStringOrNull(file.mime_type);
  });
}

FileDetails DetailsOf(const VEXUAPI_FILE_INFO& info) {
  FileDetails details;
  if (info.attributes != 0) details.attributes = info.attributes;
  if (info.mime_type) details.mime_type = info.mime_type;
  const bool has_time = info.modified.dwLowDateTime != 0 || info.modified.dwHighDateTime != 0;
  if (FILETIME utc; has_time && LocalFileTimeToFileTime(&info.modified, &utc)) {
    details.modified = utc;
  }
  return details;
}

void WriteToFile(Session& session, const String& path, const VEXUAPI_FILE_INFO& info,
                 const BYTE* data) {
  session.Run(DescribeTransfer("VEXUWriteFile", info, path), [&] {
    PhoneFiles::Upload upload(session.files(), path);
    upload.Append(DataOf(info, data));
    session.ReportProgress(VEXU_OPERATION_WRITE);
    upload.Commit(DetailsOf(info));
  });
}

}  // namespace

QVRESULT QVCALL VEXUReadFile(VEXU_SESSION handle, VEXUAPI_FILE_INFO* info, BYTE** buffer, DWORD,
                             const WCHAR* folder) {
  return WithSession(handle, [&](Session& session) {
    if (const auto service = ServiceFor(Required(info), folder)) {
      ReadFromService(session, service, *info, Required(buffer));
    } else {
      ReadFromFile(session, session.PathOf(info->name, folder), *info, Required(buffer));
    }
  });
}

QVRESULT QVCALL VEXUWriteFile(VEXU_SESSION handle, const VEXUAPI_FILE_INFO* info, const BYTE* data,
                              const WCHAR* folder) {
  return WithSession(handle, [&](Session& session) {
    if (const auto service = ServiceFor(Required(info), folder)) {
      SendRequest(session, service, false, *info, data);
    } else {
      WriteToFile(session, session.PathOf(info->name, folder), *info, data);
    }
  });
}

QVRESULT QVCALL VEXUGetFileInfo(VEXU_SESSION handle, const WCHAR* name, VEXUAPI_FILE_INFO* info,
                                const WCHAR* folder) {
  return WithSession(handle, [&](Session& session) {
    VEXUAPI_FILE_INFO& answer = Required(info);
    const String path = session.PathOf(name, folder);
    session.Run({.name = "VEXUGetFileInfo", .path = path},
                [&] { answer = LendFileInfo(session.files().File(path)); });
  });
}

QVRESULT QVCALL VEXUDeleteFile(VEXU_SESSION handle, const WCHAR* name, const WCHAR* folder) {
  return WithSession(handle, [&](Session& session) {
    const String path = session.PathOf(name, folder);
    session.Run({.name = "VEXUDeleteFile", .path = path}, [&] { session.files().Delete(path); });
  });
}
