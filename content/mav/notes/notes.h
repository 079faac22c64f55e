#pragma once

#include "content/mav/pim_sync_base.h"

namespace qvapi {

// A smartphone's notes: one text each, which the phone keeps in UTF-8 with line ends of its own.
class CMavNotesContent final : public CPIMSyncConnBase {
 public:
  ContentType GetContentType() const override { return ContentType::kNotes; }
  Success GetContentCapability(DWORD target, String& document) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

 private:
  QVRESULT ReadNoteFromHandler(Uid uid, CA_DATA_NOTE& note) const;
  void WriteNoteToHandler(std::optional<Uid> existing, const CA_DATA_NOTE& note);
};

}  // namespace qvapi
