#include "backup/handlers/mav_secure/drives.h"

#include <map>

#include "backup/core/file/sections.h"

namespace qvapi {
namespace {

String UpperCase(StringView drive) {
  String upper(drive);
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool Contains(StringView text, StringView part) { return text.find(part) != StringView::npos; }

// The letter of the first top-level folder of each memory type. A root that cannot be listed to
// its end is thrown: without its drives, a backup would take nothing and call that a success.
std::map<String, String> DrivesByMemoryType(PhoneFileSystem& files) {
  std::map<String, String> drives;
  PhoneFind find;
  ThrowIfFailed(files.Find(kPhoneRoot, find));
  PhoneFolderInfo folder;
  QVRESULT next;
  while (Succeeded(next = find.NextFolder(folder))) {
    drives.try_emplace(folder.memory_type, UpperCase(folder.name.substr(0, 1)));
  }
  if (next != QV_ERR_NO_MORE_ITEMS) ThrowError(next);
  return drives;
}

bool IsSelectedMemory(StringView type, DWORD memories, DWORD client_version) {
  if (Contains(type, kCardMemory.name) && !(memories & DE_MEMORY_CARD)) return false;
  return !Contains(type, kSecondPhoneMemory.name) || !KnowsSecondPhoneMemory(client_version) ||
         (memories & DE_MEMORY_SECOND_PHONE);
}

}  // namespace

void Drives::ReadMassMemoryFolders(PhoneFileSystem& files) {
  constexpr StringView kMassMemories[] = {QVTEXT("DEV2"), QVTEXT("DEV3"), QVTEXT("DEV4")};
  PhoneListing listing;
  ThrowIfFailed(files.List(VEXU_LIST_SUB_FOLDERS, kPhoneRoot, listing));
  const auto folders = SubFoldersOf(listing.root());
  if (folders.empty()) ThrowError(QV_ERR_NOT_FOUND);
  for (const VEXUAPI_FOLDER_CONTENT& folder : folders) {
    const StringView name = ViewOf(DetailsOf(folder).name);
    if (!name.empty() && std::ranges::count(kMassMemories, MemoryTypeOf(folder)) != 0) {
      mass_memory_folders_.emplace_back(name);
    }
  }
}

bool Drives::IsOnMassMemory(StringView path) const {
  return std::ranges::any_of(mass_memory_folders_,
                             [&](const String& name) { return Contains(path, name); });
}

void Drives::ReadPhoneDrives(PhoneFileSystem& files, DWORD memories, DWORD client_version) {
  std::vector<String> types;
  if (Failed(files.GetMemoryTypes(types))) {
    phone_ = {QVTEXT("C")};
    return;
  }
  std::map<String, String> drives = DrivesByMemoryType(files);
  for (const String& type : types) {
    const String& drive = drives[type];
    if (drive.empty()) continue;
    AddDrive(phone_, drive);
    if (IsSelectedMemory(type, memories, client_version)) selected_.insert(drive);
  }
}

bool Drives::IsSelectedDrive(StringView drive) const {
  return selected_.contains(UpperCase(drive));
}

void Drives::AddActiveDrive(StringView drive) {
  String upper = UpperCase(drive);
  if (std::ranges::count(phone_, upper) != 0) active_.insert(std::move(upper));
}

bool Drives::IsActiveDrive(StringView drive) const { return active_.contains(UpperCase(drive)); }

std::vector<String> Drives::ActiveAmong(std::vector<String> drives) const {
  std::erase_if(drives, [&](const String& drive) { return !IsActiveDrive(drive); });
  return drives;
}

void AddDrive(std::vector<String>& drives, StringView drive) {
  const auto same = [&](const String& other) { return EqualsIgnoreCase(other, drive); };
  if (std::ranges::none_of(drives, same)) drives.emplace_back(drive);
}

}  // namespace qvapi
