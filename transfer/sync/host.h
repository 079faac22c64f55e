// What the parts of a folder synchronisation need of the session that runs it: its filters and
// resolver, its cancel, and the notices they post, with the progress bands those report.
#pragma once

#include <qvapi/folder_sync.h>

#include "frame/failure.h"

namespace qvapi {

using FileEntry = FOLDERSYNC_FILE_ENTRY;
using FolderEntry = FOLDERSYNC_FOLDER_ENTRY;

// A stretch of the percentages that one notification code reports.
struct ProgressBand {
  DWORD code;
  DWORD start;
  DWORD width;

  DWORD end() const { return start + width; }
};

constexpr DWORD CalcPercent(const ProgressBand& band, uint64_t index, uint64_t total) {
  return total == 0 ? 0 : static_cast<DWORD>(band.start + band.width * index / total);
}

// What the parts of a run need of the session that runs it.
class SyncHost {
 public:
  virtual const String& listing_log_name() const = 0;
  virtual bool IsCancelled() const = 0;

  // Whether the filters let the entry take part.
  virtual bool Keeps(FileEntry& file) = 0;
  virtual bool Keeps(FolderEntry& folder) = 0;

  // One of the FOLDERSYNC_SIDE_ values, or another answer that resolves nothing.
  virtual DWORD ResolveConflict(FileEntry& in_item_1, FileEntry& in_item_2) = 0;

  virtual void PostNotification(DWORD code, DWORD value) = 0;
  virtual void PostFailure(DWORD code, StringView path) = 0;
  virtual void PostAction(DWORD code, DWORD percent, FOLDERSYNC_ACTION_INFO info,
                          StringView path) = 0;

  void PostProgress(const ProgressBand& band, uint64_t index, uint64_t total) {
    PostNotification(band.code, CalcPercent(band, index, total));
  }
  void ThrowIfCancelled() const {
    if (IsCancelled()) ThrowError(QV_ERR_CANCELLED);
  }

 protected:
  ~SyncHost() = default;
};

}  // namespace qvapi
