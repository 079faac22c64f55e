#include "platform/posix/injection.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/posix/host.h"

namespace qvapi::posix {
namespace {

struct Fault {
  Call call;
  String path_end;
  DWORD error;
  Occasions occasions;
};

struct Hook {
  Call call;
  String path_end;
  FileCallAction action;
  Occasions occasions;
};

struct LaggingRecord {
  String path_end;
  FILETIME written;
};

struct Settings {
  std::vector<Fault> faults;
  std::vector<Hook> hooks;
  std::optional<LaggingRecord> lagging_record;
  std::optional<uint64_t> disk_space;
  std::optional<TIME_ZONE_INFORMATION> zone;
  std::optional<String> computer_name;
  unsigned failed_calls = 0;
};

constinit std::mutex g_mutex;
constinit std::atomic<bool> g_ever_set = false;

template <class Function>
void Change(Function change) {
  const std::lock_guard lock(g_mutex);
  change(Immortal<Settings>());
  g_ever_set = true;
}

template <class T>
std::optional<T> Read(std::optional<T> Settings::*setting) {
  if (!g_ever_set) return std::nullopt;
  const std::lock_guard lock(g_mutex);
  return Immortal<Settings>().*setting;
}

String Comparable(StringView path) {
  String text = ReplaceAll(ToLower(path), u"\\", u"/");
  while (text.ends_with('/')) text.pop_back();
  return text;
}

bool Matches(StringView path_end, StringView path, StringView other_path) {
  return Comparable(path).ends_with(path_end) || Comparable(other_path).ends_with(path_end);
}

bool Strikes(Occasions& occasions) {
  if (occasions.after > 0) {
    --occasions.after;
    return false;
  }
  if (occasions.times == 0) return false;
  if (occasions.times != kAlways) --occasions.times;
  return true;
}

}  // namespace

void Reset() {
  Change([](Settings& settings) { settings = {}; });
}

void SetTimeZone(const TIME_ZONE_INFORMATION& zone) {
  Change([&](Settings& settings) { settings.zone = zone; });
}

void SetComputerName(StringView name) {
  Change([&](Settings& settings) { settings.computer_name = String(name); });
}

void Refuse(Call call, Occasions occasions) {
  FailFileCall(call, {}, ERROR_ACCESS_DENIED, occasions);
}

void FailFileCall(Call call, StringView path_end, DWORD error, Occasions occasions) {
  Change([&](Settings& settings) {
    settings.faults.push_back({call, Comparable(path_end), error, occasions});
  });
}

void LagFindRecords(StringView path_end, FILETIME written) {
  Change([&](Settings& settings) { settings.lagging_record = {Comparable(path_end), written}; });
}

void RunBeforeFileCall(Call call, StringView path_end, FileCallAction action, Occasions occasions) {
  Change([&](Settings& settings) {
    settings.hooks.push_back({call, Comparable(path_end), std::move(action), occasions});
  });
}

unsigned FailedCallCount() {
  const std::lock_guard lock(g_mutex);
  return Immortal<Settings>().failed_calls;
}

void FillDiskAfter(uint64_t bytes) {
  Change([&](Settings& settings) { settings.disk_space = bytes; });
}

void ClearFaults() {
  Change([](Settings& settings) {
    settings.faults.clear();
    settings.hooks.clear();
    settings.failed_calls = 0;
    settings.lagging_record.reset();
    settings.disk_space.reset();
  });
}

DWORD InjectedError(Call call, StringView path, StringView other_path) {
  if (!g_ever_set) return ERROR_SUCCESS;
  std::vector<FileCallAction> actions;  // Run without the lock, which they may need.
  DWORD error = ERROR_SUCCESS;
  {
    const std::lock_guard lock(g_mutex);
    Settings& settings = Immortal<Settings>();
    for (Hook& hook : settings.hooks) {
      if (hook.call == call && Matches(hook.path_end, path, other_path) &&
          Strikes(hook.occasions)) {
        actions.push_back(hook.action);
      }
    }
    for (Fault& fault : settings.faults) {
      if (fault.call == call && Matches(fault.path_end, path, other_path) &&
          Strikes(fault.occasions)) {
        ++settings.failed_calls;
        error = fault.error;
        break;
      }
    }
  }
  for (const FileCallAction& action : actions) action(path, other_path);
  return error;
}

std::optional<FILETIME> LaggingWriteTime(const std::string& host_path) {
  const auto record = Read(&Settings::lagging_record);
  if (!record || !Comparable(FromUtf8(host_path)).ends_with(record->path_end)) return std::nullopt;
  return record->written;
}

bool IsDiskLimited() { return Read(&Settings::disk_space).has_value(); }

uint64_t TakeDiskSpace(uint64_t wanted) {
  const std::lock_guard lock(g_mutex);
  std::optional<uint64_t>& space = Immortal<Settings>().disk_space;
  if (!space) return wanted;
  const uint64_t given = std::min(wanted, *space);
  *space -= given;
  return given;
}

std::optional<TIME_ZONE_INFORMATION> InjectedTimeZone() { return Read(&Settings::zone); }

std::optional<String> InjectedComputerName() { return Read(&Settings::computer_name); }

}  // namespace qvapi::posix
