#include "simulator/core/phone/phone.h"

#include "peers/vexulink.h"
#include "platform/win32.h"
#include "simulator/core/calls/calls.h"
#include "simulator/core/calls/listeners.h"
#include "simulator/core/files/phone_files.h"

namespace qvsim {
namespace {

namespace fs = std::filesystem;

constexpr char kProfileFile[] = "profile.txt";
constexpr char kDatabaseFile[] = "phone.db";

// A connection id is a hash of the device id above the medium's bit.
constexpr DWORD kMediumBits = 0x1F;

struct OpenPhones {
  std::mutex mutex;
  std::map<fs::path, std::shared_ptr<Phone>> by_folder;
};

OpenPhones& ThePhones() {
  static auto& phones = *new OpenPhones;
  return phones;
}

Listeners<const EventWatch::Handler*>& EventHandlers() {
  static auto& handlers = *new Listeners<const EventWatch::Handler*>("");
  return handlers;
}

// Empty when the variable is not set.
fs::path Home() {
  constexpr DWORD kCapacity = 4096;
  WCHAR value[kCapacity];
  const DWORD length = GetEnvironmentVariableW(QVTEXT("QVSIM_HOME"), value, kCapacity);
  return length < kCapacity ? ToHostPath(StringView(value, length)) : fs::path();
}

DWORD ConnectionIdOf(StringView device_id, DWORD medium) {
  constexpr DWORD kFnvBasis = 0x811C9DC5;
  constexpr DWORD kFnvPrime = 0x01000193;
  DWORD hash = kFnvBasis;
  for (const WCHAR unit : device_id) hash = (hash ^ unit) * kFnvPrime;
  return hash * (kMediumBits + 1) | medium;
}

DWORD ChooseMedium(const std::vector<DWORD>& available, DWORD wanted) {
  for (const DWORD medium :
       {QV_MEDIA_USB, QV_MEDIA_INFRARED, QV_MEDIA_SERIAL, QV_MEDIA_BLUETOOTH}) {
    if ((wanted == QV_MEDIA_ANY || wanted == medium) && std::ranges::count(available, medium)) {
      return medium;
    }
  }
  Refuse(QV_ERR_DEVICE_NOT_FOUND);
}

}  // namespace

Phone::Phone(String device_id, fs::path folder)
    : id_(std::move(device_id)),
      folder_(std::move(folder)),
      profile_(Profile::Load(folder_ / kProfileFile)),
      database_(folder_ / kDatabaseFile, mutex_) {}

Phone::~Phone() = default;

Profile Phone::profile() const {
  const std::lock_guard lock(profile_mutex_);
  return profile_;
}

void Phone::Set(const Settings& overrides) {
  const std::lock_guard lock(profile_mutex_);
  profile_ = profile_.With(overrides);
  profile_.Save(folder_ / kProfileFile);
}

bool Phone::IsFeaturePhone() const { return profile().Word("device_type") == VEXU_DEVICE_KEL; }

PhoneFiles& Phone::files() { return Store<PhoneFiles>(); }

DWORD Phone::ConnectionId(DWORD medium) const { return ConnectionIdOf(id_, medium); }

void Phone::Unplug() {
  unsigned plugging = plugging_ & ~1u;
  if (!plugging_.compare_exchange_strong(plugging, plugging + 1)) return;
  Announce(QV_ERR_DEVICE_DISCONNECTED, plugging);
  WakeHeldCalls();
}

void Phone::Plug() {
  unsigned plugging = plugging_ | 1u;
  plugging_.compare_exchange_strong(plugging, plugging + 1);
}

void Phone::RaiseEvent(QVRESULT status) { Announce(status, plugging_); }

void Phone::Announce(QVRESULT status, unsigned plugging) {
  const PhoneEvent event{*this, status, plugging};
  RunOnOwnThread([&] {
    EventHandlers().ForEach([&](const EventWatch::Handler* handler) { (*handler)(event); });
  });
}

std::shared_ptr<Phone> CreatePhone(StringView device_id, const Profile& profile) {
  const fs::path home = Home();
  if (home.empty()) throw std::invalid_argument("QVSIM_HOME is not set");
  if (!IsStorableName(device_id)) throw std::invalid_argument("The device id cannot name a folder");
  const fs::path folder = home / ToHostPath(device_id);
  if (fs::exists(folder / kProfileFile)) throw std::invalid_argument("The phone exists already");

  fs::create_directories(folder);
  profile.Save(folder / kProfileFile);
  std::shared_ptr<Phone> phone = FindPhone(device_id);
  phone->files().Format();
  return phone;
}

std::shared_ptr<Phone> FindPhone(StringView device_id) {
  const fs::path home = Home();
  if (home.empty() || !IsStorableName(device_id)) return nullptr;
  const fs::path folder = home / ToHostPath(device_id);

  OpenPhones& phones = ThePhones();
  const std::lock_guard lock(phones.mutex);
  if (const auto open = phones.by_folder.find(folder); open != phones.by_folder.end()) {
    return open->second;
  }
  if (!fs::exists(folder / kProfileFile)) return nullptr;
  auto phone = std::make_shared<Phone>(String(device_id), folder);
  phones.by_folder.emplace(folder, phone);
  return phone;
}

void ForgetPhones() {
  const std::lock_guard lock(ThePhones().mutex);
  ThePhones().by_folder.clear();
}

Link::Link(StringView device_id, DWORD media) : phone_(FindPhone(device_id)) {
  if (!phone_) Refuse(QV_ERR_DEVICE_NOT_FOUND);
  plugging_ = phone_->plugging_ & ~1u;
  if (lost()) Refuse(QV_ERR_DEVICE_NOT_FOUND);
  medium_ = ChooseMedium(phone_->profile().Words("media"), media);
}

Link Link::ToConnection(DWORD connection_id) {
  const DWORD medium = connection_id & kMediumBits;
  std::error_code no_home;
  for (const fs::directory_entry& entry : fs::directory_iterator(Home(), no_home)) {
    const String device_id = FromHostPath(entry.path().filename());
    if (ConnectionIdOf(device_id, medium) == connection_id) return Link(device_id, medium);
  }
  Refuse(QV_ERR_DEVICE_NOT_FOUND);
}

void Link::Check() const {
  if (lost()) Refuse(QV_ERR_DEVICE_DISCONNECTED);
}

EventWatch::EventWatch(Handler handler) : handler_(std::move(handler)) {
  EventHandlers().Add(&handler_);
}

EventWatch::~EventWatch() { EventHandlers().Remove(&handler_); }

}  // namespace qvsim
