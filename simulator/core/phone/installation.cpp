#include "simulator/core/phone/installation.h"

#include <atomic>
#include <stdexcept>

#include "platform/owners.h"

namespace qvsim {
namespace {

constexpr WCHAR kApiKey[] = QVTEXT("SOFTWARE\\Halvex Solution\\API");

struct SiblingFile {
  const WCHAR* family;
  const WCHAR* file;
};

constexpr SiblingFile kSiblings[] = {
    {QVTEXT("RuqAPI"), QVTEXT("RuqAPI.dll")},
    {QVTEXT("ZRAPI"), QVTEXT("Zimbrel.dll")},
    {QVTEXT("TUBAPI"), QVTEXT("Zimbrel.dll")},
    {QVTEXT("WEMBAPI"), QVTEXT("HLVX_WEMBAPI.dll")},
};

std::atomic<DWORD> g_connectivity_version = kDefaultConnectivityVersion;

void CheckRegistry(LSTATUS status) {
  if (status != ERROR_SUCCESS) throw std::runtime_error("The registry cannot be written");
}

// The module stays loaded, as it would once COM had used it.
void RegisterComClasses() {
  static const HMODULE module = LoadLibraryW(ModulePath(kServicesModule).c_str());
  void* const entry = reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer"));
  if (!module || !entry || FAILED(reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(entry)())) {
    throw std::runtime_error("The COM classes cannot be registered");
  }
}

}  // namespace

// All modules lie beside this one.
String ModulePath(StringView file) {
  constexpr DWORD kCapacity = 4096;
  HMODULE self = nullptr;
  WCHAR path[kCapacity] = {};
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      kApiKey, &self);
  GetModuleFileNameW(self, path, kCapacity - 1);
  return FromHostPath(ToHostPath(path).replace_filename(ToHostPath(file)));
}

void WriteRegistry(HKEY root, const String& key_path, const WCHAR* name, const String& text) {
  qvapi::UniqueKey key;
  CheckRegistry(RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_WRITE, nullptr, key.put(), nullptr));
  CheckRegistry(RegSetValueExW(key.get(), name, 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))));
}

void RegisterModules() {
  for (const SiblingFile& sibling : kSiblings) {
    WriteRegistry(HKEY_LOCAL_MACHINE, kApiKey, sibling.family, ModulePath(sibling.file));
  }
  RegisterComClasses();
}

DWORD ConnectivityVersion() { return g_connectivity_version; }

void SetConnectivityVersion(DWORD version) { g_connectivity_version = version; }

}  // namespace qvsim
