// A content of two parts, such as the calendar's entries and notes, or SMS and MMS.
#pragma once

#include <array>
#include <functional>

#include "backup/handlers/content_type/handler.h"

namespace qvapi {

struct ContentPart {
  DWORD part;
  std::function<QVRESULT()> run;
  bool end_tells_result = false;  // Its end notification carries its result.
};

struct PartRules {
  QVRESULT unrun = QV_ERR_NOT_FOUND;  // The result of a part that does not run.
  bool second_speaks = false;         // Whose failure speaks when both fail.
  // Instead, the part that ran last gives the content's result, unless `first_success_wins` and
  // the first part succeeded.
  bool last_ran_speaks = false;
  bool first_success_wins = false;
};

// Runs the requested parts in order, each between its begin and end notifications, the second
// only while the first has not ended the pass. A fatal result of either part is the content's;
// otherwise the rules say whose failure is. Answers what of that result ends the pass, as
// CheckStepResult leaves it; what a part throws passes through, with the ends told.
QVRESULT RunParts(CDECTHandler& handler, DWORD content, DWORD requested,
                  const std::array<ContentPart, 2>& parts, PartRules rules);

// Restores a calendar section in folder form, folder by folder by name. Answers the content's
// result, what ends the pass and a failure to reach the phone's calendar included; only a damaged
// section is thrown, which FromSection answers.
QVRESULT RestoreCalendarFolders(CDECTHandler& handler, std::span<const DWORD> folders);

}  // namespace qvapi
