/* Texts that cross the interface: BSTRs, length-prefixed UTF-16 strings of OLE Automation.
 *
 * A text that a function hands out belongs to the caller, who frees it with SysFreeString; a text
 * that a record or a call takes is made with SysAllocString or SysAllocStringLen. A null BSTR is
 * the empty text. On Windows these are the system's own (OleAut32); on Linux the platform library
 * that comes with QVAPI holds them, and the package's link flags name it. */
#ifndef QVAPI_TEXT_H_
#define QVAPI_TEXT_H_

#include <qvapi/types.h>

#ifdef _WIN32

#include <oleauto.h>

#else

QV_BEGIN_DECLS

/* A copy of a zero-terminated text; null for a null text or when memory is short. */
BSTR SysAllocString(const WCHAR* text);
/* A text of `length` characters, copied from `text` unless it is null, and zero-terminated. */
BSTR SysAllocStringLen(const WCHAR* text, unsigned int length);
/* Frees a text; a null one is left alone. */
void SysFreeString(BSTR text);
/* The characters of a text, without its terminating zero; 0 for a null one. */
unsigned int SysStringLen(BSTR text);

QV_END_DECLS

#endif

#endif /* QVAPI_TEXT_H_ */
