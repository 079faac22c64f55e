// Memories, the current folder, and changes to folders.
#include "simulator/vexulink/session.h"

using namespace qvsim;

QVRESULT QVCALL VEXURefreshFileSystem(VEXU_SESSION handle) {
  // Nothing that a session reports is cached.
  return WithSession(handle,
                     [](Session& session) { session.Run({"VEXURefreshFileSystem"}, [] {}); });
}

QVRESULT QVCALL VEXUGetMemoryTypes(VEXU_SESSION handle, BSTR* types) {
  return WithSession(handle, [&](Session& session) {
    BSTR& answer = Required(types);
    session.Run({"VEXUGetMemoryTypes"}, [&] {
      String list;
      for (const Memory& memory : session.files().Memories()) {
        if (!list.empty() && !memory.type.empty()) list += ',';
        list += memory.type;
      }
      answer = LendString(list);
    });
  });
}

QVRESULT QVCALL VEXUGetMemoryValues(VEXU_SESSION handle, const WCHAR* type, ULONGLONG* free_bytes,
                                    ULONGLONG* total_bytes, ULONGLONG* used_bytes) {
  return WithSession(handle, [&](Session& session) {
    session.Run({.name = "VEXUGetMemoryValues", .arguments = {{"type", String(ViewOf(type))}}},
                [&] {
                  const Memory memory = session.files().MemoryOfType(ViewOf(type));
                  const uint64_t used = session.files().UsedBytes(memory);
                  const bool used_unknown = session.phone().profile().Flag("used_bytes_unknown");
                  Required(free_bytes) = memory.size - std::min(used, memory.size);
                  Required(total_bytes) = memory.size;
                  Required(used_bytes) = used_unknown ? VEXU_BYTES_UNKNOWN : used;
                });
  });
}

QVRESULT QVCALL VEXUSetCurrentFolder(VEXU_SESSION handle, const WCHAR* folder) {
  return WithSession(handle, [&](Session& session) {
    const String path = session.FolderPath(folder);
    session.Run({.name = "VEXUSetCurrentFolder", .path = path},
                [&] { session.set_current_folder(session.files().Folder(path).path); });
  });
}

QVRESULT QVCALL VEXUGetCurrentFolder(VEXU_SESSION handle, BSTR* folder) {
  return WithSession(handle, [&](Session& session) {
    BSTR& answer = Required(folder);
    session.Run({"VEXUGetCurrentFolder"}, [&] { answer = LendString(session.current_folder()); });
  });
}

namespace {

String SubFolderPath(const Session& session, const WCHAR* name, const WCHAR* parent) {
  return session.FolderPath(session.PathOf(name, parent).c_str());
}

}  // namespace

QVRESULT QVCALL VEXUCreateFolder(VEXU_SESSION handle, const WCHAR* name, const WCHAR* parent) {
  return WithSession(handle, [&](Session& session) {
    const String path = SubFolderPath(session, name, parent);
    session.Run({.name = "VEXUCreateFolder", .path = path},
                [&] { session.files().CreateFolder(path); });
  });
}

QVRESULT QVCALL VEXUDeleteFolder(VEXU_SESSION handle, const WCHAR* name, DWORD options,
                                 const WCHAR* parent) {
  return WithSession(handle, [&](Session& session) {
    const String path = SubFolderPath(session, name, parent);
    session.Run({"VEXUDeleteFolder", {}, path, {{"options", options}}}, [&] {
      if (options != VEXU_DELETE_WITH_FILES) Refuse(QV_ERR_INVALID_PARAMETER);
      session.files().DeleteFolder(path);
    });
  });
}

QVRESULT QVCALL VEXURenameFolder(VEXU_SESSION handle, const WCHAR* name, const WCHAR* new_name,
                                 const WCHAR* parent) {
  return WithSession(handle, [&](Session& session) {
    const String path = SubFolderPath(session, name, parent);
    session.Run({"VEXURenameFolder", {}, path, {{"new_name", String(ViewOf(new_name))}}},
                [&] { session.files().RenameFolder(path, ViewOf(new_name)); });
  });
}
