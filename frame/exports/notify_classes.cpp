// The members are defined here, and not inline, because the DLL exports each of them.
#include <qvapi/notify.h>

#include "frame/exports/family.h"
#include "frame/threads/listeners.h"

using namespace qvapi;

namespace {

using SetOf = ListenerSet& (CNotificationBase::*)();

enum class Listening { kStart, kStop };

// The body of every listening member: `entry` joins or leaves one registration set of the object
// behind `handle`, which must be a `HandleBase` of `family` that notifies.
template <class HandleBase>
QVRESULT ChangeListening(Family& family, void* handle, SetOf set, void* entry, Listening change) {
  return family.Call(handle, [&](HandleBase& object) {
    auto* sets = dynamic_cast<CNotificationBase*>(&object);
    if (!sets) ThrowError(QV_ERR_INVALID_HANDLE);
    ListenerSet& entries = (sets->*set)();
    return change == Listening::kStart ? entries.Add(entry) : entries.Remove(entry);
  });
}

}  // namespace

CDENotify::CDENotify() = default;
CDENotify::CDENotify(const CDENotify&) = default;
CDENotify& CDENotify::operator=(const CDENotify&) = default;

DWORD QVCALL CDENotify::DENotify(DWORD, DWORD, DWORD, DWORD, WCHAR*) { return 0; }

QVRESULT CDENotify::StartListeningDE(void* session) {
  return ChangeListening<CHandleBaseDE>(BackupFamily(), session, &CNotificationBase::listeners,
                                        this, Listening::kStart);
}

QVRESULT CDENotify::StopListeningDE(void* session) {
  return ChangeListening<CHandleBaseDE>(BackupFamily(), session, &CNotificationBase::listeners,
                                        this, Listening::kStop);
}

CIENotify::CIENotify() = default;
CIENotify::CIENotify(const CIENotify&) = default;
CIENotify& CIENotify::operator=(const CIENotify&) = default;

DWORD QVCALL CIENotify::OperationState(DWORD, DWORD, const WCHAR*) { return 0; }

QVRESULT CIENotify::StartListeningIE(void* handle) {
  return ChangeListening<CHandleBaseIE>(ExportFamily(), handle, &CNotificationBase::listeners, this,
                                        Listening::kStart);
}

QVRESULT CIENotify::StopListeningIE(void* handle) {
  return ChangeListening<CHandleBaseIE>(ExportFamily(), handle, &CNotificationBase::listeners, this,
                                        Listening::kStop);
}

CIEFilter::CIEFilter() = default;
CIEFilter::CIEFilter(const CIEFilter&) = default;
CIEFilter& CIEFilter::operator=(const CIEFilter&) = default;

DWORD QVCALL CIEFilter::Filter(void*, const WCHAR*, const VEXUAPI_FILE_INFO*, const IE_OPTIONS*) {
  return 0;
}

QVRESULT CIEFilter::StartListeningIEFilter(void* handle) {
  return ChangeListening<CHandleBaseIE>(ExportFamily(), handle, &CNotificationBase::filter_objects,
                                        this, Listening::kStart);
}

QVRESULT CIEFilter::StopListeningIEFilter(void* handle) {
  return ChangeListening<CHandleBaseIE>(ExportFamily(), handle, &CNotificationBase::filter_objects,
                                        this, Listening::kStop);
}

CPIMNotify::CPIMNotify() = default;
CPIMNotify::CPIMNotify(const CPIMNotify&) = default;
CPIMNotify& CPIMNotify::operator=(const CPIMNotify&) = default;

void QVCALL CPIMNotify::PIMNotify(DWORD, DWORD, BYTE*) {}

QVRESULT CPIMNotify::StartListeningPIM(void*) { return QV_ERR_NOT_SUPPORTED; }

QVRESULT CPIMNotify::StopListeningPIM(void*) { return QV_ERR_NOT_SUPPORTED; }
