#include "content/core/item_id.h"

#include "content/core/items/arrays.h"
#include "frame/crc.h"
#include "frame/exports/probe.h"

namespace qvapi {
namespace {

constexpr size_t kMaxPathUidText = 1000;

DWORD DeviceKey(StringView device_id) {
  DWORD key = 0;
  for (const WCHAR unit : device_id) key = (key + unit) << 2;
  return key;
}

}  // namespace

CA_ITEM_ID MakeItemId(StringView device_id, ContentType type, Uid uid) {
  CA_ITEM_ID id{.device_key = DeviceKey(device_id), .content_type = static_cast<WORD>(type)};
  for (size_t index = sizeof id.uid; index-- > 0; uid >>= 8) id.uid[index] = static_cast<BYTE>(uid);
  return id;
}

std::optional<Uid> ParseItemId(const CA_ITEM_ID& id, StringView device_id, ContentType type) {
  if (id.device_key != DeviceKey(device_id) || id.content_type != static_cast<WORD>(type)) {
    return std::nullopt;
  }
  return GetUidFromItemId(id);
}

Uid GetUidFromItemId(const CA_ITEM_ID& id) { return ByteReader(id.uid).BigEndian(sizeof id.uid); }

void StampGroupMemberIds(CA_DATA_CALLER_GROUP& group, StringView device_id) {
  const DWORD key = DeviceKey(device_id);
  for (CA_GROUP_MEMBER& member : ReadableSpan(group.members, group.member_count)) {
    if (member.id_length != sizeof(CA_ITEM_ID) || !IsReadableArray(member.id, 1)) continue;
    member.id->device_key = key;
    member.id->content_type = CA_CONTENT_CONTACTS;
    member.inline_id = *member.id;
  }
}

DWORD TextHash(StringView text) {
  if (text.ends_with('\\')) text.remove_suffix(1);
  DWORD hash = 0;
  for (const WCHAR unit : text) {
    if (unit > 0xFF) hash = CrcStep(hash, static_cast<uint8_t>(unit >> 8));
    hash = CrcStep(hash, static_cast<uint8_t>(unit));
  }
  return hash;
}

std::optional<Uid> MakePathUid(StringView first, StringView second) {
  for (const StringView text : {first, second}) {
    if (text.empty() || text.size() > kMaxPathUidText) return std::nullopt;
  }
  return MakeUid(TextHash(second), TextHash(first));
}

}  // namespace qvapi
