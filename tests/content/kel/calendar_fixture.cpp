#include "tests/content/kel/calendar_fixture.h"

#include <cstdio>

namespace qvtest {

CalendarRecord::CalendarRecord(DWORD item_type, DWORD size) {
  record_.size = size;
  record_.item_type = item_type;
  for (CA_DATA_DATE* date : {&record_.start, &record_.end, &record_.alarm, &record_.repeat_until}) {
    date->size = CA_DATA_DATE_SIZE;
  }
  record_.alarm_state = CA_CALENDAR_ALARM_NONE;
}

CalendarRecord& CalendarRecord::Text(DWORD sub_type, std::string_view text) {
  CA_FIELD_DATA field{CA_FIELD_DATA_SIZE, 0, 16, sub_type, {}};
  field.value.text = texts_.emplace_back(qvapi::FromUtf8(text)).get();
  fields_.push_back(field);
  return *this;
}

CalendarRecord& CalendarRecord::Number(DWORD sub_type, DWORD number) {
  CA_FIELD_DATA field{CA_FIELD_DATA_SIZE, 0, 16, sub_type, {}};
  field.value.number = number;
  fields_.push_back(field);
  return *this;
}

CA_DATA_CALENDAR* CalendarRecord::get() {
  record_.fields = {static_cast<BYTE>(fields_.size()), fields_.empty() ? nullptr : fields_.data()};
  return &record_;
}

std::vector<std::string> FieldsOf(const CA_DATA_CALENDAR& entry) {
  std::vector<std::string> fields;
  for (const CA_FIELD_DATA& field : std::span(entry.fields.fields, entry.fields.count)) {
    char sub_type[16];
    std::snprintf(sub_type, sizeof sub_type, "0x%X=", field.sub_type);
    const bool text = field.sub_type == CA_FIELD_SUB_TYPE_DESCRIPTION ||
                      field.sub_type == CA_FIELD_SUB_TYPE_LOCATION ||
                      field.sub_type == CA_FIELD_SUB_TYPE_DETAILS ||
                      (field.sub_type == CA_FIELD_SUB_TYPE_ITEM_DATA &&
                       entry.item_type != CA_CALENDAR_ITEM_BIRTHDAY &&
                       entry.item_type != CA_CALENDAR_ITEM_ANNIVERSARY);
    fields.push_back(sub_type + (text ? qvapi::ToUtf8(qvapi::ViewOf(field.value.text))
                                      : std::to_string(field.value.number)));
  }
  return fields;
}

std::string DateOf(const CA_DATA_DATE& date) {
  char text[80];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %X %X", date.year, date.month,
                date.day, date.hour, date.minute, date.second,
                static_cast<unsigned>(date.zone_offset), static_cast<unsigned>(date.period_offset));
  return date.size == CA_DATA_DATE_SIZE ? text : std::to_string(date.size) + " " + text;
}

void KelCalendarTest::Make(const qvsim::Settings& overrides) {
  MakePhone("kel-messages", overrides, kId);
}

DWORD KelCalendarTest::Seed(DWORD id, BYTE store, DWORD type,
                            std::vector<qvsim::CalendarField> more) {
  more.insert(more.begin(),
              {PhoneNumber(RUQ_CAL_FIELD_KIND, store), PhoneNumber(RUQ_CAL_FIELD_TYPE, type)});
  return calendar().Put({.id = id, .store = store, .fields = std::move(more)});
}

std::vector<std::string> KelCalendarTest::WrittenFields() {
  std::vector<std::string> written;
  for (const qvsim::Call& call : qvsim::Journal("RUQ_MSG_CAL_WRITE_ENTRY")) {
    written.push_back(qvapi::ToUtf8(call.Text("fields")));
  }
  return written;
}

std::filesystem::path KelCalendarTest::MakeCacheFolder() {
  const std::filesystem::path folder = sandbox_.app_data() / "Dromo" / "AB";
  std::filesystem::create_directories(folder);
  return folder;
}

qvsim::CalendarField PhoneNumber(WORD id, DWORD number) { return {.id = id, .number = number}; }

qvsim::CalendarField PhoneText(WORD id, StringView text) {
  return {.id = id, .text = String(text)};
}

qvsim::CalendarField PhoneDate(WORD id, WORD year, BYTE month, BYTE day, BYTE hour, DWORD offsets) {
  return {.id = id, .date = {year, month, day, hour, 0, 0, 0, offsets, offsets}};
}

}  // namespace qvtest
