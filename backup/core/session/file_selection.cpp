#include "backup/core/session/file_selection.h"

#include "backup/core/session/operation.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {
namespace {

constexpr StringView kPhoneMemoryRoot = QVTEXT("\\\\C:\\");

class FileCollector {
 public:
  FileCollector(const BackupDevice& device, const FileSelection& selection, RunControl& control)
      : device_(device), selection_(selection), control_(control) {}

  std::vector<ChosenFile> Collect() {
    ThrowIfFailed(files_.Open(device_.device_id));
    const ProgressListening listening(files_, static_cast<CVEXUFSNotify*>(&control_));
    PhoneListing phone;
    ThrowIfFailed(files_.List(VEXU_LIST_TREE_WITH_FILES, kPhoneRoot, phone));
    // A choice that can take no file is refused, rather than found to fit none.
    const ExtensionFilter& filter = selection_.filter;
    if (selection_.memories == 0 || (!filter.exclude && filter.extensions.empty())) {
      ThrowError(QV_ERR_INVALID_PARAMETER);
    }
    for (const auto& top : SubFoldersOf(phone.root())) {
      if (!WalkUserFolder(top)) Walk(top, {}, MemoryTypeOf(top));
    }
    return std::move(chosen_);
  }

 private:
  // Here the further phone memories all go with the second.
  bool IsSelected(StringView type) const {
    const Memory* memory = FindMemory(type);
    if (!memory) return false;
    const bool further = memory != &kPhoneMemory && memory->bit == DE_MEMORY_PHONE;
    return selection_.memories & (further ? DE_MEMORY_SECOND_PHONE : memory->bit);
  }

  // The memory for which a folder's files are collected; empty when they are not. On a legacy
  // smartphone, a folder can belong to the memory of the top-level folder above it.
  StringView SelectedMemoryOf(const VEXUAPI_FOLDER_CONTENT& folder, StringView above) const {
    if (IsSelected(MemoryTypeOf(folder))) return MemoryTypeOf(folder);
    if (!device_.IsLegacySmartphone()) return {};
    const StringView type = above.empty() ? kPhoneMemory.name : above;
    const bool inherited = type == kPhoneMemory.name || type == kCardMemory.name;
    return inherited && IsSelected(type) ? type : StringView();
  }

  // Of the phone's own memory only the user's folder is walked. False for any other memory, and
  // when the phone has no such folder.
  bool WalkUserFolder(const VEXUAPI_FOLDER_CONTENT& top) {
    if (device_.IsLegacySmartphone() || ViewOf(top.path) != kPhoneMemoryRoot ||
        MemoryTypeOf(top) != kPhoneMemory.name || !IsSelected(kPhoneMemory.name)) {
      return false;
    }
    const String folder = UserFolderOf(device_, kPhoneMemoryRoot);
    if (folder == kPhoneMemoryRoot || !Worked(files_.SetCurrentFolder(folder))) return false;
    PhoneListing listing;
    if (Worked(files_.List(VEXU_LIST_TREE_WITH_FILES, folder, listing))) {
      Walk(listing.root(), {}, kPhoneMemory.name);
    }
    return true;
  }

  // Throws a failure that ends the operation.
  static bool Worked(QVRESULT result) {
    ThrowIfFailed(Operation::FilterResult(result));
    return Succeeded(result);
  }

  // `above` is the memory type that this folder inherits, and `below` that of its sub-folders.
  void Walk(const VEXUAPI_FOLDER_CONTENT& folder, StringView above, StringView below) {
    if (control_.cancelled()) ThrowError(QV_ERR_CANCELLED);
    const StringView path = ViewOf(folder.path);
    const StringView memory = SelectedMemoryOf(folder, above);
    if (memory.empty() || IsSystemFolder(device_, path)) return;

    const ExtensionFilter& filter = selection_.filter;
    for (const VEXUAPI_FILE_INFO& file : FilesOf(folder)) {
      const StringView name = ViewOf(file.name);
      if (name.empty() || !filter.Passes(name)) continue;
      if (filter.exclude && IsBundledInstaller(file)) continue;
      chosen_.push_back({Concat(path, name), file.size, String(memory)});
    }
    for (const auto& sub_folder : SubFoldersOf(folder)) Walk(sub_folder, below, below);
  }

  const BackupDevice& device_;
  const FileSelection& selection_;
  RunControl& control_;
  PhoneFileSystem files_;
  std::vector<ChosenFile> chosen_;
};

}  // namespace

void RemoveUserFiles(DE_BACKUP_OPTIONS& what) {
  constexpr DWORD kMemoryBits = DE_MEMORY_ALL_PHONE | DE_MEMORY_CARD | DE_MEMORY_MASS;
  what.platform_content &= ~DE_CONTENT_USER_FILES;
  what.ct_content &= ~DE_CONTENT_USER_FILES;
  what.platform_sub &= ~kMemoryBits;
  what.ct_sub &= ~kMemoryBits;
}

std::optional<FileSelection> ScanUserFolders(const BackupDevice& device, DE_BACKUP_OPTIONS& what,
                                             const ExtensionTexts& texts) {
  if (!device.HasFileSystem()) return std::nullopt;
  FileSelection selection;
  if (WantsUserFiles(what)) selection.memories = ChosenMemories(what.platform_sub | what.ct_sub);

  // Where nothing narrows the choice, only a legacy smartphone still goes file by file.
  const auto unfiltered = device.IsLegacySmartphone() ? std::optional(selection) : std::nullopt;
  if (selection.memories == 0) return unfiltered;
  if (!texts.chosen || texts.chosen->empty()) {
    RemoveUserFiles(what);
    return std::nullopt;
  }
  const bool exclude = texts.chosen->find('*') != StringView::npos;
  if (exclude && !texts.excluded) return unfiltered;
  selection.filter = {exclude, ParseExtensionList(exclude ? *texts.excluded : *texts.chosen)};
  return selection;
}

std::vector<ChosenFile> BuildFileStorageList(const BackupDevice& device,
                                             const FileSelection& selection, RunControl& control) {
  if (device.device_id.empty()) ThrowError(QV_ERR_INVALID_STRING);
  std::vector<ChosenFile> files = FileCollector(device, selection, control).Collect();
  if (files.empty()) ThrowError(QV_ERR_NOT_FOUND);
  return files;
}

}  // namespace qvapi
