#include "tests/backup/kel_fixture.h"

#include "simulator/core/samples.h"
#include "simulator/core/settings/phone_settings.h"

namespace qvtest {

using qvsim::PhonebookField;

const qvsim::Settings kPhonebook = {
    {"phonebook.phone.fields", "0x07,100, 0x0B,96, 0x33,0, 0x43,0, 0x46,100, 0x47,100, 0x4A,240"}};

PhonebookField Text(BYTE code, StringView text) { return {.code = code, .text = String(text)}; }

qvsim::CalendarEntry CalendarEntry(BYTE store, StringView text) {
  RUQ_CAL_DATE start = {.year = 2026, .month = 12, .day = 28, .hour = 9, .second = 30};
  start.zone_offset = 60;
  return {.store = store,
          .fields = {{.id = RUQ_CAL_FIELD_KIND, .number = store},
                     {.id = RUQ_CAL_FIELD_TEXT1, .text = String(text)},
                     {.id = RUQ_CAL_FIELD_START, .date = start},
                     {.id = 0xFF01, .number = 7}}};
}

void AddSettings(qvsim::Phone& phone) {
  qvsim::PhoneSettings& settings = qvsim::SettingsOf(phone);
  settings.bookmarks = {{.value = 4,
                         .kind = 2,
                         .flag = 1,
                         .title = QVTEXT("News"),
                         .address = QVTEXT("https://example.org/")}};
  settings.setting_sets = {{.value = 3,
                            .reserved1 = 7,
                            .reserved2 = 8,
                            .reserved3 = 9,
                            .reserved_bytes1 = {1, 2},
                            .reserved_bytes2 = {3},
                            .block_b_value = 5,
                            .text = QVTEXT("Internet"),
                            .run = {4, 5, 6}}};
  settings.setting_trailer = {1, 2, 3};
  settings.list_value = 6;
  settings.item_lists = {{.flag = 0, .name = QVTEXT("Favourites"), .slots = {4, 7}},
                         {.flag = 1, .name = QVTEXT("Phone's own"), .slots = {9}}};
  settings.items = {{4, {.values = {1, 2, 3, 4}, .number = 44, .text = QVTEXT("first")}},
                    {7, {.values = {5, 6, 7, 8}, .number = 77, .text = QVTEXT("second")}}};
  settings.active_group = 2;
  settings.groups = {{2,
                      {{.id = 3, .reserved = 1, .kind = 1, .number = 30},
                       {.id = 5, .reserved = 0, .kind = RUQ_GSET_TEXT, .text = QVTEXT("ring")}}}};
}

void FillWholePhone(qvsim::Phone& phone) {
  qvsim::Phonebook& book = qvsim::PhonebookOf(phone);
  for (const WORD number : {1, 2}) {
    book.Put({.fields = {Text(RUQ_PB_FIELD_NAME,
                              qvapi::Concat(QVTEXT("group "), qvapi::ToDecimal(number)))},
              .memory = RUQ_PB_MEMORY_GROUPS,
              .location = number});
  }
  book.Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann")),
                       {.code = RUQ_PB_FIELD_GROUP, .number = 2}}});
  qvsim::Calendar& calendar = qvsim::CalendarOf(phone);
  for (const BYTE store : {RUQ_CAL_STORE_ENTRIES, RUQ_CAL_STORE_TODOS, RUQ_CAL_STORE_NOTES}) {
    calendar.Put(CalendarEntry(store, QVTEXT("entry")));
  }
  qvsim::AddSamples(phone, 3, "messages/sms");
  AddSettings(phone);
}

void FillServerPhone(qvsim::Phone& phone) {
  qvsim::PhonebookOf(phone).Put({.fields = {Text(RUQ_PB_FIELD_NAME, QVTEXT("Ann"))}});
  phone.files().Put(QVTEXT("C:\\predefomadm\\profile.cfg"), qvsim::ToBytes("settings"));
  phone.files().Put(QVTEXT("C:\\predefjava\\predefcollections\\game.jar"), qvsim::ToBytes("jar"));
}

}  // namespace qvtest
