// The COM services of the product family: the service locator and the phone database.
#pragma once

#include "platform/com.h"

// Our identifiers differ in their first word alone.
constexpr GUID ProductGuid(DWORD number) {
  return {number, 0x5C1E, 0x4B7A, {0x9D, 0x42, 0x6E, 0x0B, 0x83, 0xF1, 0x27, 0xC5}};
}

inline constexpr CLSID CLSID_RQServiceLocator = ProductGuid(0x71A60001);
inline constexpr CLSID CLSID_RQGenericService = ProductGuid(0x71A60002);

inline constexpr IID IID_IRQServiceLocator = ProductGuid(0x71A61001);
inline constexpr IID IID_IRQServiceA = ProductGuid(0x71A61002);
inline constexpr IID IID_IRQServiceB = ProductGuid(0x71A61003);
inline constexpr IID IID_IRQGenericService = ProductGuid(0x71A61004);
inline constexpr IID IID_IRuqPIMAccessHandler = ProductGuid(0x71A61005);

// The kind of service whose handler is an IRuqPIMAccessHandler. Its name is a device id.
inline constexpr DWORD RQ_SERVICE_PIM_ACCESS = 6;

// A method named Reserved only keeps its slot; we never call it.

// Hands out service objects, which answer IRQServiceA and IRQServiceB.
struct IRQServiceLocator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetService(DWORD kind, IUnknown** service) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetServiceByName(DWORD kind, BSTR name, IUnknown** service) = 0;
};

struct IRQServiceA : IUnknown {
  // The object that does the service's work.
  virtual HRESULT STDMETHODCALLTYPE GetHandlerObject(IUnknown** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  // Called once, before the last release.
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
};

// A client keeps this for as long as it uses the handler.
struct IRQServiceB : IUnknown {};

// The phone database. Every `reserved` is 0. A request stays the caller's, and the caller clears
// the answer.
struct IRQGenericService : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OpenSession(DWORD command, BSTR service_name, DWORD reserved,
                                                VARIANT* answer) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE CloseSession(DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Execute(DWORD reserved1, DWORD command, VARIANT request,
                                            DWORD reserved2, VARIANT* answer) = 0;
};
