// A phone's PIM access handler. Each client of the locator gets one of its own.
#include "simulator/services/com_class.h"
#include "simulator/services/pim_data_store.h"
#include "simulator/services/service_handler.h"

namespace qvsim {
namespace {

DWORD ContentMask(Phone& phone) {
  DWORD mask = 0;
  for (const PimContent* content : PimContent::All()) {
    if (content->store_of(phone)) mask |= content->bit;
  }
  return phone.profile().Word("pim.mask", mask & ~PIM_CONTENT_CALLER_GROUPS);
}

uint64_t ObjectCount(const VARIANT* operations) {
  const bool is_array = operations && (operations->vt & VT_ARRAY) && operations->parray;
  return is_array ? operations->parray->rgsabound[0].cElements : 0;
}

class AccessHandler final : public ComObject<Offer<IRuqPIMAccessHandler, IID_IRuqPIMAccessHandler>,
                                             Offer<IServiceHandler, IID_IServiceHandler>> {
 public:
  AccessHandler() : ComObject("PIM access handler") {}

  void Attach(const Link& link) override {
    if (!link.phone().profile().Flag("pim.enabled", true)) Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
    link_ = link;
  }

  void Detach() override {
    const std::lock_guard lock(mutex_);
    detached_ = true;
    stores_.clear();
  }

  HRESULT STDMETHODCALLTYPE Initialize(DWORD, DWORD* mask) override {
    return Serve({.name = "PimInitialize", .device_id = link_->phone().id()}, [&] {
      if (link_->lost()) Refuse(PIM_E_DEVICE_GONE);
      Required(mask) = ContentMask(link_->phone());
    });
  }

  HRESULT STDMETHODCALLTYPE GetDataStoreHandler(DWORD content, DWORD, IUnknown** store) override {
    const Call call{.name = "GetDataStoreHandler",
                    .device_id = link_->phone().id(),
                    .arguments = {{"content", content}}};
    return Serve(call, [&] {
      return StoreOf(content)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(store));
    });
  }

  HRESULT STDMETHODCALLTYPE StartOperation(DWORD content, DWORD mode, DWORD media, DWORD cookie,
                                           VARIANT* operations) override {
    const Call call{.name = "StartOperation",
                    .device_id = link_->phone().id(),
                    .arguments = {{"content", content},
                                  {"mode", mode},
                                  {"media", media},
                                  {"objects", ObjectCount(operations)}}};
    return Serve(call, [&] { return StoreOf(content)->Synchronize(Required(operations), cookie); });
  }

 private:
  // The same one every time, since a client comes back for it to end its advice.
  ComPtr<PimDataStore> StoreOf(DWORD content) {
    const std::lock_guard lock(mutex_);
    if (detached_) Refuse(QV_ERR_NOT_INITIALIZED);
    ComPtr<PimDataStore>& store = stores_[content];
    if (!store) store = ComPtr<PimDataStore>(new PimDataStore(*link_, content));
    return store;
  }

  std::optional<Link> link_;
  std::mutex mutex_;
  std::map<DWORD, ComPtr<PimDataStore>> stores_;
  bool detached_ = false;
};

const ComClass kAccessHandler(CLSID_PimAccessHandler, "PimAccessHandler",
                              MakeObject<AccessHandler>);

}  // namespace
}  // namespace qvsim
