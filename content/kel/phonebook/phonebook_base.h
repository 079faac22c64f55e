#pragma once

#include "content/kel/ruq_content.h"
#include "peers/ruq_phonebook.h"

namespace qvapi {

// A status of a feature phone's phonebook as a result code. A smartphone
// content that reaches a feature phone's phonebook through the PIM access handler gets these too.
QVRESULT MapPhonebookStatus(QVRESULT status);

// What contacts and caller groups share, being memories of one phonebook.
class CKelPhonebookBase : public CKelRuqContent {
 protected:
  using CKelRuqContent::CKelRuqContent;

  // What a reference answers whose local id the item table no longer holds: the item was listed
  // once, and the table has moved on since.
  static constexpr QVRESULT kUnlisted = QV_ERR_REQUEST_FAILED;

  // The result code for an answer of the phone.
  virtual QVRESULT MapStatus(QVRESULT status) const;

  // Whether the phone has nothing where it was asked.
  static bool IsAbsent(QVRESULT status) {
    return status == RUQ_PB_STATUS_NO_ENTRY || status == RUQ_PB_STATUS_EMPTY;
  }

  // A phone's answer while a memory is walked.
  struct WalkedEntry {
    QVRESULT status = QV_OK;
    WORD location = 0;  // Of a group, its number.
    DWORD unique_id = 0;
    String name = {};
  };

  // Asks for the first or the last entry (RUQ_PB_READ_), or for the one after `location`.
  using WalkStep = std::function<WalkedEntry(BYTE mode, WORD location)>;

  // The entries of a memory, each reported to the listeners. Throws the phone's failure, and
  // QV_ERR_CANCELLED.
  std::vector<WalkedEntry> Walk(const WalkStep& step);
};

}  // namespace qvapi
