// Which kinds of entry the phone keeps, with the lengths of their texts.
#include "content/core/capability/builder.h"
#include "content/core/capability/cache.h"
#include "content/kel/calendar/calendar.h"

namespace qvapi {
namespace {

// From these, a to-do has a second text.
constexpr DWORD kTodoDetailsClient = 43;
constexpr BYTE kTodoDetailsMajor = 5;
constexpr BYTE kTodoDetailsMinor = 7;
constexpr DWORD kTodoDetailsPlatform = 919;  // And from this, the document says so.

// The types that take the phone's limit for the first text as their description length, whether or
// not the phone listed them. The to-do is left out because AddTodos reads its limits from a
// separate list.
constexpr DWORD kEveryEntryType[] = {CA_CALENDAR_ITEM_MEETING,  CA_CALENDAR_ITEM_CALL,
                                     CA_CALENDAR_ITEM_BIRTHDAY, CA_CALENDAR_ITEM_MEMO,
                                     CA_CALENDAR_ITEM_REMINDER, CA_CALENDAR_ITEM_ANNIVERSARY};

// The major version is the second-lowest byte and the minor the lowest; the upper 16 bits play no
// part. With client version 43, 0x0507 and 0x0600 pass and 0x0506 does not.
bool HasTodoDetails(DWORD calendar_version, DWORD client_version) {
  const auto major = static_cast<BYTE>(calendar_version >> 8);
  const auto minor = static_cast<BYTE>(calendar_version);
  return client_version >= kTodoDetailsClient && static_cast<WORD>(calendar_version) != 0 &&
         (major > kTodoDetailsMajor || (major == kTodoDetailsMajor && minor >= kTodoDetailsMinor));
}

// Sets `anniversaries` when the phone lists that type. AddTextLimits needs the flag, so this has
// to run first.
void AddEntryTypes(const RUQ_CAL_STORE_INFO& stores, CContentCapabilityBase& capability,
                   bool& anniversaries) {
  for (const DWORD type : AnsweredSpan(stores.entry_types, stores.entry_type_count)) {
    switch (type) {
      case RUQ_CAL_TYPE_MEETING:
        capability.AddItemType(CA_CALENDAR_ITEM_MEETING, stores.meeting_value);
        break;
      case RUQ_CAL_TYPE_CALL:
      case RUQ_CAL_TYPE_BIRTHDAY:
      case RUQ_CAL_TYPE_MEMO:
      case RUQ_CAL_TYPE_REMINDER:
        // The phone's number goes in as the item type without a lookup, so these four kinds depend
        // on both sides numbering them alike.
        capability.AddItemType(type);
        break;
      case RUQ_CAL_TYPE_ANNIVERSARY:
        capability.AddItemType(CA_CALENDAR_ITEM_ANNIVERSARY);
        anniversaries = true;
        break;
      // A type without a case adds nothing and does not fail the listing, so a phone may answer
      // with kinds that this switch does not name.
      default:
        break;
    }
  }
}

void AddTextLimits(const RUQ_CAL_STORE_INFO& stores, bool anniversaries,
                   CContentCapabilityBase& capability) {
  for (const RUQ_CAL_TEXT_LIMIT& limit :
       AnsweredSpan(stores.text_limits, stores.text_limit_count)) {
    switch (limit.field_id) {
      case RUQ_CAL_LIMIT_TEXT1:
        for (const DWORD type : kEveryEntryType) {
          capability.AddItemTypeField(type, CA_FIELD_SUB_TYPE_DESCRIPTION, limit.max_length);
        }
        // An anniversary's details travel in the phone's first text, as SubTypeOfText in the codec
        // has it, so they share that text's limit. They are announced only if the phone listed the
        // type.
        if (anniversaries) {
          capability.AddItemTypeField(CA_CALENDAR_ITEM_ANNIVERSARY, CA_FIELD_SUB_TYPE_DETAILS,
                                      limit.max_length);
        }
        break;
      case RUQ_CAL_LIMIT_LOCATION:
        capability.AddItemTypeField(CA_CALENDAR_ITEM_MEETING, CA_FIELD_SUB_TYPE_LOCATION,
                                    limit.max_length);
        break;
      case RUQ_CAL_LIMIT_CALL_NUMBER:
        capability.AddItemTypeField(CA_CALENDAR_ITEM_CALL, CA_FIELD_SUB_TYPE_ITEM_DATA,
                                    limit.max_length);
        break;
      default:
        break;
    }
  }
}

// Only the presence of the phone's list of to-do stores matters.
void AddTodos(const RUQ_CAL_STORE_INFO& stores, bool todo_details,
              CContentCapabilityBase& capability) {
  // Without a to-do store the type itself stays out of the capability, and the to-do text limits
  // are not looked at.
  if (AnsweredSpan(stores.todos, stores.todo_count).empty()) return;
  constexpr DWORD kTodo = CA_CALENDAR_ITEM_TODO;
  capability.AddItemType(kTodo, stores.todo_value);
  for (const RUQ_CAL_TEXT_LIMIT& limit :
       AnsweredSpan(stores.todo_text_limits, stores.todo_text_limit_count)) {
    if (limit.field_id == RUQ_CAL_LIMIT_TEXT1) {
      capability.AddItemTypeField(kTodo, CA_FIELD_SUB_TYPE_DESCRIPTION, limit.max_length);
      // Priority and status are numbers and go in with a length of 0. They hang on the entry for
      // the first text: a phone that gives no limit for it gets the to-do type without either of
      // them.
      capability.AddItemTypeField(kTodo, CA_FIELD_SUB_TYPE_TODO_PRIORITY, 0);
      capability.AddItemTypeField(kTodo, CA_FIELD_SUB_TYPE_TODO_STATUS, 0);
    } else if (limit.field_id == RUQ_CAL_LIMIT_TEXT2 && todo_details) {
      capability.AddItemTypeField(kTodo, CA_FIELD_SUB_TYPE_ITEM_DATA, limit.max_length);
    }
  }
}

}  // namespace

CContentCapabilityBase CKelCalendarContent::CollectCapability(CapabilityDeviceParams& params,
                                                              bool& extended_recurrence) {
  const Exchange stores(messages(), RUQ_MSG_CAL_GET_STORE_INFO,
                        RUQ_CAL_STORE_INFO{.size = sizeof(RUQ_CAL_STORE_INFO)});
  ThrowIfFailed(MapCalendarResult(stores.status()));

  const bool todo_details = HasTodoDetails(stores->version, client_version());
  params.todo_item_data = todo_details && device().platform_value >= kTodoDetailsPlatform;
  const std::span recurrences = AnsweredSpan(stores->recurrences, stores->recurrence_count);
  // A phone that lists the daily repeat counts as having extended recurrence; its other listed
  // values do not matter here.
  extended_recurrence = std::ranges::count(recurrences, DWORD{RUQ_CAL_REPEAT_DAILY}) != 0;

  CContentCapabilityBase capability;
  bool anniversaries = false;
  AddEntryTypes(*stores, capability, anniversaries);
  AddTextLimits(*stores, anniversaries, capability);
  AddTodos(*stores, todo_details, capability);
  // Reached with nothing added when the phone lists no known type and no to-do store. That ends in
  // an error, not in an empty document.
  if (!capability.HasItemTypes()) ThrowError(QV_ERR_REQUEST_FAILED);
  return capability;
}

Success CKelCalendarContent::GetContentCapability(DWORD, String& document) {
  CapabilityDeviceParams params(*this);
  const CapabilityCache cache(CachedDocument::kFeaturePhoneCalendar, params);
  // `params` is captured by reference because CollectCapability changes it, and
  // BuildCalendarCapability must get the changed values. Collecting therefore has to come before
  // building.
  document = cache.ReadOrBuild([&] {
    bool extended_recurrence = false;
    const CContentCapabilityBase capability = CollectCapability(params, extended_recurrence);
    return capability.BuildCalendarCapability(params, extended_recurrence);
  });
  return QV_OK;
}

}  // namespace qvapi
