/*
 * Turns what a phone holds into sorted lines of text, so that two phones can be compared although
 * their item ids differ. ContentsOf() goes through the kContents table, skips what the device does
 * not serve, and runs the row's reader over the items of each folder. The result is a map from a
 * content name and a folder, split by a space, to the descriptions found there. Differences(),
 * WithoutPictures() and CountsOf() work on this map alone and depend on that key form;
 * Differences() also needs the lists sorted.
 */
#include "tests/backup/phone_contents.h"

#include <qvapi/content.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/content_client.h"

namespace qvtest {
namespace {

using qvapi::ToUtf8;
using qvapi::ViewOf;

// A null text is shown as "(null)", so it does not compare equal to an empty one.
std::string TextOf(BSTR text) { return text ? ToUtf8(ViewOf(text)) : "(null)"; }

// int{} matters for byte-wide members, which a stream would print as characters. Numbers are not
// padded: 9:03:00 comes out as 9:3:0, which is enough for comparing.
std::string DateOf(const CA_DATA_DATE& date) {
  std::ostringstream out;
  out << date.year << "-" << int{date.month} << "-" << int{date.day} << " " << int{date.hour} << ":"
      << int{date.minute} << ":" << int{date.second};
  return out.str();
}

std::string AddressesOf(BYTE count, const CA_MESSAGE_ADDRESS* addresses) {
  std::string text;
  for (BYTE i = 0; i < count; ++i) {
    text += " to " + std::to_string(addresses[i].kind) + ":" + TextOf(addresses[i].address);
  }
  return text;
}

// The explicit length keeps zero bytes inside the data. Null data gives an empty string whatever
// the length says.
std::string BytesOf(const BYTE* data, size_t length) {
  return data ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
}

// Reads one item in `format` into a record of type T and describes it; a failed read is its code.
template <typename T>
std::string ReadRecord(ContentClient& client, const Item& item, DWORD size, DWORD format,
                       const std::function<std::string(const T&)>& describe) {
  // The size goes into the first member and the others start as zero, so the record is in a
  // defined state when it is freed after a failed read.
  T record{size};
  const QVRESULT result = client.Read(item, CA_READ_DEFAULT, format, &record);
  // A failure becomes a description like any other, so an item that is readable on one phone only
  // shows up as a difference and does not stop the comparison.
  const std::string text =
      result == QV_OK ? describe(record) : "read failed: 0x" + ToUtf8(qvapi::ToHex(result));
  // Freed on success and failure alike, and only after describe() has run. What describe() returns
  // must therefore be a copy that does not point into the record.
  CAFreeItemData(client.connection(), format, &record);
  return text;
}

// Its pictures come last, behind kPictureMark.
std::string Contact(ContentClient& client, const Item& item) {
  Fields fields = client.ReadContact(item);
  // The order of fields may differ between phones, so they are sorted by type and value. The first
  // part of the key is false for ordinary fields and true for pictures, which puts pictures last.
  // WithoutPictures() cuts from the first mark to the end and would lose any field behind it.
  std::ranges::sort(fields, [](const Field& a, const Field& b) {
    const auto key = [](const Field& field) {
      return std::tuple(field.sub_type == CA_FIELD_SUB_TYPE_PICTURE, field.sub_type, field.value);
    };
    return key(a) < key(b);
  });
  std::ostringstream out;
  for (const Field& field : fields) {
    if (field.sub_type == CA_FIELD_SUB_TYPE_PICTURE) {
      out << kPictureMark << field.value << "; ";
    } else {
      out << field << "; ";
    }
  }
  return out.str();
}

// A calendar entry as its Versit text, without the lines that name it on one phone only.
std::string CalendarEntry(ContentClient& client, const Item& item) {
  std::string text;
  std::istringstream lines(client.ReadVersit(item));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("X-IRMC-LUID") || line.starts_with("UID")) continue;
    // getline() removes the line feed, which is put back here. A carriage return before it stays
    // part of the line.
    text += line + "\n";
  }
  return text;
}

std::string Note(ContentClient& client, const Item& item) {
  return ReadRecord<CA_DATA_NOTE>(client, item, CA_DATA_NOTE_SIZE, CA_DATA_FORMAT_RECORD,
                                  [](const CA_DATA_NOTE& note) { return TextOf(note.text); });
}

// An SMS or an MMS: its status, date, addresses and bytes.
template <class Message>
std::string MessageOf(ContentClient& client, const Item& item, DWORD size) {
  return ReadRecord<Message>(client, item, size, CA_DATA_FORMAT_RECORD, [](const Message& message) {
    return "status 0x" + ToUtf8(qvapi::ToHex(message.status)) + " " + DateOf(message.date) +
           AddressesOf(message.address_count, message.addresses) + " [" +
           BytesOf(message.data, message.length) + "]";
  });
}

std::string Sms(ContentClient& client, const Item& item) {
  return MessageOf<CA_DATA_MESSAGE>(client, item, CA_DATA_MESSAGE_SIZE);
}

std::string Mms(ContentClient& client, const Item& item) {
  return MessageOf<CA_DATA_MMS>(client, item, CA_DATA_MMS_SIZE);
}

std::string Bookmark(ContentClient& client, const Item& item) {
  return ReadRecord<CA_DATA_BOOKMARK>(client, item, CA_DATA_BOOKMARK_SIZE, CA_DATA_FORMAT_RECORD,
                                      [](const CA_DATA_BOOKMARK& bookmark) {
                                        return TextOf(bookmark.title) + " " + TextOf(bookmark.url) +
                                               " " + TextOf(bookmark.text);
                                      });
}

// A group's members are the contacts' ids on its own phone: their number is what compares.
std::string CallerGroup(ContentClient& client, const Item& item) {
  return ReadRecord<CA_DATA_CALLER_GROUP>(
      client, item, CA_DATA_CALLER_GROUP_SIZE, CA_DATA_FORMAT_RECORD,
      [](const CA_DATA_CALLER_GROUP& group) {
        return TextOf(group.name) + " with " + std::to_string(group.member_count);
      });
}

// Entries are listed in the playlist's own order, so a changed order counts as a difference.
std::string PlaylistOf(const CA_PLAYLIST& playlist) {
  std::string text = TextOf(playlist.name) + " " + TextOf(playlist.mime_type) + " " +
                     std::to_string(playlist.value) + ":";
  for (DWORD i = 0; i < playlist.entry_count; ++i) {
    text += " " + TextOf(playlist.entries[i].name) + "=" + TextOf(playlist.entries[i].location);
  }
  return text;
}

std::string SynchronisedFile(ContentClient& client, const Item& item) {
  return ReadRecord<CA_DATA_FILE>(
      client, item, CA_DATA_FILE_SIZE, CA_DATA_FORMAT_RECORD, [](const CA_DATA_FILE& file) {
        std::string text = TextOf(file.name) + " kind " + std::to_string(file.details_kind);
        const bool listed =
            file.details_kind == CA_FILE_KIND_PLAYLIST || file.details_kind == CA_FILE_KIND_ALBUM;
        // The playlist pointer is read only for the two kinds that carry one, and even then it may
        // be null.
        if (listed && file.details.playlist) text += " " + PlaylistOf(*file.details.playlist);
        return text;
      });
}

// One row of the table that drives ContentsOf(). The name must not contain a space, because
// CountsOf() cuts the key at the first one, and WithoutPictures() looks for the word "contacts"
// followed by a space.
struct Content {
  DWORD content;
  const char* name;
  std::string (*read)(ContentClient&, const Item&);
};

constexpr Content kContents[] = {
    {CA_CONTENT_CONTACTS, "contacts", Contact},
    {CA_CONTENT_CALLER_GROUPS, "groups", CallerGroup},
    {CA_CONTENT_CALENDAR, "calendar", CalendarEntry},
    {CA_CONTENT_NOTES, "notes", Note},
    {CA_CONTENT_SMS, "sms", Sms},
    {CA_CONTENT_MMS, "mms", Mms},
    {CA_CONTENT_BOOKMARKS, "bookmarks", Bookmark},
    {CA_CONTENT_FILES, "files", SynchronisedFile},
};

// Tries to open a connection and closes it at once. Any failure to open counts as not served, and
// ContentsOf() then leaves the content out altogether.
bool Serves(const WCHAR* device_id, DWORD content) {
  DWORD media = QV_MEDIA_ANY;
  CAHANDLE probe = nullptr;
  if (QVOpenCA(device_id, &media, content, &probe) != QV_OK) return false;
  QVCloseCA(probe);
  return true;
}

// Each folder's id and its name below the root, like "Work\Old".
std::vector<std::pair<DWORD, std::string>> FoldersOf(ContentClient& client) {
  std::vector<std::pair<DWORD, std::string>> folders;
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  if (CAGetFolderInfo(client.connection(), &root) != QV_OK) return {{0, "(no folders)"}};
  // A lambda cannot call itself by name, so it is handed to itself as the last argument. A folder
  // is added before its subfolders.
  const auto walk = [&](const CA_FOLDER_INFO& folder, const std::string& above,
                        const auto& self) -> void {
    const std::string name = above + ToUtf8(ViewOf(folder.name));
    folders.emplace_back(folder.folder_id, name);
    for (DWORD i = 0; i < folder.subfolder_count; ++i) {
      self(folder.subfolders[i], name + "\\", self);
    }
  };
  walk(root, "", walk);
  // Releases the structure that walk() reads, so it has to follow the walk. The names in the
  // result are copies.
  CAFreeFolderInfoStructure(&root);
  return folders;
}

// For messages only: line feeds become "|", other unprintable characters become ".", and the text
// is cut at 400 characters. The comparison uses the full text, so two lines that look alike here
// can still differ further on.
std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text.substr(0, 400)) {
    shown += c == '\n'                                     ? std::string("|")
             : std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                           : std::string(".");
  }
  return text.size() > 400 ? shown + "..." : shown;
}

}  // namespace

PhoneContents ContentsOf(qvsim::Phone&, const WCHAR* device_id) {
  PhoneContents contents;
  // The library must be ready before the first probe and may end only after the last client is
  // gone, which the loop's scope sees to.
  CAAPI_Initialize(CAAPI_VERSION, 0);
  for (const Content& content : kContents) {
    if (!Serves(device_id, content.content)) continue;
    ContentClient client(device_id, content.content);
    for (const auto& [id, folder] : FoldersOf(client)) {
      // The reference creates the key even if the folder has no items, so the loss of an empty
      // folder is noticed too.
      std::vector<std::string>& items = contents[std::string(content.name) + " " + folder];
      for (const Item& item : client.List(id).items) items.push_back(content.read(client, item));
      std::ranges::sort(items);
    }
  }
  CAAPI_Terminate(0);
  return contents;
}

// Empty when both sides match. An item that changed appears twice, as lost in its old form and as
// added in its new one. Duplicates count: two equal items before and one after give one lost line.
std::string Differences(const PhoneContents& source, const PhoneContents& target) {
  // Static because the lambda below returns a reference, which must stay valid after the lambda
  // ends.
  static const std::vector<std::string> kNone;
  const auto items = [](const PhoneContents& contents, const std::string& folder) -> const auto& {
    const auto found = contents.find(folder);
    return found == contents.end() ? kNone : found->second;
  };
  std::set<std::string> folders;
  for (const auto& [folder, _] : source) folders.insert(folder);
  for (const auto& [folder, _] : target) folders.insert(folder);
  std::ostringstream out;
  for (const std::string& folder : folders) {
    if (!source.contains(folder)) out << "folder added: " << folder << "\n";
    if (!target.contains(folder)) out << "folder lost: " << folder << "\n";
    const std::vector<std::string>& before = items(source, folder);
    const std::vector<std::string>& after = items(target, folder);
    std::vector<std::string> lost, added;
    // set_difference() requires both ranges in ascending order, which ContentsOf() and
    // WithoutPictures() ensure.
    std::ranges::set_difference(before, after, std::back_inserter(lost));
    std::ranges::set_difference(after, before, std::back_inserter(added));
    for (const std::string& item : lost)
      out << "lost in " << folder << ": " << Printable(item) << "\n";
    for (const std::string& item : added)
      out << "added in " << folder << ": " << Printable(item) << "\n";
  }
  return out.str();
}

PhoneContents WithoutPictures(const PhoneContents& contents, size_t& pictured) {
  PhoneContents without = contents;
  std::set<std::string> with_picture;  // A contact may be listed in two folders.
  for (auto& [folder, items] : without) {
    if (!folder.starts_with("contacts ")) continue;
    for (std::string& item : items) {
      const size_t picture = item.find(kPictureMark);
      if (picture == std::string::npos) continue;
      // Stored before the cut, so contacts are told apart by their full description, picture
      // included.
      with_picture.insert(item);
      item.erase(picture);
    }
    // Cutting the ends off can change the order, so the list is sorted again for Differences().
    std::ranges::sort(items);
  }
  pictured = with_picture.size();
  return without;
}

std::map<std::string, size_t> CountsOf(const PhoneContents& contents) {
  std::map<std::string, size_t> counts;
  for (const auto& [folder, items] : contents) {
    // Adds up the folders of one content: "sms A" with 2 items and "sms B" with 3 give 5 for
    // "sms". An item listed in two folders counts twice, and a content with only empty folders
    // still gets an entry of 0.
    counts[folder.substr(0, folder.find(' '))] += items.size();
  }
  return counts;
}

}  // namespace qvtest
