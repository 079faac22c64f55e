#pragma once

#include <atomic>
#include <mutex>

#include "frame/failure.h"
#include "peers/pim_access.h"
#include "platform/owners.h"

namespace qvapi {

// Passes a data-store handler's reports on, one at a time. It is an object of its own because a
// handler that could not be unadvised may keep it after the content has gone. The handler calls in,
// so the sink answers and throws nothing: what its receiver throws is the answer to a report of
// progress, and is dropped for a change.
class StoreSink final : public IRuqPIMDataStoreHandlerNotify {
 public:
  class Receiver {
   public:
    // The store's answer: QV_ERR_CANCELLED stops its operation.
    virtual QVRESULT OnStoreProgress(DWORD percent) = 0;

    // `type` is a CA_NOTIFY_. The texts may be null.
    virtual void OnStoreChange(DWORD type, DWORD value, const WCHAR* id, const WCHAR* folder) = 0;

   protected:
    ~Receiver() = default;
  };

  static ComPtr<StoreSink> Create(Receiver& receiver);

  // Waits for a running report. The receiver gets none after this.
  void Detach();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE OnProgress(DWORD, DWORD percent, DWORD) override;
  HRESULT STDMETHODCALLTYPE OnChange2(BSTR id, BSTR folder, DWORD value, DWORD) override;
  HRESULT STDMETHODCALLTYPE OnChange6(BSTR id, BSTR folder, DWORD value, DWORD) override;
  HRESULT STDMETHODCALLTYPE OnChange3(BSTR id, BSTR folder, DWORD value, DWORD) override;
  HRESULT STDMETHODCALLTYPE OnChange5(BSTR id, DWORD, BSTR folder, DWORD value, DWORD) override;

 private:
  explicit StoreSink(Receiver& receiver) : receiver_(&receiver) {}
  HRESULT PassChange(DWORD type, DWORD value, BSTR id, BSTR folder);

  std::atomic<ULONG> references_ = 0;
  std::mutex mutex_;
  Receiver* receiver_;
};

}  // namespace qvapi
