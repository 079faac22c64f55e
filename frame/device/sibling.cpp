#include "frame/device/sibling.h"

#include "frame/exports/error.h"
#include "frame/settings.h"
#include "frame/threads/thread.h"

namespace qvapi {
namespace {

constexpr DWORD kWatcherStopTimeoutMs = 1000;

// A request made before we listened is not for us.
UniqueHandle OpenRequestEvent(const WCHAR* name) {
  UniqueHandle event(OpenEventW(EVENT_ALL_ACCESS, FALSE, name));
  if (!event) event = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name));
  if (event) ResetEvent(event.get());
  return event;
}

}  // namespace

// The thread that serves unload and reload requests. It is a courtesy to other processes, so a
// failure to start it is not reported. Destroy it without the lifecycle lock, which it may need.
class SiblingLibrary::Watcher {
 public:
  explicit Watcher(SiblingLibrary& library) : events_(new Events{library}) {
    if (!events_->stop || !events_->unload || !events_->reload) return;
    auto shared = std::make_unique<std::shared_ptr<Events>>(events_);
    thread_ = UniqueHandle(CreateThread(nullptr, 0, &Run, shared.get(), 0, nullptr));
    if (thread_) static_cast<void>(shared.release());
  }

  ~Watcher() {
    if (!thread_) return;
    SetEvent(events_->stop.get());
    AwaitThread(thread_.get(), kWatcherStopTimeoutMs);
  }

 private:
  struct Events {
    SiblingLibrary& library;
    UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle unload = OpenRequestEvent(kUnloadRequestEvent);
    UniqueHandle reload = OpenRequestEvent(kReloadRequestEvent);
  };

  static DWORD QVCALL Run(void* parameter) {
    const std::unique_ptr<std::shared_ptr<Events>> events(
        static_cast<std::shared_ptr<Events>*>(parameter));
    Guard([&] {
      while (ServeRequest(**events)) continue;
    });
    return 0;
  }

  static bool ServeRequest(Events& events) {
    enum { kStop, kUnload, kReload, kCount };
    const HANDLE handles[kCount] = {events.stop.get(), events.unload.get(), events.reload.get()};
    switch (WaitForMultipleObjects(kCount, handles, FALSE, INFINITE) - WAIT_OBJECT_0) {
      case kUnload:
        events.library.UnloadOnRequest();
        return ResetEvent(handles[kUnload]);
      case kReload:
        events.library.ReloadOnRequest();
        return ResetEvent(handles[kReload]);
      default:
        return false;
    }
  }

  std::shared_ptr<Events> events_;  // The thread shares them, as it may outlast the wait for it.
  UniqueHandle thread_;
};

SiblingLibrary::SiblingLibrary(const char* family, const char* default_file)
    : family_(family), default_file_(default_file) {}

SiblingLibrary::~SiblingLibrary() { watcher_.reset(); }

QVRESULT SiblingLibrary::Initialize(DWORD version, DWORD reserved) {
  std::unique_ptr<Watcher> old_watcher;
  const std::lock_guard lock(lifecycle_mutex_);
  ++uses_;
  if (module_) return QV_OK;

  UniqueModule module = Load();
  if (!module) return QV_ERR_LIBRARY_NOT_FOUND;
  if (!FindStart(module.get())) {
    Publish(std::move(module));
    return QV_ERR_ENTRY_NOT_FOUND;
  }
  version_ = version;
  if (const QVRESULT result = FindStart(module.get())(version, reserved); Failed(result)) {
    return result;
  }
  Publish(std::move(module));

  old_watcher = std::move(watcher_);
  if (AreSiblingWatchersEnabled()) watcher_ = std::make_unique<Watcher>(*this);
  return QV_OK;
}

QVRESULT SiblingLibrary::Terminate(DWORD reserved) {
  std::unique_ptr<Watcher> old_watcher;
  const std::lock_guard lock(lifecycle_mutex_);
  if (uses_ == 0) return QV_ERR_NOT_INITIALIZED;
  if (--uses_ > 0) return QV_OK;
  if (module_) Unload(reserved);
  old_watcher = std::move(watcher_);
  return QV_OK;
}

void SiblingLibrary::UnloadOnRequest() {
  const std::lock_guard lock(lifecycle_mutex_);
  if (module_ && FindEnd(module_.get())) Unload(0);
}

void SiblingLibrary::ReloadOnRequest() {
  const std::lock_guard lock(lifecycle_mutex_);
  if (module_ || uses_ == 0) return;
  UniqueModule module = Load();
  if (!module) return;
  if (auto* start = FindStart(module.get())) start(version_, 0);
  Publish(std::move(module));
}

UniqueModule SiblingLibrary::Load() const {
  UniqueModule module;
  if (const auto path = ReadSiblingPath(family_.c_str())) module.reset(LoadLibraryA(path->c_str()));
  if (!module) module.reset(LoadLibraryA(default_file_));
  return module;
}

void SiblingLibrary::Publish(UniqueModule module) {
  const std::lock_guard lock(call_mutex_);
  module_ = std::move(module);
}

// New calls are refused first; the sibling ends only when the last call has left it.
void SiblingLibrary::Unload(DWORD reserved) {
  std::unique_lock lock(call_mutex_);
  const UniqueModule module = std::move(module_);
  idle_.wait(lock, [&] { return calls_ == 0; });
  lock.unlock();
  if (auto* end = FindEnd(module.get())) end(reserved);
}

HMODULE SiblingLibrary::Enter() {
  const std::lock_guard lock(call_mutex_);
  if (module_) ++calls_;
  return module_.get();
}

void SiblingLibrary::Leave() {
  const std::lock_guard lock(call_mutex_);
  if (--calls_ == 0) idle_.notify_all();
}

void* SiblingLibrary::FindProcedure(HMODULE module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

SiblingLibrary::StartProcedure* SiblingLibrary::FindStart(HMODULE module) const {
  return reinterpret_cast<StartProcedure*>(
      FindProcedure(module, (family_ + "_Initialize").c_str()));
}

SiblingLibrary::EndProcedure* SiblingLibrary::FindEnd(HMODULE module) const {
  return reinterpret_cast<EndProcedure*>(FindProcedure(module, (family_ + "_Terminate").c_str()));
}

// Never destroyed: a sibling still in use at exit must not be ended under the loader's lock.

SiblingLibrary& RuqAPI() {
  static auto& library = *new SiblingLibrary("RuqAPI", "RuqAPI.dll");
  return library;
}

SiblingLibrary& ZRAPI() {
  static auto& library = *new SiblingLibrary("ZRAPI", "Zimbrel.dll");
  return library;
}

SiblingLibrary& TUBAPI() {
  static auto& library = *new SiblingLibrary("TUBAPI", "Zimbrel.dll");
  return library;
}

SiblingLibrary& WEMBAPI() {
  static auto& library = *new SiblingLibrary("WEMBAPI", "HLVX_WEMBAPI.dll");
  return library;
}

}  // namespace qvapi
