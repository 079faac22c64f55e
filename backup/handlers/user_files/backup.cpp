#include "backup/handlers/user_files/backup.h"

#include <bit>

#include "backup/handlers/user_files/section_backup.h"

namespace qvapi {
namespace {

// The outcome of a step that takes in several memories.
class StepTally {
 public:
  // Throws only what ends the operation.
  void Try(const std::function<void()>& back_up) {
    const QVRESULT result = Tolerate(back_up);
    stored_ |= Succeeded(result);
    if (Failed(result) && result != QV_ERR_NOT_FOUND) failure_ = result;
  }

  // Throws what the step is to report. One memory's success does not hide another's failure.
  void Conclude() const { ThrowIfFailed(stored_ ? failure_ : QV_ERR_NOT_FOUND); }

 private:
  bool stored_ = false;
  QVRESULT failure_ = QV_OK;
};

class MemoryBackup {
 public:
  MemoryBackup(UserFileRun& run, StoredFiles& stored)
      : run_(run),
        stored_(stored),
        legacy_(run.device().IsLegacySmartphone()),
        phone_(run.List(legacy_ ? VEXU_LIST_TREE_WITH_FILES : VEXU_LIST_SUB_FOLDERS)) {}

  void Run(DWORD memories) {
    const DWORD client = run_.handler().context().client_version;
    if (memories & DE_MEMORY_PHONE)
      BackUpGroup(kPhoneMemory, MemoryBitFor(DE_MEMORY_PHONE, client));
    if ((memories & DE_MEMORY_SECOND_PHONE) && KnowsSecondPhoneMemory(client)) {
      BackUpSingle(kSecondPhoneMemory, QV_ERR_NOT_FOUND);
    }
    if (memories & DE_MEMORY_CARD) BackUpGroup(kCardMemory, DE_MEMORY_CARD);
    if (memories & DE_MEMORY_MASS) BackUpSingle(kMassMemory, QV_ERR_DEVICE_NOT_SUPPORTED);
  }

 private:
  void BackUpSingle(const Memory& memory, QVRESULT when_missing) {
    run_.Step(memory.bit, [&] {
      const VEXUAPI_FOLDER_CONTENT* top = FindTopFolder(phone_, memory);
      if (!top) ThrowError(when_missing);
      BackUpTopFolder(*top, memory);
    });
  }

  // All memories that the client knows by this bit. `first` is the first of their kind.
  void BackUpGroup(const Memory& first, DWORD bit) {
    run_.Step(bit, [&] {
      if (legacy_) return BackUpLegacyFolders(first);
      StepTally tally;
      for (const VEXUAPI_FOLDER_CONTENT& top : SubFoldersOf(phone_.root())) {
        const Memory* memory = FindMemory(MemoryTypeOf(top));
        if (!memory || MemoryBitFor(memory->bit, run_.handler().context().client_version) != bit)
          continue;
        if (memory == &kPhoneMemory && &top != FindTopFolder(phone_, *memory)) continue;
        tally.Try([&] { BackUpTopFolder(top, *memory); });
      }
      tally.Conclude();
    });
  }

  void BackUpTopFolder(const VEXUAPI_FOLDER_CONTENT& top, const Memory& memory) {
    const String root = run_.UserRootOf(top);
    if (root.empty()) ThrowError(QV_ERR_NOT_FOUND);
    const PhoneListing tree = run_.List(VEXU_LIST_TREE_WITH_FILES, root);
    SectionBackup section(run_, memory, DetailsOf(tree.root()).tree_bytes);
    section.AddTree(tree.root());
    stored_.Add(section.Commit());
  }

  // Here one memory has many top-level folders, and those without a type are the phone's own.
  void BackUpLegacyFolders(const Memory& memory) {
    std::vector<StringView> paths;
    uint64_t total = 0;
    for (const VEXUAPI_FOLDER_CONTENT& top : SubFoldersOf(phone_.root())) {
      const StringView type = MemoryTypeOf(top);
      if ((type.empty() ? kPhoneMemory.name : type) != memory.name) continue;
      paths.push_back(ViewOf(top.path));
      total += DetailsOf(top).tree_bytes;
    }
    SectionBackup section(run_, memory, total);
    for (const StringView path : paths) {
      section.AddTree(run_.List(VEXU_LIST_TREE_WITH_FILES, path).root());
    }
    stored_.Add(section.Commit());
  }

  UserFileRun& run_;
  StoredFiles& stored_;
  const bool legacy_;
  const PhoneListing phone_;
};

class ChosenFilesBackup {
 public:
  ChosenFilesBackup(UserFileRun& run, std::span<const ChosenFile> files, StoredFiles& stored)
      : run_(run), stored_(stored) {
    for (const ChosenFile& file : files) {
      if (file.memory_type.empty() || FindMemory(file.memory_type)) {
        by_type_[file.memory_type].push_back(&file);
      }
    }
  }

  void Run() {
    run_.Report({.notify_class = DE_NOTIFY_BEGIN, .value2 = static_cast<DWORD>(by_type_.size())});
    BackUpGroup(kBothPhoneMemories, DE_MEMORY_ALL_PHONE);
    BackUpGroup(DE_MEMORY_CARD, DE_MEMORY_CARD);
    BackUpSingle(kMassMemory.name, kMassMemory);
    BackUpSingle({}, kPhoneMemory);
  }

 private:
  void BackUpGroup(DWORD bits, DWORD announced_as) {
    const auto has_files = [&](const Memory& memory) {
      return (memory.bit & bits) && by_type_.contains(memory.name);
    };
    if (std::ranges::none_of(kMemories, has_files)) return;
    run_.Step(announced_as, [&] {
      StepTally tally;
      for (const Memory& memory : kMemories) {
        if (has_files(memory)) tally.Try([&] { WriteSection(memory.name, memory); });
      }
      tally.Conclude();
    });
  }

  void BackUpSingle(StringView type, const Memory& memory) {
    if (by_type_.contains(type)) run_.Step(memory.bit, [&] { WriteSection(type, memory); });
  }

  void WriteSection(StringView type, const Memory& memory) {
    const std::vector<const ChosenFile*>& files = by_type_.at(type);
    uint64_t total = 0;
    for (const ChosenFile* file : files) total += file->size;
    SectionBackup section(run_, memory, total);
    for (const ChosenFile* file : files) section.AddFile(*file);
    stored_.Add(section.Commit());
  }

  UserFileRun& run_;
  StoredFiles& stored_;
  std::map<StringView, std::vector<const ChosenFile*>> by_type_;
};

}  // namespace

void BackUpMemories(UserFileRun& run, DWORD memories, StoredFiles& stored) {
  ThrowIfFailed(run.OpenPhone());
  run.Report({.notify_class = DE_NOTIFY_OPENED});
  run.Report(
      {.notify_class = DE_NOTIFY_BEGIN, .value2 = static_cast<DWORD>(std::popcount(memories))});
  MemoryBackup(run, stored).Run(memories);
}

void BackUpChosenFiles(UserFileRun& run, std::span<const ChosenFile> files, StoredFiles& stored) {
  const QVRESULT opened = run.OpenPhone();
  run.Report({.notify_class = DE_NOTIFY_OPENED});
  ThrowIfFailed(opened);
  ChosenFilesBackup(run, files, stored).Run();
}

}  // namespace qvapi
