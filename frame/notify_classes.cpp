// The members are defined here, and not inline, because the DLL exports each of them.
#include <qvapi/notify.h>

#include "frame/family.h"
#include "frame/listeners.h"

using namespace qvapi;

namespace {

CNotificationBase& SetsOf(CHandleBase& object) {
  auto* sets = dynamic_cast<CNotificationBase*>(&object);
  if (!sets) ThrowError(QV_ERR_INVALID_HANDLE);
  return *sets;
}

}  // namespace

CDENotify::CDENotify() = default;
CDENotify::CDENotify(const CDENotify&) = default;
CDENotify& CDENotify::operator=(const CDENotify&) = default;

DWORD CDENotify::DENotify(DWORD, DWORD, DWORD, DWORD, WCHAR*) { return 0; }

QVRESULT CDENotify::StartListeningDE(void* session) {
  return BackupFamily().Call(
      session, [this](CHandleBaseDE& object) { return SetsOf(object).listeners().Add(this); });
}

QVRESULT CDENotify::StopListeningDE(void* session) {
  return BackupFamily().Call(
      session, [this](CHandleBaseDE& object) { return SetsOf(object).listeners().Remove(this); });
}

CIENotify::CIENotify() = default;
CIENotify::CIENotify(const CIENotify&) = default;
CIENotify& CIENotify::operator=(const CIENotify&) = default;

DWORD CIENotify::OperationState(DWORD, DWORD, const WCHAR*) { return 0; }

QVRESULT CIENotify::StartListeningIE(void* handle) {
  return ExportFamily().Call(
      handle, [this](CHandleBaseIE& object) { return SetsOf(object).listeners().Add(this); });
}

QVRESULT CIENotify::StopListeningIE(void* handle) {
  return ExportFamily().Call(
      handle, [this](CHandleBaseIE& object) { return SetsOf(object).listeners().Remove(this); });
}

CIEFilter::CIEFilter() = default;
CIEFilter::CIEFilter(const CIEFilter&) = default;
CIEFilter& CIEFilter::operator=(const CIEFilter&) = default;

DWORD CIEFilter::Filter(void*, const WCHAR*, const VEXUAPI_FILE_INFO*, const IE_OPTIONS*) {
  return 0;
}

QVRESULT CIEFilter::StartListeningIEFilter(void* handle) {
  return ExportFamily().Call(
      handle, [this](CHandleBaseIE& object) { return SetsOf(object).filter_objects().Add(this); });
}

QVRESULT CIEFilter::StopListeningIEFilter(void* handle) {
  return ExportFamily().Call(handle, [this](CHandleBaseIE& object) {
    return SetsOf(object).filter_objects().Remove(this);
  });
}

CPIMNotify::CPIMNotify() = default;
CPIMNotify::CPIMNotify(const CPIMNotify&) = default;
CPIMNotify& CPIMNotify::operator=(const CPIMNotify&) = default;

void CPIMNotify::PIMNotify(DWORD, DWORD, BYTE*) {}

QVRESULT CPIMNotify::StartListeningPIM(void*) { return QV_ERR_NOT_SUPPORTED; }

QVRESULT CPIMNotify::StopListeningPIM(void*) { return QV_ERR_NOT_SUPPORTED; }
