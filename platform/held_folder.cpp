#include "platform/held_folder.h"

namespace qvapi {
namespace {

UniqueHandle OpenFolder(const String& path) {
  // Others may still rename or delete it: the run finds out, and ends.
  return UniqueHandle(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FolderIdentity> IdentityOf(HANDLE folder) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(folder, &information) ||
      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return FolderIdentity{information.dwVolumeSerialNumber,
                        uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

}  // namespace

std::optional<FolderIdentity> FolderIdentityAt(const String& path) {
  return system_part::FolderIdentityByName(path);
}

std::optional<FolderIdentity> IdentityOfFolderAt(const String& path) {
  const UniqueHandle folder = OpenFolder(path);
  return folder ? IdentityOf(folder.get()) : std::nullopt;
}

HeldFolder::HeldFolder(const String& path) : path_(path), handle_(OpenFolder(path)) {
  if (!handle_) return;
  identity_ = IdentityOf(handle_.get());
  if (identity_) anchor_ = system_part::AnchorPathsBelow(handle_.get(), path_, *identity_);
}

HeldFolder::~HeldFolder() {
  if (anchor_ >= 0) system_part::ReleasePathsBelow(anchor_);
}

bool HeldFolder::IsAt() const { return identity_ && FolderIdentityAt(path_) == identity_; }

}  // namespace qvapi
