// Which calendar fields the phone takes, from its device information.
#include <initializer_list>

#include "content/core/capability/cache.h"
#include "content/mav/calendar/calendar.h"

namespace qvapi {
namespace {

using Layout = DeviceInformation::Layout;

constexpr DWORD kMeeting = CA_CALENDAR_ITEM_MEETING;
constexpr DWORD kBirthday = CA_CALENDAR_ITEM_BIRTHDAY;
constexpr DWORD kMemo = CA_CALENDAR_ITEM_MEMO;
constexpr DWORD kTodo = CA_CALENDAR_ITEM_TODO;

constexpr StringView kCalendarType = QVTEXT("text/x-vcalendar");

// A phone states 256 for a text of any length; these are the lengths that it really keeps.
constexpr DWORD kUnstatedLength = 256;
constexpr DWORD kShortTextLength = 160;
constexpr DWORD kLongTextLength = 160'000;

// What the first list phone really keeps.
constexpr DWORD kFirstListPhoneShortText = 256;
constexpr DWORD kFirstListPhoneLongText = 16'000;

struct ItemTypeField {
  DWORD item_type;
  DWORD sub_type;
};

// What a property of a flat document is given, which states no lengths.
enum class FlatLength { kShortText, kLongText, kNotRead };

// The fields that each property of the device information stands for.
struct PropertyFields {
  StringView property;
  std::initializer_list<ItemTypeField> fields;
  DWORD unstated_length;  // What "MaxSize" 256 means.
  FlatLength flat_length;
};

const PropertyFields kPropertyFields[] = {
    {QVTEXT("SUMMARY"),
     {{kMeeting, CA_FIELD_SUB_TYPE_DESCRIPTION},
      {kBirthday, CA_FIELD_SUB_TYPE_DESCRIPTION},
      {kMemo, CA_FIELD_SUB_TYPE_DESCRIPTION},
      {kTodo, CA_FIELD_SUB_TYPE_DESCRIPTION}},
     kShortTextLength,
     FlatLength::kShortText},
    {QVTEXT("DESCRIPTION"),
     {{kMeeting, CA_FIELD_SUB_TYPE_ITEM_DATA},
      {kMemo, CA_FIELD_SUB_TYPE_ITEM_DATA},
      {kTodo, CA_FIELD_SUB_TYPE_ITEM_DATA},
      {kBirthday, CA_FIELD_SUB_TYPE_DETAILS}},
     kLongTextLength,
     FlatLength::kLongText},
    {QVTEXT("LOCATION"),
     {{kMeeting, CA_FIELD_SUB_TYPE_LOCATION}},
     kShortTextLength,
     FlatLength::kShortText},
    {QVTEXT("GEO"),
     {{kMeeting, CA_FIELD_SUB_TYPE_GEO_INFO}},
     kUnstatedLength,
     FlatLength::kNotRead},
};

const PropertyFields* FindPropertyFields(StringView property) {
  for (const PropertyFields& row : kPropertyFields) {
    if (EqualsIgnoreCase(row.property, property)) return &row;
  }
  return nullptr;
}

// A flat document names its properties without lengths. Its descriptions take the length of the
// short text named before them, as the phones have always been described.
class FlatLengths {
 public:
  explicit FlatLengths(const CalendarDevice& device)
      : first_list_phone_(device.UnderstatesTextLengths()) {}

  DWORD LengthOf(FlatLength length) {
    if (length == FlatLength::kShortText) {
      return last_short_ = first_list_phone_ ? kFirstListPhoneShortText : kShortTextLength;
    }
    return first_list_phone_ ? kFirstListPhoneLongText : last_short_;
  }

 private:
  const bool first_list_phone_;
  DWORD last_short_ = 0;
};

DWORD NestedLength(const PropertyFields& row, const DeviceProperty& property) {
  return property.max_size == kUnstatedLength ? row.unstated_length : property.max_size;
}

}  // namespace

Success CMavCalendarContent::GetContentCapability(DWORD, String& document) {
  const CapabilityDeviceParams params(*this);
  document = CapabilityCache(CachedDocument::kSmartphoneCalendar, params).ReadOrBuild([&] {
    return BuildCapability();
  });
  return QV_OK;
}

String CMavCalendarContent::BuildCapability() {
  const CalendarDevice phone = quirks();
  const Layout layout = phone.InformationLayout();
  const DeviceInformation information(FindDeviceInfoFile(),
                                      DeviceInformation::Names::kAnyAsciiCase);
  if (!information.Describes(Layout::kNested, kCalendarType) &&
      (layout != Layout::kFlat || !information.Describes(Layout::kFlat, kCalendarType))) {
    ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  }

  CContentCapabilityBase capability;
  capability.ReadCalendarItemTypes(device_id());
  FlatLengths flat_lengths(phone);
  for (const DeviceProperty& property : information.ReadProperties(layout, kCalendarType)) {
    const PropertyFields* row = FindPropertyFields(property.name);
    const bool flat = layout == Layout::kFlat;
    if (!row || (flat && row->flat_length == FlatLength::kNotRead)) continue;
    const DWORD length =
        flat ? flat_lengths.LengthOf(row->flat_length) : NestedLength(*row, property);
    for (const ItemTypeField& field : row->fields) {
      capability.AddItemTypeField(field.item_type, field.sub_type, length);
    }
  }
  capability.AddItemTypeField(kTodo, CA_FIELD_SUB_TYPE_TODO_PRIORITY, 0);
  capability.AddItemTypeField(kTodo, CA_FIELD_SUB_TYPE_TODO_STATUS, 0);

  return capability.BuildCalendarCapability(CapabilityDeviceParams(*this),
                                            phone.HasExtendedRecurrence());
}

}  // namespace qvapi
