/* The withdrawn PIM family, whose place content access has taken. It is exported so that old
 * programs still load. Every function ignores its arguments and answers QV_ERR_NOT_SUPPORTED. */
#ifndef QVAPI_PIM_H_
#define QVAPI_PIM_H_

#include <qvapi/results.h>
#include <qvapi/types.h>

QV_BEGIN_DECLS

QVRESULT QVCALL QVOpenPIM(void*, void*, void*, void*);
QVRESULT QVCALL QVClosePIM(void*);
QVRESULT QVCALL QVGetTargetPaths(void*, void*, void*, void*, void*);
QVRESULT QVCALL QVSetTargetPath(void*, void*, void*, void*);
QVRESULT QVCALL QVGetUIDList(void*, void*, void*);
QVRESULT QVCALL QVReadItem(void*, void*, void*, void*);
QVRESULT QVCALL QVWriteItem(void*, void*, void*, void*);
QVRESULT QVCALL QVDeleteItem(void*, void*);
QVRESULT QVCALL QVFreeItemData(void*, void*, void*);
QVRESULT QVCALL QVRegisterPIMNotifyCallback(void*, void*, void*);

QV_END_DECLS

#endif /* QVAPI_PIM_H_ */
