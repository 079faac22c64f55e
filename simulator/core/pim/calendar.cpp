#include "simulator/core/pim/calendar.h"

#include "simulator/core/octets.h"
#include "simulator/core/pim/versit_checks.h"

namespace qvsim {
namespace {

const PimContent kCalendar(PIM_CONTENT_CALENDAR, "calendar", DBMODE_CALENDAR, "text/x-vcalendar",
                           [](Phone& phone) -> PimStore* {
                             return phone.IsFeaturePhone() ? nullptr
                                                           : &phone.Store<SmartphoneCalendar>();
                           });

const PimContent kNotes(PIM_CONTENT_NOTES, "notes", DBMODE_NOTES, {},
                        [](Phone& phone) -> PimStore* {
                          return phone.IsFeaturePhone() ? nullptr : &phone.Store<SmartphoneNotes>();
                        });

const ProfileValues kProperties = {
    "mav",
    {{"pim.calendar.properties",
      "VERSION=1.0, DTSTART, DTEND, SUMMARY:256, DESCRIPTION:256, LOCATION:256, GEO:64, AALARM,"
      "DALARM, RRULE, EXDATE, CATEGORIES=MEETING|PHONE CALL|SPECIAL OCCASION|MISCELLANEOUS,"
      "PRIORITY, STATUS, CLASS=PUBLIC|PRIVATE|CONFIDENTIAL"}},
};

}  // namespace

uint64_t SmartphoneCalendar::Put(const versit::CalendarEntry& entry, uint64_t uid) {
  return table().Put({uid, ToBytes(versit::Write(versit::ToObject(entry)))});
}

uint64_t SmartphoneCalendar::PutText(std::string_view text, uint64_t uid) {
  return table().Put({uid, Accept(ToBytes(text), uid)});
}

Bytes SmartphoneCalendar::Accept(ByteView payload, uint64_t) {
  if (versit::ReadCalendarEntry(AsChars(payload)).item_type == CA_CALENDAR_ITEM_REMINDER) {
    Refuse(PIM_E_BAD_REQUEST);
  }
  CheckDeclaredSizes(phone_.profile(), kCalendar, versit::Parse(AsChars(payload), "VCALENDAR"));
  return Bytes(payload.begin(), payload.end());
}

uint64_t SmartphoneNotes::Put(std::string_view bytes, std::optional<uint64_t> uid) {
  return table().Put({uid.value_or(0), ToBytes(bytes)},
                     uid ? PimTable::Uid::kKeep : PimTable::Uid::kChooseForZero);
}

DatabaseItem SmartphoneNotes::Mirrored(const PimItem& item) {
  return {.uid = item.uid, .folder = item.folder, .text = FromUtf8(AsChars(item.body))};
}

}  // namespace qvsim
