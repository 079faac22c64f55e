// Connecting, listing and reading.
#include "content/kel/phonebook/contacts.h"

#include "content/core/items/validation.h"
#include "content/kel/conversion.h"

namespace qvapi {
namespace {

constexpr DWORD kNotifications[] = {RUQ_NTF_PB_CHANGED};
constexpr int kMemoryShift = 16;  // In the high word of a uid, above the location.

}  // namespace

CKelPhoneBookContent::CKelPhoneBookContent()
    : CKelPhonebookBase(FolderDepth::kTree, kNotifications) {}

// ---- The connection.

QVRESULT CKelPhoneBookContent::OpenForCapability(const CHLVXDeviceInfo& device,
                                                 DWORD client_version) {
  capability_only_ = true;
  CHLVXDeviceInfo over_any_medium = device;
  over_any_medium.media = QV_MEDIA_ANY;
  return Open(over_any_medium, {.client_version = client_version}).code();
}

Success CKelPhoneBookContent::Connect() {
  if (capability_only_) return ConnectForCapability();
  if (const QVRESULT opened = CKelPhonebookBase::Connect().code(); opened != QV_OK) return opened;

  DWORD media = device().media;
  files_.Open(device_id(), media);
  if (const QVRESULT status = AskMemoryStatus(RUQ_PB_MEMORY_PHONE); status != QV_OK) {
    ThrowError(Failed(MapStatus(status)) ? MapStatus(status) : QV_ERR_REQUEST_FAILED);
  }
  AskMemoryStatus(RUQ_PB_MEMORY_SIM);
  return QV_OK;
}

QVRESULT CKelPhoneBookContent::ConnectForCapability() {
  // Asked for its capability alone, the phone gets a second open at once before its refusal
  // counts. An answer that is not QV_OK, a positive one too, leaves it unconnected.
  QVRESULT opened = CodeOfFailure([&] { return CKelPhonebookBase::Connect(); });
  if (!messages().is_open()) opened = CKelPhonebookBase::Connect().code();
  // Without a status, the request for the capability asks again.
  if (messages().is_open() && AskMemoryStatus(RUQ_PB_MEMORY_PHONE) == QV_OK) {
    AskMemoryStatus(RUQ_PB_MEMORY_SIM);
  }
  return opened;
}

void CKelPhoneBookContent::Disconnect() {
  files_.Close();
  CKelPhonebookBase::Disconnect();
}

QVRESULT CKelPhoneBookContent::AskMemoryStatus(BYTE memory) {
  const Exchange answer(messages(), RUQ_MSG_PB_GET_MEMORY_STATUS,
                        RUQ_PB_MEMORY_STATUS{sizeof(RUQ_PB_MEMORY_STATUS), memory});
  if (answer.status() == QV_OK) {
    (memory == RUQ_PB_MEMORY_SIM ? sim_status_ : phone_status_) = MemoryStatus::From(*answer);
  }
  return answer.status();
}

const MemoryStatus& CKelPhoneBookContent::StatusOf(BYTE memory) const {
  static const MemoryStatus kTakesNothing;
  const auto& status = memory == RUQ_PB_MEMORY_SIM ? sim_status_ : phone_status_;
  return status ? *status : kTakesNothing;
}

void CKelPhoneBookContent::OnPhoneNotification(DWORD id, const void* record) {
  if (id == RUQ_NTF_PB_CHANGED && record &&
      static_cast<const RUQ_PB_CHANGE*>(record)->origin == RUQ_PB_CHANGED_ON_PHONE) {
    PostNotification(CA_NOTIFY_ITEM_CHANGED);
  }
}

// ---- Uids.

Uid CKelPhoneBookContent::EntryAddress::UidOf(WORD answered_location, DWORD answered_id) const {
  return MakeUid(by_unique_id ? 0 : DWORD{memory} << kMemoryShift | answered_location, answered_id);
}

CKelPhoneBookContent::EntryAddress CKelPhoneBookContent::AddressOf(Uid uid) const {
  const auto memory = static_cast<BYTE>(HighWord(uid) >> kMemoryShift);
  if (memory == 0 && access_word() == Access::kFileSystem) {
    return {.by_unique_id = true, .unique_id = LowWord(uid)};
  }
  return {.memory = memory, .location = static_cast<WORD>(HighWord(uid))};
}

// ---- Folders and listings.

Success CKelPhoneBookContent::GetFolderInfo(Folder& root) {
  const auto memory_folder = [&](DWORD id, const WCHAR* name) {
    return Folder{id, kItemFolderAttributes, name, name, MakeId(id)};
  };
  root = MakeRootFolder();
  if (sim_status_) {
    root.subfolders = {memory_folder(kPhoneMemoryFolder, QVTEXT("predefphonememory")),
                       memory_folder(kSimMemoryFolder, QVTEXT("predefsimmemory"))};
  }
  RegisterFolderInfoTree(root);
  return ThrowIfFailed(RegisterFolderTree(root));
}

QVRESULT CKelPhoneBookContent::ListFromPhone(const CFolderIDData& folder, ItemList& items) {
  const auto memory = static_cast<BYTE>(folder.type_word);
  const auto step = [&](BYTE mode, WORD location) {
    const Exchange answer(messages(), RUQ_MSG_PB_READ_ENTRY,
                          RUQ_PB_READ_ENTRY{.size = sizeof(RUQ_PB_READ_ENTRY),
                                            .mode = mode,
                                            .addressing = RUQ_PB_BY_ORDER,
                                            .listing = 1,
                                            .memory = memory,
                                            .location = location});
    return WalkedEntry{answer.status(), answer->location, answer->unique_id};
  };

  const EntryAddress form{memory,
                          memory != RUQ_PB_MEMORY_SIM && access_word() != Access::kMessages};
  std::vector<Uid> uids;
  for (const auto& entry : Walk(step)) uids.push_back(form.UidOf(entry.location, entry.unique_id));
  items = AddListedItems(folder.id, uids);
  if (folder.id == kPhoneMemoryFolder) return QV_OK;  // Its contacts are mirrored under the root.

  const auto read = [&](const ListedItem& item, ItemData data) {
    auto contact = ReadEntry(item.uid);
    return contact ? DeliverRecord(GetContentType(), std::move(*contact), data) : QV_ERR_NOT_FOUND;
  };
  return MirrorListing(folder.uid(), uids, {.read = read});
}

// ---- Reading.

Success CKelPhoneBookContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  ThrowIfFailed(CheckContactReadFormat(data));
  const Uid uid = ResolveUidForRead(item, kUnlisted);
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    if (uid == 0) ThrowError(QV_ERR_NOT_FOUND);

    auto contact = ReadEntry(uid);
    if (!contact) return QV_OK;
    const QVRESULT delivered = DeliverRecord(GetContentType(), std::move(*contact), data);
    // A read that the caller is told failed gives nothing to free: the database's failure to take
    // its copy is not the read's.
    if (delivered == QV_OK) CodeOfFailure([&] { return MirrorContact(uid, data); });
    return delivered;
  });
}

Exchange<RUQ_PB_READ_ENTRY> CKelPhoneBookContent::RequestEntry(Uid uid) {
  const EntryAddress address = AddressOf(uid);
  return {messages(),
          RUQ_MSG_PB_READ_ENTRY,
          {.size = sizeof(RUQ_PB_READ_ENTRY),
           .mode = RUQ_PB_READ_ADDRESSED,
           .addressing = address.by_unique_id ? RUQ_PB_BY_UNIQUE_ID : RUQ_PB_BY_LOCATION,
           .memory = address.memory,
           .location = address.location,
           .unique_id = address.unique_id}};
}

std::optional<Owned<CA_DATA_CONTACT>> CKelPhoneBookContent::ReadEntry(Uid uid) {
  const auto entry = RequestEntry(uid);
  ThrowIfFailed(MapStatus(entry.status()));
  if (entry.status() != QV_OK) return std::nullopt;
  return DecodeEntry(AnsweredSpan(entry->fields, entry->field_count),
                     [this](DWORD value) { return FetchPicture(value); });
}

std::optional<std::vector<BYTE>> CKelPhoneBookContent::FetchPicture(DWORD value) {
  RUQ_PB_ENTRY_FILE request{.size = sizeof request, .value = value};
  if (messages().Send(RUQ_MSG_PB_GET_ENTRY_FILE, &request) != QV_OK) return std::nullopt;
  const Bstr path = Bstr::Adopt(request.path);

  PhoneFileInfo file{.name = String(path.view())};
  PhoneBuffer contents;
  if (!files_.is_open() || files_.Read(file, {}, contents) != QV_OK) return std::nullopt;
  return std::vector(contents.bytes().begin(), contents.bytes().end());
}

QVRESULT CKelPhoneBookContent::MirrorContact(Uid uid, ItemData data) {
  const bool on_sim = AddressOf(uid).memory == RUQ_PB_MEMORY_SIM;
  return MirrorItem(on_sim ? kSimMemoryFolder : 0, {uid, data});
}

}  // namespace qvapi
