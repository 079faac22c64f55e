#pragma once

#include <set>

#include "frame/device/phone_file_system.h"

namespace qvapi {

// The drives that one secure backup or restore works on. Letters are taken in either case. The
// readers throw the failure of the phone's listing.
class Drives {
 public:
  // Throws the failure of the listing, and QV_ERR_NOT_FOUND for a phone without memories.
  void ReadMassMemoryFolders(PhoneFileSystem& files);
  bool IsOnMassMemory(StringView path) const;

  // Learns the phone's drives, and which of them the memory bits select.
  void ReadPhoneDrives(PhoneFileSystem& files, DWORD memories, DWORD client_version);
  const std::vector<String>& phone_drives() const { return phone_; }
  bool IsSelectedDrive(StringView drive) const;

  // The active drives are those of the phone that some data owner names.
  void AddActiveDrive(StringView drive);
  bool IsActiveDrive(StringView drive) const;
  std::vector<String> ActiveAmong(std::vector<String> drives) const;

 private:
  std::vector<String> mass_memory_folders_;
  std::vector<String> phone_;
  std::set<String> selected_;
  std::set<String> active_;
};

// Appends the drive unless it is there.
void AddDrive(std::vector<String>& drives, StringView drive);

}  // namespace qvapi
