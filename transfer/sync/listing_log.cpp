#include "transfer/sync/listing_log.h"

#include "frame/date_time.h"
#include "platform/xml_syntax.h"

namespace qvapi {
namespace {

constexpr StringView kLocationAttribute = QVTEXT("folder-location");
constexpr StringView kFolderNameAttribute = QVTEXT("folder-name");
constexpr StringView kRootKey = QVTEXT("\\");
constexpr StringView kFirstRootAttribute = QVTEXT("root-1");
constexpr StringView kSecondRootAttribute = QVTEXT("root-2");

// A root as it compares: one kind of separator, none at the end, one case.
String RootIdentity(StringView root) {
  String text = ToLowerAscii(ReplaceAll(root, QVTEXT("/"), QVTEXT("\\")));
  while (text.size() > 1 && text.ends_with('\\')) text.pop_back();
  return text;
}

// An older log wrote a character that XML cannot hold as the text of its reference, so such a text
// in it may stand for either name.
bool IsAmbiguousInOlderLog(StringView name) {
  constexpr StringView kStart = QVTEXT("&#x");
  constexpr size_t kDigits = 4;
  for (size_t at = name.find(kStart); at != name.npos; at = name.find(kStart, at + 1)) {
    const StringView digits = name.substr(at + kStart.size(), kDigits);
    const size_t end = at + kStart.size() + kDigits;
    if (digits.size() < kDigits || end >= name.size() || name[end] != ';') continue;
    WCHAR unit = 0;
    bool is_hex = true;
    for (const WCHAR digit : digits) {
      const WCHAR lower = ToLowerAscii(digit);
      const bool decimal = digit >= '0' && digit <= '9';
      is_hex &= decimal || (lower >= 'a' && lower <= 'f');
      unit = static_cast<WCHAR>(unit << 4 | (decimal ? digit - '0' : lower - 'a' + 10));
    }
    if (is_hex && !xml_syntax::IsWritable(StringView(&unit, 1))) return true;
  }
  return false;
}

std::optional<EntryFacts> ReadFileElement(const CXMLParser& document, const XmlNode& element) {
  auto name = document.Attribute(element, kSourceNameAttribute);
  const auto size = document.Attribute(element, kSizeAttribute);
  const auto modified = document.Attribute(element, kModifiedAttribute);
  if (!name || !size || !modified) return std::nullopt;
  return EntryFacts{.name = std::move(*name),
                    .modified = UInt64ToFileTime(ParseLoggedTime(*modified).value_or(0)),
                    .size = static_cast<uint64_t>(LeadingInteger(*size))};
}

}  // namespace

bool LogPairing::IsRecordedAs(StringView first, StringView second) const {
  const String mine[] = {RootIdentity(root_1), RootIdentity(root_2)};
  const String recorded[] = {RootIdentity(first), RootIdentity(second)};
  return (mine[0] == recorded[0] && mine[1] == recorded[1]) ||
         (mine[0] == recorded[1] && mine[1] == recorded[0]);
}

CListingLogWriter::CListingLogWriter(const LogPairing& pairing)
    : skeleton_(LogSkeleton::Create(parser_)) {
  SetLogAttribute(skeleton_.details, kFirstRootAttribute, pairing.root_1);
  SetLogAttribute(skeleton_.details, kSecondRootAttribute, pairing.root_2);
}

const XmlNode& CListingLogWriter::FindOrCreateFolderListing(const FolderEntry& folder) {
  XmlNode& listing = listings_[ToLower(FolderKey(folder))];
  if (!listing) {
    listing = AddLogElement(skeleton_.folder_listings, kFolderListingElement);
    SetLogAttribute(listing, kLocationAttribute, ViewOf(folder.parent_path));
    SetLogAttribute(listing, kFolderNameAttribute, ViewOf(folder.name));
  }
  return listing;
}

void CListingLogWriter::AddFileEntry(const FileEntry& file) {
  const XmlNode element = AddLogElement(FindOrCreateFolderListing(*file.parent), kFileElement);
  SetLogAttribute(element, kSourceNameAttribute, file.name);
  SetLogAttribute(element, kSizeAttribute, ToSignedDecimal(file.file_size));
  SetLogAttribute(element, kModifiedAttribute, FileTimeToIsoText(file.modified));
}

void CLogSyncItem::ScanFolderTree(SyncHost& host, const ProgressBand& band, CXMLParser& document,
                                  const LogPairing& pairing) {
  host.ThrowIfCancelled();
  host.PostNotification(band.code, band.start);
  const ScopeExit finish([&] { host.PostNotification(band.code, band.end()); });

  const LogSkeleton skeleton = LogSkeleton::Find(document);
  const XmlNode& listings = skeleton.folder_listings;
  if (!listings) ThrowError(QV_ERR_INVALID_PARAMETER);
  const auto first_root = document.Attribute(skeleton.details, kFirstRootAttribute);
  const auto second_root = document.Attribute(skeleton.details, kSecondRootAttribute);
  const bool is_older_form = !first_root && !second_root;
  if (!is_older_form &&
      !pairing.IsRecordedAs(first_root.value_or(String()), second_root.value_or(String()))) {
    ThrowError(QV_ERR_NOT_FOUND);
  }
  const DWORD half = band.width / 2;
  const XmlNodeList elements = listings.children();
  for (size_t i = 0; i < elements.size(); ++i) {
    host.PostProgress({band.code, band.start, half}, i + 1, elements.size());
    ReadFolderListing(host, document, elements[i], is_older_form);
  }
  LinkFolders(host, {band.code, band.start + half, half});
  if (!folders().Find(kRootKey)) ThrowError(QV_ERR_NOT_FOUND);
}

// A folder that is left out takes only its own files along, as the log is a flat list.
// What an older log may have written for a name that XML cannot hold is left out, so that it takes
// nothing for deleted.
void CLogSyncItem::ReadFolderListing(SyncHost& host, const CXMLParser& document,
                                     const XmlNode& element, bool is_older_form) {
  host.ThrowIfCancelled();
  String name = document.Attribute(element, kFolderNameAttribute).value_or(String());
  const String location = document.Attribute(element, kLocationAttribute).value_or(String());
  if (is_older_form && (IsAmbiguousInOlderLog(name) || IsAmbiguousInOlderLog(location))) return;
  FolderEntry& folder = MakeDetachedFolder({std::move(name)}, location);
  const Added added = AddFolderNode(host, folder);
  if (added == Added::kDuplicate) ThrowError(QV_ERR_ALREADY_EXISTS);
  if (added == Added::kLeftOut) return;

  const XmlNodeList files = element.children();
  MakeRoom(folder, 0, files.size());
  for (const XmlNode& file : files) {
    const auto facts = ReadFileElement(document, file);
    if (facts && !(is_older_form && IsAmbiguousInOlderLog(facts->name))) {
      AddFileNode(host, folder, *facts);
    }
  }
}

void CLogSyncItem::LinkFolders(SyncHost& host, const ProgressBand& band) {
  host.ThrowIfCancelled();
  size_t position = 0;
  for (const SyncListNode& node : folders()) {
    host.PostProgress(band, position++, folders().size());
    const SyncListNode* parent = folders().Find(ToLower(node.folder->parent_path));
    if (parent && parent != &node) node.folder->parent = parent->folder;
  }
}

}  // namespace qvapi
