// Every content of a phone, backed up by content type and restored onto an empty phone.
#include <qvapi/content.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "backup/handlers/common/content_parts.h"
#include "simulator/core/messages/file_messages.h"
#include "simulator/core/pim/messages.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/backup/qvk_builder.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

using testing::Not;

constexpr DWORD kAllContents =
    DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS;
constexpr DWORD kAllParts = DE_SUB_CALENDAR_ENTRIES | DE_SUB_NOTES | DE_SUB_SMS | DE_SUB_MMS;
constexpr DWORD kClearAll = qvapi::kClearBit;

class ContentRoundTripTest : public BackupTest {
 protected:
  QVRESULT Run(DWORD options, DWORD clear = 0, DWORD contents = kAllContents) {
    log_.Clear();
    const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                    .ct_content = contents,
                                    .ct_sub = kAllParts,
                                    .clear_first = clear};
    return options == DE_CONTENT_BACKUP ? DEBackup(session_, options, &what, path_.c_str())
                                        : DERestore(session_, options, &what, path_.c_str());
  }

  static bool Serves(const WCHAR* device_id, DWORD content) {
    DWORD media = QV_MEDIA_ANY;
    CAHANDLE probe = nullptr;
    if (QVOpenCA(device_id, &media, content, &probe) != QV_OK) return false;
    QVCloseCA(probe);
    return true;
  }

  // The number of items in each folder of a content, by the folders' names. Nothing for a
  // content that the phone does not serve.
  std::map<std::string, size_t> Counts(const WCHAR* device_id, DWORD content) {
    std::map<std::string, size_t> counts;
    if (!Serves(device_id, content)) return counts;
    ContentClient client(device_id, content);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    if (CAGetFolderInfo(client.connection(), &root) != QV_OK) return counts;
    std::vector<std::pair<DWORD, std::string>> folders;
    const auto walk = [&](const CA_FOLDER_INFO& folder, const auto& self) -> void {
      folders.emplace_back(folder.folder_id, qvapi::ToUtf8(qvapi::ViewOf(folder.name)));
      for (DWORD i = 0; i < folder.subfolder_count; ++i) self(folder.subfolders[i], self);
    };
    walk(root, walk);
    CAFreeFolderInfoStructure(&root);
    for (const auto& [id, name] : folders) {
      const size_t count = client.List(id).items.size();
      if (count) counts[name] += count;
    }
    return counts;
  }

  // The fields of every contact, sorted; `keep` chooses the fields that count.
  std::vector<Fields> Contacts(const WCHAR* device_id,
                               const std::function<bool(const Field&)>& keep = {}) {
    const auto before = [](const Field& a, const Field& b) {
      return std::tie(a.sub_type, a.value) < std::tie(b.sub_type, b.value);
    };
    ContentClient client(device_id, CA_CONTENT_CONTACTS);
    std::vector<Fields> contacts;
    for (const Item& item : client.List().items) {
      Fields fields = client.ReadContact(item);
      if (keep) std::erase_if(fields, std::not_fn(keep));
      std::ranges::sort(fields, before);
      contacts.push_back(std::move(fields));
    }
    std::ranges::sort(contacts, [&](const Fields& a, const Fields& b) {
      return std::ranges::lexicographical_compare(a, b, before);
    });
    return contacts;
  }

  // The Versit objects of a content, sorted.
  std::vector<std::string> Objects(const WCHAR* device_id, DWORD content) {
    ContentClient client(device_id, content);
    std::vector<std::string> objects;
    for (const Item& item : client.List().items) objects.push_back(client.ReadVersit(item));
    std::sort(objects.begin(), objects.end());
    return objects;
  }
};

TEST_F(ContentRoundTripTest, EveryContentArrives) {
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String source = qvapi::FromUtf8(std::string(profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(profile) + "-2");
    qvsim::AddSamples(MakePhone(profile, {}, source), 3);
    Open(source.c_str());
    ASSERT_EQ(Run(DE_CONTENT_BACKUP), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
    EXPECT_EQ(CheckFile(), QV_OK);

    OpenNewPhone(profile, {}, target.c_str());
    ASSERT_EQ(Run(DE_CONTENT_RESTORE), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
    // Pictures too, which both families take from a PC.
    const std::vector<Fields> contacts = Contacts(source.c_str());
    ASSERT_TRUE(std::ranges::any_of(contacts, [](const Fields& fields) {
      return std::ranges::count(fields, DWORD{CA_FIELD_SUB_TYPE_PICTURE}, &Field::sub_type) != 0;
    }));
    EXPECT_EQ(Contacts(target.c_str()), contacts);
    for (const DWORD content :
         {CA_CONTENT_CONTACTS, CA_CONTENT_CALLER_GROUPS, CA_CONTENT_CALENDAR, CA_CONTENT_NOTES,
          CA_CONTENT_SMS, CA_CONTENT_MMS, CA_CONTENT_BOOKMARKS}) {
      SCOPED_TRACE(content);
      auto expected = Counts(source.c_str(), content);
      expected.erase("predefoutbox");
      EXPECT_THAT(expected, Not(IsEmpty()));  // Both families serve every content.
      EXPECT_EQ(Counts(target.c_str(), content), expected);
    }
    EXPECT_EQ(Objects(target.c_str(), CA_CONTENT_CALENDAR),
              Objects(source.c_str(), CA_CONTENT_CALENDAR));
  }
}

// What the memory of a feature phone reached by requests alone keeps of a contact: one name, the
// first and last names joined by a blank, and no company, birthday or picture.
void KeepWhatTheMemoryLists(Fields& fields) {
  const auto text = [&](DWORD sub_type) {
    const auto found = std::ranges::find(fields, sub_type, &Field::sub_type);
    return found == fields.end() ? std::string() : found->value;
  };
  const std::string first = text(CA_FIELD_SUB_TYPE_FN);
  const std::string last = text(CA_FIELD_SUB_TYPE_LN);
  std::erase_if(fields, [](const Field& field) {
    return field.sub_type == CA_FIELD_SUB_TYPE_FN || field.sub_type == CA_FIELD_SUB_TYPE_LN ||
           field.sub_type == CA_FIELD_SUB_TYPE_COMPANY ||
           field.sub_type == CA_FIELD_SUB_TYPE_BIRTHDAY ||
           field.sub_type == CA_FIELD_SUB_TYPE_PICTURE;
  });
  if (!first.empty() || !last.empty()) {
    const std::string joined = first.empty() || last.empty() ? first + last : first + " " + last;
    fields.push_back({CA_FIELD_SUB_TYPE_NAME, joined});
  }
}

// Every ordered pair of these profiles, the same one twice too.
constexpr const char* kProfiles[] = {"kel-messages", "kel-files", "mav-secure"};
// Every ordered pair of every profile, the same one twice too.
constexpr const char* kEveryProfile[] = {"kel-messages", "kel-files", "kel-server", "mav-list",
                                         "mav-secure"};

// What a restore of contacts tells: each field of a contact that a phone reached by requests
// alone does not keep, and each caller group onto a phone without groups (docs/surprises.md).
Notices ContactNotices(const std::vector<Fields>& contacts, bool onto_requests,
                       size_t source_groups, bool target_has_groups) {
  Notices notices;
  for (const Fields& fields : contacts) {
    for (const Field& field : fields) {
      if (onto_requests && (field.sub_type == CA_FIELD_SUB_TYPE_PICTURE ||
                            field.sub_type == CA_FIELD_SUB_TYPE_COMPANY ||
                            field.sub_type == CA_FIELD_SUB_TYPE_BIRTHDAY)) {
        notices.push_back({kContentRestoreFailure, DE_SUB_CONTACTS, QV_ERR_DEVICE_NOT_SUPPORTED});
      }
    }
  }
  if (!target_has_groups) {
    notices.insert(
        notices.end(), source_groups,
        Notice{kContentRestoreFailure, DE_SUB_CALLER_GROUPS, QV_ERR_DEVICE_NOT_SUPPORTED});
  }
  return notices;
}

// What a restore of everything tells beside that, in any order: each content or part that the
// target does not serve or the file does not hold (a feature phone then tells the content too).
// Nothing else.
Notices ExpectedRestoreNotices(Notices notices, bool onto_feature_phone, bool source_has_mms,
                               bool target_has_mms, bool source_has_bookmarks,
                               bool target_has_bookmarks) {
  // The part that the file lacks, or that the phone has no place for, and then its content.
  const auto part_and_content = [&](QVRESULT code) {
    notices.push_back({kContentRestoreFailure, DE_SUB_MMS, code});
    if (onto_feature_phone) notices.push_back({kContentRestoreFailure, 0, code});
  };
  if (!source_has_mms) {
    part_and_content(QV_ERR_NOT_FOUND);
  } else if (!target_has_mms) {
    part_and_content(QV_ERR_FILE_SYSTEM_UNAVAILABLE);
  }
  if (source_has_bookmarks && !target_has_bookmarks) {
    notices.push_back({kContentRestoreFailure, 0, QV_ERR_DEVICE_NOT_SUPPORTED});
  }
  return notices;
}

TEST_F(ContentRoundTripTest, AClearingRestoreWhoseRecordsAreAllRefusedLeavesThePhoneAsItWas) {
  for (const char* from : kProfiles) {
    for (const char* to : kProfiles) {
      SCOPED_TRACE(std::string(from) + " to " + to);
      const String source = qvapi::FromUtf8(std::string(from) + "-to-" + to);
      const String target = qvapi::FromUtf8(std::string(to) + "-from-" + from);
      // The Versit records: contacts, calendar entries, SMS and bookmarks. A smartphone lists what
      // it holds once a backup has brought its copy up to date.
      constexpr DWORD kVersitContents[] = {CA_CONTENT_CONTACTS, CA_CONTENT_CALENDAR, CA_CONTENT_SMS,
                                           CA_CONTENT_BOOKMARKS};
      qvsim::AddSamples(MakePhone(to, {}, target), 1);
      Open(target.c_str());
      ASSERT_EQ(Run(DE_CONTENT_BACKUP), QV_OK);
      std::map<DWORD, std::map<std::string, size_t>> before;
      for (const DWORD content : kVersitContents) before[content] = Counts(target.c_str(), content);
      qvsim::AddSamples(MakePhone(from, {}, source), 2);
      Open(source.c_str());
      ASSERT_EQ(Run(DE_CONTENT_BACKUP), QV_OK);
      Open(target.c_str());

      qvsim::On("ValidateVersitData").Always().Fail(1);
      ASSERT_EQ(Run(DE_CONTENT_RESTORE, kClearAll), QV_OK);
      qvsim::ClearRules();
      for (const DWORD content : kVersitContents) {
        SCOPED_TRACE(content);
        EXPECT_EQ(Counts(target.c_str(), content), before[content]);
      }
      // Each refused record is told.
      const auto refusals = std::ranges::count(log_.failures(), QVRESULT{1}, &Notice::value2);
      EXPECT_GE(refusals, 2);
    }
  }
}

// Contacts arrive as the source phone held them, with their pictures, on every phone that keeps
// all their fields; one reached by requests alone keeps only the fields that its memory lists.
TEST_F(ContentRoundTripTest, ContactsArriveWholeBetweenEveryPairOfPhones) {
  for (const char* from : kEveryProfile) {
    for (const char* to : kEveryProfile) {
      SCOPED_TRACE(std::string(from) + " to " + to);
      const String source = qvapi::FromUtf8(std::string(from) + "-to-" + to);
      const String target = qvapi::FromUtf8(std::string(to) + "-from-" + from);
      qvsim::AddSamples(MakePhone(from, {}, source), 3);
      Open(source.c_str());
      ASSERT_EQ(Run(DE_CONTENT_BACKUP), QV_OK);
      OpenNewPhone(to, {}, target.c_str());
      ASSERT_EQ(Run(DE_CONTENT_RESTORE, 0, DE_CONTENT_CONTACTS), QV_OK);
      const bool by_requests = std::string_view(to) == "kel-messages";
      // That phone takes no picture from a PC, nor a company or birthday, which its memory does
      // not list, and says so for each such field; a phone without groups tells each group.
      const size_t source_groups =
          Serves(source.c_str(), CA_CONTENT_CALLER_GROUPS)
              ? ContentClient(source.c_str(), CA_CONTENT_CALLER_GROUPS).List().items.size()
              : 0;
      const Notices expected_notices =
          ContactNotices(Contacts(source.c_str()), by_requests, source_groups,
                         Serves(target.c_str(), CA_CONTENT_CALLER_GROUPS));
      if (by_requests) {
        ASSERT_THAT(expected_notices, Not(IsEmpty()));
      }
      EXPECT_THAT(log_.failures(), testing::UnorderedElementsAreArray(expected_notices));
      // Its postal addresses are told by the tests of its contacts.
      const auto compared = [&](const Field& field) {
        return !by_requests || field.sub_type < CA_FIELD_SUB_TYPE_POSTAL ||
               field.sub_type > CA_FIELD_SUB_TYPE_POSTAL_PRIVATE;
      };
      std::vector<Fields> expected = Contacts(source.c_str(), compared);
      if (std::string_view(to).starts_with("kel-")) {
        for (Fields& fields : expected) {
          // A feature phone keeps one kind of e-mail address.
          for (Field& field : fields) {
            if (field.sub_type == CA_FIELD_SUB_TYPE_EMAIL_HOME ||
                field.sub_type == CA_FIELD_SUB_TYPE_EMAIL_WORK) {
              field.sub_type = CA_FIELD_SUB_TYPE_EMAIL;
            }
          }
          if (by_requests) KeepWhatTheMemoryLists(fields);
          std::ranges::sort(fields, [](const Field& a, const Field& b) {
            return std::tie(a.sub_type, a.value) < std::tie(b.sub_type, b.value);
          });
        }
        std::ranges::sort(expected, [](const Fields& a, const Fields& b) {
          return std::ranges::lexicographical_compare(a, b, [](const Field& x, const Field& y) {
            return std::tie(x.sub_type, x.value) < std::tie(y.sub_type, y.value);
          });
        });
      }
      EXPECT_EQ(Contacts(target.c_str(), compared), expected);
    }
  }
}

// Short messages in the inbox, the outbox and two folders of the user's.
void PutMessages(qvsim::Phone& phone) {
  if (phone.IsFeaturePhone()) {
    qvsim::FileMessageStore& store = qvsim::FileMessagesOf(phone);
    const BYTE work = store.CreateFolder(QVTEXT("Work"));
    const BYTE kept = store.CreateFolder(QVTEXT("Kept"));
    size_t index = 0;
    for (const BYTE folder :
         {BYTE{CA_MESSAGE_FOLDER_INBOX}, BYTE{CA_MESSAGE_FOLDER_OUTBOX}, work, kept, kept}) {
      qvsim::PutSampleMessages(store, folder, index++, 1);
    }
    return;
  }
  qvsim::AddSamples(phone, 8, "sms");
  auto& sms = phone.Store<qvsim::SmartphoneSms>();
  const qvsim::PimItem sample = sms.Items().at(0);
  sms.AddFolder(QVTEXT("MyFolders\\Work"));
  sms.Put(QVTEXT("MyFolders\\Work"), sample.body);
  sms.Put(QVTEXT("Outbox"), sample.body);
}

// ---- Every other content, item by item, between every pair of phones.

// A message folder's name without a feature phone's prefix, in lower case: "predefinbox" and
// "Inbox" are the same folder.
std::string FolderKey(std::string name) {
  if (name.starts_with("predef")) name.erase(0, 6);
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

std::string DateText(const CA_DATA_DATE& date) {
  return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
         std::to_string(date.day) + " " + std::to_string(date.hour) + ":" +
         std::to_string(date.minute) + ":" + std::to_string(date.second);
}

template <class Record>
std::string AddressesOf(const Record& record) {
  std::string text;
  for (BYTE i = 0; i < record.address_count; ++i) {
    text += " " + std::to_string(record.addresses[i].kind) + ":" +
            qvapi::ToUtf8(qvapi::ViewOf(record.addresses[i].address));
  }
  return text;
}

// An item as the test compares it. Contents that a phone lists in folders carry the folder.
struct Stored {
  auto operator<=>(const Stored&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Stored& item) {
    return out << item.folder << " | " << std::hex << item.status << std::dec << " | " << item.body
               << " | " << item.text;
  }

  std::string folder;
  DWORD status = 0;
  std::string body;  // A short message's text.
  std::string text;  // The Versit object, the note, a bookmark, or a message's date and addresses.
};

// Versit lines.
std::vector<std::string> LinesOf(const std::string& object) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < object.size();) {
    const size_t end = std::min(object.find("\r\n", at), object.size());
    lines.push_back(object.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string object;
  for (const std::string& line : lines) object += line + "\r\n";
  return object;
}

// "20260303T003000" a day later.
std::string NextDay(const std::string& stamp) {
  using namespace std::chrono;
  const year_month_day day{
      sys_days{year_month_day{year{std::stoi(stamp.substr(0, 4))},
                              month(std::stoul(stamp.substr(4, 2))),
                              std::chrono::day(std::stoul(stamp.substr(6, 2)))}} +
      days{1}};
  char text[9];
  std::snprintf(text, sizeof text, "%04d%02u%02u", int(day.year()), unsigned(day.month()),
                unsigned(day.day()));
  return text + stamp.substr(8);
}

// A feature phone states an entry's recurrence record as X-RULE of its own accord, which the
// recurrence rule says already.
std::string WithoutRecurrenceRecord(const std::string& object) {
  std::vector<std::string> lines = LinesOf(object);
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("X-RULE:"); });
  return Joined(lines);
}

// "20240101T090000Z" as the PC's local time, "20240101T100000" an hour east of UTC.
std::string LocalStamp(const std::string& utc) {
  using namespace std::chrono;
  const sys_days day{year_month_day{year{std::stoi(utc.substr(0, 4))},
                                    month(std::stoul(utc.substr(4, 2))),
                                    std::chrono::day(std::stoul(utc.substr(6, 2)))}};
  const sys_seconds moment = day + hours(std::stoi(utc.substr(9, 2))) +
                             minutes(std::stoi(utc.substr(11, 2))) +
                             seconds(std::stoi(utc.substr(13, 2)));
  const std::time_t time = system_clock::to_time_t(moment);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", std::localtime(&time));
  return text;
}

// Whether the calendar object is a memo, a birthday or an anniversary.
bool IsWholeDayKind(const std::vector<std::string>& lines) {
  const auto category = std::ranges::find_if(
      lines, [](const std::string& line) { return line.starts_with("CATEGORIES:"); });
  const std::string kind = category == lines.end() ? "" : category->substr(11);
  return kind == "MISCELLANEOUS" || kind == "SPECIAL OCCASION" || kind == "X-ANNIVERSARY";
}

// A calendar object as a list phone keeps it: every time of the entry in local time, and a memo,
// birthday or anniversary as its day alone, without the time of day that it had.
std::string CalendarAsListPhoneKeeps(const std::string& object) {
  std::vector<std::string> lines = LinesOf(object);
  const bool whole_days = IsWholeDayKind(lines);
  for (std::string& line : lines) {
    const bool is_time = line.starts_with("DTSTART:") || line.starts_with("DTEND:");
    if (!is_time && !line.starts_with("AALARM:") && !line.starts_with("DALARM:") &&
        !line.starts_with("DUE:")) {
      continue;
    }
    const size_t colon = line.find(':') + 1;
    std::string stamp = line.substr(colon);
    if (stamp.ends_with('Z')) stamp = LocalStamp(stamp);
    if (whole_days && is_time) stamp = stamp.substr(0, 8) + "T000000";
    line = line.substr(0, colon) + stamp;
  }
  return Joined(lines);
}

// Whether a list phone keeps the calendar object at its day alone although its start or end has a
// time of day, in the local time that the phone keeps.
bool ListPhoneDropsTimeOfDay(const std::string& object) {
  const std::vector<std::string> lines = LinesOf(object);
  if (!IsWholeDayKind(lines)) return false;
  return std::ranges::any_of(lines, [](const std::string& line) {
    if (!line.starts_with("DTSTART:") && !line.starts_with("DTEND:")) return false;
    std::string stamp = line.substr(line.find(':') + 1);
    if (stamp.ends_with('Z')) stamp = LocalStamp(stamp);
    return stamp.size() >= 15 && stamp.substr(9, 6) != "000000";
  });
}

// A calendar object as a phone of the other family keeps it (docs/surprises.md, "What a move
// between phones changes").
std::string CalendarAsKept(const std::string& object, bool onto_feature_phone) {
  std::vector<std::string> lines = LinesOf(object);
  const auto category = std::ranges::find_if(
      lines, [](const std::string& line) { return line.starts_with("CATEGORIES:"); });
  const std::string kind = category == lines.end() ? "" : category->substr(11);
  if (!onto_feature_phone) {
    if (kind == "X-REMINDER") *category = "CATEGORIES:MEETING";
    return Joined(lines);
  }
  const bool whole_days =
      kind == "MISCELLANEOUS" || kind == "SPECIAL OCCASION" || kind == "X-ANNIVERSARY";
  std::string start;
  for (std::string& line : lines) {
    if (line.starts_with("AALARM:")) line.replace(0, 1, "D");
    if (!whole_days) continue;
    const bool is_start = line.starts_with("DTSTART:");
    if (!is_start && !line.starts_with("DTEND:")) continue;
    if (line.ends_with('Z')) line.pop_back();
    const size_t colon = line.find(':') + 1;
    if (is_start) {
      start = line.substr(colon);
    } else if (line.substr(colon) <= start) {
      line = "DTEND:" + NextDay(start);
    }
  }
  return Joined(lines);
}

// A note as a feature phone keeps it.
std::string NoteAsKept(std::string text) {
  std::string kept;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) kept += '\r';
    kept += text[i];
  }
  for (size_t at; (at = kept.find("\u00A0")) != std::string::npos;) kept.replace(at, 2, " ");
  return kept;
}

// Whether a feature phone stores the text in the GSM alphabet, its extension table included.
bool FitsGsmAlphabet(const std::string& text) {
  static const String alphabet = qvapi::FromUtf8(
      "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?¡"
      "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà\f^{}\\[~]|€");
  for (const WCHAR c : qvapi::FromUtf8(text)) {
    if (alphabet.find(c) == String::npos) return false;
  }
  return true;
}

class EveryContentRoundTripTest : public ContentRoundTripTest {
 protected:
  // The items of each folder, by the folders' names; an item that a phone lists in a folder and
  // in the folders above it counts in the deepest one alone.
  std::vector<Stored> Items(const WCHAR* device_id, DWORD content) {
    ContentClient client(device_id, content);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    std::vector<std::pair<DWORD, std::string>> folders;
    if (CAGetFolderInfo(client.connection(), &root) == QV_OK) {
      const auto walk = [&](const CA_FOLDER_INFO& folder, const auto& self) -> void {
        folders.emplace_back(folder.folder_id, qvapi::ToUtf8(qvapi::ViewOf(folder.name)));
        for (DWORD i = 0; i < folder.subfolder_count; ++i) self(folder.subfolders[i], self);
      };
      walk(root, walk);
      CAFreeFolderInfoStructure(&root);
    }
    std::map<std::string, Stored> items;  // By identifier.
    for (const auto& [folder_id, name] : folders) {
      for (const Item& item : client.List(folder_id).items) {
        Stored stored = Read(client, content, item);
        stored.folder = FolderKey(name);
        items[item.HexId()] = std::move(stored);
      }
    }
    std::vector<Stored> sorted;
    for (auto& [id, item] : items) sorted.push_back(std::move(item));
    std::ranges::sort(sorted);
    return sorted;
  }

  static Stored Read(ContentClient& client, DWORD content, const Item& item) {
    Stored stored;
    if (content == CA_CONTENT_CALENDAR) {
      stored.text = WithoutRecurrenceRecord(client.ReadVersit(item));
    } else if (content == CA_CONTENT_NOTES) {
      CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &note), QV_OK);
      stored.text = qvapi::ToUtf8(qvapi::ViewOf(note.text));
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &note);
    } else if (content == CA_CONTENT_SMS) {
      CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &message), QV_OK);
      stored.status = message.status;
      stored.body = qvapi::ToUtf8(
          {reinterpret_cast<const WCHAR*>(message.data), message.length / sizeof(WCHAR)});
      stored.text = DateText(message.date) + AddressesOf(message);
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
    } else if (content == CA_CONTENT_MMS) {
      CA_DATA_MMS message{CA_DATA_MMS_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &message), QV_OK);
      stored.status = message.status;
      stored.text = DateText(message.date) + AddressesOf(message) + " " +
                    std::string(reinterpret_cast<const char*>(message.data), message.length);
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
    } else if (content == CA_CONTENT_CALLER_GROUPS) {
      CA_DATA_CALLER_GROUP group{CA_DATA_CALLER_GROUP_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &group), QV_OK);
      stored.text =
          qvapi::ToUtf8(qvapi::ViewOf(group.name)) + " with " + std::to_string(group.member_count);
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &group);
    } else {
      CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE};
      EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_RECORD, &bookmark), QV_OK);
      for (const BSTR text : {bookmark.title, bookmark.url, bookmark.text}) {
        stored.text += qvapi::ToUtf8(qvapi::ViewOf(text)) + "|";
      }
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &bookmark);
    }
    return stored;
  }
};

// What the target keeps of an item of the source (docs/surprises.md, "What a move between phones
// changes"): the calendar and notes by family; a message's coding by its text on a feature phone.
Stored AsKept(Stored item, DWORD content, bool from_feature_phone, bool onto_feature_phone,
              bool onto_requests, bool onto_list_phone) {
  if (content == CA_CONTENT_SMS && onto_feature_phone) {
    item.status = (item.status & ~CA_MESSAGE_CODING_MASK) |
                  (FitsGsmAlphabet(item.body) ? CA_MESSAGE_CODING_GSM7 : CA_MESSAGE_CODING_UCS2);
  }
  // A phone reached by requests keeps no read state for what it sends: a message of the sent
  // folder is sent.
  if (content == CA_CONTENT_SMS && onto_requests && item.folder == "sent") {
    item.status = (item.status & ~CA_MESSAGE_STATE_MASK) | CA_MESSAGE_STATE_SENT;
  }
  if (from_feature_phone != onto_feature_phone && content == CA_CONTENT_CALENDAR) {
    item.text = CalendarAsKept(item.text, onto_feature_phone);
  }
  if (onto_list_phone && content == CA_CONTENT_CALENDAR) {
    item.text = CalendarAsListPhoneKeeps(item.text);
  }
  if (from_feature_phone == onto_feature_phone) return item;
  if (content == CA_CONTENT_NOTES && onto_feature_phone) item.text = NoteAsKept(item.text);
  return item;
}

TEST_F(EveryContentRoundTripTest, EveryItemArrivesAsTheTargetKeepsIt) {
  for (const char* from : kEveryProfile) {
    for (const char* to : kEveryProfile) {
      SCOPED_TRACE(std::string(from) + " to " + to);
      const String source = qvapi::FromUtf8(std::string(from) + "-to-" + to);
      const String target = qvapi::FromUtf8(std::string(to) + "-from-" + from);
      qvsim::Phone& phone = MakePhone(from, {}, source);
      qvsim::AddSamples(phone, 6);
      const bool from_feature_phone = phone.IsFeaturePhone();
      Open(source.c_str());
      ASSERT_EQ(Run(DE_CONTENT_BACKUP), QV_OK);
      const bool source_has_mms = Serves(source.c_str(), CA_CONTENT_MMS);
      const bool source_has_bookmarks = Serves(source.c_str(), CA_CONTENT_BOOKMARKS);
      const size_t source_groups = Serves(source.c_str(), CA_CONTENT_CALLER_GROUPS)
                                       ? Items(source.c_str(), CA_CONTENT_CALLER_GROUPS).size()
                                       : 0;
      // A phone without bookmarks or MMS says so for the content that it lacks.
      const Notices lacking(
          source_has_mms && source_has_bookmarks ? 0 : 1,
          Notice{DE_NOTIFY_FAILURE | DE_CONTENT_BACKUP, 0, QV_ERR_DEVICE_NOT_SUPPORTED});
      EXPECT_EQ(log_.failures(), lacking);
      OpenNewPhone(to, {}, target.c_str());
      const bool onto_feature_phone = std::string_view(to).starts_with("kel-");
      const bool onto_requests = std::string_view(to) == "kel-messages";
      const bool onto_list_phone = std::string_view(to) == "mav-list";
      ASSERT_EQ(Run(DE_CONTENT_RESTORE), QV_OK);
      // What the target cannot hold is told, and nothing else: beside contacts, each memo,
      // birthday or anniversary whose time of day a list phone drops.
      Notices notices = ContactNotices(Contacts(source.c_str()), onto_requests, source_groups,
                                       Serves(target.c_str(), CA_CONTENT_CALLER_GROUPS));
      if (onto_list_phone) {
        const size_t dropped = std::ranges::count_if(
            Items(source.c_str(), CA_CONTENT_CALENDAR),
            [](const Stored& entry) { return ListPhoneDropsTimeOfDay(entry.text); });
        // The samples of a smartphone hold such entries, so that the notice is seen.
        if (!from_feature_phone) {
          EXPECT_GT(dropped, 0);
        }
        notices.insert(
            notices.end(), dropped,
            Notice{kContentRestoreFailure, DE_SUB_CALENDAR_ENTRIES, QV_ERR_DEVICE_NOT_SUPPORTED});
      }
      EXPECT_THAT(log_.failures(), testing::UnorderedElementsAreArray(ExpectedRestoreNotices(
                                       std::move(notices), onto_feature_phone, source_has_mms,
                                       Serves(target.c_str(), CA_CONTENT_MMS), source_has_bookmarks,
                                       Serves(target.c_str(), CA_CONTENT_BOOKMARKS))));

      for (const DWORD content : {CA_CONTENT_CALLER_GROUPS, CA_CONTENT_CALENDAR, CA_CONTENT_NOTES,
                                  CA_CONTENT_SMS, CA_CONTENT_MMS, CA_CONTENT_BOOKMARKS}) {
        SCOPED_TRACE(content);
        if (!Serves(source.c_str(), content) || !Serves(target.c_str(), content)) continue;
        // Message and bookmark folders are compared; those of the calendar, notes and groups are
        // each family's own.
        const bool in_folders = content == CA_CONTENT_SMS || content == CA_CONTENT_MMS ||
                                content == CA_CONTENT_BOOKMARKS;
        std::vector<Stored> expected;
        for (const Stored& item : Items(source.c_str(), content)) {
          if (item.folder == "outbox") continue;  // Never written back: the phone would send it.
          Stored kept = AsKept(item, content, from_feature_phone, onto_feature_phone, onto_requests,
                               onto_list_phone);
          if (!in_folders) kept.folder.clear();
          expected.push_back(std::move(kept));
        }
        ASSERT_THAT(expected, Not(IsEmpty()));
        std::ranges::sort(expected);
        std::vector<Stored> arrived = Items(target.c_str(), content);
        if (!in_folders) {
          for (Stored& item : arrived) item.folder.clear();
          std::ranges::sort(arrived);
        }
        EXPECT_EQ(arrived, expected);
      }
    }
  }
}

TEST_F(ContentRoundTripTest, MessagesStayInTheirOwnFoldersAndAreNeverSent) {
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_MESSAGES,
                                  .ct_sub = DE_SUB_SMS,
                                  .clear_first = 1};
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String source = qvapi::FromUtf8(std::string(profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(profile) + "-2");
    PutMessages(MakePhone(profile, {}, source));
    Open(source.c_str());
    log_.Clear();
    ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());

    std::map<std::string, size_t> expected = Counts(source.c_str(), CA_CONTENT_SMS);
    ASSERT_EQ(expected.count("Work"), 1u);
    ASSERT_EQ(expected.count("Kept"), 1u);
    // Backed up, and never written back: the phone would send it.
    const size_t outbox = std::erase_if(expected, [](const auto& folder) {
      return folder.first == "predefoutbox" || folder.first == "Outbox";
    });
    EXPECT_EQ(outbox, 1u);
    OpenNewPhone(profile, {}, target.c_str());
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      log_.Clear();
      ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
      EXPECT_THAT(log_.failures(), IsEmpty());
      EXPECT_EQ(Counts(target.c_str(), CA_CONTENT_SMS), expected);
    }
  }
}

// Messages of a folder that the phone has no place for are each told, and the clearing that the
// restore would otherwise commit alone is left undone.
TEST_F(ContentRoundTripTest, MessagesThatNoFolderTakesClearNothing) {
  constexpr DWORD kNoSuchFolder = 0x40;
  constexpr char kMessage[] = "BEGIN:VMSG\r\nVERSION:1.1\r\nEND:VMSG\r\n";
  QvkBuilder file;
  file.Holds(DE_CONTENT_MESSAGES, DE_SUB_SMS);
  file.Add(kSmsGuid, 2).Sub(kNoSuchFolder).Text("Lost").U32(2).Versit(kMessage).Versit(kMessage);
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_MESSAGES,
                                  .ct_sub = DE_SUB_SMS,
                                  .clear_first = 1};
  const Notice unplaced{kContentRestoreFailure, DE_SUB_SMS, QV_ERR_FOLDER_NOT_FOUND};
  for (const char* profile : kProfiles) {
    SCOPED_TRACE(profile);
    const String id = qvapi::FromUtf8(profile);
    qvsim::AddSamples(MakePhone(profile, {}, id), 2);
    Open(id.c_str());
    // A smartphone lists what it holds once a backup has brought its copy up to date.
    ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);
    const std::map<std::string, size_t> before = Counts(id.c_str(), CA_CONTENT_SMS);
    ASSERT_THAT(before, Not(IsEmpty()));
    PutPcFile(kFile, file.Build());
    log_.Clear();
    EXPECT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
    // Each message, then the part and the content.
    EXPECT_THAT(log_.failures(),
                ElementsAre(unplaced, unplaced, unplaced,
                            Notice{kContentRestoreFailure, 0, QV_ERR_FOLDER_NOT_FOUND}));
    EXPECT_EQ(Counts(id.c_str(), CA_CONTENT_SMS), before);
  }
}

TEST_F(ContentRoundTripTest, AFeaturePhoneThatCannotMakeFoldersTakesTheirMessagesIntoFolder4) {
  PutMessages(MakePhone("kel-files"));
  Open();
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_MESSAGES,
                                  .ct_sub = DE_SUB_SMS,
                                  .clear_first = 1};
  ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);
  const std::map<std::string, size_t> stored = Counts(kDeviceId, CA_CONTENT_SMS);

  OpenNewPhone("kel-files", {{"messages.user_folders", "0"}}, kOtherDeviceId);
  log_.Clear();
  ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
  EXPECT_THAT(log_.failures(), IsEmpty());
  std::map<std::string, size_t> arrived = Counts(kOtherDeviceId, CA_CONTENT_SMS);
  EXPECT_EQ(arrived.count("Work") + arrived.count("Kept"), 0u);
  ContentClient client(kOtherDeviceId, CA_CONTENT_SMS);
  EXPECT_EQ(client.List(CA_MESSAGE_FOLDER_ARCHIVE).items.size(),
            stored.at("Work") + stored.at("Kept"));
}

TEST_F(ContentRoundTripTest, BookmarksJoinTheFoldersThatThePhoneHasAlready) {
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String source = qvapi::FromUtf8(std::string(profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(profile) + "-2");
    qvsim::AddSamples(MakePhone(profile, {}, source), 6, "bookmarks");
    Open(source.c_str());
    const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                    .ct_content = DE_CONTENT_BOOKMARKS};
    ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);
    const std::map<std::string, size_t> stored = Counts(source.c_str(), CA_CONTENT_BOOKMARKS);
    ASSERT_GE(stored.size(), 2u);  // The root and a folder of its own.

    OpenNewPhone(profile, {}, target.c_str());
    for (size_t round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      log_.Clear();
      ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
      EXPECT_THAT(log_.failures(), IsEmpty());
      std::map<std::string, size_t> expected = stored;
      for (auto& [folder, count] : expected) count *= round;
      EXPECT_EQ(Counts(target.c_str(), CA_CONTENT_BOOKMARKS), expected);
    }
  }
}

TEST_F(ContentRoundTripTest, BookmarksThatAreAllRefusedAreReportedAndNothingIsCommitted) {
  qvsim::AddSamples(MakePhone("mav-secure"), 4, "bookmarks");
  Open();
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_BOOKMARKS};
  ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);

  OpenNewPhone("mav-secure", {}, kOtherDeviceId);
  qvsim::On("ValidateVersitData").Always().Fail(QV_ERR_INVALID_PARAMETER);
  log_.Clear();
  ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()), QV_OK);
  // Each bookmark, and then the content.
  ASSERT_EQ(log_.failures().size(), 5u);
  for (const Notice& failure : log_.failures()) {
    EXPECT_EQ(failure, (Notice{kContentRestoreFailure, 0, QV_ERR_INVALID_PARAMETER}));
  }
  DE_OPERATION_RESULT result{DE_OPERATION_RESULT_SIZE};
  EXPECT_EQ(DEGetOperationResult(session_, &result), QV_ERR_NOT_FOUND);
  EXPECT_THAT(Counts(kOtherDeviceId, CA_CONTENT_BOOKMARKS), IsEmpty());
}

// The calendar entries that a backup holds, as Versit objects.
std::vector<std::string> StoredEntries(const String& path) {
  std::vector<std::string> entries;
  DWORD count = 0;
  DEFINDHANDLE find = nullptr;
  EXPECT_EQ(DEItemFindBegin(path.c_str(), DE_CONTENT_CALENDAR, nullptr, &count, &find), QV_OK);
  for (DWORD i = 0; i < count; ++i) {
    DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
    EXPECT_EQ(DEItemFindGetItem(find, i, &data), QV_OK);
    entries.emplace_back(reinterpret_cast<char*>(data.data), static_cast<size_t>(data.length));
    DEFreeItemDataStructure(&data);
  }
  DEItemFindEnd(find);
  return entries;
}

TEST_F(ContentRoundTripTest, ACalendarInFoldersGoesIntoASingleCalendar) {
  for (const char* profile : {"kel-files", "mav-secure"}) {
    SCOPED_TRACE(profile);
    const String source = qvapi::FromUtf8(std::string(profile) + "-1");
    const String target = qvapi::FromUtf8(std::string(profile) + "-2");
    qvsim::AddSamples(MakePhone(profile, {}, source), 5, "calendar");
    Open(source.c_str());
    const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                    .ct_content = DE_CONTENT_CALENDAR,
                                    .ct_sub = DE_SUB_CALENDAR_ENTRIES,
                                    .clear_first = kClearAll};
    ASSERT_EQ(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()), QV_OK);
    const std::vector<std::string> entries = StoredEntries(path_);
    ASSERT_GE(entries.size(), 5u);

    QvkBuilder file;
    file.Holds(DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES);
    auto& calendar = file.Add(kCalendarGuid, 5);
    calendar.Sub(1)
        .Text("Calendar")
        .U32(3)
        .Versit(entries[0])
        .Versit(entries[1])
        .Versit(entries[2]);
    calendar.Sub(2).Text("Work").U32(2).Versit(entries[3]).Versit(entries[4]);
    PutPcFile("folders.qvk", file.Build());

    qvsim::AddSamples(MakePhone(profile, {}, target), 2, "calendar");
    Open(target.c_str());
    log_.Clear();
    ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, PcPath("folders.qvk").c_str()), QV_OK);
    EXPECT_THAT(log_.failures(), IsEmpty());
    EXPECT_EQ(Counts(target.c_str(), CA_CONTENT_CALENDAR),
              (std::map<std::string, size_t>{{"\\", 5}}));
    DE_OPERATION_RESULT result{DE_OPERATION_RESULT_SIZE};
    ASSERT_EQ(DEGetOperationResult(session_, &result), QV_OK);
    ASSERT_EQ(result.count, 1u);
    EXPECT_EQ(result.items[0].content, DE_CONTENT_CALENDAR);
    EXPECT_EQ(result.items[0].sub, DE_SUB_CALENDAR_ENTRIES);
    EXPECT_EQ(result.items[0].handled, 5u);
    EXPECT_EQ(result.items[0].restored, 5u);
    DEFreeOperationResultStructure(&result);

    // Without the clearing bit such a calendar is not cleared, on either family.
    DE_BACKUP_OPTIONS keep = what;
    keep.clear_first = 1;
    ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &keep, PcPath("folders.qvk").c_str()), QV_OK);
    EXPECT_EQ(Counts(target.c_str(), CA_CONTENT_CALENDAR),
              (std::map<std::string, size_t>{{"\\", 10}}));

    // Entries that the phone refuses are each told, and the calendar is not cleared for them.
    qvsim::On("ValidateVersitData").Always().Fail(1);
    log_.Clear();
    ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, PcPath("folders.qvk").c_str()), QV_OK);
    qvsim::ClearRules();
    EXPECT_EQ(Counts(target.c_str(), CA_CONTENT_CALENDAR),
              (std::map<std::string, size_t>{{"\\", 10}}));
    EXPECT_EQ(log_.failures(),
              Notices(5, Notice{kContentRestoreFailure, DE_SUB_CALENDAR_ENTRIES, 1}));
    DE_OPERATION_RESULT none{DE_OPERATION_RESULT_SIZE};
    EXPECT_EQ(DEGetOperationResult(session_, &none), QV_ERR_NOT_FOUND);
  }
}

}  // namespace
}  // namespace qvtest
