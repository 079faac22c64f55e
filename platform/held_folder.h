// A PC folder held open for a while, so that it can be told from another that has taken its place,
// and so that what is done below it stays in it.
#pragma once

#include <optional>
#include <utility>

#include "platform/owners.h"

namespace qvapi {

// Tells one folder from another: its volume and its index there.
using FolderIdentity = std::pair<DWORD, uint64_t>;

// The identity of the folder that `path` leads to now, by its names, also where a HeldFolder takes
// the calls below it elsewhere; null while there is none.
std::optional<FolderIdentity> FolderIdentityAt(const String& path);

// While it lives, the calls of this process on paths below `path` reach the entries of the folder
// that was there when it was opened, wherever that folder has gone meanwhile. Where the system
// offers no such way (Win32 has no call relative to a folder's handle), they follow the path, and
// `IsAt` is what tells that the path still leads here. One thread uses it; others may use the
// paths.
class HeldFolder {
 public:
  // Empty when there is no folder at `path`, or it cannot be opened.
  explicit HeldFolder(const String& path);
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  explicit operator bool() const { return identity_.has_value(); }
  const std::optional<FolderIdentity>& identity() const { return identity_; }

  // Whether the path it was opened at leads to this folder still.
  bool IsAt() const;

 private:
  const String path_;
  UniqueHandle handle_;
  std::optional<FolderIdentity> identity_;
  int anchor_ = -1;  // The system's part, where it has one.
};

// The same through the file calls, which a HeldFolder may take elsewhere.
std::optional<FolderIdentity> IdentityOfFolderAt(const String& path);

namespace system_part {
// Makes the calls on paths below `path` go to the open folder; answers what ReleasePathsBelow
// takes, or -1 where that cannot be done.
int AnchorPathsBelow(HANDLE folder, const String& path, const FolderIdentity& identity);
void ReleasePathsBelow(int anchor);
std::optional<FolderIdentity> FolderIdentityByName(const String& path);
}  // namespace system_part

}  // namespace qvapi
