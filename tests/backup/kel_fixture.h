// What the tests of feature phones' own backup put on their phones.
#pragma once

#include "simulator/core/calendar/calendar.h"
#include "simulator/core/phone/phone.h"
#include "simulator/core/phonebook/phonebook.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {

// The phone memory takes the fields of these tests.
extern const qvsim::Settings kPhonebook;

qvsim::PhonebookField Text(BYTE code, StringView text);
qvsim::CalendarEntry CalendarEntry(BYTE store, StringView text);

// Bookmarks, setting sets, item lists and grouped settings.
void AddSettings(qvsim::Phone& phone);

// Groups, contacts, entries in all three calendar stores, messages, bookmarks and settings.
void FillWholePhone(qvsim::Phone& phone);

// A contact and files of the settings and of the applications, for a phone's backup server.
void FillServerPhone(qvsim::Phone& phone);

}  // namespace qvtest
