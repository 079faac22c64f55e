#pragma once

#include "content/mav/device_information.h"
#include "content/mav/pim_sync_base.h"

namespace qvapi {

// The contacts of a smartphone, or of a feature phone that has a PIM access handler. They travel as
// vCards.
class CMavPhoneBookContent final : public CPIMSyncConnBase {
 public:
  ContentType GetContentType() const override { return ContentType::kContacts; }
  Success GetContentCapability(DWORD target, String& document) override;
  Success GetVersitCapability(DWORD target, CA_DATA_VERSIT& sample) override;

  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;

 private:
  // ---- contacts.cpp
  Owned<CA_DATA_VERSIT> EncodeContact(CA_DATA_CONTACT& contact, Uid uid) const;
  Owned<CA_DATA_VERSIT> EncodeInDialect(const CA_DATA_CONTACT& contact, Uid uid) const;
  std::optional<Owned<CA_DATA_VERSIT>> Reencode(ByteView text, Uid uid) const;

  // ---- capability.cpp
  DeviceInformation LoadDeviceInfoDocument();
  String BuildCapability();
  ConnectionOwner OpenFeaturePhoneContacts(DWORD target) const;
};

}  // namespace qvapi
