// A key is a folder and a value is a file: its type as one word, then its data. Names are folded
// to lower case and encoded. A value is replaced by a rename, so readers never see half of one.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/errors.h"
#include "platform/posix/handles.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

struct Key final : Object {
  Key(std::string folder, REGSAM access) : folder(std::move(folder)), access(access) {}

  std::string ValueFile(StringView name) const {
    return folder + '/' + EncodeName(ToLower(name)) + ".value";
  }

  std::string SubkeyFolder(StringView path) const {
    std::string subkey = folder;
    for (const StringView name : Split(path, '\\')) {
      if (!name.empty()) subkey += '/' + EncodeName(ToLower(name));
    }
    return subkey;
  }

  const std::string folder;
  const REGSAM access;
};

struct Value {
  DWORD type = REG_NONE;
  std::string data;
};

const char* PredefinedFolder(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return "machine";
  if (key == HKEY_CLASSES_ROOT) return "machine/software/classes";
  if (key == HKEY_CURRENT_USER) return "user";
  return nullptr;
}

std::shared_ptr<Key> FindKey(HKEY key) {
  const char* folder = PredefinedFolder(key);
  if (!folder) return FindHandle<Key>(key);
  return std::make_shared<Key>(XdgFolder("XDG_CONFIG_HOME", ".config") + "/registry/" + folder,
                               KEY_ALL_ACCESS);
}

// Runs `action` on the key if it was opened with the `needed` rights.
template <class Action>
LSTATUS WithKey(HKEY handle, REGSAM needed, Action action) {
  const auto key = FindKey(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if ((key->access & needed) != needed) return ERROR_ACCESS_DENIED;
  return static_cast<LSTATUS>(action(*key));
}

LSTATUS OpenKey(HKEY parent, StringView path, REGSAM access, bool create, HKEY* key,
                DWORD* disposition) {
  *key = nullptr;
  return WithKey(parent, 0, [&](const Key& base) -> DWORD {
    if (const DWORD error = InjectedError(Call::kOpenKey)) return error;
    const std::string folder = base.SubkeyFolder(path);
    const bool existed = path.empty() || IsFolder(folder);
    if (!existed) {
      if (const DWORD error = create ? MakeFolders(folder) : ERROR_FILE_NOT_FOUND) return error;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *key = static_cast<HKEY>(AddHandle(std::make_shared<Key>(folder, access)));
    return ERROR_SUCCESS;
  });
}

DWORD ReadValue(const Key& key, StringView name, Value& value) {
  const Descriptor file(open(key.ValueFile(name).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status;
  if (!file || fstat(file.get(), &status) != 0) return ErrorFromErrno();
  std::string bytes(status.st_size, '\0');
  size_t size = 0;
  if (const DWORD error = ReadFully(file.get(), bytes.data(), bytes.size(), size)) return error;
  if (size < sizeof value.type) return ERROR_READ_FAULT;
  std::memcpy(&value.type, bytes.data(), sizeof value.type);
  value.data = bytes.substr(sizeof value.type, size - sizeof value.type);
  return ERROR_SUCCESS;
}

DWORD WriteValue(const Key& key, StringView name, const Value& value) {
  if (const DWORD error = MakeFolders(key.folder)) return error;
  std::string draft = key.folder + "/.XXXXXX";
  const Descriptor file(mkostemp(draft.data(), O_CLOEXEC));
  if (!file) return ErrorFromErrno();
  const std::string bytes =
      std::string(reinterpret_cast<const char*>(&value.type), sizeof value.type) + value.data;
  size_t written = 0;
  DWORD error = WriteFully(file.get(), bytes.data(), bytes.size(), written);
  if (!error) error = ErrorOf(rename(draft.c_str(), key.ValueFile(name).c_str()));
  if (error) unlink(draft.c_str());
  return error;
}

void NarrowText(Value& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return;
  String text(value.data.size() / sizeof(WCHAR), 0);
  std::memcpy(text.data(), value.data.data(), text.size() * sizeof(WCHAR));
  const auto length = static_cast<int>(text.size());
  value.data.resize(WideCharToMultiByte(CP_ACP, 0, text.data(), length, value.data.data(), length,
                                        nullptr, nullptr));
}

LSTATUS QueryValue(HKEY handle, StringView name, bool narrow, DWORD* type, BYTE* data,
                   DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  return WithKey(handle, KEY_QUERY_VALUE, [&](const Key& key) -> DWORD {
    Value value;
    if (const DWORD error = ReadValue(key, name, value)) return error;
    if (narrow) NarrowText(value);
    if (type) *type = value.type;
    const DWORD capacity = size ? std::exchange(*size, static_cast<DWORD>(value.data.size())) : 0;
    if (!data) return ERROR_SUCCESS;
    if (capacity < value.data.size()) return ERROR_MORE_DATA;
    std::memcpy(data, value.data.data(), value.data.size());
    return ERROR_SUCCESS;
  });
}

DWORD RemoveTree(const std::string& folder) {
  constexpr int kMaxOpenFolders = 16;
  const auto remove_one = [](const char* path, const struct stat*, int, FTW*) {
    return remove(path);
  };
  return ErrorOf(nftw(folder.c_str(), remove_one, kMaxOpenFolders, FTW_DEPTH | FTW_PHYS));
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

LSTATUS RegOpenKeyExW(HKEY parent, const WCHAR* path, DWORD, REGSAM access, HKEY* key) {
  return OpenKey(parent, ViewOf(path), access, /*create=*/false, key, nullptr);
}

LSTATUS RegCreateKeyExW(HKEY parent, const WCHAR* path, DWORD, WCHAR*, DWORD, REGSAM access,
                        SECURITY_ATTRIBUTES*, HKEY* key, DWORD* disposition) {
  return OpenKey(parent, ViewOf(path), access, /*create=*/true, key, disposition);
}

LSTATUS RegCloseKey(HKEY key) {
  if (PredefinedFolder(key)) return ERROR_SUCCESS;
  return FindHandle<Key>(key) && CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegDeleteTreeW(HKEY parent, const WCHAR* path) {
  return WithKey(parent, 0, [&](const Key& key) {
    const DWORD error = RemoveTree(key.SubkeyFolder(ViewOf(path)));
    return error || path ? error : MakeFolders(key.folder);  // Without a path, the key stays.
  });
}

LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data,
                         DWORD* size) {
  return QueryValue(key, ViewOf(name), /*narrow=*/false, type, data, size);
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, FromAnsi(name), /*narrow=*/true, type, data, size);
}

LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data,
                       DWORD size) {
  if (!data && size > 0) return ERROR_INVALID_PARAMETER;
  return WithKey(key, KEY_SET_VALUE, [&](const Key& target) {
    const DWORD error = InjectedError(Call::kWriteValue);
    return error ? error : WriteValue(target, ViewOf(name), {type, std::string(data, data + size)});
  });
}

LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name) {
  return WithKey(key, KEY_SET_VALUE, [&](const Key& target) {
    const DWORD error = InjectedError(Call::kWriteValue);
    return error ? error : ErrorOf(unlink(target.ValueFile(ViewOf(name)).c_str()));
  });
}
