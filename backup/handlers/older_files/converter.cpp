#include "backup/handlers/older_files/converter.h"

#include <map>

#include "backup/core/file/sections.h"
#include "backup/core/file/user_file_index.h"
#include "backup/handlers/content_type/records.h"
#include "backup/handlers/older_files/kpx_file.h"
#include "backup/handlers/older_files/phonebook.h"
#include "frame/date_time.h"
#include "frame/pc_file.h"
#include "platform/win32.h"

namespace qvapi {
namespace {

// Data that begins with one of these goes to the content's section; all else is a user file.
struct ContentPrefix {
  std::string_view prefix;
  const GUID& section;
};
const ContentPrefix kContentPrefixes[] = {
    {"BEGIN:VCALENDAR", kCalendarSection},
    {"BEGIN:VCARD", kContactsSection},
    {"BEGIN:VMSG", kSmsSection},
};
constexpr size_t kLongestPrefix = 15;

constexpr DWORD kConvertedItemKind = 1;
constexpr DWORD kConvertedFileAttributes = 0x700;
constexpr DWORD kFileIndexVersion = 1;
constexpr DWORD kConvertedMessageFolder = CA_MESSAGE_FOLDER_ARCHIVE;
constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
constexpr uint64_t kUnixEpochAsFileTime = kSecondsFrom1601To1970 * kTicksPerSecond;
constexpr DWORD kOperation = DE_CONTENT_RESTORE;
constexpr DWORD kCopyPiece = 256 * 1024;  // Of a user file, on its way into the backup file.

struct Section {
  GUID guid;
  std::vector<KPXElement> items;
};

// What the reading leaves: the sections in the order they were begun.
struct Converted {
  std::vector<Section> sections;
  String type_designator;
  String device_name;
  String language;
};

Section& SectionFor(Converted& converted, const GUID& guid) {
  for (Section& section : converted.sections) {
    if (section.guid == guid) return section;
  }
  return converted.sections.emplace_back(Section{guid, {}});
}

const GUID* ContentSectionOf(CKpxFile& file, const KPXElement& element) {
  const Bytes head =
      file.ReadData(element.data_offset, std::min<size_t>(element.length, kLongestPrefix));
  for (const ContentPrefix& content : kContentPrefixes) {
    if (content.prefix.size() <= element.length && AsChars(head).starts_with(content.prefix)) {
      return &content.section;
    }
  }
  return nullptr;
}

// A user file's number is its stem, read as C reads an integer; 0 for no number.
DWORD NumberOf(StringView stem) {
  const std::string text = ToUtf8(stem);
  return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 0));
}

DWORD Percent(size_t done, size_t total) {
  return total ? static_cast<DWORD>(done * 100 / total) : 0;
}

// The phone's memory files are stored under numbers; the info index gives their names and folders.
void NameFilesByInfoIndex(CKpxFile& file, const KPXElement& info_index, Converted& converted) {
  const auto entries = ParseInfoIndex(file.ReadData(info_index.data_offset, info_index.length));
  std::map<DWORD, const KPXInfoIndexItem*> by_number;
  for (const auto& [number, item] : entries) by_number.emplace(number, &item);
  for (Section& section : converted.sections) {
    if (section.guid != kPhoneMemory.section) continue;
    for (size_t i = 0; i < section.items.size() && i < entries.size(); ++i) {
      const auto found = by_number.find(NumberOf(section.items[i].name));
      if (found == by_number.end()) continue;
      section.items[i].name = found->second->name;
      section.items[i].folder = found->second->folder;
    }
  }
}

Converted ReadSource(CKpxFile& file, CHandlerNotify& sink) {
  Converted converted{.type_designator = file.type_designator(), .device_name = file.device_name()};
  std::optional<String> folder;
  std::optional<KPXElement> info_index;
  bool special_seen = false;
  KPXElement element;
  for (size_t read = 1;; ++read) {
    if (file.ReadNextElement(element) == QV_ERR_NO_MORE_ITEMS) break;
    sink.Send(kOperation, {.notify_class = DE_NOTIFY_CONVERSION_PROGRESS,
                           .value2 = Percent(read, file.element_count())});
    if (element.kind == KPXElement::Kind::kFolder) {
      folder = element.name;
      continue;
    }
    if (element.length == 0) continue;
    if (!folder) ThrowError(QV_ERR_OUT_OF_MEMORY);
    element.folder = *folder;
    switch (ClassifyName(element.name)) {
      case KpxRole::kOrdinary:
        break;
      case KpxRole::kInfoIndex:
        info_index = element;
        special_seen = true;
        continue;
      case KpxRole::kLanguage: {
        const Bytes text = file.ReadData(element.data_offset, element.length);
        converted.language = ByteReader(text).Utf16(text.size() / sizeof(WCHAR));
        special_seen = true;
        continue;
      }
      case KpxRole::kFolderIndex:
      case KpxRole::kApiInformation:
        special_seen = true;
        continue;
      case KpxRole::kPhonebook:
        for (Bytes& card : ConvertPhonebook(file.ReadData(element.data_offset, element.length))) {
          SectionFor(converted, kContactsSection).items.push_back({.made = std::move(card)});
        }
        continue;
      case KpxRole::kCalendar:
        continue;
    }
    if (const GUID* content = ContentSectionOf(file, element)) {
      SectionFor(converted, *content).items.push_back(std::move(element));
    } else if (!special_seen) {
      SectionFor(converted, kPhoneMemory.section).items.push_back(std::move(element));
    }
  }
  if (info_index) NameFilesByInfoIndex(file, *info_index, converted);
  return converted;
}

FILETIME FileTimeOf(DWORD seconds) {
  const uint64_t ticks = uint64_t{seconds} * kTicksPerSecond + kUnixEpochAsFileTime;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void WriteUserFiles(CFileAccess& out, CKpxFile& source, const Section& section) {
  out.WriteDWord(static_cast<DWORD>(section.items.size()));
  out.SetSectionFlags(static_cast<DWORD>(section.items.size()));
  std::vector<uint64_t> offsets;
  std::vector<DWORD> heads;
  out.BeginSubSection(kUserFileDataId);
  for (const KPXElement& file : section.items) {
    offsets.push_back(out.GetPosition());
    heads.push_back(HeadOf(source.ReadData(file.data_offset, std::min<DWORD>(file.length, 4))));
    for (DWORD done = 0; done < file.length;) {
      const DWORD piece = std::min<DWORD>(file.length - done, kCopyPiece);
      out.WriteBytes(source.ReadData(file.data_offset + done, piece));
      done += piece;
    }
  }
  out.EndSubSection();
  out.BeginSubSection(kUserFileIndexId);
  ByteWriter index;
  index.U32(kFileIndexVersion).U32(static_cast<DWORD>(section.items.size()));
  for (size_t i = 0; i < section.items.size(); ++i) {
    const KPXElement& file = section.items[i];
    index.U64(offsets[i]);
    PutString(index, file.folder);
    PutString(index, file.name);
    index.U32(kConvertedFileAttributes).U32(file.length);
    PutTime(index, FileTimeOf(file.time));
    index.U32(heads[i]);
  }
  out.WriteBytes(index.view());
  out.EndSubSection();
}

void WriteItems(CFileAccess& out, CKpxFile& source, const Section& section) {
  const DWORD count = static_cast<DWORD>(section.items.size());
  out.SetSectionFlags(count);
  // Messages go into one folder, as the restore reads them.
  const bool messages = section.guid == kSmsSection;
  if (messages) {
    out.BeginSubSection(kConvertedMessageFolder);
    WriteFolderHead(out, {}, count);
  } else {
    out.WriteDWord(count);
  }
  for (const KPXElement& item : section.items) {
    WriteVersitRecord(
        out, kConvertedItemKind,
        item.made.empty() ? source.ReadData(item.data_offset, item.length) : item.made);
  }
  if (messages) out.EndSubSection();
}

void WriteBackupFile(const Converted& converted, CKpxFile& source, const String& target,
                     CHandlerNotify& sink) {
  CFileAccess out;
  out.Open(target, CFileAccess::Mode::kCreate);
  out.SetDeviceInfo({.type_designator = converted.type_designator,
                     .name = converted.device_name,
                     .language = converted.language});
  for (size_t i = 0; i < converted.sections.size(); ++i) {
    const Section& section = converted.sections[i];
    SectionWriter writer(out, section.guid);
    if (section.guid == kPhoneMemory.section) {
      WriteUserFiles(out, source, section);
    } else {
      WriteItems(out, source, section);
    }
    writer.Commit();
    sink.Send(kOperation, {.notify_class = DE_NOTIFY_CONVERSION_PROGRESS,
                           .value2 = Percent(i, converted.sections.size())});
  }
  ThrowIfFailed(out.Close());
}

// The first ".kpx" of the file's name, in any case, becomes ".qvk".
std::optional<String> RenamedPath(const String& source) {
  const size_t slash = source.find_last_of(QVTEXT("\\/"));
  const size_t name_start = slash == String::npos ? 0 : slash + 1;
  String lower = source;
  for (WCHAR& unit : lower) {
    if (unit >= QVTEXT('A') && unit <= QVTEXT('Z')) unit = static_cast<WCHAR>(unit + 32);
  }
  const size_t found = lower.find(QVTEXT(".kpx"), name_start);
  if (found == String::npos) return std::nullopt;
  String renamed = source;
  renamed.replace(found, 4, QVTEXT(".qvk"));
  return renamed;
}

}  // namespace

void ConvertKpxFile(const String& source, const String& target, CHandlerNotify& sink) {
  sink.Send(kOperation, {.notify_class = DE_NOTIFY_CONVERSION_BEGIN});
  bool writing_begun = false;
  ScopeExit drop_target([&] {
    if (writing_begun) DeleteFileW(target.c_str());
  });
  {
    const ScopeExit end([&] { sink.Send(kOperation, {.notify_class = DE_NOTIFY_CONVERSION_END}); });
    CKpxFile file;
    file.Open(source);
    const Converted converted = ReadSource(file, sink);
    writing_begun = true;
    WriteBackupFile(converted, file, target, sink);
  }
  drop_target.Dismiss();
}

String ConvertBeforeRestore(const String& source, CHandlerNotify& sink) {
  const String temporary = UnusedSiblingPath(source);
  ConvertKpxFile(source, temporary, sink);
  const std::optional<String> renamed = RenamedPath(source);
  const String old_name = source + QVTEXT(".old");
  if (!renamed || !MoveFileW(source.c_str(), old_name.c_str())) {
    DeleteFileW(temporary.c_str());
    ThrowError(QV_ERR_FILE_OPERATION);
  }
  // A file of the new name stays; the restore then reads the converted file where it is.
  if (!MoveFileW(temporary.c_str(), renamed->c_str())) return temporary;
  return *renamed;
}

}  // namespace qvapi
