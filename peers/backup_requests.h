// The requests around a phone's own backup: empty files, written to a service in a backup session.
#pragma once

#include <qvapi/types.h>

// The service of the smartphones that have a backup list.
inline constexpr WCHAR BACKUP_LIST_MIME_TYPE[] = QVTEXT("application/vnd.qelvo.rwm");

// The attribute word of the file.
inline constexpr DWORD BACKUP_REQUEST_END_BACKUP = 51;
inline constexpr DWORD BACKUP_REQUEST_START_BACKUP = 52;
inline constexpr DWORD BACKUP_REQUEST_END_RESTORE = 53;
inline constexpr DWORD BACKUP_REQUEST_START_RESTORE = 54;

// The service of a feature phone's backup server, which takes its requests by name.
inline constexpr WCHAR BACKUP_SERVER_MIME_TYPE[] = QVTEXT("application/vnd.qelvo-backup");
