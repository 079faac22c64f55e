#include <qvapi/core.h>

#include <mutex>

#include "frame/exports/error.h"
#include "peers/vexulink.h"

using namespace qvapi;

namespace {

std::mutex g_core_mutex;
DWORD g_core_uses = 0;

}  // namespace

QVRESULT QVCALL QVInitialize(DWORD version, DWORD parameter, DWORD /*reserved*/) {
  return Guard([&] {
    if (version != QVAPI_VERSION) return QV_ERR_BAD_VERSION;
    const std::lock_guard lock(g_core_mutex);
    if (g_core_uses == 0 && VEXUInitialize(VEXUGetAPIVersion(), parameter, 0) != QV_OK) {
      return QV_ERR_INIT_FAILED;
    }
    ++g_core_uses;
    return QV_OK;
  });
}

QVRESULT QVCALL QVUnInitialize(DWORD reserved) {
  return Guard([&] {
    const std::lock_guard lock(g_core_mutex);
    if (g_core_uses == 0) return QV_ERR_NOT_INITIALIZED;
    if (reserved != 0) return QV_ERR_INVALID_PARAMETER;
    return --g_core_uses == 0 ? VEXUUninitialize(0) : QV_OK;
  });
}

DWORD QVCALL QVGetAPIVersion() { return QVAPI_VERSION; }
