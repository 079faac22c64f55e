// The COM components through which a smartphone's contents are reached: the phone's PIM access
// handler, its data-store handler for each content, and their operation objects.
//
// A data-store handler answers from its own copy of the content, which StartOperation brings up to
// date. Items are named by their uids in decimal. Every `reserved` is 0. In arguments stay the
// caller's, and the caller frees the out arguments.
#pragma once

#include <qvapi/results.h>

#include "peers/services.h"

inline constexpr IID IID_IRuqPIMDataStoreHandler = ProductGuid(0x71A61011);
inline constexpr IID IID_IRuqPIMOperation = ProductGuid(0x71A61012);
inline constexpr IID IID_IRuqPIMDataStoreHandlerNotify = ProductGuid(0x71A61013);

// Content bits.
inline constexpr DWORD PIM_CONTENT_CONTACTS = 0x01;
inline constexpr DWORD PIM_CONTENT_CALENDAR = 0x02;
inline constexpr DWORD PIM_CONTENT_NOTES = 0x04;
inline constexpr DWORD PIM_CONTENT_SMS = 0x08;
inline constexpr DWORD PIM_CONTENT_MMS = 0x10;
inline constexpr DWORD PIM_CONTENT_BOOKMARKS = 0x20;
inline constexpr DWORD PIM_CONTENT_CALLER_GROUPS = 0x80;  // The mask does not tell of these.
inline constexpr DWORD PIM_CONTENT_FILES = 0x20000;

// Modes of StartOperation. Synchronised files take their listing options as the mode.
inline constexpr DWORD PIM_MODE_DEFAULT = 0;
inline constexpr DWORD PIM_MODE_FULL_REFRESH = 2;

// The cookie of a client that has no sink.
inline constexpr DWORD PIM_NO_COOKIE = 0xFFFFFFFF;

// What GetIDList lists.
inline constexpr DWORD PIM_LIST_ITEMS = 1;

// What an operation object acts on.
inline constexpr DWORD PIM_TARGET_NEW_ITEM = 1;
inline constexpr DWORD PIM_TARGET_ITEM = 2;  // By its id.
inline constexpr DWORD PIM_TARGET_NEW_FOLDER = 4;
inline constexpr DWORD PIM_TARGET_FOLDER = 8;  // By its path.

// What it does.
inline constexpr DWORD PIM_ACTION_ADD_ITEM = 1;
inline constexpr DWORD PIM_ACTION_DELETE_ITEM = 2;
inline constexpr DWORD PIM_ACTION_REPLACE_ITEM = 4;
inline constexpr DWORD PIM_ACTION_CREATE_FOLDER = 0x10000;
inline constexpr DWORD PIM_ACTION_DELETE_FOLDER = 0x20000;
inline constexpr DWORD PIM_ACTION_RENAME_FOLDER = 0x40000;

// Format words, which are the state that a written item gets.
inline constexpr DWORD PIM_FORMAT_NONE = 0;
inline constexpr DWORD PIM_FORMAT_UNREAD = 4;
inline constexpr DWORD PIM_FORMAT_DEFAULT = 5;  // Of a message: read.
inline constexpr DWORD PIM_FORMAT_SEND = 7;

// Results, besides QV_ERR_STORE_BUSY, QV_ERR_STORE_NOT_SUPPORTED and QV_ERR_STORE_PENDING.
inline constexpr QVRESULT PIM_E_DEVICE_GONE = 0x80200000;
inline constexpr QVRESULT PIM_E_STORE_FULL = 0x80700500;
inline constexpr QVRESULT PIM_E_NOT_FOUND = 0x80700503;
inline constexpr QVRESULT PIM_E_FAILED = 0x80700504;
inline constexpr QVRESULT PIM_E_REFUSED = 0x80700507;
inline constexpr QVRESULT PIM_E_BAD_REQUEST = 0x80700530;
inline constexpr QVRESULT PIM_E_BAD_REQUEST_LAST = 0x80700536;  // Of that range.

struct IRuqPIMAccessHandler : IUnknown {
  // `mask` gets the bits of the phone's contents.
  virtual HRESULT STDMETHODCALLTYPE Initialize(DWORD reserved, DWORD* mask) = 0;

  // The object answers IRuqPIMDataStoreHandler and IConnectionPointContainer.
  virtual HRESULT STDMETHODCALLTYPE GetDataStoreHandler(DWORD content, DWORD reserved,
                                                        IUnknown** store) = 0;

  // Carries out an array of operation objects, or with an empty VARIANT only refreshes. It returns
  // when it is done, and reports meanwhile to the sink with that cookie.
  virtual HRESULT STDMETHODCALLTYPE StartOperation(DWORD content, DWORD mode, DWORD media,
                                                   DWORD cookie, VARIANT* operations) = 0;
};

struct IRuqPIMDataStoreHandler : IUnknown {
  // An array of strings, each a folder's path, a zero and the folder's number.
  virtual HRESULT STDMETHODCALLTYPE GetFolders(DWORD reserved, VARIANT* folders) = 0;

  // An array of strings. Without a folder, of the whole store.
  virtual HRESULT STDMETHODCALLTYPE GetIDList(DWORD kind, BSTR folder, VARIANT* ids) = 0;

  // The object answers IRuqPIMOperation. PIM_E_NOT_FOUND for a missing item or folder.
  virtual HRESULT STDMETHODCALLTYPE CreateOperation(DWORD target, BSTR id, IUnknown** object) = 0;

  // `body` gets a byte array, and `format` the item's PIM_FORMAT_.
  virtual HRESULT STDMETHODCALLTYPE ReadItem(BSTR id, BSTR* folder, DWORD* format,
                                             VARIANT* body) = 0;

  // The PC file with the phone's SyncML device information. It may not exist before a refresh.
  virtual HRESULT STDMETHODCALLTYPE GetDeviceInfo(DWORD reserved, BSTR* path) = 0;

  // The phone's content has changed by other means, such as a restore.
  virtual HRESULT STDMETHODCALLTYPE Refresh(DWORD reserved) = 0;
};

struct IRuqPIMOperation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;

  // Only prepares it. `argument` is a folder's path or null, and `payload` a byte array or empty.
  virtual HRESULT STDMETHODCALLTYPE Execute(DWORD action, BSTR argument, DWORD format,
                                            VARIANT payload) = 0;

  // Answers how it went in StartOperation. `id` gets that of the item written, or null.
  virtual HRESULT STDMETHODCALLTYPE GetResult(DWORD* action, BSTR* id) = 0;
};

// The sink of a data-store handler, which calls it on threads of its own. The changes are named
// after the notification types that they become.
struct IRuqPIMDataStoreHandlerNotify : IUnknown {
  // QV_ERR_CANCELLED ends the running StartOperation.
  virtual HRESULT STDMETHODCALLTYPE OnProgress(DWORD, DWORD percent, DWORD) = 0;

  virtual HRESULT STDMETHODCALLTYPE OnChange2(BSTR id, BSTR folder, DWORD value, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnChange6(BSTR id, BSTR folder, DWORD value, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnChange3(BSTR id, BSTR folder, DWORD value, DWORD) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnChange5(BSTR id, DWORD, BSTR folder, DWORD value, DWORD) = 0;
};
