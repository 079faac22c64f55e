#include "platform/held_folder.h"

namespace qvapi::system_part {

// Win32 has no file call relative to a folder's handle: the paths are followed, and the holder
// checks before each step that they still lead to the folder.
int AnchorPathsBelow(HANDLE, const String&, const FolderIdentity&) { return -1; }

void ReleasePathsBelow(int) {}

std::optional<FolderIdentity> FolderIdentityByName(const String& path) {
  return IdentityOfFolderAt(path);
}

}  // namespace qvapi::system_part
