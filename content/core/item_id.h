// Item identifiers, and the uids of things that the phone gives none. Callers and backup files keep
// both, so no formula here may change.
#pragma once

#include <cstring>
#include <optional>

#include "content/core/types.h"
#include "platform/text.h"

inline bool operator==(const CA_ITEM_ID& a, const CA_ITEM_ID& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace qvapi {

CA_ITEM_ID MakeItemId(StringView device_id, ContentType type, Uid uid);

// Nothing for an identifier of another device or content.
std::optional<Uid> ParseItemId(const CA_ITEM_ID& id, StringView device_id, ContentType type);

// The uid, whoever's identifier it is.
Uid GetUidFromItemId(const CA_ITEM_ID& id);

// Makes every member that has an identifier block name a contact of this device, in both copies.
void StampGroupMemberIds(CA_DATA_CALLER_GROUP& group, StringView device_id);

// A final backslash does not count.
DWORD TextHash(StringView text);

// The hash of `first` in the low word and of `second` in the high word. Nothing when either is
// empty or longer than 1000 characters.
std::optional<Uid> MakePathUid(StringView first, StringView second);

}  // namespace qvapi
