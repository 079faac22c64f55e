// Holders that make one COM object usable from every thread, whatever its apartment.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "frame/failure.h"
#include "platform/owners.h"

namespace qvapi {

// Throws a failed `result`; and QV_ERR_COM_CREATE_FAILED for a success without an object, as a
// class or a service may answer S_FALSE.
template <class I>
void RequireCreated(HRESULT result, const ComPtr<I>& object) {
  ThrowIfFailed(result);
  if (!object) ThrowError(QV_ERR_COM_CREATE_FAILED);
}

// Where the thread that calls Init can join the multithreaded apartment, the object is made there
// and used directly. From a single-threaded apartment it is made on a host thread, and each use
// fetches it from the Global Interface Table.
//
// The owner calls Init and Uninit one at a time; any thread may use the object meanwhile. Init and
// GetInterface throw their failures; Uninit throws nothing.
class ComHolder {
 public:
  ComHolder(const ComHolder&) = delete;
  ComHolder& operator=(const ComHolder&) = delete;

  // Releases the object, and undoes a failed Init too. Harmless when repeated. The apartment that
  // Init entered is left only when this runs on the same thread. Answers QV_OK.
  QVRESULT Uninit();

  bool IsValid() const;

 protected:
  // How the object is obtained: from the service locator when a kind is given, else by its class.
  struct Origin {
    IID iid;
    CLSID clsid = {};
    std::optional<DWORD> service_kind;
    String service_name;
  };

  ComHolder() = default;
  ~ComHolder() { Uninit(); }

  void Open(Origin origin);

  template <class I>
  ComPtr<I> Reference() const {
    return ComPtr<I>::Adopt(static_cast<I*>(Fetch().release()));
  }

 private:
  class Host;

  // Whether the thread is in a single-threaded apartment. Throws COM's failure.
  bool EnterApartment();
  std::shared_ptr<Host> CurrentHost() const;
  ComPtr<IUnknown> Fetch() const;

  mutable std::mutex mutex_;
  std::shared_ptr<Host> host_;
  std::optional<DWORD> thread_to_leave_com_;
};

// An object of the class `kClsid`, behind its interface `I`.
template <class I, const CLSID& kClsid, const IID& kIid>
class CSmartIFPtr : public ComHolder {
 public:
  // Throws COM's own failure when the object is made directly. With a host thread it throws
  // QV_ERR_FAILED when that cannot start, and QV_ERR_COM_CREATE_FAILED for every other failure.
  void Init() { Open({.iid = kIid, .clsid = kClsid}); }

  // A reference for the calling thread, to keep for one call: holder.GetInterface()->Method().
  // Throws QV_ERR_INVALID_POINTER when there is no object.
  ComPtr<I> GetInterface() const { return Reference<I>(); }
};

// The same for the handler of a service that the locator hands out.
template <class I, const IID& kIid, DWORD kServiceKind>
class CRQSrvPtr : public ComHolder {
 public:
  // With an empty name the locator chooses the service. Throws as CSmartIFPtr::Init does.
  void Init(StringView service_name) {
    Open({.iid = kIid, .service_kind = kServiceKind, .service_name = String(service_name)});
  }

  ComPtr<I> GetInterface() const { return Reference<I>(); }
};

}  // namespace qvapi
