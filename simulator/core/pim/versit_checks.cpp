/*
 * Holds a Versit text against two rules of the phone before it is stored. CheckDeclaredSizes turns
 * the profile's property list into size limits and walks the parsed object and its children with
 * them. TakeDialect parses raw text, looks for a converter's mark and compares the mark with the
 * profile and the item. Both refuse with PIM_E_BAD_REQUEST and keep no state.
 */
#include "simulator/core/pim/versit_checks.h"

#include <algorithm>

#include "peers/vexulink.h"
#include "simulator/core/octets.h"

namespace qvsim {
namespace {

constexpr std::string_view kDialectMark = "X-TARGET";

struct DeclaredSize {
  std::string name;
  size_t most = 0;
};

// An item of the list is NAME[:max size][=value|value...][;parameter...].
std::vector<DeclaredSize> DeclaredSizes(const Profile& profile, const PimContent& content) {
  std::vector<DeclaredSize> sizes;
  for (const String& description : profile.List(content.ProfileKey("properties"))) {
    const std::string text = ToUtf8(description);
    // Cuts parameters first, then values: "TEL:40=HOME|WORK;X" gives "TEL:40", which splits into
    // the name TEL and the limit 40. An item without a size, or with one that is no number, sets
    // no limit.
    const std::string_view head = versit::Tokens(versit::Tokens(text, ";").at(0), "=|").at(0);
    const std::vector<std::string_view> sized = versit::Tokens(head, ":");
    if (sized.size() < 2) continue;
    const std::optional<uint64_t> most = qvapi::ParseUnsigned(FromUtf8(sized[1]));
    if (most) sizes.push_back({versit::ToUpper(sized[0]), static_cast<size_t>(*most)});
  }
  return sizes;
}

// Names are compared exactly, hence the upper-casing in DeclaredSizes. A text as long as its limit
// passes, and an undeclared property may have any length.
void CheckSizes(const std::vector<DeclaredSize>& sizes, const versit::Object& object) {
  for (const versit::Property& property : object.properties) {
    if (property.binary) continue;
    const auto declared = std::ranges::find(sizes, property.name, &DeclaredSize::name);
    if (declared != sizes.end() && property.Text().size() > declared->most) {
      Refuse(PIM_E_BAD_REQUEST);
    }
  }
  for (const versit::Object& child : object.children) CheckSizes(sizes, child);
}

// Those whose every text goes through a converter. Messages go through one on a single platform.
bool EveryCardConverted(DWORD device_type, DWORD platform_value) {
  return device_type == VEXU_DEVICE_MAV_LIST && platform_value >= 10 && platform_value <= 19;
}

bool EveryMessageConverted(DWORD device_type, DWORD platform_value) {
  return device_type == VEXU_DEVICE_MAV_LIST && platform_value == 16;
}

}  // namespace

// A message's status is changed by a text that a converter made for no item.
const Dialect kContactDialect{"VCARD", EveryCardConverted, false};
const Dialect kMessageDialect{"VMSG", EveryMessageConverted, true};

void CheckDeclaredSizes(const Profile& profile, const PimContent& content,
                        const versit::Object& object) {
  CheckSizes(DeclaredSizes(profile, content), object);
}

Bytes TakeDialect(const Profile& profile, const Dialect& dialect, ByteView text, uint64_t uid) {
  const DWORD device_type = profile.Word("device_type");
  const DWORD platform_value = profile.Word("platform_value");
  versit::Object object = versit::Parse(AsChars(text), dialect.object);
  // Only the outermost object's properties are searched, so a mark inside a child does not count.
  const auto mark = std::ranges::find(object.properties, kDialectMark, &versit::Property::name);
  if (mark == object.properties.end()) {
    if (dialect.reads_only_its_own(device_type, platform_value)) Refuse(PIM_E_BAD_REQUEST);
    return Bytes(text.begin(), text.end());
  }
  const std::vector<uint32_t> target = versit::SplitNumbers(mark->value, ';', 4);
  // The mark reads device type, platform, low half and high half of the uid: halves 5 and 1 make
  // 4294967301. Widening before the shift keeps the high half.
  const uint64_t target_uid = uint64_t{target[3]} << 32 | target[2];
  const bool fits = target_uid == uid || (target_uid == 0 && dialect.fits_any_item_unnamed);
  if (target[0] != device_type || target[1] != platform_value || !fits) {
    Refuse(PIM_E_BAD_REQUEST);
  }
  object.properties.erase(mark);
  return ToBytes(versit::Write(object));
}

}  // namespace qvsim
