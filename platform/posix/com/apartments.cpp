#include "platform/posix/com/apartments.h"

#include <atomic>

#include "platform/com.h"

namespace {

constinit std::atomic<int> g_multithreaded_members = 0;

class Membership {
 public:
  ~Membership() {
    while (entries_ > 0) Leave();
  }

  HRESULT Enter(bool multithreaded) {
    if (entries_ > 0 && multithreaded != multithreaded_) return RPC_E_CHANGED_MODE;
    if (entries_++ > 0) return S_FALSE;
    multithreaded_ = multithreaded;
    if (multithreaded_) ++g_multithreaded_members;
    return S_OK;
  }

  void Leave() {
    if (entries_ > 0 && --entries_ == 0 && multithreaded_) --g_multithreaded_members;
  }

  bool entered() const { return entries_ > 0; }

 private:
  unsigned entries_ = 0;
  bool multithreaded_ = false;
};

thread_local Membership t_membership;

}  // namespace

bool qvapi::posix::HasApartment() { return t_membership.entered() || g_multithreaded_members > 0; }

HRESULT CoInitializeEx(void*, DWORD model) {
  return t_membership.Enter(!(model & COINIT_APARTMENTTHREADED));
}

HRESULT CoInitialize(void*) { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void CoUninitialize() { t_membership.Leave(); }

HRESULT CoWaitForMultipleHandles(DWORD, DWORD milliseconds, ULONG count, HANDLE* handles,
                                 DWORD* index) {
  if (!index || !handles || count == 0) return E_INVALIDARG;
  *index = 0;
  const DWORD result = WaitForMultipleObjects(count, handles, FALSE, milliseconds);
  if (result == WAIT_TIMEOUT) return RPC_S_CALLPENDING;
  if (result == WAIT_FAILED) return E_HANDLE;
  *index = result - WAIT_OBJECT_0;
  return S_OK;
}
