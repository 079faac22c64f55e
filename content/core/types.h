// The vocabulary that all contents share.
#pragma once

#include <qvapi/content.h>

#include <cstdint>

namespace qvapi {

// What a phone and its database know an item or a folder by. Among items, 0 is none; among
// folders, it is the root.
using Uid = uint64_t;

constexpr Uid MakeUid(DWORD high, DWORD low) { return Uid{high} << 32 | low; }
constexpr DWORD HighWord(Uid uid) { return static_cast<DWORD>(uid >> 32); }
constexpr DWORD LowWord(Uid uid) { return static_cast<DWORD>(uid); }

enum class ContentType : WORD {
  kContacts = CA_CONTENT_CONTACTS,
  kCalendar = CA_CONTENT_CALENDAR,
  kNotes = CA_CONTENT_NOTES,
  kSms = CA_CONTENT_SMS,
  kMms = CA_CONTENT_MMS,
  kBookmarks = CA_CONTENT_BOOKMARKS,
  kEmail = CA_CONTENT_EMAIL,
  kCallerGroups = CA_CONTENT_CALLER_GROUPS,
  kFiles = CA_CONTENT_FILES,
};

constexpr bool IsMessageContent(ContentType type) {
  return type == ContentType::kSms || type == ContentType::kMms;
}

// Follows the content class, not the phone: a smartphone class can serve a feature phone.
enum class StoreFormat : DWORD { kFeaturePhone = 0x10010001, kSmartphone = 0x20020002 };

enum class DataFormat : DWORD {
  kRecord = CA_DATA_FORMAT_RECORD,
  kVersit = CA_DATA_FORMAT_VERSIT,
  kRaw = CA_DATA_FORMAT_RAW,
};

// A listing option of the backup handlers: list what a smartphone's store already knows.
inline constexpr DWORD kListWithoutRefresh = 0xFF000000;

}  // namespace qvapi
