/*
 * Writes the listing of a run as XML and reads it back as a sync item. The writer groups file
 * pointers by folder and puts out a flat list of folders, so the entries and the root texts must
 * live until Write is done. Reading goes in steps: Contents collects the elements, ScanFolderTree
 * checks the roots, AddFolderListing makes entries and nodes, and LinkFolders sets the parents
 * last. Contents lives only for the scan, and the item keeps its own copies of the texts.
 */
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
    // In "a&#x0001;b" the start is at 1, the digits are at 4 to 7 and the semicolon is at 8.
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
    // A reference to a character that XML can hold, such as 0041 for "A", does not make the name
    // ambiguous.
    if (is_hex && !xml_syntax::IsWritable(StringView(&unit, 1))) return true;
  }
  return false;
}

// Null when the element has no such attribute.
const StringView* Find(std::span<const XmlContentHandler::Attribute> attributes, StringView name) {
  for (const auto& attribute : attributes) {
    if (attribute.name == name) return &attribute.value;
  }
  return nullptr;
}

// A missing attribute reads as empty, so a folder element with neither name nor location stands
// for the root.
StringView ValueOf(std::span<const XmlContentHandler::Attribute> attributes, StringView name) {
  const StringView* value = Find(attributes, name);
  return value ? *value : StringView();
}

}  // namespace

bool LogPairing::IsRecordedAs(StringView first, StringView second) const {
  const String mine[] = {RootIdentity(root_1), RootIdentity(root_2)};
  const String recorded[] = {RootIdentity(first), RootIdentity(second)};
  return (mine[0] == recorded[0] && mine[1] == recorded[1]) ||
         (mine[0] == recorded[1] && mine[1] == recorded[0]);
}

CListingLogWriter::Listing& CListingLogWriter::FindOrCreateFolderListing(
    const FolderEntry& folder) {
  if (last_folder_ != &folder) {
    // The size is the index that a new listing will get. If the folded path is known already, the
    // entry joins the listing of the first folder with it, whose spelling is the one written. An
    // index is kept because the vector may move its elements as it grows.
    const auto [position, added] = positions_.emplace(ToLower(FolderKey(folder)), listings_.size());
    if (added) listings_.push_back({&folder, {}});
    last_folder_ = &folder;
    last_position_ = position->second;
  }
  return listings_[last_position_];
}

void CListingLogWriter::AddFileEntry(const FileEntry& file) {
  FindOrCreateFolderListing(*file.parent).files.push_back(&file);
}

// The reader goes by nesting, so folders must stay at depth 3 and files at depth 4.
XmlWriter CListingLogWriter::Write() const {
  XmlWriter writer(QVTEXT("version='1.0'"));
  writer.StartElement(kRootElement);
  writer.StartElement(kDetailsElement);
  writer.AddAttribute(kFirstRootAttribute, pairing_.root_1);
  writer.AddAttribute(kSecondRootAttribute, pairing_.root_2);
  writer.EndElement();
  writer.StartElement(kListingsElement);
  for (const auto& [folder, files] : listings_) {
    writer.StartElement(kFolderListingElement);
    writer.AddAttribute(kLocationAttribute, ViewOf(folder->parent_path));
    writer.AddAttribute(kFolderNameAttribute, ViewOf(folder->name));
    for (const FileEntry* file : files) {
      writer.StartElement(kFileElement);
      writer.AddAttribute(kSourceNameAttribute, ViewOf(file->name));
      writer.AddAttribute(kSizeAttribute, ToSignedDecimal(file->file_size));
      writer.AddAttribute(kModifiedAttribute, FileTimeToIsoText(file->modified));
      writer.EndElement();
    }
    writer.EndElement();
  }
  writer.EndElement();
  writer.EndElement();
  return writer;
}

// What a log holds, as it was read: the first transfer-details and folder-listings of the
// transfer-log, the folder-listings' children, whatever their names, and theirs.
struct CLogSyncItem::Contents final : XmlContentHandler {
  // Its files are a run in `files`: two folders with 3 and 2 files start at 0 and 3.
  struct Folder {
    StringView name;
    StringView location;
    size_t first_file;
    size_t file_count = 0;
  };
  struct File {
    StringView name;
    FILETIME modified;
    uint64_t size;
  };

  bool StartElement(StringView name, std::span<const Attribute> attributes) override {
    ++depth;
    if (depth == 1) {
      is_log = name == kRootElement;
    } else if (depth == 2 && is_log && name == kDetailsElement && !has_details) {
      has_details = true;
      ReadRoots(attributes);
    } else if (depth == 2 && is_log && name == kListingsElement && !has_listings) {
      has_listings = in_listings = true;
    } else if (depth == 3 && in_listings) {
      folders.push_back({texts.Keep(ValueOf(attributes, kFolderNameAttribute)),
                         texts.Keep(ValueOf(attributes, kLocationAttribute)), files.size()});
    } else if (depth == 4 && in_listings) {
      ReadFile(attributes);
    }
    return true;
  }

  bool EndElement() override {
    // The old depth is that of the element being closed. Once the listings end, later elements at
    // depth 3 are not taken for folders.
    if (depth-- == 2) in_listings = false;
    return true;
  }

  void ReadRoots(std::span<const Attribute> attributes) {
    for (const auto& [name, root] :
         {std::pair(kFirstRootAttribute, &root_1), std::pair(kSecondRootAttribute, &root_2)}) {
      // An absent root stays unset, which is_older_form tells from one that was recorded as empty.
      if (const StringView* value = Find(attributes, name)) *root = String(*value);
    }
  }

  // One that lacks an attribute is not read back.
  void ReadFile(std::span<const Attribute> attributes) {
    const StringView* name = Find(attributes, kSourceNameAttribute);
    const StringView* size = Find(attributes, kSizeAttribute);
    const StringView* modified = Find(attributes, kModifiedAttribute);
    if (!name || !size || !modified) return;
    files.push_back({texts.Keep(*name), UInt64ToFileTime(ParseLoggedTime(*modified).value_or(0)),
                     static_cast<uint64_t>(LeadingInteger(*size))});
    // Only files that were stored are counted, which keeps the folder's run unbroken. There is a
    // last folder here, as depth 4 lies inside an element of depth 3 that added one.
    ++folders.back().file_count;
  }

  bool is_older_form() const { return !root_1 && !root_2; }

  size_t depth = 0;
  bool is_log = false;
  bool has_details = false;
  bool has_listings = false;
  bool in_listings = false;
  std::optional<String> root_1;
  std::optional<String> root_2;
  std::vector<Folder> folders;
  std::vector<File> files;
  TextStore texts;
};

// The listing should be empty on entry: a folder that it already holds is taken for a duplicate
// and makes the scan throw.
void CLogSyncItem::ScanFolderTree(SyncHost& host, const ProgressBand& band,
                                  const std::function<QVRESULT(XmlContentHandler&)>& load,
                                  const LogPairing& pairing) {
  host.ThrowIfCancelled();
  Contents contents;
  ThrowIfFailed(load(contents));
  host.PostNotification(band.code, band.start);
  // Posts the end of the band even when a check below throws.
  const ScopeExit finish([&] { host.PostNotification(band.code, band.end()); });

  if (!contents.has_listings) ThrowError(QV_ERR_INVALID_PARAMETER);
  // One recorded root is enough to demand a match, and a missing second one then compares as
  // empty.
  if (!contents.is_older_form() && !pairing.IsRecordedAs(contents.root_1.value_or(String()),
                                                         contents.root_2.value_or(String()))) {
    ThrowError(QV_ERR_NOT_FOUND);
  }
  Expect(contents.folders.size(), contents.files.size());
  const DWORD half = band.width / 2;
  for (size_t i = 0; i < contents.folders.size(); ++i) {
    host.PostProgress({band.code, band.start, half}, i + 1, contents.folders.size());
    AddFolderListing(host, contents, i);
  }
  LinkFolders(host, {band.code, band.start + half, half});
  // This looks at the nodes, so a root that the filter left out counts as missing too.
  if (!folders().Find(kRootKey)) ThrowError(QV_ERR_NOT_FOUND);
}

// A folder that is left out takes only its own files along, as the log is a flat list. What an
// older log may have written for a name that XML cannot hold is left out, so that it takes nothing
// for deleted.
void CLogSyncItem::AddFolderListing(SyncHost& host, const Contents& contents, size_t position) {
  host.ThrowIfCancelled();
  const Contents::Folder& listing = contents.folders[position];
  const bool is_older_form = contents.is_older_form();
  if (is_older_form &&
      (IsAmbiguousInOlderLog(listing.name) || IsAmbiguousInOlderLog(listing.location))) {
    return;
  }
  // The filter sees the folder without a parent, as the links are set only after all folders are
  // in.
  FolderEntry& folder = MakeDetachedFolder({String(listing.name)}, listing.location);
  const Added added = AddFolderNode(host, folder);
  // Two folders with the same folded path make the whole log fail, whereas a second file with the
  // same key is passed over and the first one stays.
  if (added == Added::kDuplicate) ThrowError(QV_ERR_ALREADY_EXISTS);
  if (added == Added::kLeftOut) return;

  // Files that are skipped leave spare places at the end of the array.
  MakeRoom(folder, 0, listing.file_count);
  EntryFacts facts;
  for (size_t i = listing.first_file; i < listing.first_file + listing.file_count; ++i) {
    const Contents::File& file = contents.files[i];
    if (is_older_form && IsAmbiguousInOlderLog(file.name)) continue;
    facts.name.assign(file.name);
    facts.modified = file.modified;
    facts.size = file.size;
    AddFileNode(host, folder, facts);
  }
}
// Runs after all folders are added, as the log may name a sub-folder before its parent.
void CLogSyncItem::LinkFolders(SyncHost& host, const ProgressBand& band) {
  host.ThrowIfCancelled();
  size_t position = 0;
  for (const SyncListNode& node : folders()) {
    host.PostProgress(band, position++, folders().size());
    // The location of "\music\rock\" is "\music\", which in one case is the key of its parent. A
    // folder whose location is not listed keeps a null parent.
    const SyncListNode* parent = folders().Find(ToLower(node.folder->parent_path));
    // A root whose location is "\" finds itself, and must not become its own parent.
    if (parent && parent != &node) node.folder->parent = parent->folder;
  }
}

}  // namespace qvapi
