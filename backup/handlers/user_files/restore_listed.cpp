#include "backup/handlers/user_files/restore_listed.h"

#include <map>

#include "backup/core/phone_path.h"
#include "backup/handlers/user_files/phone_writer.h"
#include "backup/handlers/user_files/restore.h"
#include "backup/handlers/user_files/targets.h"

namespace qvapi {
namespace {

// The phone folder of each listed file, by its stored path.
using FolderList = std::map<StringView, StringView>;

class ListedRestore {
 public:
  ListedRestore(UserFileRun& run, const PhoneListing& phone, bool only_listed,
                std::span<const LocationPair> pairs)
      : run_(run), finder_(run, phone), only_listed_(only_listed) {
    for (const LocationPair& pair : pairs) listed_.emplace(pair.stored_path, pair.phone_folder);
  }

  void Run(DWORD sub_mask) {
    const QVRESULT result = CodeOfFailure([&] {
      if (sub_mask & DE_MEMORY_ALL_PHONE) RestoreGroup(DE_MEMORY_ALL_PHONE, kPhoneMemory);
      if (sub_mask & DE_MEMORY_CARD) RestoreGroup(DE_MEMORY_CARD, kCardMemory);
      if (sub_mask & DE_MEMORY_MASS) run_.Step(DE_MEMORY_MASS, [&] { RestoreMassMemory(); });
    });
    ThrowIfFailed(SettleRestore(result, sections_restored_ > 0));
  }

 private:
  // `first` takes the sections of the memories that this phone lacks.
  void RestoreGroup(DWORD bit, const Memory& first) {
    run_.Step(bit, [&] {
      const unsigned before = sections_restored_;
      for (const Memory& memory : kMemories) {
        if (!(memory.bit & ChosenMemories(bit))) continue;
        Tolerate([&] { RestoreMemory(memory, first); });
      }
      if (sections_restored_ == before) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
    });
  }

  void RestoreMemory(const Memory& memory, const Memory& substitute) {
    UFFileList entries = ReadFileIndex(run_.file(), memory);
    std::optional<String> root = finder_.RootOf(memory);
    if (root && memory.bit == DE_MEMORY_CARD) {
      // A card that is there gets all its files back.
      if (IsCitiesFolder(*root)) entries.clear();
      return RestoreEntries(memory, entries, *root, {});
    }
    if (!root) {
      root = finder_.RootOf(substitute);
      if (!root) return;
      if (!only_listed_) {
        ThrowIfFailed(EnsureFolder(run_.files(), memory.name, *root));
        root = Concat(*root, memory.name, QVTEXT("\\"));
      }
    }
    RestoreListed(memory, entries, *root);
  }

  void RestoreMassMemory() {
    const bool takes_card =
        run_.is_content_restore() && !run_.file().HasSection(kMassMemory.section);
    const Memory& memory = takes_card ? kCardMemory : kMassMemory;
    UFFileList entries = ReadFileIndex(run_.file(), memory);
    const std::optional<String> root = finder_.RootOf(kMassMemory);
    if (!root) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
    RestoreListed(memory, entries, *root);
  }

  void RestoreListed(const Memory& memory, UFFileList& entries, const String& root) {
    if (only_listed_) {
      std::erase_if(entries, [&](const auto& entry) { return !listed_.contains(entry.path()); });
    }
    RestoreEntries(memory, entries, root, listed_);
  }

  void RestoreEntries(const Memory& memory, UFFileList& entries, const String& root,
                      const FolderList& listed) {
    const SectionReader section(run_.file(), memory.section);
    ThrowIfFailed(run_.file().FindSubSection(kUserFileDataId));
    ByteProgress progress = {TotalSize(entries)};
    for (UFFileEntry& entry : entries) {
      run_.handler().ThrowIfCancelled();
      const auto pair = listed.find(entry.path());
      const QVRESULT result = run_.TryFile(entry.path(), [&] {
        RequireSafeEntry(entry);
        RequireIntactData(run_.file(), entry);
        pair == listed.end() ? WriteBelow(entry, root) : WriteInto(entry, pair->second, false);
      });
      if (IsInterruption(result)) ThrowError(result);
      progress.done += entry.size;
      run_.ReportStep({.notify_class = DE_NOTIFY_PROGRESS, .value2 = progress.percent()});
    }
    ++sections_restored_;
  }

  void WriteBelow(UFFileEntry& entry, const String& root) {
    CleanFolder(run_.device(), entry.folder);
    const String folder = PlaceBelow(root, entry.folder);
    const bool is_new = !folder.empty() && !EnterFolder(folder);
    if (is_new) CreatePhoneFolders(run_.files(), root, StringView(folder).substr(root.size()));
    WriteInto(entry, folder, is_new);
  }

  bool EnterFolder(const String& folder) {
    String current;
    if (Succeeded(run_.files().GetCurrentFolder(current)) && current == folder) return true;
    const QVRESULT result = run_.files().SetCurrentFolder(folder);
    if (IsInterruption(result)) ThrowError(result);
    return Succeeded(result);
  }

  void WriteInto(const UFFileEntry& entry, StringView folder, bool folder_is_new) {
    const bool protect = run_.is_content_restore();
    std::optional<String> name = entry.name;
    if (!folder_is_new && (protect || entry.size > kLargestUncheckedFile)) {
      name = ChooseFileName(run_, entry, folder, protect);
    }
    if (!name) return;
    WriteToPhone(run_, entry, *name, folder,
                 [&] { run_.ReportFile({.notify_class = DE_NOTIFY_PROGRESS, .value2 = 1}); });
  }

  UserFileRun& run_;
  TargetFinder finder_;
  const bool only_listed_;
  FolderList listed_;
  unsigned sections_restored_ = 0;
};

}  // namespace

void RestoreListedFiles(UserFileRun& run, const PhoneListing& phone, DWORD sub_mask,
                        bool only_listed, std::span<const LocationPair> pairs) {
  ListedRestore(run, phone, only_listed, pairs).Run(sub_mask);
}

}  // namespace qvapi
