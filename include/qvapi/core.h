/* Starting and ending the library, and registering it.
 *
 * What holds for every function of every family:
 * - It does its work on the calling thread, and any thread may call it.
 * - A handle that is null, closed or of another kind gives QV_ERR_INVALID_HANDLE; a pointer that is
 *   null or unreadable gives QV_ERR_INVALID_POINTER. No exception leaves the library.
 * - The first field of a record is its size, which the caller sets.
 * - A handle may be closed while another call is using it. The handle is invalid at once, and its
 *   resources go when that call returns.
 *
 * What holds for every call-out (a callback, filter, resolver or listener object of the caller's):
 * - It is called with the standard calling convention (QVCALL): an object's operations take the
 *   object first and remove their own arguments, as a COM interface's do.
 * - A machine fault in it, or a structured exception that it raises (as a C++ exception of
 *   Microsoft's runtime is), counts as its failure, and the library answers as that call-out's
 *   failure is answered. The call-out's frames are first unwound as an __except unwinds them: a
 *   frame that registered an unwind handler with the system, as Microsoft's compiler does for
 *   destructors and __finally blocks, runs it; a frame of code that registers none, as MinGW's,
 *   is left without its clean-up.
 * - It must not let out a C++ exception of MinGW's runtime unless the caller shares the library's
 *   (the shared libgcc_s_dw2-1.dll and libstdc++-6.dll). The library carries a runtime of its own,
 *   so the unwinder of a caller that linked that runtime statically cannot see the library's
 *   frames, and such an exception ends the process in std::terminate.
 */
#ifndef QVAPI_CORE_H_
#define QVAPI_CORE_H_

#include <qvapi/results.h>
#include <qvapi/types.h>

#define QVAPI_VERSION 10

QV_BEGIN_DECLS

/* Takes a use of the library. The first use starts the connectivity library, which is given
 * `parameter`. `reserved` is not examined.
 *
 * Answers QV_OK, QV_ERR_BAD_VERSION unless `version` is QVAPI_VERSION, or QV_ERR_INIT_FAILED. */
QVRESULT QVCALL QVInitialize(DWORD version, DWORD parameter, DWORD reserved);

/* Gives a use back. The last one ends the connectivity library and answers its result.
 *
 * Answers QV_ERR_NOT_INITIALIZED without a use, and QV_ERR_INVALID_PARAMETER unless `reserved` is
 * 0. */
QVRESULT QVCALL QVUnInitialize(DWORD reserved);

/* Answers QVAPI_VERSION. */
DWORD QVCALL QVGetAPIVersion(void);

/* Enters the library's path in the registry, once for each family, under
 * HKEY_LOCAL_MACHINE\SOFTWARE\Halvex Solution\API.
 *
 * Answers QV_OK or QV_ERR_REQUEST_FAILED. */
HRESULT QVCALL DllRegisterServer(void);

/* Removes those entries. Always answers QV_OK. */
HRESULT QVCALL DllUnregisterServer(void);

QV_END_DECLS

#endif /* QVAPI_CORE_H_ */
