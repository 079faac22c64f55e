#include "content/mav/store_sink.h"

#include <qvapi/content.h>

#include "frame/exports/error.h"

namespace qvapi {

ComPtr<StoreSink> StoreSink::Create(Receiver& receiver) {
  return ComPtr<StoreSink>(new StoreSink(receiver));
}

void StoreSink::Detach() {
  const std::lock_guard lock(mutex_);
  receiver_ = nullptr;
}

HRESULT StoreSink::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IRuqPIMDataStoreHandlerNotify) return E_NOINTERFACE;
  *object = this;
  AddRef();
  return S_OK;
}

ULONG StoreSink::AddRef() { return ++references_; }

ULONG StoreSink::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT StoreSink::OnProgress(DWORD, DWORD percent, DWORD) {
  const std::lock_guard lock(mutex_);
  return receiver_ ? Guard([&] { return receiver_->OnStoreProgress(percent); }) : S_OK;
}

HRESULT StoreSink::OnChange2(BSTR id, BSTR folder, DWORD value, DWORD) {
  return PassChange(CA_NOTIFY_ITEM_CHANGED, value, id, folder);
}

HRESULT StoreSink::OnChange6(BSTR id, BSTR folder, DWORD value, DWORD) {
  return PassChange(CA_NOTIFY_STORE_EVENT_6, value, id, folder);
}

HRESULT StoreSink::OnChange3(BSTR id, BSTR folder, DWORD value, DWORD) {
  return PassChange(CA_NOTIFY_STORE_CHANGED, value, id, folder);
}

HRESULT StoreSink::OnChange5(BSTR id, DWORD, BSTR folder, DWORD value, DWORD) {
  return PassChange(CA_NOTIFY_STORE_EVENT_5, value, id, folder);
}

HRESULT StoreSink::PassChange(DWORD type, DWORD value, BSTR id, BSTR folder) {
  const std::lock_guard lock(mutex_);
  if (receiver_) Guard([&] { receiver_->OnStoreChange(type, value, id, folder); });
  return S_OK;
}

}  // namespace qvapi
