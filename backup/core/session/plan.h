// The decisions that come before the passes of a backup or restore.
#pragma once

#include "backup/core/handler_factory.h"

namespace qvapi {

inline constexpr DWORD kBackupOptions = DE_PLATFORM_BACKUP | DE_CONTENT_BACKUP;
inline constexpr DWORD kRestoreOptions = DE_PLATFORM_RESTORE | DE_CONTENT_RESTORE;

// Both throw QV_ERR_INVALID_PARAMETER. A backup needs one of its bits, a restore exactly one.
void RequireBackupOptions(DWORD options);
void RequireRestoreOptions(DWORD options);

inline bool WantsUserFiles(const DE_BACKUP_OPTIONS& what) {
  return ((what.platform_content | what.ct_content) & DE_CONTENT_USER_FILES) != 0;
}

struct Plan {
  DWORD steps = 0;          // For the caller's progress display.
  bool with_image = false;  // The platform pass takes the device image, though not asked to.
  String source;            // The file to restore from.
};

// For a restore it reads the file, and converts an older content file first. Throws the failure to
// read it, QV_ERR_BAD_FILE_FORMAT when the conversion fails, and QV_ERR_DEVICE_NOT_SUPPORTED for a
// platform restore onto another model.
Plan PrepareOperation(const HandlerContext& context, DWORD options, const DE_BACKUP_OPTIONS& what,
                      const String& path);

HandlerKind ContentHandlerFor(const BackupDevice& device);
HandlerKind PlatformBackupHandlerFor(const BackupDevice& device);

// A feature phone is restored in the way in which the file was made. Throws when it cannot be read.
HandlerKind PlatformRestoreHandlerFor(const BackupDevice& device, const String& path);

}  // namespace qvapi
