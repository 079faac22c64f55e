// A phone: the folder $QVSIM_HOME/<device id>/, with its profile, its database and its drives.
#pragma once

#include <atomic>
#include <functional>
#include <typeinfo>

#include "simulator/core/phone/database.h"
#include "simulator/core/phone/profile.h"

namespace qvsim {

class PhoneFiles;

// One object stands for a phone in a process, and any thread may use it.
class Phone {
 public:
  Phone(String device_id, std::filesystem::path folder);
  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;
  ~Phone();

  const String& id() const { return id_; }
  const std::filesystem::path& folder() const { return folder_; }

  Profile profile() const;
  void Set(const Settings& overrides);
  bool IsFeaturePhone() const;

  // Guards the database and every store. Never hold it across Admit or a call of a listener.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(mutex_); }

  Database& database() { return database_; }
  PhoneFiles& files();

  // The phone's one T, made at first use as T(Phone&). Call it in simulator/core or in the program
  // only: the code that frees the T is the caller's, and a module is unloaded before the phone
  // goes.
  template <class T>
  T& Store() {
    const auto lock = Lock();
    std::shared_ptr<void>& store = stores_[typeid(T).name()];
    if (!store) store = std::make_shared<T>(*this);
    return *static_cast<T*>(store.get());
  }

  // The word that names this phone on that medium, in every process.
  DWORD ConnectionId(DWORD medium) const;

  // Whether the phone is plugged in is known to this process alone. Unplug and RaiseEvent return
  // once the listeners have been called. Links from before stay lost when it is plugged in again.
  bool plugged() const { return plugging_ % 2 == 0; }
  void Unplug();
  void Plug();
  void RaiseEvent(QVRESULT status);

 private:
  friend class Link;
  void Announce(QVRESULT status, unsigned plugging);

  const String id_;
  const std::filesystem::path folder_;
  std::atomic<unsigned> plugging_ = 0;  // Counts both unplugging and plugging in.

  mutable std::mutex profile_mutex_;
  Profile profile_;

  std::recursive_mutex mutex_;
  Database database_;
  std::map<std::string, std::shared_ptr<void>> stores_;
};

// Throws std::invalid_argument when the id is taken or cannot name a folder.
std::shared_ptr<Phone> CreatePhone(StringView device_id, const Profile& profile);

// Null when there is no such phone. An unplugged one is found.
std::shared_ptr<Phone> FindPhone(StringView device_id);

// Closes the phones of this process, so that their folders can be removed or read anew.
void ForgetPhones();

struct PhoneEvent {
  Phone& phone;
  QVRESULT status;  // QV_ERR_DEVICE_DISCONNECTED when it was unplugged.
  unsigned plugging;
};

// A module's connection to a phone, good until the phone is unplugged.
class Link {
 public:
  // Both refuse with QV_ERR_DEVICE_NOT_FOUND unless the phone is plugged in over that medium.
  // QV_MEDIA_ANY chooses one.
  explicit Link(StringView device_id, DWORD media = QV_MEDIA_ANY);
  static Link ToConnection(DWORD connection_id);

  Phone& phone() const { return *phone_; }
  DWORD medium() const { return medium_; }

  bool lost() const { return phone_->plugging_ != plugging_; }
  void Check() const;  // Refuses with QV_ERR_DEVICE_DISCONNECTED once it is lost.

  bool Concerns(const PhoneEvent& event) const {
    return &event.phone == phone_.get() && event.plugging == plugging_;
  }

 private:
  std::shared_ptr<Phone> phone_;
  unsigned plugging_ = 0;
  DWORD medium_ = 0;
};

// While it exists, its handler hears the events of all phones on a thread of the simulator.
class EventWatch {
 public:
  using Handler = std::function<void(const PhoneEvent&)>;

  explicit EventWatch(Handler handler);
  EventWatch(const EventWatch&) = delete;
  EventWatch& operator=(const EventWatch&) = delete;
  ~EventWatch();

 private:
  const Handler handler_;
};

}  // namespace qvsim
