#include "backup/handlers/user_files/restore.h"

#include "backup/handlers/user_files/section_restore.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

// The memory bits to restore, in order, as the client is told them.
std::vector<DWORD> GroupsOf(DWORD sub_mask, DWORD client_version) {
  const bool merged = (sub_mask & DE_MEMORY_ALL_PHONE) && !KnowsSecondPhoneMemory(client_version);
  DWORD chosen = ChosenMemories(sub_mask);
  if (merged) chosen = (chosen & ~kBothPhoneMemories) | DE_MEMORY_ALL_PHONE;
  std::vector<DWORD> groups = {DE_MEMORY_ALL_PHONE, DE_MEMORY_PHONE, DE_MEMORY_SECOND_PHONE,
                               DE_MEMORY_MASS, DE_MEMORY_CARD};
  std::erase_if(groups, [&](DWORD bit) { return !(chosen & bit); });
  return groups;
}

class MemoryRestore {
 public:
  MemoryRestore(UserFileRun& run, const ExtensionFilter& filter)
      : run_(run),
        phone_(run.List(VEXU_LIST_SUB_FOLDERS)),
        finder_(run, phone_),
        sections_(run, filter) {}

  // Throws what fails the pass.
  void Run(std::span<const DWORD> groups) {
    QVRESULT result = QV_OK;
    for (const DWORD group : groups) {
      run_.BeginStep(group);
      const ScopeExit end([&] { run_.ReportStep({.notify_class = DE_NOTIFY_END}); });
      for (const Memory& memory : kMemories) {
        if (Succeeded(result) && (memory.bit & ChosenMemories(group))) result = Restore(memory);
      }
    }
    ThrowIfFailed(SettleRestore(result, restored_any_));
  }

 private:
  // Answers only what ends the restore. A failure that will not be its result is reported here.
  QVRESULT Restore(const Memory& memory) {
    if (!run_.file().HasSection(memory.section)) return QV_OK;
    const QVRESULT result = CodeOfFailure([&] { RestoreSection(memory); });
    const QVRESULT kept = CDEHandlerBase::FilterResult(result);
    const bool fails_restore = Failed(SettleRestore(kept, restored_any_));
    if (Failed(result) && !fails_restore)
      run_.ReportStep({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
    return kept;
  }

  void RestoreSection(const Memory& memory) {
    UFFileList entries = ReadFileIndex(run_.file(), memory);
    std::optional<TargetList> targets = finder_.Find(memory, TotalSize(entries));
    if (!targets) return ReportUnplaced(entries);
    sections_.Restore(memory, entries, std::move(*targets));
    restored_any_ = true;
  }

  void ReportUnplaced(const UFFileList& entries) {
    ByteProgress progress = {TotalSize(entries)};
    for (const UFFileEntry& entry : entries) {
      run_.handler().ThrowIfCancelled();
      run_.Report({.notify_class = DE_NOTIFY_FAILURE,
                   .value1 = run_.memory_value() | DE_VALUE_FILE,
                   .value2 = QV_ERR_DEVICE_MEMORY_LOW,
                   .text = entry.name});
      progress.done += entry.size;
      run_.ReportStep({.notify_class = DE_NOTIFY_PROGRESS, .value2 = progress.percent()});
    }
  }

  UserFileRun& run_;
  const PhoneListing phone_;
  TargetFinder finder_;
  SectionRestore sections_;
  bool restored_any_ = false;
};

}  // namespace

void RestoreMemories(UserFileRun& run, DWORD sub_mask, const ExtensionFilter& filter) {
  if (const QVRESULT opened = run.OpenPhone(); Failed(opened)) {
    run.Report({.notify_class = DE_NOTIFY_BEGIN});
    ThrowError(opened);
  }
  const std::vector<DWORD> groups = GroupsOf(sub_mask, run.handler().context().client_version);
  run.Report({.notify_class = DE_NOTIFY_OPENED});
  run.Report({.notify_class = DE_NOTIFY_BEGIN, .value2 = static_cast<DWORD>(groups.size())});
  MemoryRestore(run, filter).Run(groups);
}

}  // namespace qvapi
