// The item find over the sections of a backup file: every reader notes where each item's data
// lies and steps over it, and stops at the end of its section.
#include <map>

#include "backup/core/file/sections.h"
#include "backup/core/file/user_file_index.h"
#include "backup/core/handler_base.h"
#include "backup/core/handler_factory.h"
#include "backup/handlers/content_type/handler.h"
#include "backup/handlers/content_type/records.h"
#include "frame/memory.h"

namespace qvapi {
namespace {

struct FoundItem {
  DWORD part = 0;
  uint64_t length = 0;
  uint64_t offset = 0;  // Of the data in the file.
  String name;
  String location;
  FILETIME time{};
  const Memory* memory = nullptr;
  GUID section{};
};

class ItemFind final : public CDEItemFind {
 public:
  ItemFind(DWORD kind, DWORD client_version) : file_(client_version), kind_(kind) {}

  void Begin(const String& path);

  DWORD count() const override { return static_cast<DWORD>(items_.size()); }
  QVRESULT GetInfo(DWORD number, DE_ITEM_INFO& info) const override;
  QVRESULT GetItem(DWORD number, DE_ITEM_DATA& data) override;

 private:
  using Reader = void (ItemFind::*)(const GUID& section, DWORD part);

  void CollectSection(const GUID& section, DWORD part, Reader read);
  void ReadVersitList(const GUID& section, DWORD part);
  void ReadNotes(const GUID& section, DWORD part);
  void ReadGroups(const GUID& section, DWORD part);
  void ReadCalendar(const GUID& section, DWORD part);
  void ReadFolders(const GUID& section, DWORD part);
  void ReadUserFiles();

  // Lists one Versit record; skipped, or empty ones when `list_empty` is false, are not listed.
  void AddVersit(const GUID& section, DWORD part, const VersitRecord& record, StringView location,
                 bool list_empty);
  void Add(FoundItem item) { items_.push_back(std::move(item)); }

  // Keeps the section of the last item open, since items are mostly read in their order. Throws
  // what FindSection answers.
  void OpenSection(const GUID& section);

  CFileAccess file_;
  const DWORD kind_;
  std::vector<FoundItem> items_;  // By their numbers.
  std::optional<GUID> open_section_;
};

// Reads records while they lie in the section. One that reaches past its end ends the reading.
template <class Body>
void WhileInSection(Body&& body) {
  const QVRESULT result = CodeOfFailure(body);
  if (result != QV_ERR_FILE_CORRUPT) ThrowIfFailed(result);
}

void ItemFind::Begin(const String& path) {
  file_.Open(path, CFileAccess::Mode::kRead);
  switch (kind_) {
    case DE_CONTENT_CONTACTS:
      CollectSection(kContactsSection, DE_SUB_CONTACTS, &ItemFind::ReadVersitList);
      CollectSection(kCallerGroupsSection, DE_SUB_CALLER_GROUPS, &ItemFind::ReadGroups);
      break;
    case DE_CONTENT_CALENDAR:
      CollectSection(kCalendarSection, DE_SUB_CALENDAR_ENTRIES, &ItemFind::ReadCalendar);
      CollectSection(kNotesSection, DE_SUB_NOTES, &ItemFind::ReadNotes);
      break;
    case DE_CONTENT_MESSAGES:
      CollectSection(kSmsSection, DE_SUB_SMS, &ItemFind::ReadFolders);
      CollectSection(kMmsSection, DE_SUB_MMS, &ItemFind::ReadFolders);
      break;
    case DE_CONTENT_BOOKMARKS:
      CollectSection(kBookmarksSection, 0, &ItemFind::ReadFolders);
      break;
    case DE_CONTENT_USER_FILES:
      ReadUserFiles();
      break;
    default:
      ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  if (items_.empty()) ThrowError(QV_ERR_NOT_FOUND);
}

// A damaged section of contacts or of the calendar is dropped as a step's failure is, and the find
// goes on with the next; of any other kind, whatever fails ends the find. This picks the filter by
// the kind listed, so it is no column of the table.
void ItemFind::CollectSection(const GUID& section, DWORD part, Reader read) {
  if (!file_.HasSection(section)) return;
  const QVRESULT result = CodeOfFailure([&] {
    const SectionReader reader(file_, section);
    (this->*read)(section, part);
  });
  const bool pim = kind_ == DE_CONTENT_CONTACTS || kind_ == DE_CONTENT_CALENDAR;
  ThrowIfFailed(pim ? CDEHandlerBase::FilterResult(result) : result);
}

void ItemFind::AddVersit(const GUID& section, DWORD part, const VersitRecord& record,
                         StringView location, bool list_empty) {
  if (record.length == 0 && !list_empty) return;
  Add({.part = part,
       .length = record.length,
       .offset = record.data_offset,
       .location = String(location),
       .section = section});
}

void ItemFind::ReadVersitList(const GUID& section, DWORD part) {
  WhileInSection([&] {
    file_.Fields().U32();
    for (DWORD i = 0; i < file_.GetSectionFlags(); ++i) {
      AddVersit(section, part, ReadVersitRecord(file_, RecordData::kSkip), {}, false);
    }
  });
}

void ItemFind::ReadNotes(const GUID& section, DWORD part) {
  WhileInSection([&] {
    file_.Fields().U32();
    for (DWORD i = 0; i < file_.GetSectionFlags(); ++i) {
      const NoteRecord note = ReadNoteRecord(file_, RecordData::kSkip);
      if (note.text.empty()) continue;
      Add({.part = part,
           .length = note.text.size() * sizeof(WCHAR),
           .offset = note.text_offset,
           .section = section});
    }
  });
}

void ItemFind::ReadGroups(const GUID& section, DWORD part) {
  for (DWORD id : file_.ListSubSectionIds(section)) {
    const QVRESULT found = file_.FindSubSection(id);
    if (Failed(found)) {
      ThrowIfFailed(CDEHandlerBase::FilterResult(found));
      continue;
    }
    WhileInSection([&] {
      const GroupRecord group = ReadGroupRecord(file_, RecordData::kSkip);
      Add({.part = part,
           .length = group.members.size() * sizeof(DWORD),
           .offset = group.members_offset,
           .name = group.name,
           .section = section});
    });
    file_.EndSubSection();
  }
}

void ItemFind::ReadCalendar(const GUID& section, DWORD part) {
  if (file_.ListSubSectionIds(section).empty()) {
    if (file_.GetSectionFlags() == 0) ThrowError(QV_ERR_NOT_FOUND);
    WhileInSection([&] {
      file_.Fields().U32();
      for (DWORD i = 0; i < file_.GetSectionFlags(); ++i) {
        AddVersit(section, part, ReadVersitRecord(file_, RecordData::kSkip), {}, true);
      }
    });
    return;
  }
  ReadFolders(section, part);
}

// Folder sub-sections: of messages, bookmarks, or the calendar in folder form.
void ItemFind::ReadFolders(const GUID& section, DWORD part) {
  const bool mms = part == DE_SUB_MMS;
  const bool list_empty = section == kBookmarksSection || section == kCalendarSection;
  for (DWORD id : file_.ListSubSectionIds(section)) {
    if (Failed(file_.FindSubSection(id))) continue;
    WhileInSection([&] {
      const FolderHead folder = ReadFolderHead(file_);
      for (DWORD i = 0; i < folder.count; ++i) {
        if (!mms) {
          AddVersit(section, part, ReadVersitRecord(file_, RecordData::kSkip), folder.name,
                    list_empty);
          continue;
        }
        const MessageRecord message = ReadMessageRecord(file_, RecordData::kSkip);
        if (message.length == 0) continue;
        Add({.part = part,
             .length = message.length,
             .offset = message.data_offset,
             .location = folder.name,
             .time = MessageTime(message),
             .section = section});
      }
    });
    file_.EndSubSection();
  }
}

void ItemFind::ReadUserFiles() {
  for (const UFFileEntry& entry : ReadAllFileIndexes(file_)) {
    // The items of every phone memory have the one phone-memory part; their memory names differ.
    const DWORD bit = entry.memory->bit;
    Add({.part = (bit & kBothPhoneMemories) ? DE_MEMORY_ALL_PHONE : bit,
         .length = entry.size,
         .offset = entry.offset,
         .name = entry.name,
         .location = entry.folder,
         .time = entry.time,
         .memory = entry.memory,
         .section = entry.memory->section});
  }
}

QVRESULT ItemFind::GetInfo(DWORD number, DE_ITEM_INFO& info) const {
  const bool full_form = KnowsSecondPhoneMemory(file_.client_version());
  if (info.size != (full_form ? DE_ITEM_INFO_SIZE : DE_ITEM_INFO_SIZE_V1)) {
    return QV_ERR_INVALID_PARAMETER;
  }
  if (number >= items_.size()) return QV_ERR_NOT_FOUND;
  const FoundItem& item = items_[number];
  Bstr name(item.name), location(item.location);
  Bstr memory = full_form && item.memory ? Bstr(item.memory->name) : Bstr();
  info.content = kind_;
  info.sub = item.part;
  info.index = number;
  info.length = item.length;
  info.time = item.time;
  info.name = name.release();
  info.location = location.release();
  if (full_form) info.memory_name = memory.release();
  return QV_OK;
}

QVRESULT ItemFind::GetItem(DWORD number, DE_ITEM_DATA& data) {
  if (number >= items_.size()) return QV_ERR_NOT_FOUND;
  const FoundItem& item = items_[number];
  if (item.length == 0) return QV_ERR_FILE_READ;
  if (item.offset == 0) return QV_ERR_FAILED;
  return CodeOfFailure([&] {
    // The length is the file's word, and is believed only once the section is known to hold it.
    OpenSection(item.section);
    if (!file_.SectionHolds(item.offset, item.length)) ThrowError(QV_ERR_FILE_CORRUPT);
    HeapBlock<BYTE> block(static_cast<size_t>(item.length));
    ThrowIfFailed(file_.ReadAt(item.offset, {block.get(), block.size()}));
    data.length = item.length;
    data.data = block.release();
  });
}

void ItemFind::OpenSection(const GUID& section) {
  if (open_section_ == section) return;
  if (open_section_) static_cast<void>(file_.EndSection());  // A found section ends well.
  open_section_.reset();
  ThrowIfFailed(file_.FindSection(section));
  open_section_ = section;
}

}  // namespace

std::shared_ptr<CDEItemFind> BeginItemFind(const String& path, DWORD kind, DWORD client_version) {
  auto find = std::make_shared<ItemFind>(kind, client_version);
  find->Begin(path);
  return find;
}

}  // namespace qvapi
