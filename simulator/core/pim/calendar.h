// A smartphone's calendar and notes. The public functions are what its user does.
#pragma once

#include "simulator/core/pim/store.h"
#include "simulator/core/versit/items.h"

namespace qvsim {

// A written vCalendar is kept as it came, once it has parsed, and handed out as the phone's own:
// the phone database gets it unchanged too. The phone has no reminders, and its texts are no longer
// than its device information says.
class SmartphoneCalendar final : public TableStore {
 public:
  explicit SmartphoneCalendar(Phone& phone) : TableStore(phone, PIM_CONTENT_CALENDAR) {}

  // Adds or replaces, and answers the uid. For 0 it chooses one.
  uint64_t Put(const versit::CalendarEntry& entry, uint64_t uid = 0);

  // An entry as the phone writes it.
  uint64_t PutText(std::string_view text, uint64_t uid = 0);

 private:
  Bytes Accept(ByteView payload, uint64_t uid) override;
};

// A note is its text in UTF-8, of any bytes that a client sends. The phone database keeps it as
// text.
class SmartphoneNotes final : public TableStore {
 public:
  explicit SmartphoneNotes(Phone& phone) : TableStore(phone, PIM_CONTENT_NOTES) {}

  // Adds or replaces, and answers the uid. Some phones have a note "0", which this can make.
  uint64_t Put(std::string_view bytes, std::optional<uint64_t> uid = std::nullopt);

  DatabaseItem Mirrored(const PimItem& item) override;

 private:
  Bytes Accept(ByteView payload, uint64_t) override {
    return Bytes(payload.begin(), payload.end());
  }
};

}  // namespace qvsim
