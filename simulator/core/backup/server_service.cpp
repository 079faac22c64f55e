// The backup server of feature phones. Between a start and a stop request it hands out each of its
// objects, made from the phone's stores, and takes them back in a restore: the contacts from the
// phonebook, the other objects from the phone folders that hold them.
#include <set>

#include "peers/backup_requests.h"
#include "simulator/core/files/phone_files.h"
#include "simulator/core/files/request_channel.h"
#include "simulator/core/octets.h"
#include "simulator/core/phonebook/phonebook.h"

namespace qvsim {
namespace {

// Settable: "backup_server.stop_answer" is what a restore-stop request answers.
const ProfileValues kServerPhone = {"kel-server", {{"backup_server.stop_answer", 0}}};

constexpr char kRequestsKey[] = "property.0x808004.Backup#BackupSettings";
constexpr char kObjectsKey[] = "property.0x808004.Backup#BackupContent";

// "A=a#B=b" as {A: a, B: b}.
std::map<String, String> ParseNames(const String& list) {
  std::map<String, String> names;
  for (const StringView item : qvapi::Split(list, '#')) {
    const size_t equals = item.find('=');
    if (equals != StringView::npos) {
      names.emplace(String(item.substr(0, equals)), String(item.substr(equals + 1)));
    }
  }
  return names;
}

// What a name stands for: a request's or an object's key.
std::optional<String> KeyOf(const Phone& phone, const char* list, StringView name) {
  for (const auto& [key, value] : ParseNames(phone.profile().Text(list))) {
    if (value == name) return key;
  }
  return std::nullopt;
}

struct ServerSession {
  explicit ServerSession(Phone&) {}

  String running;  // "Backup" or "Restore" between its start and its stop.
};

// ---- The contacts object: every contact and caller group.

void PutText(Bytes& bytes, StringView text) {
  AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(text.size()));
  const Bytes units = ToUtf16(text);
  bytes.insert(bytes.end(), units.begin(), units.end());
}

uint64_t TakeNumber(ByteView& bytes, size_t size) {
  return FromLittleEndian(TakeFront(bytes, size));
}

String TakeText(ByteView& bytes) {
  const uint64_t units = TakeNumber(bytes, 4);
  return FromUtf16(TakeFront(bytes, units * sizeof(WCHAR)));
}

void PutField(Bytes& bytes, const PhonebookField& field) {
  for (const uint32_t number :
       {uint32_t{field.code}, uint32_t{field.number_kind}, uint32_t{field.number},
        uint32_t{field.position}, uint32_t{field.preferred}, uint32_t{field.date.year},
        uint32_t{field.date.month}, uint32_t{field.date.day}, uint32_t{field.date.hour},
        uint32_t{field.date.minute}}) {
    AppendLittleEndian(bytes, number);
  }
  PutText(bytes, field.text);
  for (const String& part : field.postal) PutText(bytes, part);
}

PhonebookField TakeField(ByteView& bytes) {
  PhonebookField field;
  field.code = static_cast<BYTE>(TakeNumber(bytes, 4));
  field.number_kind = static_cast<BYTE>(TakeNumber(bytes, 4));
  field.number = static_cast<DWORD>(TakeNumber(bytes, 4));
  field.position = static_cast<BYTE>(TakeNumber(bytes, 4));
  field.preferred = TakeNumber(bytes, 4) != 0;
  field.date.year = static_cast<WORD>(TakeNumber(bytes, 4));
  for (BYTE* part : {&field.date.month, &field.date.day, &field.date.hour, &field.date.minute}) {
    *part = static_cast<BYTE>(TakeNumber(bytes, 4));
  }
  field.text = TakeText(bytes);
  for (String& part : field.postal) part = TakeText(bytes);
  return field;
}

constexpr BYTE kContactMemories[] = {RUQ_PB_MEMORY_GROUPS, RUQ_PB_MEMORY_PHONE};

Bytes SaveContacts(Phone& phone) {
  Bytes bytes;
  for (const BYTE memory : kContactMemories) {
    const std::vector<PhonebookEntry> entries = PhonebookOf(phone).All(memory);
    AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(entries.size()));
    for (const PhonebookEntry& entry : entries) {
      AppendLittleEndian<uint32_t>(bytes, entry.location);
      AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(entry.fields.size()));
      for (const PhonebookField& field : entry.fields) PutField(bytes, field);
    }
  }
  return bytes;
}

// Refuses a damaged object before it changes anything.
void LoadContacts(Phone& phone, ByteView bytes) {
  std::vector<PhonebookEntry> entries;
  for (const BYTE memory : kContactMemories) {
    for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
      PhonebookEntry entry{.memory = memory};
      entry.location = static_cast<WORD>(TakeNumber(bytes, 4));
      for (uint64_t fields = TakeNumber(bytes, 4); fields > 0; --fields) {
        entry.fields.push_back(TakeField(bytes));
      }
      entries.push_back(std::move(entry));
    }
  }
  Phonebook& book = PhonebookOf(phone);
  for (const BYTE memory : kContactMemories) book.Clear(memory);
  for (PhonebookEntry& entry : entries) book.Put(std::move(entry));
}

// ---- The other objects: the files of a folder tree, with their paths below it.

void AppendTree(PhoneFiles& files, const String& folder, const String& below, Bytes& bytes,
                uint32_t& count) {
  for (const FileEntry& entry : files.List(Concat(folder, below))) {
    const String path = Concat(below, entry.name);
    if (entry.is_folder) {
      AppendTree(files, folder, Concat(path, QVTEXT("\\")), bytes, count);
      continue;
    }
    PutText(bytes, path);
    const Bytes contents = files.Read(entry.path);
    AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(contents.size()));
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    ++count;
  }
}

Bytes SaveFolder(Phone& phone, const String& folder) {
  Bytes files;
  uint32_t count = 0;
  if (phone.files().Exists(folder)) AppendTree(phone.files(), folder, {}, files, count);
  Bytes bytes;
  AppendLittleEndian(bytes, count);
  bytes.insert(bytes.end(), files.begin(), files.end());
  return bytes;
}

void ClearFolder(PhoneFiles& files, const String& folder) {
  for (const FileEntry& entry : files.List(folder)) {
    if (entry.is_folder) {
      ClearFolder(files, entry.path);
      files.DeleteFolder(entry.path);
    } else {
      files.Delete(entry.path);
    }
  }
}

void LoadFolder(Phone& phone, const String& folder, ByteView bytes) {
  std::vector<std::pair<String, Bytes>> contents;
  for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
    String path = TakeText(bytes);
    if (path.find(QVTEXT("..")) != String::npos) Refuse(QV_ERR_BAD_FILE_NAME);
    const ByteView data = TakeFront(bytes, TakeNumber(bytes, 4));
    contents.emplace_back(std::move(path), Bytes(data.begin(), data.end()));
  }
  PhoneFiles& files = phone.files();
  files.CreateFolders(folder);
  ClearFolder(files, folder);
  for (const auto& [path, data] : contents) files.Put(Concat(folder, path), data);
}

// The folder that holds an object other than the contacts.
String FolderOf(const Phone& phone, StringView object) {
  const Profile profile = phone.profile();
  if (object == QVTEXT("Messages")) {
    return profile.Text("folder.Messages", QVTEXT("C:\\predefmessages\\"));
  }
  if (object == QVTEXT("Bookmarks")) {
    return profile.Text("folder.Bookmarks", QVTEXT("C:\\predefbookmarks\\bookmarks\\"));
  }
  if (object == QVTEXT("Applications")) {
    return profile.Text("folder.Applications", QVTEXT("C:\\predefjava\\predefcollections\\"));
  }
  if (object == QVTEXT("Calendar")) return QVTEXT("C:\\predefcalendar\\");
  return QVTEXT("C:\\predefomadm\\");
}

Bytes SaveObject(Phone& phone, StringView object) {
  return object == QVTEXT("Contacts") ? SaveContacts(phone)
                                      : SaveFolder(phone, FolderOf(phone, object));
}

void LoadObject(Phone& phone, StringView object, ByteView bytes) {
  object == QVTEXT("Contacts") ? LoadContacts(phone, bytes)
                               : LoadFolder(phone, FolderOf(phone, object), bytes);
}

// ---- Requests.

void Request(Phone& phone, StringView request) {
  String& running = phone.Store<ServerSession>().running;
  const bool starts = request.ends_with(QVTEXT("-Start"));
  const StringView kind = request.substr(0, request.find('-'));
  if (starts) {
    running = kind;
    return;
  }
  if (running != kind) Refuse(QV_ERR_BACKUP_SERVER_REFUSED);
  running.clear();
  if (kind == QVTEXT("Restore")) {
    if (const DWORD answer = phone.profile().Word("backup_server.stop_answer")) Refuse(answer);
  }
}

Bytes Serve(Phone& phone, const ChannelRequest& request) {
  // Older smartphones have such a server too, when their profile describes it.
  if (!phone.profile().Find(kObjectsKey)) Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
  if (!request.in_backup_session) Refuse(QV_ERR_INVALID_PARAMETER);
  const auto lock = phone.Lock();
  if (const auto key = KeyOf(phone, kRequestsKey, request.name)) {
    if (request.is_read || !request.data.empty()) Refuse(QV_ERR_INVALID_PARAMETER);
    Request(phone, *key);
    return {};
  }
  const auto object = KeyOf(phone, kObjectsKey, request.name);
  if (!object) Refuse(QV_ERR_FILE_NOT_FOUND);
  const String& running = phone.Store<ServerSession>().running;
  if (running != (request.is_read ? QVTEXT("Backup") : QVTEXT("Restore"))) {
    Refuse(QV_ERR_BACKUP_SERVER_REFUSED);
  }
  if (request.is_read) return SaveObject(phone, *object);
  LoadObject(phone, *object, request.data);
  return {};
}

const RequestChannel kChannel(BACKUP_SERVER_MIME_TYPE, Serve);

}  // namespace
}  // namespace qvsim
