// Initialisation, device management, and what phones say about themselves.
#include "simulator/core/calls/listeners.h"
#include "simulator/core/phone/installation.h"
#include "simulator/vexulink/records.h"

using namespace qvsim;

namespace {

constexpr char kInitialisations[] = "initialisations";
constexpr char kManagementUses[] = "device management";

struct Manager {};

HandleTable<Manager> g_managers("managers");
Listeners<CVEXUDeviceNotify*> g_device_listeners;

const EventWatch kRemovals([](const PhoneEvent& event) {
  if (event.status != QV_ERR_DEVICE_DISCONNECTED) return;
  g_device_listeners.ForEach([&](CVEXUDeviceNotify* listener) {
    listener->DeviceRemoved(event.phone.id().c_str(), event.status);
  });
});

QVRESULT EndUse(const char* call, const char* what, DWORD reserved) {
  return Serve({.name = call, .arguments = {{"reserved", reserved}}}, [&] {
    if (Count(what, -1) < 0) Refuse(QV_ERR_NOT_INITIALIZED);
  });
}

// A phone is described whatever its media, also when it has none.
std::shared_ptr<Phone> PluggedPhone(VEXU_MANAGER manager, const WCHAR* device_id) {
  g_managers.Get(manager);
  std::shared_ptr<Phone> phone = FindPhone(RequiredText(device_id));
  if (!phone || !phone->plugged()) Refuse(QV_ERR_DEVICE_NOT_FOUND);
  return phone;
}

StringView MediumName(DWORD medium) {
  switch (medium) {
    case QV_MEDIA_USB:
      return QVTEXT("USB");
    case QV_MEDIA_INFRARED:
      return QVTEXT("Infrared");
    case QV_MEDIA_BLUETOOTH:
      return QVTEXT("Bluetooth");
    default:
      return QVTEXT("Serial");
  }
}

VEXUAPI_DEVICE LendDevice(const Phone& phone) {
  const Profile profile = phone.profile();
  const std::vector<DWORD> media = profile.Words("media");
  auto* const connections = LendArray<VEXUAPI_CONNECTION>(media.size());
  for (size_t i = 0; i < media.size(); ++i) {
    const DWORD id = phone.ConnectionId(media[i]);
    connections[i] = {.id = id,
                      .media = media[i],
                      .name = LendString(MediumName(media[i])),
                      .address = LendString(qvapi::ToHex(id))};
  }
  return {.device_id = LendString(phone.id()),
          .friendly_name = LendString(profile.Text("friendly_name")),
          .type_code = LendString(profile.Text("type_code")),
          .manufacturer = LendString(profile.Text("manufacturer")),
          .connection_count = static_cast<DWORD>(media.size()),
          .connections = connections};
}

void ReleaseDevice(VEXUAPI_DEVICE& device) {
  for (BSTR* text :
       {&device.device_id, &device.friendly_name, &device.type_code, &device.manufacturer}) {
    ReleaseString(*text);
  }
  for (auto& connection : std::span(device.connections, device.connection_count)) {
    ReleaseString(connection.name);
    ReleaseString(connection.address);
  }
  ReleaseBuffer(device.connections);
  device = {};
}

template <class Record>
Record& Sized(void* record) {
  Record& sized = Required(static_cast<Record*>(record));
  if (sized.size != sizeof(Record)) Refuse(QV_ERR_INVALID_PARAMETER);
  return sized;
}

std::span<VEXUAPI_PROPERTY> PropertiesOf(void* record) {
  const auto& request = Sized<VEXUAPI_PROPERTY_REQUEST>(record);
  const std::span properties(&Required(request.properties), request.count);
  for (VEXUAPI_PROPERTY& property : properties) Sized<VEXUAPI_PROPERTY>(&property);
  return properties;
}

// The profile's keys of the properties that are asked for, separated by commas.
String AskedKeys(void* record) {
  std::string keys;
  for (const VEXUAPI_PROPERTY& property : PropertiesOf(record)) {
    keys += (keys.empty() ? "" : ",") + PropertyKey(property.kind, ViewOf(property.name));
  }
  return FromUtf8(keys);
}

void AnswerProperties(const Profile& profile, std::span<VEXUAPI_PROPERTY> properties) {
  if (profile.Flag("properties_refused")) Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
  for (VEXUAPI_PROPERTY& property : properties) {
    const auto value = profile.Find(PropertyKey(property.kind, ViewOf(property.name)));
    property.status = value ? QV_OK : QV_ERR_NOT_FOUND;
    property.value = value ? LendString(*value) : nullptr;
  }
}

void FillInfo(const Profile& profile, DWORD kind, void* record) {
  if (kind == VEXU_INFO_IDENTIFICATION) {
    auto& identification = Sized<VEXUAPI_IDENTIFICATION>(record);
    identification.device_type = profile.Word("device_type");
    identification.product_name = LendString(profile.Text("product_name"));
    identification.software_version = LendString(profile.Text("software_version"));
    identification.language = LendString(profile.Text("language"));
    identification.features = profile.Word("features");
    identification.reserved = 0;
  } else if (kind == VEXU_INFO_PLATFORM) {
    auto& platform = Sized<VEXUAPI_PLATFORM>(record);
    platform.device_type = profile.Word("device_type");
    platform.platform_value = profile.Word("platform_value");
  } else if (kind == VEXU_INFO_PROPERTIES) {
    AnswerProperties(profile, PropertiesOf(record));
  } else {
    Refuse(QV_ERR_INVALID_PARAMETER);
  }
}

void ReleaseInfo(DWORD kind, void* record) {
  if (kind == VEXU_INFO_IDENTIFICATION) {
    auto& identification = Sized<VEXUAPI_IDENTIFICATION>(record);
    ReleaseString(identification.product_name);
    ReleaseString(identification.software_version);
    ReleaseString(identification.language);
  } else if (kind == VEXU_INFO_PROPERTIES) {
    for (VEXUAPI_PROPERTY& property : PropertiesOf(record)) ReleaseString(property.value);
  } else if (kind != VEXU_INFO_PLATFORM) {
    Refuse(QV_ERR_INVALID_PARAMETER);
  }
}

}  // namespace

DWORD QVCALL VEXUGetAPIVersion() { return Serve({"VEXUGetAPIVersion"}, ConnectivityVersion); }

QVRESULT QVCALL VEXUInitialize(DWORD version, DWORD parameter, DWORD reserved) {
  const Call call{
      .name = "VEXUInitialize",
      .arguments = {{"version", version}, {"parameter", parameter}, {"reserved", reserved}}};
  return Serve(call, [&] {
    if (version != ConnectivityVersion()) Refuse(QV_ERR_BAD_VERSION);
    Count(kInitialisations, +1);
  });
}

QVRESULT QVCALL VEXUUninitialize(DWORD reserved) {
  return EndUse("VEXUUninitialize", kInitialisations, reserved);
}

QVRESULT QVCALL VEXUInitDeviceManagement(DWORD version, DWORD reserved) {
  const Call call{.name = "VEXUInitDeviceManagement",
                  .arguments = {{"version", version}, {"reserved", reserved}}};
  return Serve(call, [&] {
    if (version != VEXU_MANAGEMENT_VERSION_30 && version != VEXU_MANAGEMENT_VERSION_40) {
      Refuse(QV_ERR_BAD_VERSION);
    }
    Count(kManagementUses, +1);
  });
}

QVRESULT QVCALL VEXUUninitDeviceManagement(DWORD reserved) {
  return EndUse("VEXUUninitDeviceManagement", kManagementUses, reserved);
}

QVRESULT QVCALL VEXUOpenDeviceManager(VEXU_MANAGER* manager) {
  return Serve({"VEXUOpenDeviceManager"}, [&] {
    VEXU_MANAGER& opened = Required(manager);
    opened = static_cast<VEXU_MANAGER>(g_managers.Add(std::make_shared<Manager>()));
  });
}

QVRESULT QVCALL VEXUCloseDeviceManager(VEXU_MANAGER manager) {
  return Serve({"VEXUCloseDeviceManager"}, [&] { g_managers.Remove(manager); });
}

QVRESULT QVCALL VEXUGetDevice(VEXU_MANAGER manager, const WCHAR* device_id,
                              VEXUAPI_DEVICE* device) {
  return Serve({"VEXUGetDevice", String(ViewOf(device_id))}, [&] {
    VEXUAPI_DEVICE& record = Required(device);
    record = LendDevice(*PluggedPhone(manager, device_id));
  });
}

QVRESULT QVCALL VEXUFreeDevices(DWORD count, VEXUAPI_DEVICE* devices) {
  return ServeRelease("VEXUFreeDevices", [&] {
    std::ranges::for_each(std::span(&Required(devices), count), ReleaseDevice);
  });
}

QVRESULT QVCALL VEXUGetDeviceInfo(VEXU_MANAGER manager, const WCHAR* device_id, DWORD kind,
                                  void* record) {
  return Answer([&] {
    Call call{"VEXUGetDeviceInfo", String(ViewOf(device_id)), {}, {{"kind", kind}}};
    if (kind == VEXU_INFO_PROPERTIES) call.arguments["keys"] = AskedKeys(record);
    Admit(call);
    FillInfo(PluggedPhone(manager, device_id)->profile(), kind, record);
  });
}

QVRESULT QVCALL VEXUFreeDeviceInfo(DWORD kind, void* record) {
  return ServeRelease("VEXUFreeDeviceInfo", [&] { ReleaseInfo(kind, record); });
}

QVRESULT QVCALL VEXURegisterDeviceListener(DWORD state, CVEXUDeviceNotify* listener) {
  return Serve({.name = "VEXURegisterDeviceListener", .arguments = {{"state", state}}},
               [&] { g_device_listeners.Register(state, listener); });
}
