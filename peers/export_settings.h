// The export-settings service: an in-process COM class that knows, for each phone, where its
// transfer logs go and which of its folders are not to be exported.
#pragma once

#include "platform/com.h"

inline constexpr CLSID CLSID_IESettingsService = {
    0x5E2C7A91, 0x3B64, 0x4D08, {0x9F, 0x15, 0xC8, 0x27, 0x6A, 0xE4, 0x0D, 0xB3}};
inline constexpr IID IID_IIESettingsService = {
    0x5E2C7A92, 0x3B64, 0x4D08, {0x9F, 0x15, 0xC8, 0x27, 0x6A, 0xE4, 0x0D, 0xB3}};

struct IIESettingsService : IUnknown {
  // The service's methods for other clients. They hold QueryValues in its place.
  virtual HRESULT STDMETHODCALLTYPE Reserved1() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved2() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
  virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }

  // The values under `value_key`, as an array of BSTRs "name=value" that the caller destroys. With
  // a section, they are those of the `section_key` entry whose `name_key` is that section; without,
  // those three are null. Fails when nothing is configured.
  virtual HRESULT STDMETHODCALLTYPE QueryValues(BSTR device_id, BSTR key, BSTR section_key,
                                                BSTR name_key, BSTR section, DWORD reserved,
                                                BSTR value_key, SAFEARRAY** values) = 0;
};
