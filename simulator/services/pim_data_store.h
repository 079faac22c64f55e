#pragma once

#include "simulator/core/pim/handler_copy.h"
#include "simulator/services/com_object.h"

namespace qvsim {

// The data-store handler of one content, which is its own connection point.
class PimDataStore final
    : public ComObject<Offer<IRuqPIMDataStoreHandler, IID_IRuqPIMDataStoreHandler>,
                       Offer<IConnectionPointContainer, IID_IConnectionPointContainer>,
                       Offer<IConnectionPoint, IID_IConnectionPoint>> {
 public:
  PimDataStore(const Link& link, DWORD content);

  // The work of StartOperation. Refuses an array that holds anything but its own prepared objects.
  HRESULT Synchronize(const VARIANT& operations, DWORD cookie);

  HRESULT STDMETHODCALLTYPE GetFolders(DWORD reserved, VARIANT* folders) override;
  HRESULT STDMETHODCALLTYPE GetIDList(DWORD kind, BSTR folder, VARIANT* ids) override;
  HRESULT STDMETHODCALLTYPE CreateOperation(DWORD target, BSTR id, IUnknown** object) override;
  HRESULT STDMETHODCALLTYPE ReadItem(BSTR id, BSTR* folder, DWORD* format, VARIANT* body) override;
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(DWORD reserved, BSTR* path) override;
  HRESULT STDMETHODCALLTYPE Refresh(DWORD reserved) override;

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override;

 private:
  using Sink = ComPtr<IRuqPIMDataStoreHandlerNotify>;

  Call Describe(const char* name, std::map<std::string, Call::Value> arguments = {}) const;
  void Hand(qvapi::Variant value, VARIANT* answer) const;
  Sink SinkOf(DWORD cookie);
  HRESULT ReportProgress(const Sink& sink, DWORD percent) const;
  void RefreshCopy(const Sink& sink);

  const Link link_;
  const DWORD content_;
  HandlerCopy copy_;

  std::mutex mutex_;
  std::map<DWORD, Sink> sinks_;
  DWORD last_cookie_ = 0;
};

}  // namespace qvsim
