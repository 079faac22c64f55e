// A named event is a small file, mapped by each process that holds it. Holders keep a shared lock
// on it, which the kernel drops however they end, so a file that nobody has locked is no event.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <map>

#include "platform/posix/errors.h"
#include "platform/posix/host.h"
#include "platform/posix/injection.h"
#include "platform/posix/waitable.h"

namespace qvapi::posix {
namespace {

struct EventState {
  bool manual_reset;
  bool signalled;
};

// An event, or null; and the last error to leave either way.
struct OpenedEvent {
  std::shared_ptr<Event> event;
  DWORD error;
};

struct Unmap {
  template <class T>
  void operator()(T* object) const {
    munmap(object, sizeof(T));
  }
};

template <class T>
using Mapped = std::unique_ptr<T, Unmap>;

// The mapping keeps the file open, and with it the lock that `file` holds.
template <class T>
Mapped<T> Map(const Descriptor& file) {
  if (!file || posix_fallocate(file.get(), 0, sizeof(T)) != 0) return nullptr;
  void* memory = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
  return Mapped<T>(memory == MAP_FAILED ? nullptr : static_cast<T*>(memory));
}

// The folder of the events, locked against every other thread and process while this lives.
class LockedFolder {
 public:
  explicit LockedFolder(const std::string& path)
      : folder_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    // In /tmp, another user could have made the folder first.
    struct stat status;
    if (fstat(folder_.get(), &status) != 0 || status.st_uid != geteuid() ||
        TEMP_FAILURE_RETRY(flock(folder_.get(), LOCK_EX)) != 0) {
      folder_ = Descriptor();
    }
  }

  // Closing would not be enough if the process forked meanwhile.
  ~LockedFolder() { flock(folder_.get(), LOCK_UN); }

  Descriptor Open(const std::string& file, int flags) const {
    return Descriptor(
        openat(folder_.get(), file.c_str(), flags | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
  }

  // Whether any process holds the event. If none does, its file is removed.
  bool KeepIfHeld(const std::string& file) const {
    const Descriptor probe = Open(file, 0);
    if (!probe) return false;
    if (flock(probe.get(), LOCK_EX | LOCK_NB) != 0) return true;
    unlinkat(folder_.get(), file.c_str(), 0);
    return false;
  }

 private:
  Descriptor folder_;
};

class NamedEvent final : public Event {
 public:
  NamedEvent(std::string folder, std::string file, Mapped<Flag> flag, Mapped<Bell> bell)
      : folder_(std::move(folder)),
        file_(std::move(file)),
        flag_(std::move(flag)),
        bell_(std::move(bell)) {}

  ~NamedEvent() override {
    flag_.reset();
    LockedFolder(folder_).KeepIfHeld(file_);
  }

  Flag& flag() override { return *flag_; }
  Bell* shared_bell() override { return bell_.get(); }

 private:
  const std::string folder_;
  const std::string file_;
  Mapped<Flag> flag_;
  const Mapped<Bell> bell_;  // One for the whole folder, so that a wait can cover many events.
};

OpenedEvent MapEvent(const std::string& path, const std::string& file,
                     std::optional<EventState> create) {
  if (create) MakeFolders(path);
  const LockedFolder folder(path);
  const bool existed = folder.KeepIfHeld(file);
  if (!existed && !create) return {nullptr, ERROR_FILE_NOT_FOUND};

  const Descriptor holder = folder.Open(file, O_CREAT);
  auto flag = Map<Flag>(holder);
  auto bell = Map<Bell>(folder.Open("bell", O_CREAT));
  if (!flag || !bell || flock(holder.get(), LOCK_SH) != 0) return {nullptr, ERROR_ACCESS_DENIED};
  if (!existed) flag->Initialize(create->manual_reset, create->signalled);
  return {std::make_shared<NamedEvent>(path, file, std::move(flag), std::move(bell)),
          static_cast<DWORD>(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS)};
}

// A process maps each event once: ThreadSanitizer follows synchronisation by its address.
struct MappedEvents {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<Event>> by_path;
};

std::string EventFolder() {
  return FolderFromVariable("XDG_RUNTIME_DIR", "/tmp") + "/qvapi-events-" +
         std::to_string(geteuid());
}

DWORD CheckName(StringView name) {
  if (name.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  for (const StringView scope : {u"Global\\", u"Local\\"}) {
    if (name.starts_with(scope)) name.remove_prefix(scope.size());
  }
  return name.find('\\') == StringView::npos ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
}

OpenedEvent OpenNamedEvent(StringView name, std::optional<EventState> create) {
  if (const DWORD error = CheckName(name)) return {nullptr, error};
  const std::string folder = EventFolder();
  const std::string file = EncodeName(name) + ".event";

  auto& mapped = Immortal<MappedEvents>();
  const std::lock_guard lock(mapped.mutex);
  std::erase_if(mapped.by_path, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<Event>& known = mapped.by_path[folder + '/' + file];
  if (auto event = known.lock()) return {std::move(event), ERROR_ALREADY_EXISTS};
  OpenedEvent opened = MapEvent(folder, file, create);
  known = opened.event;
  return opened;
}

OpenedEvent MakeUnnamedEvent(EventState state) {
  auto event = std::make_shared<Event>();
  event->flag().Initialize(state.manual_reset, state.signalled);
  return {std::move(event), ERROR_SUCCESS};
}

HANDLE HandOut(OpenedEvent opened) {
  SetLastError(opened.error);
  return opened.event ? AddHandle(std::move(opened.event)) : nullptr;
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL signalled, const WCHAR* name) {
  if (const DWORD error = InjectedError(Call::kCreateEvent)) return Fail<HANDLE>(error);
  const EventState state{manual_reset != FALSE, signalled != FALSE};
  return HandOut(ViewOf(name).empty() ? MakeUnnamedEvent(state) : OpenNamedEvent(name, state));
}

HANDLE OpenEventW(DWORD, BOOL, const WCHAR* name) {
  if (!name) return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
  return HandOut(OpenNamedEvent(name, std::nullopt));
}

BOOL SetEvent(HANDLE event) {
  const auto object = FindHandle<Event>(event);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  object->Signal();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  const auto object = FindHandle<Event>(event);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  object->flag().Reset();
  return TRUE;
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(const WCHAR* text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor,
                                                          ULONG* size) {
  if (!text || !descriptor || revision != SDDL_REVISION_1) return Fail(ERROR_INVALID_PARAMETER);
  *descriptor = HeapAlloc(GetProcessHeap(), 0, 0);
  if (size) *size = 0;
  return *descriptor ? TRUE : Fail(ERROR_NOT_ENOUGH_MEMORY);
}
