// What the platform handlers do alike with the phone's file system. These answer the phone's
// result, unless they say that they throw.
#pragma once

#include "backup/core/handler_base.h"
#include "backup/core/result_filter.h"
#include "frame/device/phone_file_system.h"
#include "frame/retry.h"

namespace qvapi {

// The pauses between attempts of OpenForBackup, ReadPhoneFile and WritePhoneFile end at a cancel,
// and so do the attempts: the function then answers QV_ERR_CANCELLED.

// Opens a session that may carry backup requests.
QVRESULT OpenForBackup(PhoneFileSystem& files, const BackupDevice& device, const RetryRule& rule,
                       const Cancellable& cancel);

// Creates one level. An existing folder is a success.
QVRESULT EnsureFolder(PhoneFileSystem& files, StringView name, StringView parent);

// Creates each missing level of `rest` below `parent`. Throws its failure.
void CreatePhoneFolders(PhoneFileSystem& files, String parent, StringView rest);

// Creates a missing folder and the parents that it lacks, and changes the current folder.
QVRESULT CreateFolderPath(PhoneFileSystem& files, StringView path);

// Reads the file that the record's folder and name point to, and fills in the rest.
QVRESULT ReadPhoneFile(PhoneFileSystem& files, FileRecord& record, const Cancellable& cancel);

// Puts the file back into the folder that the record names. QV_ERR_BAD_FILE_NAME for a folder or a
// name that would lead elsewhere.
QVRESULT WritePhoneFile(PhoneFileSystem& files, const FileRecord& record, bool create_folder,
                        const Cancellable& cancel);

}  // namespace qvapi
