// A smartphone's SMS and MMS: messages in the phone's own folders and in those of its user, which
// lie in "MyFolders". The public functions are what the phone's user, or the network, does.
#pragma once

#include "simulator/core/pim/store.h"

namespace qvsim {

// Folder paths match without regard to case. A message that is sent goes straight into "Sent". The
// profile's "pim.<content>.withheld_folders" leaves some of the phone's own folders out.
class SmartphoneMessages : public FolderStore {
 public:
  std::vector<PimFolder> Folders() override;
  DatabaseItem Mirrored(const PimItem& item) override;

  // Answers the uid. Refuses with PIM_E_NOT_FOUND for a folder that the phone lacks.
  uint64_t Put(StringView folder, ByteView body, DWORD format = PIM_FORMAT_DEFAULT);

  // A message arrives in the inbox, unread, and the messaging service tells of it.
  uint64_t Receive(ByteView body);

  // Like "MyFolders\Work". Answers the folder's number.
  uint64_t AddFolder(StringView path);

  std::optional<PimItem> Find(uint64_t uid) { return items_.Find(uid); }
  String FolderPath(uint64_t number);  // Empty for a folder that is gone.

 protected:
  SmartphoneMessages(Phone& phone, DWORD content_bit, BYTE message_kind);

  // Refuses what is no message of the store's kind, and answers what is kept of one written for the
  // item `uid` (0 for a new one).
  virtual Bytes Accept(ByteView body, uint64_t uid) = 0;

 private:
  SmartphoneMessages(Phone& phone, const PimContent& content, BYTE message_kind);

  uint64_t Keep(PimItem item);
  uint64_t AddItem(const PimChange& change) override;
  uint64_t ReplaceItem(const PimChange& change) override;
  void CreateFolder(StringView path) override;
  void CheckFolderDeletion(StringView path) override;
  void CheckFolderRenaming(StringView path, StringView new_path) override;

  const PimContent& content_;
  const BYTE message_kind_;
};

// A written vMessage is kept as it came, once it has parsed, but for the mark of the converter that
// made it for this phone (`TakeDialect`).
class SmartphoneSms final : public SmartphoneMessages {
 public:
  explicit SmartphoneSms(Phone& phone);

 private:
  Bytes Accept(ByteView body, uint64_t uid) override;
};

// A message is its PDU, which must at least begin like one.
class SmartphoneMms final : public SmartphoneMessages {
 public:
  explicit SmartphoneMms(Phone& phone);

 private:
  Bytes Accept(ByteView body, uint64_t uid) override;
};

}  // namespace qvsim
