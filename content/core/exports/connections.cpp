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
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    RequireReadable(callback);
    const DWORD effective = EffectiveState(connection, state);
    if (effective == CA_UNREGISTER) {
      connection.mailbox().RemoveCallback(callback);
    } else {
      connection.mailbox().AddCallback(callback);
    }
    UpdatePhoneReports(connection, effective);
  });
}

QVRESULT QVCALL CARegisterNotifyIF(CAHANDLE handle, DWORD state, ICANotify* listener) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    RequireReadable(listener);
    const DWORD effective = EffectiveState(connection, state);
    if (effective == CA_UNREGISTER) {
      connection.mailbox().RemoveInterface(listener);
    } else {
      connection.mailbox().AddInterface(listener);
    }
    const QVRESULT result = UpdatePhoneReports(connection, effective);
    return effective == CA_REGISTER_WITH_DETAILS ? result : QV_OK;
  });
}
