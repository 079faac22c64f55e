// Dubrex, the task protocol of a smartphone's secure backup service, and the COM class that
// translates its XML documents to and from the wire.
#pragma once

#include <qvapi/types.h>

#include "peers/services.h"

// A request travels as a read of this MIME type, in a backup session.
inline constexpr WCHAR DUBREX_MIME_TYPE[] = QVTEXT("application/vnd.qelvo.dubrex+wbxml");

// The largest piece of data that either side handles at once.
inline constexpr DWORD DUBREX_MAX_OBJECT_SIZE = 0x1000000;

// The status of a task. While it is any other below 300, the task is still running.
inline constexpr DWORD DUBREX_STATUS_DONE = 200;
inline constexpr DWORD DUBREX_STATUS_CREATED = 201;
inline constexpr DWORD DUBREX_STATUS_ACCEPTED = 202;
inline constexpr DWORD DUBREX_STATUS_PARTIAL = 206;  // The task awaits its continuation.
inline constexpr DWORD DUBREX_STATUS_REFUSED = 300;  // And every higher one.

// How an owner hands its data over.
inline constexpr int DUBREX_OWNER_FILES = 0;
inline constexpr int DUBREX_OWNER_ACTIVE = 1;  // It has to get ready first.
inline constexpr int DUBREX_OWNER_PASSIVE = 2;
inline constexpr int DUBREX_OWNER_BOTH = 3;

// The status of an owner.
inline constexpr DWORD DUBREX_OWNER_NOT_FOUND = 1;
inline constexpr DWORD DUBREX_OWNER_READY = 2;
inline constexpr DWORD DUBREX_OWNER_NOT_READY = 3;
inline constexpr DWORD DUBREX_OWNER_PASSIVE_ONLY = 6;

// Transfer-data types. The passive and the active one each have a variant on either side, and the
// system files have one above.
inline constexpr int DUBREX_DATA_PASSIVE = 3;
inline constexpr int DUBREX_DATA_ACTIVE = 6;
inline constexpr int DUBREX_DATA_SYSTEM_FILES = 8;

// The PartialType of SetBURMode.
inline constexpr int DUBREX_MODE_NORMAL = 1;
inline constexpr int DUBREX_MODE_BACKUP = 2;
inline constexpr int DUBREX_MODE_RESTORE = 4;

// Its IncType.
inline constexpr int DUBREX_INCREMENT_NONE = 0;
inline constexpr int DUBREX_INCREMENT_BASE = 100;

inline constexpr CLSID CLSID_BackupTaskCodec = ProductGuid(0x71A60014);
inline constexpr IID IID_IBackupTaskCodec = ProductGuid(0x71A61014);

// Requests, replies and data are arrays of VT_UI1.
struct IBackupTaskCodec : IUnknown {
  // The task element is the root. "<ID>n</ID>" and a line feed before it continue that task.
  virtual HRESULT STDMETHODCALLTYPE EncodeTask(BSTR task, VARIANT* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE EncodeStatusQuery(DWORD task_id, VARIANT* request) = 0;

  // Leaves in `data` what the request has no room for.
  virtual HRESULT STDMETHODCALLTYPE EncodeSupplyData(BSTR sid, DWORD task_id, DWORD max_object_size,
                                                     VARIANT* data, VARIANT* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;

  // Each character of `text` is one byte of a UTF-8 document.
  virtual HRESULT STDMETHODCALLTYPE DecodeReply(VARIANT reply, DWORD* task_id, DWORD* status,
                                                BSTR* text, VARIANT* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual HRESULT STDMETHODCALLTYPE EncodeDocument(BSTR document, VARIANT* request) = 0;
};
