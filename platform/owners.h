// Owning types for what Win32 and COM hand out.
#pragma once

#include <new>
#include <utility>

#include "platform/com.h"
#include "platform/text.h"
#include "platform/win32.h"

namespace qvapi {

// Owns a pointer-like value and gives it to `Free` when it goes.
template <class T, auto Free>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T value) : value_(value) {}
  Unique(Unique&& other) noexcept : value_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Unique() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != T(); }
  [[nodiscard]] T release() { return std::exchange(value_, T()); }
  void reset(T value = T()) {
    if (T old = std::exchange(value_, value)) Free(old);
  }

  // The place for a function to put a new value.
  T* put() {
    reset();
    return &value_;
  }

 private:
  T value_ = T();
};

namespace internal {
// The addresses of imported functions are not constants on Windows.
inline void CloseKernelHandle(HANDLE handle) { CloseHandle(handle); }
inline void CloseKey(HKEY key) { RegCloseKey(key); }
inline void UnloadModule(HMODULE module) { FreeLibrary(module); }
inline void FreeBstr(BSTR text) { SysFreeString(text); }
}  // namespace internal

using UniqueKey = Unique<HKEY, internal::CloseKey>;
using UniqueModule = Unique<HMODULE, internal::UnloadModule>;

// A kernel handle. Both of Win32's ways to say "none" count as empty.
class UniqueHandle : public Unique<HANDLE, internal::CloseKernelHandle> {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle)
      : Unique(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
};

class Bstr : public Unique<BSTR, internal::FreeBstr> {
 public:
  Bstr() = default;

  // A copy, never null. Throws std::bad_alloc.
  explicit Bstr(StringView text)
      : Unique(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!*this) throw std::bad_alloc();
  }

  static Bstr Adopt(BSTR text) {
    Bstr owner;
    owner.reset(text);
    return owner;
  }

  // The whole string, with any zeros that it holds.
  StringView view() const { return get() ? StringView(get(), SysStringLen(get())) : StringView(); }
};

// One reference to a COM interface.
template <class I>
class ComPtr {
 public:
  ComPtr() = default;

  // Takes a reference of its own.
  explicit ComPtr(I* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(other.release()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over the caller's reference.
  static ComPtr Adopt(I* object) {
    ComPtr owner;
    owner.object_ = object;
    return owner;
  }

  I* get() const { return object_; }
  I* operator->() const { return object_; }
  I& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  [[nodiscard]] I* release() { return std::exchange(object_, nullptr); }
  void reset() {
    if (I* old = release()) old->Release();
  }
  I** put() {
    reset();
    return &object_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  I* object_ = nullptr;
};

class Variant : public VARIANT {
 public:
  Variant() : VARIANT() {}
  Variant(Variant&& other) noexcept : VARIANT(other.release()) {}
  Variant& operator=(Variant&& other) noexcept {
    const VARIANT value = other.release();
    *put() = value;
    return *this;
  }
  ~Variant() { VariantClear(this); }

  [[nodiscard]] VARIANT release() { return std::exchange<VARIANT>(*this, VARIANT()); }
  VARIANT* put() {
    VariantClear(this);
    return this;
  }
};

// Keeps the calling thread in a COM apartment: the multithreaded one, unless the thread has
// chosen the other already.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  const bool entered_;
};

// Runs a function when the scope ends, however it ends. What the function throws is dropped, since
// nothing may leave a destructor, least of all while a failure unwinds past it.
template <class Function>
class ScopeExit {
 public:
  explicit ScopeExit(Function function) : function_(std::move(function)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (!armed_) return;
    try {
      function_();
    } catch (...) {
    }
  }
  void Dismiss() { armed_ = false; }

 private:
  Function function_;
  bool armed_ = true;
};

}  // namespace qvapi
