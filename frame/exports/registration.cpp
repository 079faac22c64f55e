// The library has no entry point of its own: loading it starts nothing, and the module is found
// from an address inside it.
#include <qvapi/core.h>

#include "frame/exports/error.h"
#include "frame/settings.h"
#include "platform/owners.h"

using namespace qvapi;

namespace {

constexpr const WCHAR* kFamilyValues[] = {QVTEXT("CAAPI"), QVTEXT("DEAPI"), QVTEXT("IEAPI"),
                                          QVTEXT("FSyncAPI")};
constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;
constexpr DWORD kMaxModulePath = 500;

String OwnModulePath() {
  HMODULE module = nullptr;
  WCHAR path[kMaxModulePath] = {};
  const bool found = GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      kFamilyValues[0], &module);
  const DWORD length = found ? GetModuleFileNameW(module, path, kMaxModulePath) : 0;
  if (length == 0 || length >= kMaxModulePath) ThrowError(QV_ERR_REQUEST_FAILED);
  return path;
}

void ThrowIfRefused(LSTATUS status) {
  if (status != ERROR_SUCCESS) ThrowError(QV_ERR_REQUEST_FAILED);
}

}  // namespace

HRESULT QVCALL DllRegisterServer() {
  return Guard([] {
    UniqueKey key;
    ThrowIfRefused(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApiKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   kReadWrite, nullptr, key.put(), nullptr));
    const String path = OwnModulePath();
    const auto bytes = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
    for (const WCHAR* name : kFamilyValues) {
      ThrowIfRefused(RegSetValueExW(key.get(), name, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(path.c_str()), bytes));
    }
  });
}

HRESULT QVCALL DllUnregisterServer() {
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApiKey, 0, kReadWrite, key.put()) == ERROR_SUCCESS) {
    for (const WCHAR* name : kFamilyValues) RegDeleteValueW(key.get(), name);
  }
  return QV_OK;
}
