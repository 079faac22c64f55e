#include "backup/handlers/mav_secure/owners.h"

#include "backup/handlers/mav_secure/drives.h"

namespace qvapi {
namespace {

struct KnownOwner {
  StringView uid;
  DWORD content;
  DWORD reported_as = 0;
};

constexpr KnownOwner kKnownOwners[] = {
    {QVTEXT("10003a73"), DE_CONTENT_CONTACTS, DE_SUB_CONTACTS},
    {QVTEXT("101f4cce"), DE_CONTENT_CONTACTS, DE_SUB_CONTACTS},
    {QVTEXT("10005901"), DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES},
    {QVTEXT("10003a5b"), DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES},
    {QVTEXT("10005907"), DE_CONTENT_CALENDAR},
    {QVTEXT("1000484b"), DE_CONTENT_MESSAGES, DE_SUB_SMS},
    {QVTEXT("100058db"), DE_CONTENT_MESSAGES, DE_SUB_MMS},
    {QVTEXT("100058eb"), DE_CONTENT_MESSAGES, kSubOtherMessages},
    {QVTEXT("2001FE79"), DE_CONTENT_MESSAGES},
    {QVTEXT("2002A542"), DE_CONTENT_MESSAGES},
    {QVTEXT("10008d38"), DE_CONTENT_BOOKMARKS},
    {QVTEXT("1020728e"), DE_CONTENT_BOOKMARKS},
    {QVTEXT("10281f95"), DE_CONTENT_BOOKMARKS},
};

// This owner is left alone on earlier platforms.
constexpr StringView kLateOwner = QVTEXT("101f99f6");
constexpr DWORD kLateOwnerPlatform = 320;

constexpr size_t kLongestChain = 2;

KnownOwner Describe(StringView uid) {
  const auto found = std::ranges::find(kKnownOwners, uid, &KnownOwner::uid);
  return found != std::end(kKnownOwners) ? *found : KnownOwner{uid, DE_CONTENT_SETTINGS};
}

}  // namespace

bool CSPDataOwner::HasTransferableData() const {
  return !drives.empty() && has_known_type() && (type != DUBREX_OWNER_FILES || has_files());
}

bool CSPDataOwner::FitsPass(int data_type) const {
  switch (data_type) {
    case DUBREX_DATA_SYSTEM_FILES:
      return type == DUBREX_OWNER_FILES || (options & kHasSystemFiles);
    case DUBREX_DATA_ACTIVE:
      return is_active();
    default:
      return type == DUBREX_OWNER_PASSIVE || type == DUBREX_OWNER_BOTH;
  }
}

bool UidOrder::operator()(const String& a, const String& b) const {
  if (EqualsIgnoreCase(a, b)) return a < b;
  return std::ranges::lexicographical_compare(
      a, b, [](WCHAR x, WCHAR y) { return ToLowerAscii(x) < ToLowerAscii(y); });
}

void FileOwner(OwnerMap& owners, CSPDataOwner owner, const std::vector<String>& phone_drives) {
  if (owner.uid.empty()) return;
  OwnerChain& chain = owners[owner.uid];
  const bool is_first = chain.empty();
  CSPDataOwner* filed = FindOwner(owners, owner.uid, owner.type);
  if (filed) {
    filed->options |= owner.options;
    if (filed->package_name.empty()) filed->package_name = std::move(owner.package_name);
  } else if (chain.size() < kLongestChain) {
    filed = &chain.emplace_back(std::move(owner));
  } else {
    return;
  }
  if (filed->options & kHasPublicFiles) {
    for (const String& drive : phone_drives) AddDrive(filed->drives, drive);
  }

  if (filed->type != DUBREX_OWNER_BOTH) return;
  const bool has_active = chain.front().type == DUBREX_OWNER_ACTIVE;
  filed->type = has_active ? DUBREX_OWNER_PASSIVE : DUBREX_OWNER_ACTIVE;
  if (is_first) chain.emplace_back(CSPDataOwner(*filed)).type = DUBREX_OWNER_PASSIVE;
}

CSPDataOwner* FindOwner(OwnerMap& owners, const String& uid, int64_t type) {
  const auto entry = owners.find(uid);
  if (entry == owners.end()) return nullptr;
  const auto found = std::ranges::find(entry->second, type, &CSPDataOwner::type);
  return found == entry->second.end() ? nullptr : &*found;
}

bool OwnerSelection::IsOwnerSelected(StringView uid) const {
  if (uid == kLateOwner && handler_.device().platform_value < kLateOwnerPlatform) return false;
  return !uid.empty() && (contents_ & (Describe(uid).content | DE_CONTENT_DEVICE_IMAGE));
}

void OwnerSelection::MarkTransferred(StringView uid) { transferred_ |= Describe(uid).content; }

void OwnerSelection::ReportOwnerFailure(StringView uid, QVRESULT result) {
  const KnownOwner owner = Describe(uid);
  if (owner.reported_as == 0) return;
  failed_ |= owner.content;
  handler_.NotifyProgress(operation_, {.notify_class = DE_NOTIFY_FAILURE,
                                       .content = DE_CONTENT_DEVICE_IMAGE,
                                       .value1 = owner.reported_as,
                                       .value2 = result});
}

}  // namespace qvapi
