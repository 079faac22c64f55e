#include <qvapi/pim.h>

QVRESULT QVCALL QVOpenPIM(void*, void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVClosePIM(void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVGetTargetPaths(void*, void*, void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVSetTargetPath(void*, void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVGetUIDList(void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVReadItem(void*, void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVWriteItem(void*, void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVDeleteItem(void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVFreeItemData(void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
QVRESULT QVCALL QVRegisterPIMNotifyCallback(void*, void*, void*) { return QV_ERR_NOT_SUPPORTED; }
