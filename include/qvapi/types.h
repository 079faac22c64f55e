/* Basic types and calling conventions shared by every QVAPI family. */
#ifndef QVAPI_TYPES_H_
#define QVAPI_TYPES_H_

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32

#include <windows.h>
#include <wtypes.h>

#define QVCALL __stdcall
#define QVTEXT(text) L##text

#else

#include <uchar.h>

#define QVCALL
#define QVTEXT(text) u##text

/* The Windows types that the interface uses, with their Windows widths. */
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t BOOL;
typedef int32_t HRESULT;
typedef char16_t WCHAR;
typedef WCHAR* BSTR;

typedef struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;

#endif

#ifdef __cplusplus
#define QV_BEGIN_DECLS extern "C" {
#define QV_END_DECLS }
#else
#define QV_BEGIN_DECLS
#define QV_END_DECLS
#endif

/* What a function answers: QV_OK or one of the codes of <qvapi/results.h>. */
typedef DWORD QVRESULT;

/* The medium over which a phone is reached. QV_MEDIA_ANY chooses among the phone's connections in
 * the order USB, infrared, serial, Bluetooth, and is replaced by the choice. */
#define QV_MEDIA_ANY 0x01u
#define QV_MEDIA_INFRARED 0x02u
#define QV_MEDIA_SERIAL 0x04u
#define QV_MEDIA_BLUETOOTH 0x08u
#define QV_MEDIA_USB 0x10u

/* SysAllocString and SysFreeString, which make and free the texts that cross the interface. */
#include <qvapi/text.h>

#endif /* QVAPI_TYPES_H_ */
