// The service locator, and the service object that it hands out for a phone.

#include "simulator/services/com_class.h"
#include "simulator/services/service_handler.h"

namespace qvsim {
namespace {

// A service that is released without Disconnect stays counted.
constexpr char kConnections[] = "service connections";

// It has one client, who makes one call at a time.
class Service final
    : public ComObject<Offer<IRQServiceA, IID_IRQServiceA>, Offer<IRQServiceB, IID_IRQServiceB>> {
 public:
  explicit Service(Link link) : ComObject("RQService"), link_(std::move(link)) {
    Count(kConnections, +1);
  }

  HRESULT STDMETHODCALLTYPE GetHandlerObject(IUnknown** handler) override {
    return Serve({.name = "GetHandlerObject", .device_id = link_.phone().id()}, [&] {
      Required(handler) = nullptr;
      link_.Check();
      if (!connected_) Refuse(QV_ERR_NOT_INITIALIZED);
      if (!handler_) MakeHandler();
      return handler_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(handler));
    });
  }

  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Disconnect() override {
    return Serve({.name = "Disconnect", .device_id = link_.phone().id()}, [&] {
      Count(kConnections, -1);
      if (!std::exchange(connected_, false)) Refuse(QV_ERR_NOT_INITIALIZED);
      if (handler_) handler_->Detach();
    });
  }

 private:
  void MakeHandler() {
    ComPtr<IServiceHandler> handler;
    const HRESULT result = CoCreateInstance(CLSID_PimAccessHandler, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IServiceHandler, handler.put_void());
    if (FAILED(result)) Refuse(result);
    handler->Attach(link_);
    handler_ = std::move(handler);
  }

  const Link link_;
  bool connected_ = true;
  ComPtr<IServiceHandler> handler_;
};

class Locator final : public ComObject<Offer<IRQServiceLocator, IID_IRQServiceLocator>> {
 public:
  Locator() : ComObject("RQServiceLocator") {}

  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }

  // No phone is the default one, so this finds none.
  HRESULT STDMETHODCALLTYPE GetService(DWORD kind, IUnknown** service) override {
    return Locate("GetService", kind, {}, service);
  }

  HRESULT STDMETHODCALLTYPE GetServiceByName(DWORD kind, BSTR name, IUnknown** service) override {
    return Locate("GetServiceByName", kind, ViewOf(name), service);
  }

 private:
  static HRESULT Locate(const char* method, DWORD kind, StringView device_id, IUnknown** service) {
    const Call call{.name = method, .device_id = String(device_id), .arguments = {{"kind", kind}}};
    return Serve(call, [&] {
      Required(service) = nullptr;
      if (kind != RQ_SERVICE_PIM_ACCESS) Refuse(QV_ERR_NOT_SUPPORTED);
      *service = MakeObject<Service>(Link(device_id)).release();
    });
  }
};

const ComClass kLocator(CLSID_RQServiceLocator, "RQServiceLocator", MakeObject<Locator>);

}  // namespace
}  // namespace qvsim
