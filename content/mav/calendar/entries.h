// How the smartphone families keep calendar entries: the checks of an entry that is to be written,
// and what reading and writing change in it for each family.
#pragma once

#include "content/core/items/records.h"
#include "content/mav/device_information.h"
#include "frame/device/device_info.h"

namespace qvapi {

// A phone's calendar quirks, each named by what the phone does.
class CalendarDevice {
 public:
  CalendarDevice(const CHLVXDeviceInfo& device, DWORD client_version)
      : device_(device), client_version_(client_version) {}

  // Early list phones and secure phones keep all-day entries and to-dos due on a day in floating
  // time, and early list phones end a repeated memo at five to, or one minute to, midnight.
  bool KeepsDaysFloating() const;
  bool EndsRepeatsBeforeMidnight() const { return device_.IsEarlyListPhone(); }

  // Later list phones keep every time as local time.
  bool KeepsLocalTimes() const;

  // Secure phones keep a to-do's start in UTC, and those of the listed types end an all-day
  // entry one second before the next day begins.
  bool KeepsTodoStartsInUtc() const { return device_.device_type == VEXU_DEVICE_MAV_SECURE; }
  bool EndsDaysInclusively() const;

  // Keyboard phones count to-do priorities 1, 3 and 5.
  bool ScalesPriorities() const { return device_.device_type == VEXU_DEVICE_MAV_KEYBOARD; }

  // Some list phones take a to-do without a start or an end, for clients that know of it.
  bool TakesUndatedTodos(const CA_DATA_CALENDAR& entry) const;

  // Whether a caller's text is decoded, adjusted and encoded again before it is written.
  bool RewritesWrittenText() const { return KeepsLocalTimes() || ScalesPriorities(); }

  // ---- What the phone's device information says, and how its capability document is made.

  DeviceInformation::Layout InformationLayout() const;

  // The first list phone keeps longer texts than its device information says.
  bool UnderstatesTextLengths() const;

  // Exceptions and rules beyond the plain ones.
  bool HasExtendedRecurrence() const;

  const CHLVXDeviceInfo& device() const { return device_; }
  DWORD client_version() const { return client_version_; }

 private:
  const CHLVXDeviceInfo& device_;
  const DWORD client_version_;
};

// ---- Checks

// Whether the entry may be buffered for writing. QV_ERR_INVALID_PARAMETER, or
// QV_ERR_INVALID_POINTER for a location record that is missing.
QVRESULT ValidateCalendarRecord(const CA_DATA_CALENDAR& entry, const CalendarDevice& device);

// ---- Adjustments. They work on a record that the library owns.

// What a read from the phone or from the database changes in a record. A birthday also loses its
// extension, which newer clients do not expect there.
void AdjustCalendarReadRecord(CA_DATA_CALENDAR& entry, const CalendarDevice& device);

// What a write changes in a record before it is converted.
void AdjustCalendarWriteRecord(CA_DATA_CALENDAR& entry, const CalendarDevice& device);

// The same, for the phones that rewrite a caller's text, on the entry decoded from it.
void AdjustCalendarWriteText(CA_DATA_CALENDAR& entry, const CalendarDevice& device);

// Whether the write of a memo, birthday or anniversary, as a caller's text when `as_text`, or
// else as a record, keeps it at its day alone and so drops the time of day of its start or end.
bool DropsTimeOfDay(const CA_DATA_CALENDAR& entry, const CalendarDevice& device, bool as_text);

// Between the records' priorities 1 to 3 and the phone's 1, 3 and 5. Other values stay. False for
// an entry that is not a to-do.
bool MapTodoPriorityFromPhone(CA_DATA_CALENDAR& entry);
bool MapTodoPriorityToPhone(CA_DATA_CALENDAR& entry);

}  // namespace qvapi
