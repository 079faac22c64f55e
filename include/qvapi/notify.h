/* Classes that a C++ caller derives from to be notified.
 *
 * An object stays the caller's own and must outlive its listening. Each class has one virtual
 * function and no virtual destructor; that is part of the binary interface. The listening
 * functions answer QV_OK or QV_ERR_INVALID_HANDLE, and are harmless when repeated. A copy of a
 * listening object does not listen. */
#ifndef QVAPI_NOTIFY_H_
#define QVAPI_NOTIFY_H_

#include <qvapi/results.h>
#include <qvapi/types.h>

#ifdef __cplusplus

struct IE_OPTIONS;
struct VEXUAPI_FILE_INFO;

/* Hears what the notification callbacks of a backup session hear. */
class CDENotify {
 public:
  CDENotify();
  CDENotify(const CDENotify&);
  CDENotify& operator=(const CDENotify&);

  /* Answers 0 unless overridden. */
  virtual DWORD QVCALL DENotify(DWORD code, DWORD content, DWORD value1, DWORD value2, WCHAR* text);

  QVRESULT StartListeningDE(void* session);
  QVRESULT StopListeningDE(void* session);
};

/* Hears what the notification callbacks of a file-export session hear. */
class CIENotify {
 public:
  CIENotify();
  CIENotify(const CIENotify&);
  CIENotify& operator=(const CIENotify&);

  /* Answers 0 unless overridden. */
  virtual DWORD QVCALL OperationState(DWORD state, DWORD value, const WCHAR* text);

  QVRESULT StartListeningIE(void* handle);
  QVRESULT StopListeningIE(void* handle);
};

/* Decides which files a file-export find gives. */
class CIEFilter {
 public:
  CIEFilter();
  CIEFilter(const CIEFilter&);
  CIEFilter& operator=(const CIEFilter&);

  /* Answers 0 to keep the file; so does the default. */
  virtual DWORD QVCALL Filter(void* find, const WCHAR* folder, const VEXUAPI_FILE_INFO* file,
                              const IE_OPTIONS* options);

  QVRESULT StartListeningIEFilter(void* handle);
  QVRESULT StopListeningIEFilter(void* handle);
};

/* Belongs to the withdrawn PIM family: listening answers QV_ERR_NOT_SUPPORTED. */
class CPIMNotify {
 public:
  CPIMNotify();
  CPIMNotify(const CPIMNotify&);
  CPIMNotify& operator=(const CPIMNotify&);

  /* Does nothing unless overridden. */
  virtual void QVCALL PIMNotify(DWORD operation, DWORD value, BYTE* data);

  QVRESULT StartListeningPIM(void* handle);
  QVRESULT StopListeningPIM(void* handle);
};

#endif /* __cplusplus */

#endif /* QVAPI_NOTIFY_H_ */
