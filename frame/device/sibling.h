// The sibling libraries, which are loaded at run time.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "frame/failure.h"
#include "platform/owners.h"

namespace qvapi {

// Named events by which any process asks all users of the siblings to unload them, so that the
// files can be replaced, and to load them again.
inline constexpr WCHAR kUnloadRequestEvent[] =
    QVTEXT("Global\\6F0C2B7E-41D3-4A95-B8E2-97C53D1A60F4");
inline constexpr WCHAR kReloadRequestEvent[] =
    QVTEXT("Global\\C4A81D52-0E6B-47F9-A3D7-2B58E9F1047C");

// One interface of a sibling: loaded by its first user, and released by its last. Any thread may
// call it.
class SiblingLibrary {
 public:
  // `family` names the registry value that holds the path, and begins the names of the start and
  // end procedures.
  SiblingLibrary(const char* family, const char* default_file);
  ~SiblingLibrary();

  // Every Initialize counts as a use, also one that fails, and is owed a Terminate. The arguments
  // of the call that loads the sibling stay in force.
  QVRESULT Initialize(DWORD version, DWORD reserved = 0);
  QVRESULT Terminate(DWORD reserved = 0);

  // The procedure's result; QV_ERR_NOT_INITIALIZED when the sibling is not loaded, and
  // QV_ERR_ENTRY_NOT_FOUND when it lacks the procedure. An unload waits for the call.
  template <class Procedure, class... Args>
  QVRESULT Call(const char* name, Args... args) {
    const HMODULE module = Enter();
    if (!module) return QV_ERR_NOT_INITIALIZED;
    const ScopeExit leave([this] { Leave(); });
    auto* procedure = reinterpret_cast<Procedure*>(FindProcedure(module, name));
    return procedure ? static_cast<QVRESULT>(procedure(args...)) : QV_ERR_ENTRY_NOT_FOUND;
  }

 private:
  class Watcher;
  using StartProcedure = QVRESULT QVCALL(DWORD version, DWORD reserved);
  using EndProcedure = QVRESULT QVCALL(DWORD reserved);

  static void* FindProcedure(HMODULE module, const char* name);
  HMODULE Enter();
  void Leave();

  UniqueModule Load() const;
  StartProcedure* FindStart(HMODULE module) const;
  EndProcedure* FindEnd(HMODULE module) const;
  void Publish(UniqueModule module);
  void Unload(DWORD reserved);
  void UnloadOnRequest();
  void ReloadOnRequest();

  const std::string family_;
  const char* const default_file_;

  std::mutex lifecycle_mutex_;  // Held to load and unload; never during a bound call.
  DWORD uses_ = 0;
  DWORD version_ = 0;
  std::unique_ptr<Watcher> watcher_;

  std::mutex call_mutex_;
  std::condition_variable idle_;
  UniqueModule module_;  // Written under both locks.
  unsigned calls_ = 0;
};

SiblingLibrary& RuqAPI();   // Request messages to feature phones.
SiblingLibrary& ZRAPI();    // Versit conversion.
SiblingLibrary& TUBAPI();   // Data objects.
SiblingLibrary& WEMBAPI();  // The messaging service of smartphones.

// The interface versions that we ask for. That of ZRAPI follows from the client's version.
inline constexpr DWORD kRuqApiVersion = 11;
inline constexpr DWORD kTubApiVersion = 10;
inline constexpr DWORD kWembApiVersion = 10;

// One use of a sibling. A failure to load it shows in the calls that follow.
class SiblingUse {
 public:
  SiblingUse(SiblingLibrary& library, DWORD version) : library_(library) {
    library_.Initialize(version);
  }
  SiblingUse(const SiblingUse&) = delete;
  SiblingUse& operator=(const SiblingUse&) = delete;
  ~SiblingUse() { library_.Terminate(); }

 private:
  SiblingLibrary& library_;
};

template <class Procedure>
struct Binding;

template <class Result, class... Args>
struct Binding<Result QVCALL(Args...)> {
  QVRESULT operator()(Args... args) const {
    return library().template Call<Result QVCALL(Args...)>(name, args...);
  }

  SiblingLibrary& (*library)();
  const char* name;
};

// Within namespace qvapi, makes a procedure that a header of peers/ declares callable by its own
// name: after QV_BIND(RuqAPI, RuqSendMessage), RuqSendMessage(...) goes to the loaded sibling.
#define QV_BIND(library, procedure) \
  inline constexpr Binding<decltype(::procedure)> procedure { &library, #procedure }

}  // namespace qvapi
