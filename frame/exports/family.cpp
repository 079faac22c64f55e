#include "frame/exports/family.h"

#include "platform/clock.h"
#include "platform/owners.h"

namespace qvapi {

Family::InFlight::InFlight(Family& family) : family_(family) {
  const std::lock_guard lock(family_.mutex_);
  ++family_.in_flight_;
}

Family::InFlight::~InFlight() {
  const std::lock_guard lock(family_.mutex_);
  if (--family_.in_flight_ == 0) family_.idle_.notify_all();
}

QVRESULT Family::Initialize(DWORD client_version) noexcept {
  if (client_version < rules_.oldest_version || client_version > rules_.api_version) {
    return QV_ERR_BAD_VERSION;
  }
  const std::lock_guard lock(mutex_);
  client_version_ = client_version;
  return ++uses_;
}

QVRESULT Family::Terminate() noexcept {
  Guard([&] {
    if (ReleaseAndAwaitCalls()) Sweep();
  });
  return uses_;
}

// Whether a sweep is due. Calls that outlast the wait keep every handle for a later Terminate.
bool Family::ReleaseAndAwaitCalls() {
  std::unique_lock lock(mutex_);
  if (uses_ == 0 ? rules_.strict_sweep : --uses_ > 0) return false;
  return Clock::Get().Wait(kSweepWaitMs, idle_, lock, [&] { return in_flight_ == 0; });
}

void Family::Sweep() {
  const ComApartment apartment;
  for (HandleKind kind : rules_.swept) {
    if (rules_.strict_sweep && uses_ > 0) return;
    Handles(kind).CloseAll();
  }
}

// The families are never destroyed, since a caller's thread may still be inside one at exit.

Family& ContentFamily() {
  static auto& family = *new Family({
      .oldest_version = 30,
      .api_version = 43,
      .swept = {HandleKind::kConnection, HandleKind::kOperation, HandleKind::kSearch},
      .strict_sweep = true,
  });
  return family;
}

Family& BackupFamily() {
  static auto& family =
      *new Family({.oldest_version = 1, .api_version = 42, .swept = {HandleKind::kBackupSession}});
  return family;
}

Family& ExportFamily() {
  static auto& family =
      *new Family({.oldest_version = 1, .api_version = 30, .swept = {HandleKind::kExportObject}});
  return family;
}

Family& SyncFamily() {
  static auto& family =
      *new Family({.oldest_version = 1, .api_version = 10, .swept = {HandleKind::kSyncSession}});
  return family;
}

}  // namespace qvapi
