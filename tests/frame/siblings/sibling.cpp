#include <qvapi/results.h>

namespace {

DWORD g_started_with = 0;
int* g_end_count = nullptr;

}  // namespace

extern "C" {

#if defined(VARIANT_FailingStart)
QVRESULT QVCALL Test_Initialize(DWORD, DWORD) { return QV_ERR_BAD_VERSION; }
#elif !defined(VARIANT_NoStart)
QVRESULT QVCALL Test_Initialize(DWORD version, DWORD) {
  g_started_with = version;
  return QV_OK;
}
#endif

#ifndef VARIANT_NoEnd
QVRESULT QVCALL Test_Terminate(DWORD) {
  if (g_end_count) ++*g_end_count;
  g_end_count = nullptr;
  g_started_with = 0;
  return QV_OK;
}
#endif

QVRESULT QVCALL StartedWith() { return g_started_with; }

QVRESULT QVCALL CountEndIn(int* count) {
  g_end_count = count;
  return QV_OK;
}

QVRESULT QVCALL CallBack(void (*function)(void*), void* argument) {
  function(argument);
  return QV_OK;
}
}
