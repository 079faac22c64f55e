// The sets of codes by which a work decides that it cannot go on, named once for every layer.
// Backup and restore name the rest of theirs beside their table of filters
// (backup/core/result_filter.h), which builds on these; a place that needs more adds only what its
// Part adds, where it decides.
#pragma once

#include <qvapi/results.h>

#include <algorithm>
#include <iterator>

namespace qvapi {

// The phone is gone: no further call reaches it. A backup step's filter makes each of them
// QV_ERR_DEVICE_DISCONNECTED. A transfer that breaks (QV_ERR_CONNECTION_BROKEN) is not among them:
// the connectivity library may take it up again, and the next call may well be heard.
inline constexpr QVRESULT kPhoneLost[] = {QV_ERR_DEVICE_NOT_FOUND, QV_ERR_CONNECTION_FAILED,
                                          QV_ERR_DEVICE_DISCONNECTED};

constexpr bool IsPhoneLost(QVRESULT result) {
  return std::find(std::begin(kPhoneLost), std::end(kPhoneLost), result) != std::end(kPhoneLost);
}

// Nothing more is to be asked of the phone: a cancel, or a phone that went away, once a filter has
// made every lost phone QV_ERR_DEVICE_DISCONNECTED.
constexpr bool IsInterruption(QVRESULT result) {
  return result == QV_ERR_CANCELLED || result == QV_ERR_DEVICE_DISCONNECTED;
}

// A folder that the phone's file system does not have: a listing of it is no failure, and a write
// may create it.
constexpr bool IsMissingFolder(QVRESULT result) {
  return result == QV_ERR_FOLDER_NOT_FOUND || result == QV_ERR_PATH_NOT_FOUND;
}

}  // namespace qvapi
