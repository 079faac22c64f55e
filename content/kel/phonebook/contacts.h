#pragma once

#include "content/kel/phonebook/entry_codec.h"
#include "content/kel/phonebook/phonebook_base.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {

class CContentCapabilityBase;

// The contacts of a feature phone's own memory and of its SIM.
//
// A uid has the entry's unique id in its low word. Its high word is the memory and the location,
// except in the own memory of a phone with file-system access, whose entries go by unique id alone.
class CKelPhoneBookContent final : public CKelPhonebookBase {
 public:
  CKelPhoneBookContent();

  // In place of Open, for a smartphone content that wants only the capability of a feature phone.
  // The document is then that of a smartphone's store, and is not cached here.
  QVRESULT OpenForCapability(const CHLVXDeviceInfo& device, DWORD client_version);

  ContentType GetContentType() const override { return ContentType::kContacts; }
  QVRESULT CheckFieldOperationSupport() override { return QV_OK; }
  Success GetContentCapability(DWORD target, String& document) override;
  Success GetVersitCapability(DWORD target, CA_DATA_VERSIT& sample) override;

  Success GetFolderInfo(Folder& root) override;
  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;

  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;
  QVRESULT CheckFieldsKept(const ItemRef& item, ItemData data, size_t& left_out) override;

  Success BeginCommit() override;
  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  Success DeleteItem(const ItemRef& item) override;
  Success WriteField(const ItemRef& item, const CA_FIELD_DATA& field) override;
  Success DeleteField(const ItemRef& item, const CA_FIELD_DATA& key) override;
  Success EndCommit() override;

 private:
  // An entry as requests name it: by its location, or without one by its unique id.
  struct EntryAddress {
    BYTE memory = RUQ_PB_MEMORY_PHONE;
    bool by_unique_id = false;
    WORD location = RUQ_PB_NO_LOCATION;
    DWORD unique_id = 0;

    // The uid of the entry that the phone has answered for this memory.
    Uid UidOf(WORD answered_location, DWORD answered_id) const;
  };

  Success Connect() override;
  void Disconnect() override;
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) override;
  void OnPhoneNotification(DWORD id, const void* record) override;

  // ---- contacts.cpp
  QVRESULT ConnectForCapability();
  QVRESULT AskMemoryStatus(BYTE memory);  // Answers the phone's status.
  const MemoryStatus& StatusOf(BYTE memory) const;
  EntryAddress AddressOf(Uid uid) const;
  Exchange<RUQ_PB_READ_ENTRY> RequestEntry(Uid uid);
  std::optional<Owned<CA_DATA_CONTACT>> ReadEntry(Uid uid);  // Nothing when the phone sent none.
  std::optional<std::vector<BYTE>> FetchPicture(DWORD value);
  QVRESULT MirrorContact(Uid uid, ItemData data);

  // ---- contacts_write.cpp
  EntryAddress AddressForWrite(const ItemRef& item, Uid uid);
  Uid ResolveUidForField(const ItemRef& item);
  std::optional<Uid> SendFields(DWORD message, const EntryAddress& address,
                                std::span<RUQ_PB_FIELD> fields);
  QVRESULT SendDeletion(DWORD message, const EntryAddress& address, BYTE position, BYTE code);
  void MarkPreferredFields(const CA_DATA_CONTACT& contact, Uid uid);
  void RefreshMirror(Uid uid);

  // ---- contacts_capability.cpp
  CContentCapabilityBase CollectCapability();

  PhoneFileSystem files_;  // For pictures; the content does without when it cannot be opened.
  std::optional<MemoryStatus> phone_status_;
  std::optional<MemoryStatus> sim_status_;
  bool capability_only_ = false;
};

}  // namespace qvapi
