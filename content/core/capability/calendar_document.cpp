#include <qvapi/content.h>

#include <algorithm>
#include <initializer_list>

#include "content/core/capability/builder.h"
#include "content/core/capability/document.h"
#include "frame/device/connectivity.h"

namespace qvapi {
namespace {

constexpr DWORD kMeeting = CA_CALENDAR_ITEM_MEETING;
constexpr DWORD kCall = CA_CALENDAR_ITEM_CALL;
constexpr DWORD kBirthday = CA_CALENDAR_ITEM_BIRTHDAY;
constexpr DWORD kMemo = CA_CALENDAR_ITEM_MEMO;
constexpr DWORD kReminder = CA_CALENDAR_ITEM_REMINDER;
constexpr DWORD kTodo = CA_CALENDAR_ITEM_TODO;
constexpr DWORD kAnniversary = CA_CALENDAR_ITEM_ANNIVERSARY;

constexpr CapabilityId kItemTypes[] = {
    QV_CAPABILITY_ID(CA_CALENDAR_ITEM_MEETING),     QV_CAPABILITY_ID(CA_CALENDAR_ITEM_CALL),
    QV_CAPABILITY_ID(CA_CALENDAR_ITEM_BIRTHDAY),    QV_CAPABILITY_ID(CA_CALENDAR_ITEM_MEMO),
    QV_CAPABILITY_ID(CA_CALENDAR_ITEM_REMINDER),    QV_CAPABILITY_ID(CA_CALENDAR_ITEM_TODO),
    QV_CAPABILITY_ID(CA_CALENDAR_ITEM_ANNIVERSARY),
};

// The fields that are shown when a phone reports them.
constexpr CapabilityId kFields[] = {
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_GEO_INFO),
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_DESCRIPTION),
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_LOCATION),
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_ITEM_DATA),
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TODO_PRIORITY),
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_TODO_STATUS),
    QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_DETAILS),
};

constexpr CapabilityId kPriorities[] = {
    QV_CAPABILITY_ID(CA_CALENDAR_TODO_PRIORITY_HIGH),
    QV_CAPABILITY_ID(CA_CALENDAR_TODO_PRIORITY_NORMAL),
    QV_CAPABILITY_ID(CA_CALENDAR_TODO_PRIORITY_LOW),
};

constexpr CapabilityId kStatuses[] = {
    QV_CAPABILITY_ID(CA_CALENDAR_TODO_STATUS_NEEDS_ACTION),
    QV_CAPABILITY_ID(CA_CALENDAR_TODO_STATUS_COMPLETED),
};

constexpr CapabilityId kStartDate = {1000, QVTEXT("START_DATE")};
constexpr CapabilityId kStartTime = {1001, QVTEXT("START_TIME")};
constexpr CapabilityId kEndDate = {1002, QVTEXT("END_DATE")};
constexpr CapabilityId kEndTime = {1003, QVTEXT("END_TIME")};
constexpr CapabilityId kAlarmTime = {1004, QVTEXT("ALARM_DATE_TIME")};
constexpr CapabilityId kRuleTime = {1005, QVTEXT("RULE_DATE_TIME")};

constexpr StringView kUtc = QVTEXT("utc");
constexpr StringView kLocal = QVTEXT("local");

struct RuleLimits {
  CapabilityId rule;
  DWORD basic_interval;  // Of a feature phone without extended recurrence.
  DWORD extended_interval;
  DWORD smartphone_interval;
};

constexpr RuleLimits kRules[] = {
    {QV_CAPABILITY_ID(CA_CALENDAR_RECURRENCE_DAILY), 1, 365, 365},
    {QV_CAPABILITY_ID(CA_CALENDAR_RECURRENCE_WEEKLY), 2, 52, 52},
    {QV_CAPABILITY_ID(CA_CALENDAR_RECURRENCE_MONTHLY), 1, 12, 12},
    {QV_CAPABILITY_ID(CA_CALENDAR_RECURRENCE_YEARLY), 1, 1, 5},
};

// The first client versions that are told of these.
constexpr DWORD kTimeFormatVersion = 40;  // Also recurring to-dos and exceptions.
constexpr DWORD kFolderDepthVersion = 41;
constexpr DWORD kOpenEndedVersion = 43;

constexpr DWORD kFirstEarlyListPlatform = 10;
constexpr DWORD kLateLocationLength = 256;

CapabilityId Find(std::span<const CapabilityId> ids, DWORD value) {
  const auto found = std::ranges::find(ids, value, &CapabilityId::value);
  return found == ids.end() ? CapabilityId{value, {}} : *found;
}

// An item type to which an element may apply.
struct Applies {
  DWORD item_type;
  bool holds = true;
  StringView time_format = {};
};

class CalendarWriter {
 public:
  CalendarWriter(std::span<const CapabilityItemTypeEntry> item_types,
                 const CapabilityDeviceParams& device, bool extended_recurrence)
      : item_types_(item_types), device_(device), extended_(extended_recurrence) {}

  void Write(const CapabilityElement& root) const {
    if (smart_ && device_.client_version >= kFolderDepthVersion &&
        device_.platform_value >= kCalendarFoldersPlatform) {
      root.Add(QVTEXT("calendar_folder_depth"), QVTEXT("unlimited"));
    }
    AddItemTypes(root.Add(QVTEXT("calendar_item_types")));
    AddFields(root.Add(QVTEXT("field_data")));
    AddDateFields(root.Add(QVTEXT("date_time_info")));

    // Callers have always got this remark as text.
    const CapabilityElement rules = root.Add(
        QVTEXT("recurrency_info"), QVTEXT("<!-- The minimum possible interval value is 1 -->"));
    for (const RuleLimits& limits : kRules) AddRule(rules, limits);

    AddCapacity(root.Add(QVTEXT("content_capacity")));
    if (device_.client_version >= kTimeFormatVersion) {
      root.Add(QVTEXT("recurrency_exception_info"))
          .AddFlag(QVTEXT("recurrency_exception_allowed"), extended_);
    }
  }

 private:
  const CapabilityItemTypeEntry* FindItemType(DWORD item_type) const {
    const auto found =
        std::ranges::find(item_types_, item_type, &CapabilityItemTypeEntry::item_type);
    return found == item_types_.end() ? nullptr : &*found;
  }

  static CapabilityElement AddFieldType(const CapabilityElement& parent, CapabilityId id) {
    return parent.Add(QVTEXT("field_type"), id);
  }

  void AddAppliesTo(const CapabilityElement& parent, std::initializer_list<Applies> list) const {
    for (const Applies& applies : list) {
      if (!applies.holds) continue;
      const CapabilityElement element =
          parent.Add(QVTEXT("applies_to"), Find(kItemTypes, applies.item_type));
      if (!applies.time_format.empty() && device_.client_version >= kTimeFormatVersion) {
        element.SetAttribute(QVTEXT("time_format"), applies.time_format);
      }
    }
  }

  void AddAppliesToAll(const CapabilityElement& parent) const {
    AddAppliesTo(parent, {{kMeeting},
                          {kCall, feature_},
                          {kReminder, feature_},
                          {kBirthday, birthdays_},
                          {kMemo},
                          {kTodo},
                          {kAnniversary, anniversaries_}});
  }

  bool MayRecur(DWORD item_type) const {
    if (item_type == kTodo) return smart_ && extended_;
    return item_type == kBirthday ? smart_ : item_type != kAnniversary;
  }

  void AddItemTypes(const CapabilityElement& parent) const {
    for (const CapabilityItemTypeEntry& entry : item_types_) {
      const CapabilityElement element =
          parent.Add(QVTEXT("item_type"), Find(kItemTypes, entry.item_type));
      element.AddFlag(QVTEXT("recurrency_allowed"), MayRecur(entry.item_type));
      if (device_.client_version >= kOpenEndedVersion) {
        element.AddFlag(QVTEXT("open_ended_support"), entry.item_type == kTodo && timed_todos_);
      }
    }
  }

  // Each field is shown once, with the length of the first item type that has it.
  void AddFields(const CapabilityElement& parent) const {
    std::vector<DWORD> shown;
    DWORD description_length = 0;
    for (const CapabilityItemTypeEntry& entry : item_types_) {
      for (const CapabilityFieldPair& field : entry.fields) {
        const CapabilityId id = Find(kFields, field.sub_type);
        if (id.id.empty() || std::ranges::count(shown, field.sub_type) > 0) continue;
        shown.push_back(field.sub_type);
        if (field.sub_type == CA_FIELD_SUB_TYPE_DESCRIPTION) description_length = field.max_length;
        DescribeField(AddFieldType(parent, id), field);
      }
    }
    AddSyncOption(parent);
    if (feature_ && device_.todo_item_data && description_length > 0) {
      const CapabilityElement element =
          AddFieldType(parent, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_ITEM_DATA));
      AddTextLimits(element, description_length, true);
      AddAppliesTo(element, {{kTodo}});
    }
  }

  static void AddTextLimits(const CapabilityElement& field, DWORD max_length, bool may_be_empty) {
    field.AddMaxLength(max_length);
    field.AddFlag(QVTEXT("allow_empty_value"), may_be_empty);
  }

  void DescribeField(const CapabilityElement& element, const CapabilityFieldPair& field) const {
    switch (field.sub_type) {
      case CA_FIELD_SUB_TYPE_DESCRIPTION:
        AddTextLimits(element, field.max_length, smart_);
        return AddAppliesToAll(element);
      case CA_FIELD_SUB_TYPE_LOCATION:
        AddTextLimits(element, late_ ? kLateLocationLength : field.max_length, smart_);
        return AddAppliesTo(element, {{kMeeting}, {kMemo, early_ || late_}});
      case CA_FIELD_SUB_TYPE_ITEM_DATA:
        AddTextLimits(element, field.max_length, smart_);
        if (smart_) return AddAppliesTo(element, {{kMeeting}, {kMemo}, {kTodo}});
        return AddAppliesTo(element,
                            {{kCall}, {kBirthday, birthdays_}, {kAnniversary, anniversaries_}});
      case CA_FIELD_SUB_TYPE_DETAILS:
        AddTextLimits(element, field.max_length, smart_);
        return AddAppliesTo(element,
                            {{kBirthday, smart_ && birthdays_}, {kAnniversary, anniversaries_}});
      case CA_FIELD_SUB_TYPE_TODO_PRIORITY:
        AddAppliesTo(element, {{kTodo}});
        return element.AddPossibleValues(kPriorities);
      case CA_FIELD_SUB_TYPE_TODO_STATUS:
        AddAppliesTo(element, {{kTodo}});
        return element.AddPossibleValues(kStatuses);
      case CA_FIELD_SUB_TYPE_GEO_INFO:
        element.AddMaxLength(field.max_length);
        return AddAppliesTo(element, {{kMeeting}});
    }
  }

  void AddSyncOption(const CapabilityElement& parent) const {
    const CapabilityElement element =
        AddFieldType(parent, QV_CAPABILITY_ID(CA_FIELD_SUB_TYPE_SYNC_OPTION));
    element.AddFlag(QVTEXT("field_support"), smart_);
    if (!smart_) return;
    AddAppliesTo(element, {{kMeeting}, {kBirthday, birthdays_}, {kMemo}, {kTodo}});
    element.AddSyncOptions();
  }

  void AddDateFields(const CapabilityElement& parent) const {
    const bool utc_todos = feature_ || timed_todos_;
    const StringView todo_format = utc_todos ? kUtc : kLocal;
    const StringView all_day_format = early_ ? kLocal : kUtc;
    const auto add_time = [&](CapabilityId id, std::initializer_list<Applies> further) {
      const CapabilityElement element = AddFieldType(parent, id);
      AddAppliesTo(element,
                   {{kMeeting, true, kUtc}, {kCall, feature_, kUtc}, {kReminder, feature_, kUtc}});
      AddAppliesTo(element, further);
    };

    AddAppliesToAll(AddFieldType(parent, kStartDate));
    add_time(kStartTime, {{kTodo, utc_todos, kUtc}});
    AddAppliesToAll(AddFieldType(parent, kEndDate));
    add_time(kEndTime, {{kTodo, utc_todos, kUtc}});
    add_time(kAlarmTime, {{kBirthday, birthdays_, kUtc},
                          {kMemo, true, kUtc},
                          {kTodo, true, todo_format},
                          {kAnniversary, anniversaries_, kUtc}});
    add_time(kRuleTime, {{kBirthday, smart_ && birthdays_, all_day_format},
                         {kMemo, true, all_day_format},
                         {kTodo, recurring_todos_, todo_format}});
  }

  void AddRule(const CapabilityElement& parent, const RuleLimits& limits) const {
    const bool weekly = limits.rule.value == CA_CALENDAR_RECURRENCE_WEEKLY;
    const bool yearly = limits.rule.value == CA_CALENDAR_RECURRENCE_YEARLY;
    const bool has_positions = yearly || limits.rule.value == CA_CALENDAR_RECURRENCE_MONTHLY;
    const bool counts_positions =
        smart_ ? device_.platform_value != kFirstEarlyListPlatform : extended_;
    const DWORD feature_interval = extended_ ? limits.extended_interval : limits.basic_interval;

    const CapabilityElement element = AddFieldType(parent, limits.rule);
    AddAppliesTo(element, {{kMeeting},
                           {kCall, feature_},
                           {kReminder, feature_},
                           {kMemo},
                           {kBirthday, yearly && smart_ && birthdays_},
                           {kTodo, recurring_todos_}});
    element.Add(QVTEXT("interval_max_value"),
                ToDecimal(smart_ ? limits.smartphone_interval : feature_interval));
    element.AddFlag(QVTEXT("recurrence_by_day"),
                    weekly ? smart_ || extended_ : has_positions && smart_);
    element.AddFlag(QVTEXT("recurrence_by_position"), has_positions && counts_positions);
    if (has_positions && late_) element.AddFlag(QVTEXT("recurrence_by_position_and_day"), false);
  }

  CapabilityElement AddItemLimit(const CapabilityElement& parent, DWORD item_type) const {
    const CapabilityItemTypeEntry* entry = FindItemType(item_type);
    const bool limited = entry && entry->max_item_count != 0;
    const CapabilityElement element = parent.Add(QVTEXT("max_item_count"));
    element.Add(QVTEXT("value"), limited ? ToDecimal(entry->max_item_count) : QVTEXT("unlimited"));
    return element;
  }

  void AddCapacity(const CapabilityElement& parent) const {
    AddAppliesTo(AddItemLimit(parent, kMeeting), {{kMeeting},
                                                  {kCall, feature_},
                                                  {kReminder, feature_},
                                                  {kMemo},
                                                  {kBirthday, birthdays_},
                                                  {kAnniversary, anniversaries_}});
    AddAppliesTo(AddItemLimit(parent, kTodo), {{kTodo}});
  }

  const std::span<const CapabilityItemTypeEntry> item_types_;
  const CapabilityDeviceParams& device_;
  const bool extended_;  // Recurrence.

  // Which store serves the calendar, and what sets its generation apart.
  const bool smart_ = device_.HasSmartphoneStore();
  const bool feature_ = !smart_;
  const bool early_ = smart_ && device_.IsEarlyListPhone();
  const bool late_ = smart_ && device_.HasCalendarFolders();
  const bool timed_todos_ = early_ && device_.platform_value != kFirstEarlyListPlatform;
  const bool recurring_todos_ = smart_ && extended_ && device_.client_version >= kTimeFormatVersion;
  const bool birthdays_ = FindItemType(kBirthday) != nullptr;
  const bool anniversaries_ = FindItemType(kAnniversary) != nullptr;
};

}  // namespace

void CContentCapabilityBase::AddItemType(DWORD item_type, DWORD max_item_count) {
  item_types_.push_back({item_type, max_item_count, {}});
}

void CContentCapabilityBase::AddItemTypeField(DWORD item_type, DWORD sub_type, DWORD max_length) {
  const auto entry = std::ranges::find(item_types_, item_type, &CapabilityItemTypeEntry::item_type);
  if (entry != item_types_.end()) entry->fields.push_back({sub_type, max_length});
}

void CContentCapabilityBase::ReadCalendarItemTypes(StringView device_id) {
  static constexpr DWORD kReported[] = {kMeeting, kMemo, kBirthday, kTodo};
  static constexpr PropertyKey kKeys[] = {
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_AptSupported")},
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_EveSupported")},
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_AnnSupported")},
      {VEXU_PROPERTY_TEXT, QVTEXT("DMO_TodoSupported")},
  };
  std::vector<PropertyValue> values;
  ThrowIfFailed(DeviceManager(device_id).QueryProperties(kKeys, values));
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    if (values[i] == QVTEXT("1")) AddItemType(kReported[i]);
  }
}

String CContentCapabilityBase::BuildCalendarCapability(const CapabilityDeviceParams& device,
                                                       bool extended_recurrence) const {
  if (item_types_.empty()) return {};
  const auto root =
      CapabilityElement::NewDocument({CA_CONTENT_CALENDAR, QVTEXT("CA_TARGET_CALENDAR")});
  CalendarWriter(item_types_, device, extended_recurrence).Write(root);
  return root.DocumentText();
}

}  // namespace qvapi
