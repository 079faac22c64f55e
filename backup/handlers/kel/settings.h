// The settings parts of the other content. Each is a sub-section whose id is also value 1 of its
// notifications.
#pragma once

#include "backup/handlers/kel/pass.h"

namespace qvapi {

inline constexpr DWORD kSettingsPart = 16;
inline constexpr DWORD kItemListsPart = 32;
inline constexpr DWORD kGroupedPart = 64;

// Where the phones that keep their setting sets as files have them, below the system drive.
inline constexpr StringView kSettingsFolder = QVTEXT("predefomadm\\");

enum class SettingPart {
  kSets,   // Setting sets through requests: sub-section kSettingsPart.
  kFiles,  // The same as the phone's files.
  kItemLists,
  kGrouped,
};

// Both write or read the part's data from its form byte on, and throw what ends the content.
QVRESULT BackUpSettingPart(KelPass& pass, SettingPart part);

// QV_ERR_BAD_FILE_FORMAT for a form that the part does not have.
QVRESULT RestoreSettingPart(KelPass& pass, DWORD id, BYTE form);

}  // namespace qvapi
