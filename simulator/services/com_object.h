// The base of the simulator's COM objects.
#pragma once

#include <atomic>

#include "platform/owners.h"
#include "simulator/core/calls/calls.h"
#include "simulator/core/calls/counts.h"

namespace qvsim {

using qvapi::ComPtr;

// An interface with its id.
template <class I, const IID& kId>
struct Offer : I {
  using Interface = I;
  static constexpr const IID& kIid = kId;
};

// IUnknown for an object with these interfaces:
//
//   class Locator final : public ComObject<Offer<IRQServiceLocator, IID_IRQServiceLocator>>
//
// No proxy exists for our interfaces, so every object is agile: any thread may call it directly.
// Its references are counted under its name. COM's request for its marshaler is the call
// "GetMarshaler", and refusing that keeps the object out of the Global Interface Table.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) final {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IMarshal) {
      return Serve({.name = "GetMarshaler", .arguments = {{"class", FromUtf8(name_)}}},
                   [&] { return marshaler_->QueryInterface(iid, object); });
    }
    if (iid == IID_IUnknown) {
      *object = unknown();
    } else if (!(Find<First>(iid, object) || ... || Find<Rest>(iid, object))) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() final {
    Count(name_, +1);
    return ++references_;
  }

  ULONG STDMETHODCALLTYPE Release() final {
    Count(name_, -1);
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  IUnknown* unknown() { return static_cast<First*>(this); }

 protected:
  explicit ComObject(std::string name) : name_(std::move(name)) {
    if (FAILED(CoCreateFreeThreadedMarshaler(unknown(), marshaler_.put()))) throw std::bad_alloc();
  }
  virtual ~ComObject() = default;

 private:
  template <class Offered>
  bool Find(REFIID iid, void** object) {
    if (iid != Offered::kIid) return false;
    *object = static_cast<typename Offered::Interface*>(static_cast<Offered*>(this));
    return true;
  }

  const std::string name_;
  std::atomic<ULONG> references_ = 0;
  ComPtr<IUnknown> marshaler_;
};

// A new object, with its first reference.
template <class T, class... Arguments>
ComPtr<IUnknown> MakeObject(Arguments&&... arguments) {
  return ComPtr<IUnknown>((new T(std::forward<Arguments>(arguments)...))->unknown());
}

// Makes the objects of one class. Each creation is the call "CreateInstance", with the arguments
// "class" and "thread". The factory itself is not counted, and must outlive its users.
class ClassFactory : public IClassFactory {
 public:
  using Maker = ComPtr<IUnknown> (*)();

  ClassFactory(std::string name, Maker make) : name_(std::move(name)), make_(make) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    const Call call{.name = "CreateInstance",
                    .arguments = {{"class", FromUtf8(name_)}, {"thread", GetCurrentThreadId()}}};
    *object = nullptr;
    return Serve(
        call, [&] { return outer ? CLASS_E_NOAGGREGATION : make_()->QueryInterface(iid, object); });
  }

 private:
  const std::string name_;
  const Maker make_;
};

}  // namespace qvsim
