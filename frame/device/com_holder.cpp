#include "frame/device/com_holder.h"

#include <atomic>
#include <vector>

#include "frame/threads/thread.h"
#include "peers/services.h"

namespace qvapi {
namespace {

constexpr DWORD kHostReadyTimeoutMs = 15'000;

// Tells threads apart for good. Windows soon gives the id of an ended thread to a new one.
DWORD ThreadSerial() {
  static std::atomic<DWORD> last = 0;
  thread_local const DWORD serial = ++last;
  return serial;
}

template <class I>
ComPtr<I> CreateInstance(REFCLSID clsid, DWORD context, REFIID iid) {
  ComPtr<I> object;
  RequireCreated(CoCreateInstance(clsid, nullptr, context, iid, object.put_void()), object);
  return object;
}

template <class I>
ComPtr<I> Query(const ComPtr<IUnknown>& object, REFIID iid) {
  if (!object) ThrowError(QV_ERR_FAILED);
  ComPtr<I> found;
  RequireCreated(object->QueryInterface(iid, found.put_void()), found);
  return found;
}

ComPtr<IUnknown> LocateService(DWORD kind, StringView name) {
  const auto locator = CreateInstance<IRQServiceLocator>(CLSID_RQServiceLocator, CLSCTX_SERVER,
                                                         IID_IRQServiceLocator);
  ComPtr<IUnknown> service;
  RequireCreated(name.empty() ? locator->GetService(kind, service.put())
                              : locator->GetServiceByName(kind, Bstr(name).get(), service.put()),
                 service);
  return service;
}

}  // namespace

// Owns the object in the apartment that made it. As a thread it does nothing but keep that
// apartment alive; used directly, the thread is never started.
class ComHolder::Host final : public CRuqThread {
 public:
  explicit Host(Origin origin) : origin_(std::move(origin)) {}

  void CreateObject() {
    const auto object = origin_.service_kind
                            ? ConnectService()
                            : CreateInstance<IUnknown>(origin_.clsid, CLSCTX_SERVER, origin_.iid);
    const DWORD cookie = Share(object.get(), origin_.iid);
    const std::lock_guard lock(mutex_);
    access_ = {object, table_, cookie};
  }

  void ReleaseObject() {
    const Access released = TakeAccess();
    for (; !cookies_.empty(); cookies_.pop_back()) {
      table_->RevokeInterfaceFromGlobal(cookies_.back());
    }
    if (service_a_) service_a_->Disconnect();
    service_a_.reset();
    service_b_.reset();
    table_.reset();
  }

  bool HasObject() const {
    const std::lock_guard lock(mutex_);
    return static_cast<bool>(access_.object);
  }

  // Null when there is no object, or none for the caller's apartment.
  ComPtr<IUnknown> Fetch() const {
    std::unique_lock lock(mutex_);
    if (!access_.table) return access_.object;
    const auto table = access_.table;
    const DWORD cookie = access_.cookie;
    lock.unlock();  // A single-threaded apartment may be entered again while it unmarshals.
    ComPtr<IUnknown> object;
    table->GetInterfaceFromGlobal(cookie, origin_.iid, object.put_void());
    return object;
  }

 private:
  // What other threads need to reach the object; set only once all of it is ready.
  struct Access {
    ComPtr<IUnknown> object;
    ComPtr<IGlobalInterfaceTable> table;
    DWORD cookie = 0;
  };

  void OnThreadStart() override {
    table_ = CreateInstance<IGlobalInterfaceTable>(CLSID_StdGlobalInterfaceTable,
                                                   CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable);
    CreateObject();
  }

  void OnThreadEnd() override { ReleaseObject(); }

  ComPtr<IUnknown> ConnectService() {
    const auto service = LocateService(*origin_.service_kind, origin_.service_name);
    service_a_ = Query<IRQServiceA>(service, IID_IRQServiceA);
    Share(service_a_.get(), IID_IRQServiceA);
    service_b_ = Query<IRQServiceB>(service, IID_IRQServiceB);
    Share(service_b_.get(), IID_IRQServiceB);
    ComPtr<IUnknown> handler;
    RequireCreated(service_a_->GetHandlerObject(handler.put()), handler);
    return Query<IUnknown>(handler, origin_.iid);
  }

  // On the host thread, registers the interface for other apartments and answers its cookie.
  DWORD Share(IUnknown* object, REFIID iid) {
    if (!table_) return 0;
    DWORD cookie = 0;
    ThrowIfFailed(table_->RegisterInterfaceInGlobal(object, iid, &cookie));
    return cookies_.emplace_back(cookie);
  }

  Access TakeAccess() {
    const std::lock_guard lock(mutex_);
    return std::exchange(access_, {});
  }

  const Origin origin_;
  ComPtr<IGlobalInterfaceTable> table_;
  std::vector<DWORD> cookies_;
  ComPtr<IRQServiceA> service_a_;
  ComPtr<IRQServiceB> service_b_;

  mutable std::mutex mutex_;
  Access access_;
};

void ComHolder::Open(Origin origin) {
  Uninit();
  const bool hosted = EnterApartment();
  const auto host = std::make_shared<Host>(std::move(origin));
  {
    const std::lock_guard lock(mutex_);
    host_ = host;
  }
  if (!hosted) {
    host->CreateObject();
    return;
  }
  ThrowIfFailed(host->Start(host));
  host->WaitThreadReady(kHostReadyTimeoutMs);
  if (!host->HasObject()) ThrowError(QV_ERR_COM_CREATE_FAILED);
}

bool ComHolder::EnterApartment() {
  HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool single_threaded = result == RPC_E_CHANGED_MODE;
  if (single_threaded) result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ThrowIfFailed(result);
  // An entry after the first is never given back. That keeps the apartment alive for this object
  // when the thread's first holder is closed before it.
  if (result == S_OK) thread_to_leave_com_ = ThreadSerial();
  return single_threaded;
}

QVRESULT ComHolder::Uninit() {
  std::unique_lock lock(mutex_);
  const auto host = std::move(host_);
  lock.unlock();
  if (host && host->IsRunning()) {
    host->Stop();
  } else if (host) {
    host->ReleaseObject();
  }
  if (std::exchange(thread_to_leave_com_, {}) == ThreadSerial()) CoUninitialize();
  return QV_OK;
}

bool ComHolder::IsValid() const {
  const auto host = CurrentHost();
  return host && host->HasObject();
}

ComPtr<IUnknown> ComHolder::Fetch() const {
  const auto host = CurrentHost();
  auto object = host ? host->Fetch() : ComPtr<IUnknown>();
  if (!object) ThrowError(QV_ERR_INVALID_POINTER);
  return object;
}

std::shared_ptr<ComHolder::Host> ComHolder::CurrentHost() const {
  const std::lock_guard lock(mutex_);
  return host_;
}

}  // namespace qvapi
