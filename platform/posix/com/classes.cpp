// Finding classes and making their objects, with the two classes that COM itself provides.

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/guid.h"
#include "platform/owners.h"
#include "platform/posix/com/apartments.h"
#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

// Interfaces by cookie. No object is released under the lock, as that may run any code.
class CookieTable {
 public:
  DWORD Add(REFGUID id, IUnknown* object) {
    const std::lock_guard lock(mutex_);
    entries_[++last_cookie_] = {id, ComPtr(object)};
    return last_cookie_;
  }

  HRESULT Remove(DWORD cookie) {
    std::unique_lock lock(mutex_);
    const auto removed = entries_.extract(cookie);
    lock.unlock();
    return removed ? S_OK : E_INVALIDARG;
  }

  ComPtr<IUnknown> Find(DWORD cookie) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(cookie);
    return found == entries_.end() ? ComPtr<IUnknown>() : found->second.object;
  }

  ComPtr<IUnknown> Find(REFGUID id) {
    const std::lock_guard lock(mutex_);
    for (const auto& [cookie, entry] : entries_) {
      if (entry.id == id) return entry.object;
    }
    return {};
  }

 private:
  struct Entry {
    GUID id;
    ComPtr<IUnknown> object;
  };

  std::mutex mutex_;
  std::map<DWORD, Entry> entries_;
  DWORD last_cookie_ = 0;
};

class RegisteredFactories : public CookieTable {};

class GlobalInterfaceTable final : public IGlobalInterfaceTable {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IGlobalInterfaceTable ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override {
    if (!object || !cookie) return E_INVALIDARG;
    if (!HasApartment()) return CO_E_NOTINITIALIZED;
    // Without a proxy, only an object that marshals itself can cross apartments.
    for (const IID& needed : {iid, IID_IMarshal}) {
      ComPtr<IUnknown> answer;
      const HRESULT result = object->QueryInterface(needed, answer.put_void());
      if (FAILED(result)) return result;
    }
    *cookie = interfaces_.Add(iid, object);
    return S_OK;
  }

  HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override { return interfaces_.Remove(cookie); }

  HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override {
    const ComPtr<IUnknown> registered = interfaces_.Find(cookie);
    if (!registered || !object) return E_INVALIDARG;
    return HasApartment() ? registered->QueryInterface(iid, object) : CO_E_NOTINITIALIZED;
  }

 private:
  CookieTable interfaces_;
};

// IMarshal has no methods of its own here, so the aggregating object can stand for it.
class FreeThreadedMarshaler final : public IUnknown {
 public:
  explicit FreeThreadedMarshaler(IUnknown* outer) : outer_(outer ? outer : this) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    IUnknown* found = iid == IID_IMarshal ? outer_ : iid == IID_IUnknown ? this : nullptr;
    *object = ComPtr(found).release();
    return found ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  IUnknown* const outer_;
  std::atomic<ULONG> references_ = 1;
};

// Empty when the class is not registered.
String ServerPath(REFCLSID clsid) {
  constexpr size_t kMaxPathLength = 4096;
  const String key_path = Concat(u"CLSID\\", GuidText(clsid), u"\\InprocServer32");
  UniqueKey key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_READ, key.put())) return {};
  WCHAR path[kMaxPathLength + 1] = {};
  DWORD size = kMaxPathLength * sizeof(WCHAR);
  auto* data = reinterpret_cast<BYTE*>(path);
  return RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, data, &size) ? u"" : path;
}

HRESULT GetFactory(REFCLSID clsid, void** factory) {
  if (const auto registered = Immortal<RegisteredFactories>().Find(clsid)) {
    return registered->QueryInterface(IID_IClassFactory, factory);
  }
  const String path = ServerPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  const HMODULE server = LoadLibraryW(path.c_str());
  if (!server) return CO_E_DLLNOTFOUND;
  const auto entry = reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject"));
  if (!entry) return CO_E_ERRORINDLL;
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  return reinterpret_cast<GetClassObject>(entry)(clsid, IID_IClassFactory, factory);
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!HasApartment()) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (clsid == CLSID_StdGlobalInterfaceTable) {
    return Immortal<GlobalInterfaceTable>().QueryInterface(iid, object);
  }
  ComPtr<IClassFactory> factory;
  const HRESULT result = GetFactory(clsid, factory.put_void());
  return FAILED(result) ? result : factory->CreateInstance(outer, iid, object);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  if (!HasApartment()) return CO_E_NOTINITIALIZED;
  *cookie = Immortal<RegisteredFactories>().Add(clsid, factory);
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) { return Immortal<RegisteredFactories>().Remove(cookie); }

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
  *marshaler = new (std::nothrow) FreeThreadedMarshaler(outer);
  return *marshaler ? S_OK : E_OUTOFMEMORY;
}

int StringFromGUID2(REFGUID guid, WCHAR* text, int capacity) {
  String written =
      Concat(u"{", ToHex(guid.Data1, 8), u"-", ToHex(guid.Data2, 4), u"-", ToHex(guid.Data3, 4));
  for (size_t i = 0; i < std::size(guid.Data4); ++i) {
    written += Concat(i == 0 || i == 2 ? u"-" : u"", ToHex(guid.Data4[i], 2));
  }
  written += u"}";
  const int length = static_cast<int>(written.size()) + 1;
  if (capacity < length) return 0;
  std::copy_n(written.c_str(), length, text);
  return length;
}
