#include "simulator/core/backup/backed_up_store.h"

#include "simulator/core/octets.h"
#include "simulator/core/pim/handler_copy.h"

namespace qvsim {
namespace {

std::vector<const BackedUpStore*>& TheStores() {
  static std::vector<const BackedUpStore*> stores;
  return stores;
}

const BackedUpStore kContacts("contacts", QVTEXT("C:\\System\\Data\\Contacts\\Contacts.cdb"),
                              QVTEXT("10003a73"), PIM_CONTENT_CONTACTS);
const BackedUpStore kGroups("groups", QVTEXT("C:\\System\\Data\\Contacts\\Groups.cdb"),
                            QVTEXT("101f4cce"), PIM_CONTENT_CALLER_GROUPS);
// The owners of the messages and of the bookmarks are those that a secure backup files under
// their contents.
const BackedUpStore kSms("sms", QVTEXT("C:\\System\\Mail\\Sms.dat"), QVTEXT("1000484b"),
                         PIM_CONTENT_SMS);
const BackedUpStore kSmsFolders("folders of sms", QVTEXT("C:\\System\\Mail\\SmsFolders.dat"),
                                QVTEXT("2001FE79"), PIM_CONTENT_SMS);
const BackedUpStore kMms("mms", QVTEXT("C:\\System\\Mail\\Mms.dat"), QVTEXT("100058db"),
                         PIM_CONTENT_MMS);
const BackedUpStore kMmsFolders("folders of mms", QVTEXT("C:\\System\\Mail\\MmsFolders.dat"),
                                QVTEXT("2002A542"), PIM_CONTENT_MMS);
const BackedUpStore kBookmarks("bookmarks", QVTEXT("C:\\System\\Data\\Bookmarks.db"),
                               QVTEXT("10008d38"), PIM_CONTENT_BOOKMARKS);
const BackedUpStore kBookmarkFolders("bookmark folders",
                                     QVTEXT("C:\\System\\Data\\BookmarkFolders.db"),
                                     QVTEXT("1020728e"), PIM_CONTENT_BOOKMARKS);
const BackedUpStore kCalendar("calendar", QVTEXT("C:\\System\\Data\\Agenda\\Calendar"),
                              QVTEXT("10005901"), PIM_CONTENT_CALENDAR);
const BackedUpStore kNotes("notes", QVTEXT("C:\\System\\Data\\Agenda\\Notes"), QVTEXT("10005907"),
                           PIM_CONTENT_NOTES);
// The playlists and albums of the synchronised files belong to no content of the backup list, so
// only its whole-device image takes them; a secure backup files their owner under other data.
const BackedUpStore kPlaylists("files", QVTEXT("C:\\System\\Data\\Playlists.db"),
                               QVTEXT("2000b1f4"), PIM_CONTENT_FILES);

}  // namespace

BackedUpStore::BackedUpStore(std::string table, StringView listed_file, StringView owner_uid,
                             DWORD content_bit)
    : table(std::move(table)),
      listed_file(listed_file),
      owner_uid(owner_uid),
      content_bit(content_bit) {
  TheStores().push_back(this);
}

const std::vector<const BackedUpStore*>& BackedUpStore::All() { return TheStores(); }

// The count keeps the image of an empty store from being no data at all.
Bytes BackedUpStore::Save(Phone& phone) const {
  const std::vector<PimItem> items = PimTable(phone, table).All();
  Bytes image;
  AppendLittleEndian<uint64_t>(image, items.size());
  for (const PimItem& item : items) {
    const uint64_t numbers[] = {item.uid, item.folder, item.format, item.body.size()};
    for (const uint64_t number : numbers) AppendLittleEndian(image, number);
    image.insert(image.end(), item.body.begin(), item.body.end());
  }
  return image;
}

void BackedUpStore::Load(Phone& phone, ByteView image) const {
  const auto number = [&] { return FromLittleEndian(TakeFront(image, sizeof(uint64_t))); };
  PimTable items(phone, table);
  Transaction transaction(phone.database());
  for (const uint64_t uid : items.Uids()) items.Delete(uid);
  for (uint64_t left = number(); left > 0; --left) {
    PimItem item = {.uid = number(), .folder = number(), .format = static_cast<DWORD>(number())};
    const ByteView body = TakeFront(image, number());
    item.body.assign(body.begin(), body.end());
    items.Put(std::move(item), PimTable::Uid::kKeep);
  }
  transaction.Commit();
  // A phone's handler sees its own store replaced by a restore: its copy and the phone database
  // hold the restored items at once, where what the phone's user changes waits for a refresh.
  const PimContent* const content = PimContent::Find(content_bit);
  if (content && content->store_of(phone)) HandlerCopy(phone, content_bit).Refresh();
}

}  // namespace qvsim
