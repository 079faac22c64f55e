#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/posix/errors.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"

namespace qvapi::posix {
namespace {

// The C library does not let one thread read the environment while another changes it.
constinit std::mutex g_environment_mutex;

String HostComputerName() {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, HOST_NAME_MAX) != 0) return {};
  String name = FromUtf8(host).substr(0, MAX_COMPUTERNAME_LENGTH);
  name = name.substr(0, name.find('.'));
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

HRESULT AsResult(DWORD error) {
  constexpr DWORD kWin32Failure = 0x80070000;
  return static_cast<HRESULT>(error == ERROR_SUCCESS ? 0 : kWin32Failure | error);
}

DWORD GetAppDataFolder(WCHAR* path) {
  if (const DWORD error = InjectedError(Call::kGetShellFolder)) return error;
  const std::string folder = XdgFolder("XDG_DATA_HOME", ".local/share");
  if (const DWORD error = MakeFolders(folder)) return error;
  return CopyOut(FromUtf8(folder), path, MAX_PATH) < MAX_PATH ? ERROR_SUCCESS
                                                              : ERROR_FILENAME_EXCED_RANGE;
}

}  // namespace

std::optional<std::string> ReadVariable(const std::string& name) {
  const std::lock_guard lock(g_environment_mutex);
  const char* value = getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

DWORD GetEnvironmentVariableW(const WCHAR* name, WCHAR* value, DWORD capacity) {
  const auto text = ReadVariable(ToUtf8(ViewOf(name)));
  return text ? CopyOut(FromUtf8(*text), value, capacity) : Fail<DWORD>(ERROR_ENVVAR_NOT_FOUND);
}

BOOL SetEnvironmentVariableW(const WCHAR* name, const WCHAR* value) {
  const std::string key = ToUtf8(ViewOf(name));
  const std::lock_guard lock(g_environment_mutex);
  return Report(
      ErrorOf(value ? setenv(key.c_str(), ToUtf8(value).c_str(), 1) : unsetenv(key.c_str())));
}

BOOL GetComputerNameW(WCHAR* name, DWORD* size) {
  const String text = InjectedComputerName().value_or(HostComputerName());
  if (text.empty()) return Fail(ERROR_GEN_FAILURE);
  *size = CopyOut(text, name, *size);
  return Report(*size == text.size() ? ERROR_SUCCESS : ERROR_BUFFER_OVERFLOW);
}

HRESULT SHGetFolderPathW(void*, int folder, HANDLE, DWORD, WCHAR* path) {
  path[0] = 0;
  if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_APPDATA) return AsResult(ERROR_INVALID_PARAMETER);
  return AsResult(GetAppDataFolder(path));
}

DWORD GetTempPathW(DWORD capacity, WCHAR* path) {
  if (const DWORD error = InjectedError(Call::kGetTempPath)) return Fail<DWORD>(error);
  std::string folder = FolderFromVariable("TMPDIR", "/tmp");
  if (!folder.ends_with('/')) folder += '/';
  return CopyOut(FromUtf8(folder), path, capacity);
}
