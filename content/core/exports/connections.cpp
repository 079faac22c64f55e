// The family, its connections and their listeners.
#include "content/core/exports/arguments.h"
#include "content/core/open.h"

using namespace qvapi;

namespace {

// What the phone is asked to report: only a smartphone's messages come with details.
DWORD ReportState(const CContentConnectionBase& connection, DWORD state) {
  const bool has_details =
      !connection.device().IsFeaturePhone() && IsMessageContent(connection.GetContentType());
  return state == CA_REGISTER_WITH_DETAILS && !has_details ? CA_REGISTER : state;
}

// Makes the phone's reports follow a change of the listeners. Answers the phone's failure, since
// the listener stays registered after it; memory running out fails the whole call, with the
// listener kept all the same.
QVRESULT UpdatePhoneReports(CContentConnectionBase& connection, DWORD state) {
  if (state == CA_UNREGISTER && connection.mailbox().HasListeners()) return QV_OK;
  return CodeOfFailure([&] { return connection.EnableNotifications(state); });
}

template <class Listener>
using MailboxRegister = QVRESULT (CNotifyMailbox::*)(DWORD, Listener);

// An interface that asks for details is told when the phone cannot give them, and stays
// registered all the same. A callback is never told.
template <class Listener>
QVRESULT RegisterListener(CAHANDLE handle, DWORD state, Listener listener,
                          MailboxRegister<Listener> change, bool answers_reports) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    ThrowIfFailed((connection.mailbox().*change)(state, listener));
    const DWORD reported = ReportState(connection, state);
    const QVRESULT reports = UpdatePhoneReports(connection, reported);
    return answers_reports && reported == CA_REGISTER_WITH_DETAILS ? reports : QV_OK;
  });
}

}  // namespace

QVRESULT QVCALL CAAPI_Initialize(DWORD version, DWORD /*reserved*/) {
  return ContentFamily().Initialize(version);
}

QVRESULT QVCALL CAAPI_Terminate(DWORD /*reserved*/) { return ContentFamily().Terminate(); }

DWORD QVCALL CAGetAPIVersion() { return ContentFamily().api_version(); }

QVRESULT QVCALL QVOpenCA(const WCHAR* device_id, DWORD* media, DWORD options, CAHANDLE* handle) {
  return Guard([&] {
    const StringView id = DerefText(device_id);
    DWORD& media_word = Deref(media);
    Deref(handle) = nullptr;
    *handle =
        CContentConnectionBase::Registry().Add(OpenConnection(id, media_word, options).release());
  });
}

QVRESULT QVCALL QVCloseCA(CAHANDLE handle) {
  return ContentFamily().Close<CContentConnectionBase>(handle);
}

QVRESULT QVCALL CARegisterNotifyCallback(CAHANDLE handle, DWORD state, CANotifyCallback callback) {
  return RegisterListener(handle, state, callback, &CNotifyMailbox::RegisterCallback,
                          /*answers_reports=*/false);
}

QVRESULT QVCALL CARegisterNotifyIF(CAHANDLE handle, DWORD state, ICANotify* listener) {
  return RegisterListener(handle, state, listener, &CNotifyMailbox::RegisterInterface,
                          /*answers_reports=*/true);
}
