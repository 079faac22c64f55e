#include "frame/settings.h"

#include <cstring>

#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr DWORD kOptionNoWatchers = 0x1;

struct ValueShape {
  DWORD type = 0;
  DWORD size = 0;
};

std::optional<ValueShape> ReadApiValue(const char* name, void* buffer, DWORD capacity) {
  UniqueKey key;
  ValueShape shape{.size = capacity};
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApiKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS ||
      RegQueryValueExA(key.get(), name, nullptr, &shape.type, static_cast<BYTE*>(buffer),
                       &shape.size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return shape;
}

}  // namespace

std::optional<std::string> ReadSiblingPath(const char* family) {
  char path[MAX_PATH] = {};
  if (!ReadApiValue(family, path, sizeof path) || !std::memchr(path, 0, sizeof path)) {
    return std::nullopt;
  }
  return path;
}

String ReadPlatformPath() {
  UniqueKey key;
  WCHAR path[MAX_PATH + 1] = {};  // The stored text may lack its terminator.
  DWORD size = MAX_PATH * sizeof(WCHAR);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.put()) != ERROR_SUCCESS ||
      RegQueryValueExW(key.get(), QVTEXT("PlatformPath"), nullptr, nullptr,
                       reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS) {
    return {};
  }
  return path;
}

bool AreSiblingWatchersEnabled() {
  DWORD options = 0;
  const auto shape = ReadApiValue("Options", &options, sizeof options);
  return !shape || shape->type != REG_DWORD || (options & kOptionNoWatchers) == 0;
}

}  // namespace qvapi
