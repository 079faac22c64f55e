#pragma once

#include <deque>

#include "simulator/core/calendar/calendar.h"
#include "tests/support/content_client.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

// A caller's calendar record that owns what it points to.
class CalendarRecord {
 public:
  explicit CalendarRecord(DWORD item_type = 0, DWORD size = CA_DATA_CALENDAR_SIZE);
  CalendarRecord(const CalendarRecord&) = delete;

  CalendarRecord& Text(DWORD sub_type, std::string_view text);
  CalendarRecord& Number(DWORD sub_type, DWORD number);

  CA_DATA_CALENDAR* get();
  CA_DATA_CALENDAR* operator->() { return get(); }

 private:
  CA_DATA_CALENDAR record_{};
  std::vector<CA_FIELD_DATA> fields_;
  std::deque<qvapi::Bstr> texts_;
};

// The fields of a record like "0x300=Ann", with numbers in decimal.
std::vector<std::string> FieldsOf(const CA_DATA_CALENDAR& entry);

// Like "2026-05-01 00:00:00 FFFF FFFF", as the simulator's journal shows dates; the size word
// first when it is not 20.
std::string DateOf(const CA_DATA_DATE& date);

// What a caller sees of an entry, in one text.
std::string DescribeEntry(const CA_DATA_CALENDAR& entry);

class KelCalendarTest : public PhoneTest {
 protected:
  static constexpr const WCHAR* kId = QVTEXT("AB");

  void Make(const qvsim::Settings& overrides = {});
  qvsim::Calendar& calendar() { return qvsim::CalendarOf(phone(kId)); }

  // Seeds an entry as the phone's user would; kind and type come first.
  DWORD Seed(DWORD id, BYTE store, DWORD type, std::vector<qvsim::CalendarField> more = {});

  // The decoded fields of each write, in order.
  static std::vector<std::string> WrittenFields();
  static size_t CountOf(std::string_view message) { return qvsim::Journal(message).size(); }

  std::filesystem::path MakeCacheFolder();
};

qvsim::CalendarField PhoneNumber(WORD id, DWORD number);
qvsim::CalendarField PhoneText(WORD id, StringView text);
qvsim::CalendarField PhoneDate(WORD id, WORD year, BYTE month, BYTE day, BYTE hour = 0,
                               DWORD offsets = 0);

// An entry of each kind that the phone keeps, with every field that it can have.
struct SeededEntry {
  const char* name;
  BYTE store;
  DWORD type;
  std::vector<qvsim::CalendarField> fields;
};
std::vector<SeededEntry> EveryKindOfEntry();

// A phone with EveryKindOfEntry.
class CalendarRoundTripFixture : public KelCalendarTest {
 protected:
  void SetUp() override;

  // Each entry, read as a Versit text, written back and read again, is the same text.
  void ExpectVersitRoundTrips();
};

}  // namespace qvtest
