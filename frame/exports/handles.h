// Handles: the objects behind them, and the registries that make them valid.
//
// A handle is the address of an object that its registry owns. The address is only ever looked up,
// so a stale or made-up handle is an error code and not a crash. An object enters its registry when
// its open has succeeded, and is never closed under a call that is still using it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "frame/exports/error.h"
#include "platform/owners.h"

namespace qvapi {

class HandleRegistry;

// Always owned by a shared_ptr, so that a thread can keep it alive while inside a listener.
class CHandleBase : public std::enable_shared_from_this<CHandleBase> {
 public:
  CHandleBase() = default;
  CHandleBase(const CHandleBase&) = delete;
  CHandleBase& operator=(const CHandleBase&) = delete;
  virtual ~CHandleBase() = default;

  // Stops the object's threads and lets go of the phone. The registry calls it once, on any
  // thread, with no call running on the handle.
  virtual QVRESULT Close() { return QV_OK; }

  // The handle was closed while calls are running on it; they should end soon. Runs beside them.
  virtual void Interrupt() {}

 private:
  friend class HandleRegistry;

  // Guarded by the registry's lock.
  unsigned uses_ = 0;
  bool close_pending_ = false;
};

// Keeps the object behind a handle open. When the handle was closed meanwhile, the last use to end
// closes the object.
class HandleUse {
 public:
  HandleUse(HandleUse&&) = default;
  ~HandleUse();

  explicit operator bool() const { return object_ != nullptr; }

  // Throws QV_ERR_INVALID_HANDLE when the handle was not live, or its object is not a T.
  template <class T>
  T& As() const {
    T* object = dynamic_cast<T*>(object_.get());
    if (!object) ThrowError(QV_ERR_INVALID_HANDLE);
    return *object;
  }

 private:
  friend class HandleRegistry;
  HandleUse(HandleRegistry& registry, std::shared_ptr<CHandleBase> object)
      : registry_(registry), object_(std::move(object)) {}

  HandleRegistry& registry_;
  std::shared_ptr<CHandleBase> object_;
};

// The live handles of one kind. Any thread may call it.
class HandleRegistry {
 public:
  // Makes the object's handle valid, and answers it.
  void* Add(std::shared_ptr<CHandleBase> object);

  // Runs `open` and answers its result, or the code of the Failure that it threw. On success
  // `handle` receives the new handle; on any way out without one the object is closed and `handle`
  // is left alone.
  template <class Handle, class Opener>
  QVRESULT Open(const std::shared_ptr<CHandleBase>& object, Handle& handle, Opener&& open) {
    ScopeExit close([&] { return object->Close(); });
    const QVRESULT result = CodeOfFailure(open);
    if (Succeeded(result)) {
      handle = static_cast<Handle>(Add(object));
      close.Dismiss();
    }
    return result;
  }

  bool Contains(const void* handle) const;

  // An empty use when the handle is not live.
  HandleUse Use(const void* handle);

  // Invalidates the handle at once and answers the result of the object's Close. While the object
  // is in use, it is interrupted first; if a use remains, Close is left to it and the answer is
  // QV_OK. QV_ERR_INVALID_HANDLE when the handle is not live.
  QVRESULT Close(const void* handle) noexcept;

  void CloseAll();

 private:
  friend class HandleUse;
  QVRESULT EndUse(CHandleBase& object);  // The result of a Close that it had to run.

  mutable std::mutex mutex_;
  std::map<const void*, std::shared_ptr<CHandleBase>> objects_;
};

enum class HandleKind {
  kBackupSession,
  kItemFind,      // Items of a backup file.
  kExportObject,  // File-export sessions and their finders.
  kSyncSession,
  kSyncItem,
  kConnection,
  kSearch,
  kOperation,
  kChangeLog,
};

HandleRegistry& Handles(HandleKind kind);

// The base that tells Family::Call in which registry a class's handles are.
template <HandleKind kKind>
class CHandleBaseOf : public CHandleBase {
 public:
  static HandleRegistry& Registry() { return Handles(kKind); }

  // The value that callers know this object by.
  void* handle() { return static_cast<CHandleBase*>(this); }
};

using CHandleBaseDE = CHandleBaseOf<HandleKind::kBackupSession>;
using CHandleBaseDEFIND = CHandleBaseOf<HandleKind::kItemFind>;
using CHandleBaseIE = CHandleBaseOf<HandleKind::kExportObject>;
using CHandleBaseFS = CHandleBaseOf<HandleKind::kSyncSession>;
using CHandleBaseCA = CHandleBaseOf<HandleKind::kConnection>;
using CHandleBaseFIND = CHandleBaseOf<HandleKind::kSearch>;
using CHandleBaseOP = CHandleBaseOf<HandleKind::kOperation>;
using CHandleBaseCHANGELOG = CHandleBaseOf<HandleKind::kChangeLog>;

}  // namespace qvapi
