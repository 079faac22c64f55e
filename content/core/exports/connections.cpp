// The family, its connections and their listeners.
#include "content/core/exports/arguments.h"
#include "content/core/open.h"

using namespace qvapi;

namespace {

// Only a smartphone's messages come with details.
DWORD EffectiveState(const CContentConnectionBase& connection, DWORD state) {
  RequireOneOf(state, {CA_REGISTER, CA_REGISTER_WITH_DETAILS, CA_UNREGISTER});
  const bool has_details =
      !connection.device().IsFeaturePhone() && IsMessageContent(connection.GetContentType());
  return state == CA_REGISTER_WITH_DETAILS && !has_details ? CA_REGISTER : state;
}

// Makes the phone's reports follow a change of the listeners.
QVRESULT UpdatePhoneReports(CContentConnectionBase& connection, DWORD state) {
  if (state == CA_UNREGISTER && connection.mailbox().HasListeners()) return QV_OK;
  return Guard([&] { return connection.EnableNotifications(state); });
}

template <class Listener>
using MailboxChange = void (CNotifyMailbox::*)(Listener);

// An interface that asks for details is told when the phone cannot give them, and stays
// registered all the same. A callback is never told.
template <class Listener>
QVRESULT RegisterListener(CAHANDLE handle, DWORD state, Listener listener,
                          MailboxChange<Listener> enter, MailboxChange<Listener> leave,
                          bool answers_reports) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    RequireReadable(listener);
    const DWORD effective = EffectiveState(connection, state);
    (connection.mailbox().*(effective == CA_UNREGISTER ? leave : enter))(listener);
    const QVRESULT reports = UpdatePhoneReports(connection, effective);
    return answers_reports && effective == CA_REGISTER_WITH_DETAILS ? reports : QV_OK;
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
  return RegisterListener(handle, state, callback, &CNotifyMailbox::AddCallback,
                          &CNotifyMailbox::RemoveCallback, /*answers_reports=*/false);
}

QVRESULT QVCALL CARegisterNotifyIF(CAHANDLE handle, DWORD state, ICANotify* listener) {
  return RegisterListener(handle, state, listener, &CNotifyMailbox::AddInterface,
                          &CNotifyMailbox::RemoveInterface, /*answers_reports=*/true);
}
