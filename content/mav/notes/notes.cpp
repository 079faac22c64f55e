#include "content/mav/notes/notes.h"

#include "content/core/capability/cache.h"
#include "content/core/notes_common.h"

namespace qvapi {
namespace {

constexpr StringView kLineEnd = QVTEXT("\r\n");
constexpr StringView kLineFeed = QVTEXT("\n");
constexpr StringView kParagraphSeparator = QVTEXT("\u2029");

// How a phone ends the lines of its notes.
enum class LineEnds {
  kPlain,                // As the PC does.
  kParagraphSeparators,  // U+2029 between lines.
  kLineFeeds,            // A line feed alone.
};

constexpr DWORD kParagraphSeparatorPlatform = 210;

LineEnds LineEndsOf(const CHLVXDeviceInfo& device) {
  if (device.platform_value == kParagraphSeparatorPlatform) return LineEnds::kParagraphSeparators;
  return device.IsEarlyListPhone() ? LineEnds::kLineFeeds : LineEnds::kPlain;
}

bool Holds(StringView text, StringView part) { return text.find(part) != StringView::npos; }

// The search goes on behind each replacement.
String ReplaceAll(StringView text, StringView pattern, StringView replacement) {
  String result;
  size_t from = 0;
  for (size_t at; (at = text.find(pattern, from)) != StringView::npos; from = at + pattern.size()) {
    result.append(text.substr(from, at - from)).append(replacement);
  }
  return result.append(text.substr(from));
}

// A text that already has the PC's line ends, or the phone's, keeps them: so a note that goes to
// and fro is left as it was.
String LineEndsForPc(StringView text, LineEnds phone) {
  switch (phone) {
    case LineEnds::kParagraphSeparators:
      return ReplaceAll(text, kParagraphSeparator, kLineEnd);
    case LineEnds::kLineFeeds:
      return Holds(text, kLineEnd) ? String(text) : ReplaceAll(text, kLineFeed, kLineEnd);
    case LineEnds::kPlain:
      break;
  }
  return String(text);
}

String LineEndsForPhone(StringView text, LineEnds phone) {
  if (phone != LineEnds::kParagraphSeparators || Holds(text, kParagraphSeparator)) {
    return String(text);
  }
  return ReplaceAll(text, kLineEnd, kParagraphSeparator);
}

// Nothing for bytes that are not UTF-8, of which the phone would make no sense either.
String DecodeNote(ByteView bytes) {
  if (bytes.empty()) return {};
  const auto* chars = reinterpret_cast<const char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, chars, length, nullptr, 0);
  String text(static_cast<size_t>(std::max(units, 0)), 0);
  if (units > 0) {
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, chars, length, text.data(), units);
  }
  return text;
}

}  // namespace

// ---- Reading

Success CMavNotesContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  CheckNoteReadFormat(data);
  const Uid uid = ResolveUid(item);
  if (!ReadsDatabase(options)) RequireKnownFolder(item);
  CA_DATA_NOTE& note = data.As<CA_DATA_NOTE>();
  ReadStoredOrFromPhone(item, uid, options, data, [&] { return ReadNoteFromHandler(uid, note); });

  // The database keeps what the phone has, so both are adjusted alike.
  const String text = LineEndsForPc(ReadableText(note.text), LineEndsOf(device()));
  Owned<CA_DATA_NOTE> adjusted;
  adjusted->text = NewBstrOrNull(text);
  ReleaseRecord(note);
  adjusted.MoveInto(note);
  return QV_OK;
}

// The note's text is left null when the phone has none for it.
QVRESULT CMavNotesContent::ReadNoteFromHandler(Uid uid, CA_DATA_NOTE& note) const {
  const StoreItem item = GetDataStoreHandler().ReadHandlerItem(uid);
  Owned<CA_DATA_NOTE> read;
  read->text = NewBstrOrNull(DecodeNote(item.body));
  read.MoveInto(note);
  return QV_OK;
}

// ---- Writing

// A note without a text is told so before a wrong size word.
QVRESULT CMavNotesContent::CheckItemData(const ItemRef&, ItemData data) {
  if (!data.IsRecord()) return QV_ERR_INVALID_PARAMETER;
  const auto* note = static_cast<const CA_DATA_NOTE*>(data.untyped());
  // A record shorter than a note ends before its text, which is then not looked at.
  if (note->size < CA_DATA_NOTE_SIZE) return QV_ERR_INVALID_PARAMETER;
  if (!IsReadable(note, sizeof *note) || !IsReadableText(note->text)) return QV_ERR_INVALID_POINTER;
  return note->size == CA_DATA_NOTE_SIZE ? QV_OK : QV_ERR_INVALID_PARAMETER;
}

// A note that the phone keeps under the uid 0 is replaced like any other.
Success CMavNotesContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  RequireKnownFolder(item);
  const bool is_new = !item.id && IsTemporaryId(item.item_id);
  const CA_DATA_NOTE& note = data.As<CA_DATA_NOTE>();
  if (!IsReadableText(note.text)) ThrowError(QV_ERR_INVALID_PARAMETER);
  WriteNoteToHandler(is_new ? std::nullopt : std::optional(ResolveUid(item)), note);
  return QV_OK;
}

void CMavNotesContent::WriteNoteToHandler(std::optional<Uid> existing, const CA_DATA_NOTE& note) {
  const std::string bytes = ToUtf8(LineEndsForPhone(ReadableText(note.text), LineEndsOf(device())));
  const ByteView payload(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  if (!existing) {
    WriteHandlerItem(0, payload);
    return;
  }
  QueueOperation({.action = PIM_ACTION_REPLACE_ITEM,
                  .target = ToDecimal(*existing),
                  .format = PIM_FORMAT_DEFAULT,
                  .payload = payload});
}

// ---- The capability, which is the same for every phone.

Success CMavNotesContent::GetContentCapability(DWORD, String& document) {
  document = CapabilityCache(CachedDocument::kNotes, CapabilityDeviceParams(*this)).ReadOrBuild([] {
    return BuildNotesCapability(std::nullopt, std::nullopt);
  });
  return QV_OK;
}

}  // namespace qvapi
