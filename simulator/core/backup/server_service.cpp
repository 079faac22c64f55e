// The backup server of feature phones. Between a start and a stop request it hands out each of its
// objects, made from the phone's stores, and takes them back in a restore: the contacts from the
// phonebook, the calendar from the calendar, the settings from the phone's settings and the files
// that hold them, and the other objects from the phone folders that hold them.
#include <set>

#include "peers/backup_requests.h"
#include "simulator/core/calendar/calendar.h"
#include "simulator/core/files/phone_files.h"
#include "simulator/core/files/request_channel.h"
#include "simulator/core/octets.h"
#include "simulator/core/phonebook/phonebook.h"
#include "simulator/core/settings/phone_settings.h"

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

void PutBytes(Bytes& bytes, ByteView data) {
  AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
}

Bytes TakeBytes(ByteView& bytes) {
  const ByteView data = TakeFront(bytes, TakeNumber(bytes, 4));
  return Bytes(data.begin(), data.end());
}

template <class T>
T Take(ByteView& bytes) {
  return static_cast<T>(TakeNumber(bytes, sizeof(T)));
}

// A picture is a file of the phone that its field numbers: the object carries the file, and a
// restore gives it a number of the phone's own.
void PutField(Phonebook& book, PhoneFiles& files, Bytes& bytes, const PhonebookField& field) {
  for (const uint32_t number :
       {uint32_t{field.code}, uint32_t{field.number_kind}, uint32_t{field.number},
        uint32_t{field.position}, uint32_t{field.preferred}, uint32_t{field.date.year},
        uint32_t{field.date.month}, uint32_t{field.date.day}, uint32_t{field.date.hour},
        uint32_t{field.date.minute}}) {
    AppendLittleEndian(bytes, number);
  }
  PutText(bytes, field.text);
  for (const String& part : field.postal) PutText(bytes, part);
  const std::optional<String> file =
      field.code == RUQ_PB_FIELD_PICTURE ? book.FilePath(field.number) : std::nullopt;
  bytes.push_back(file && files.Exists(*file) ? 1 : 0);
  if (bytes.back() != 0) PutBytes(bytes, files.Read(*file));
}

struct TakenField {
  PhonebookField field;
  std::optional<Bytes> file;  // The picture that the field refers to.
};

TakenField TakeField(ByteView& bytes) {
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
  TakenField taken{field};
  if (Take<BYTE>(bytes) != 0) taken.file = TakeBytes(bytes);
  return taken;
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
      for (const PhonebookField& field : entry.fields) {
        PutField(PhonebookOf(phone), phone.files(), bytes, field);
      }
    }
  }
  return bytes;
}

// Refuses a damaged object before it changes anything.
void LoadContacts(Phone& phone, ByteView bytes) {
  std::vector<std::pair<PhonebookEntry, std::vector<TakenField>>> entries;
  for (const BYTE memory : kContactMemories) {
    for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
      PhonebookEntry entry{.memory = memory};
      entry.location = static_cast<WORD>(TakeNumber(bytes, 4));
      std::vector<TakenField> fields;
      for (uint64_t left = TakeNumber(bytes, 4); left > 0; --left) {
        fields.push_back(TakeField(bytes));
      }
      entries.emplace_back(std::move(entry), std::move(fields));
    }
  }
  Phonebook& book = PhonebookOf(phone);
  for (const BYTE memory : kContactMemories) book.Clear(memory);
  for (auto& [entry, fields] : entries) {
    for (TakenField& taken : fields) {
      entry.fields.push_back(taken.file ? book.AddFile(*taken.file, taken.field.code)
                                        : std::move(taken.field));
    }
    book.Put(std::move(entry));
  }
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

using FolderContents = std::vector<std::pair<String, Bytes>>;

FolderContents TakeFolder(ByteView& bytes) {
  FolderContents contents;
  for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
    String path = TakeText(bytes);
    if (path.find(QVTEXT("..")) != String::npos) Refuse(QV_ERR_BAD_FILE_NAME);
    Bytes data = TakeBytes(bytes);
    contents.emplace_back(std::move(path), std::move(data));
  }
  return contents;
}

void PutFolder(Phone& phone, const String& folder, const FolderContents& contents) {
  PhoneFiles& files = phone.files();
  files.CreateFolders(folder);
  ClearFolder(files, folder);
  for (const auto& [path, data] : contents) files.Put(Concat(folder, path), data);
}

// Several folders, each as SaveFolder makes it.
Bytes SaveFolders(Phone& phone, const std::vector<String>& folders) {
  Bytes bytes;
  for (const String& folder : folders) {
    const Bytes saved = SaveFolder(phone, folder);
    bytes.insert(bytes.end(), saved.begin(), saved.end());
  }
  return bytes;
}

void LoadFolders(Phone& phone, const std::vector<String>& folders, ByteView bytes) {
  std::vector<FolderContents> contents;
  for (size_t i = 0; i < folders.size(); ++i) contents.push_back(TakeFolder(bytes));
  if (!bytes.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  for (size_t i = 0; i < folders.size(); ++i) PutFolder(phone, folders[i], contents[i]);
}

// ---- The calendar object: the entries of each store that the phone has, with their ids.

constexpr BYTE kCalendarStores[] = {RUQ_CAL_STORE_ENTRIES, RUQ_CAL_STORE_TODOS,
                                    RUQ_CAL_STORE_NOTES};

Bytes SaveCalendar(Phone& phone) {
  Calendar& calendar = CalendarOf(phone);
  Bytes bytes;
  for (const BYTE store : kCalendarStores) {
    const std::vector<DWORD> ids = calendar.Has(store) ? calendar.Ids(store) : std::vector<DWORD>{};
    AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(ids.size()));
    for (const DWORD id : ids) {
      const CalendarEntry entry = *calendar.Find(id);
      AppendLittleEndian<uint32_t>(bytes, entry.id);
      AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(entry.fields.size()));
      for (const CalendarField& field : entry.fields) {
        AppendLittleEndian<uint16_t>(bytes, field.id);
        AppendLittleEndian<uint32_t>(bytes, field.number);
        bytes.push_back(field.text ? 1 : 0);
        PutText(bytes, field.text.value_or(String()));
        const RUQ_CAL_DATE& date = field.date;
        AppendLittleEndian<uint16_t>(bytes, date.year);
        for (const BYTE part : {date.month, date.day, date.hour, date.minute, date.second}) {
          bytes.push_back(part);
        }
        AppendLittleEndian<uint32_t>(bytes, date.zone_offset);
        AppendLittleEndian<uint32_t>(bytes, date.period_offset);
      }
    }
  }
  return bytes;
}

CalendarField TakeCalendarField(ByteView& bytes) {
  CalendarField field;
  field.id = Take<uint16_t>(bytes);
  field.number = Take<uint32_t>(bytes);
  const bool has_text = Take<BYTE>(bytes) != 0;
  String text = TakeText(bytes);
  if (has_text) field.text = std::move(text);
  RUQ_CAL_DATE& date = field.date;
  date.year = Take<uint16_t>(bytes);
  for (BYTE* part : {&date.month, &date.day, &date.hour, &date.minute, &date.second}) {
    *part = Take<BYTE>(bytes);
  }
  date.zone_offset = Take<uint32_t>(bytes);
  date.period_offset = Take<uint32_t>(bytes);
  return field;
}

// The phone takes the whole calendar or, when an entry does not fit, none of it.
void LoadCalendar(Phone& phone, ByteView bytes) {
  std::vector<CalendarEntry> entries;
  for (const BYTE store : kCalendarStores) {
    for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
      CalendarEntry entry{.id = Take<uint32_t>(bytes), .store = store};
      for (uint64_t fields = TakeNumber(bytes, 4); fields > 0; --fields) {
        entry.fields.push_back(TakeCalendarField(bytes));
      }
      entries.push_back(std::move(entry));
    }
  }
  if (!bytes.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  Calendar& calendar = CalendarOf(phone);
  Transaction replacing(phone.database());
  for (const BYTE store : kCalendarStores) {
    if (!calendar.Has(store)) continue;
    for (const DWORD id : calendar.Ids(store)) calendar.Delete(id);
  }
  for (CalendarEntry& entry : entries) calendar.Put(std::move(entry));
  replacing.Commit();
}

// ---- The settings object: what only this backup reaches of the phone's settings, and the files
// of the folders in which the phone keeps the rest of them.

void PutSettings(Bytes& bytes, const PhoneSettings& settings) {
  AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(settings.setting_sets.size()));
  for (const SimSettingSet& set : settings.setting_sets) {
    bytes.push_back(set.value);
    AppendLittleEndian<uint16_t>(bytes, set.reserved1);
    AppendLittleEndian<uint16_t>(bytes, set.reserved2);
    bytes.push_back(set.reserved3);
    PutBytes(bytes, set.reserved_bytes1);
    PutBytes(bytes, set.reserved_bytes2);
    bytes.push_back(set.block_b_value);
    PutText(bytes, set.text);
    PutBytes(bytes, set.run);
  }
  bytes.insert(bytes.end(), settings.setting_trailer.begin(), settings.setting_trailer.end());
  bytes.push_back(settings.list_value);
  AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(settings.item_lists.size()));
  for (const SimItemList& list : settings.item_lists) {
    bytes.push_back(list.flag);
    PutText(bytes, list.name);
    PutBytes(bytes, list.slots);
  }
  AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(settings.items.size()));
  for (const auto& [slot, item] : settings.items) {
    bytes.push_back(slot);
    bytes.insert(bytes.end(), item.values.begin(), item.values.end());
    AppendLittleEndian<uint32_t>(bytes, item.number);
    PutText(bytes, item.text);
  }
  bytes.push_back(settings.active_group);
  AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(settings.groups.size()));
  for (const auto& [number, values] : settings.groups) {
    bytes.push_back(number);
    AppendLittleEndian<uint32_t>(bytes, static_cast<uint32_t>(values.size()));
    for (const SimSettingValue& value : values) {
      for (const BYTE part : {value.id, value.reserved, value.kind}) bytes.push_back(part);
      AppendLittleEndian<uint32_t>(bytes, value.number);
      PutText(bytes, value.text);
    }
  }
}

// Into a copy of the phone's settings, so that its bookmarks stay as they are.
PhoneSettings TakeSettings(ByteView& bytes, PhoneSettings settings) {
  settings.setting_sets.clear();
  for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
    SimSettingSet& set = settings.setting_sets.emplace_back();
    set.value = Take<BYTE>(bytes);
    set.reserved1 = Take<uint16_t>(bytes);
    set.reserved2 = Take<uint16_t>(bytes);
    set.reserved3 = Take<BYTE>(bytes);
    set.reserved_bytes1 = TakeBytes(bytes);
    set.reserved_bytes2 = TakeBytes(bytes);
    set.block_b_value = Take<BYTE>(bytes);
    set.text = TakeText(bytes);
    set.run = TakeBytes(bytes);
  }
  for (BYTE& part : settings.setting_trailer) part = Take<BYTE>(bytes);
  settings.list_value = Take<BYTE>(bytes);
  settings.item_lists.clear();
  for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
    SimItemList& list = settings.item_lists.emplace_back();
    list.flag = Take<BYTE>(bytes);
    list.name = TakeText(bytes);
    list.slots = TakeBytes(bytes);
  }
  settings.items.clear();
  for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
    SimItem& item = settings.items[Take<BYTE>(bytes)];
    for (BYTE& part : item.values) part = Take<BYTE>(bytes);
    item.number = Take<uint32_t>(bytes);
    item.text = TakeText(bytes);
  }
  settings.active_group = Take<BYTE>(bytes);
  settings.groups.clear();
  for (uint64_t count = TakeNumber(bytes, 4); count > 0; --count) {
    std::vector<SimSettingValue>& values = settings.groups[Take<BYTE>(bytes)];
    for (uint64_t number = TakeNumber(bytes, 4); number > 0; --number) {
      SimSettingValue& value = values.emplace_back();
      for (BYTE* part : {&value.id, &value.reserved, &value.kind}) *part = Take<BYTE>(bytes);
      value.number = Take<uint32_t>(bytes);
      value.text = TakeText(bytes);
    }
  }
  return settings;
}

// The folder of the phone's device-management accounts.
String SettingsFolder() { return QVTEXT("C:\\predefomadm\\"); }

Bytes SaveSettings(Phone& phone) {
  Bytes bytes;
  PutSettings(bytes, SettingsOf(phone));
  const Bytes files = SaveFolder(phone, SettingsFolder());
  bytes.insert(bytes.end(), files.begin(), files.end());
  return bytes;
}

void LoadSettings(Phone& phone, ByteView bytes) {
  PhoneSettings& settings = SettingsOf(phone);
  PhoneSettings loaded = TakeSettings(bytes, settings);
  const FolderContents files = TakeFolder(bytes);
  if (!bytes.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  settings = std::move(loaded);
  PutFolder(phone, SettingsFolder(), files);
}

// The folders that hold an object made of files: the messages take their settings too, which
// name the user's folders.
std::vector<String> FoldersOf(const Phone& phone, StringView object) {
  const Profile profile = phone.profile();
  if (object == QVTEXT("Messages")) {
    return {profile.Text("folder.Messages", QVTEXT("C:\\predefmessages\\")),
            Concat(profile.Text("folder.SystemDrive", QVTEXT("C:\\")),
                   QVTEXT("predefhiddenfolder\\umo_msg_platform\\settings\\"))};
  }
  if (object == QVTEXT("Bookmarks")) {
    return {profile.Text("folder.Bookmarks", QVTEXT("C:\\predefbookmarks\\bookmarks\\"))};
  }
  return {profile.Text("folder.Applications", QVTEXT("C:\\predefjava\\predefcollections\\"))};
}

Bytes SaveObject(Phone& phone, StringView object) {
  if (object == QVTEXT("Contacts")) return SaveContacts(phone);
  if (object == QVTEXT("Calendar")) return SaveCalendar(phone);
  if (object == QVTEXT("Settings")) return SaveSettings(phone);
  return SaveFolders(phone, FoldersOf(phone, object));
}

void LoadObject(Phone& phone, StringView object, ByteView bytes) {
  if (object == QVTEXT("Contacts")) return LoadContacts(phone, bytes);
  if (object == QVTEXT("Calendar")) return LoadCalendar(phone, bytes);
  if (object == QVTEXT("Settings")) return LoadSettings(phone, bytes);
  LoadFolders(phone, FoldersOf(phone, object), bytes);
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
