#include "backup/handlers/older_files/kpx_file.h"

#include <array>

#include "platform/win32.h"

namespace qvapi {
namespace {

constexpr DWORD kWideTextVersion = 3;
constexpr size_t kInfoIndexSkipped = 5;
constexpr size_t kLinesPerEntry = 10;

struct NamedRole {
  StringView prefix;
  KpxRole role;
};
constexpr std::array<NamedRole, 6> kNamedRoles = {{
    {QVTEXT("InfoIndex"), KpxRole::kInfoIndex},
    {QVTEXT("FolderIndex"), KpxRole::kFolderIndex},
    {QVTEXT("Language"), KpxRole::kLanguage},
    {QVTEXT("BQAPI"), KpxRole::kApiInformation},
    {QVTEXT("PHONEBOOK"), KpxRole::kPhonebook},
    {QVTEXT("CALENDAR"), KpxRole::kCalendar},
}};

String StemOfPath(StringView path) {
  const size_t slash = path.find_last_of(QVTEXT("\\/"));
  StringView name = slash == StringView::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(QVTEXT('.'));
  return String(dot == StringView::npos ? name : name.substr(0, dot));
}

// The phone writes each component with a leading v: \vImages\vholiday.jpg.
KPXInfoIndexItem ItemOfPath(StringView path) {
  const size_t slash = path.rfind(QVTEXT('\\'));
  StringView folder = slash == StringView::npos ? StringView() : path.substr(0, slash + 1);
  StringView name = slash == StringView::npos ? path : path.substr(slash + 1);
  if (!name.empty() && name[0] == QVTEXT('v')) name.remove_prefix(1);
  KPXInfoIndexItem item{String(name), String(folder)};
  if (folder.empty() || folder[0] != QVTEXT('\\')) return item;
  String cleaned;
  for (size_t i = 1; i < folder.size(); ++i) {
    if (folder[i] == QVTEXT('v') && folder[i - 1] == QVTEXT('\\')) continue;
    cleaned.push_back(folder[i]);
  }
  if (!cleaned.empty() && cleaned.back() != QVTEXT('\\')) cleaned.push_back(QVTEXT('\\'));
  item.folder = std::move(cleaned);
  return item;
}

}  // namespace

KpxRole ClassifyName(StringView stem) {
  for (const NamedRole& named : kNamedRoles) {
    if (stem.starts_with(named.prefix)) return named.role;
  }
  return KpxRole::kOrdinary;
}

std::vector<std::pair<DWORD, KPXInfoIndexItem>> ParseInfoIndex(ByteView payload) {
  std::vector<std::pair<DWORD, KPXInfoIndexItem>> items;
  if (payload.size() < kInfoIndexSkipped) return items;
  ByteReader in(payload.subspan(kInfoIndexSkipped));
  const String text = in.Utf16(in.remaining() / sizeof(WCHAR));
  DWORD entry = 0;
  size_t line = 0;
  for (size_t cursor = 0;;) {
    const size_t end = text.find(QVTEXT('\n'), cursor);
    if (end == String::npos) break;
    if (end > cursor) {  // An empty line does not count.
      if (line == 0)
        items.emplace_back(entry, ItemOfPath(StringView(text).substr(cursor, end - cursor)));
      if (++line == kLinesPerEntry) {
        line = 0;
        ++entry;
      }
    }
    cursor = end + 1;
  }
  return items;
}

void CKpxFile::Open(const String& path) {
  ThrowIfFailed(file_.Open(path, PcFile::Mode::kRead));
  version_ = ReadWord();
  type_designator_ = ReadText();
  device_name_ = ReadText();
  element_count_ = ReadWord();
  next_element_ = 1;
}

DWORD CKpxFile::ReadWord() {
  std::array<uint8_t, 4> bytes;
  if (!file_.Read(position_, bytes)) ThrowError(QV_ERR_FILE_CORRUPT);
  position_ += bytes.size();
  return ByteReader(bytes).U32();
}

// Tested against the rest of the file before anything is allocated.
String CKpxFile::ReadText() {
  const uint64_t count = ReadWord();
  const bool wide = version_ == kWideTextVersion;
  const uint64_t bytes = wide ? count * sizeof(WCHAR) : count;
  if (!wide && count == 0) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (bytes > file_.size() - std::min(position_, file_.size())) ThrowError(QV_ERR_FILE_READ);
  Bytes raw(static_cast<size_t>(bytes));
  if (!file_.Read(position_, raw)) ThrowError(QV_ERR_FILE_READ);
  position_ += bytes;
  if (wide) return ByteReader(raw).Utf16(static_cast<size_t>(count));
  const int units = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(raw.data()),
                                        static_cast<int>(raw.size()), nullptr, 0);
  if (units <= 0) ThrowError(QV_ERR_OUT_OF_MEMORY);
  String text(static_cast<size_t>(units), 0);
  MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(raw.data()),
                      static_cast<int>(raw.size()), text.data(), units);
  return text;
}

QVRESULT CKpxFile::ReadNextElement(KPXElement& element) {
  if (next_element_ > element_count_) return QV_ERR_NO_MORE_ITEMS;
  if (version_ < 1 || version_ > kWideTextVersion) ThrowError(QV_ERR_NOT_SUPPORTED);
  ++next_element_;
  element = {};
  switch (ReadWord()) {
    case static_cast<DWORD>(KPXElement::Kind::kFolder):
      element.kind = KPXElement::Kind::kFolder;
      element.name = ReadText();
      return QV_OK;
    case static_cast<DWORD>(KPXElement::Kind::kFile):
      break;
    default:
      ThrowError(QV_ERR_FAILED);
  }
  element.name = StemOfPath(ReadText());
  element.length = ReadWord();
  element.data_offset = position_;
  if (element.length > file_.size()) ThrowError(QV_ERR_FILE_CORRUPT);
  if (element.length > 0 && position_ >= file_.size()) ThrowError(QV_ERR_FILE_READ);
  position_ += element.length;
  // A file cut short ends without its time.
  std::array<uint8_t, 4> time{};
  if (file_.Read(position_, time)) element.time = ByteReader(time).U32();
  position_ += time.size();
  return QV_OK;
}

Bytes CKpxFile::ReadData(uint64_t offset, size_t count) {
  Bytes data(count, 0);
  const uint64_t available = offset < file_.size() ? file_.size() - offset : 0;
  const size_t readable = static_cast<size_t>(std::min<uint64_t>(available, count));
  if (readable && !file_.Read(offset, std::span(data).first(readable))) {
    ThrowError(QV_ERR_FILE_READ);
  }
  return data;
}

}  // namespace qvapi
