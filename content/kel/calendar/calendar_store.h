// What a feature phone's calendar and notes share: the stores of the calendar messages, in which
// the phone keeps calendar entries, to-dos and notes under one space of 32-bit entry ids.
#pragma once

#include <vector>

#include "content/kel/ruq_content.h"
#include "peers/ruq_calendar.h"

namespace qvapi {

// The result code for a phone's answer to a calendar message. 0x1306, which leaves nothing done
// where nothing was found, counts as success; the product's own codes pass unchanged.
QVRESULT MapCalendarResult(QVRESULT status);

// The fields of a write request. It owns their texts, and nothing of it goes to the phone.
class EntryRequest {
 public:
  // Most fields go out with their size as their first word; some that phones read with 0.
  enum class FirstWord { kSize, kZero };

  void AddNumber(WORD id, DWORD number, FirstWord first_word = FirstWord::kSize);
  void AddText(WORD id, StringView text, FirstWord first_word = FirstWord::kSize);
  void AddDate(WORD id, const CA_DATA_DATE& date);

  std::span<const RUQ_CAL_FIELD> fields() const { return fields_; }

 private:
  RUQ_CAL_FIELD& Add(WORD id, FirstWord first_word);

  std::vector<RUQ_CAL_FIELD> fields_;
  std::vector<Bstr> texts_;
};

// A content of the calendar messages. A uid is the entry id, sign-extended.
class CKelCalendarStoreBase : public CKelRuqContent {
 public:
  Success DeleteItem(const ItemRef& item) override;

  // The calendar and the notes do not pass on how the phone took the start or the end of its
  // reports, nor that there was no phone to ask.
  Success EnableNotifications(DWORD state) override {
    CodeOfFailure([&] { return CKelRuqContent::EnableNotifications(state); });
    return QV_OK;
  }

 protected:
  CKelCalendarStoreBase() : CKelRuqContent(FolderDepth::kRootOnly) {}

  static Uid UidOfEntry(DWORD entry_id);
  static DWORD EntryIdOf(Uid uid) { return LowWord(uid); }

  // The uids of a store, each reported to the listeners. An empty store has none. Answers the
  // phone's status unmapped, and throws QV_ERR_CANCELLED.
  QVRESULT ListStore(BYTE store, std::vector<Uid>& uids);

  // The entry's fields. Follow it with ThrowIfEntryFailed.
  Exchange<RUQ_CAL_ENTRY> RequestEntry(Uid uid);

  // A read or a write of an entry that the phone does not have did nothing, and says so with
  // QV_ERR_NOT_FOUND. Other failures are thrown mapped.
  static void ThrowIfEntryFailed(QVRESULT status);

  // Writes the entry in place of the one that `uid` names, or with 0 as a new one, and answers the
  // uid of the entry written. Throws as ThrowIfEntryFailed does, and QV_ERR_INVALID_PARAMETER for
  // more fields than a request can count, before anything is sent.
  Uid SendEntry(Uid uid, const EntryRequest& request);

  // Gives the reference the identifier of what was written, and mirrors it.
  QVRESULT CompleteWrite(ItemRef& item, Uid uid, ItemData data);
};

}  // namespace qvapi
