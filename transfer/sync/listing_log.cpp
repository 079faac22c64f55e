#include "transfer/sync/listing_log.h"

#include "frame/date_time.h"

namespace qvapi {
namespace {

constexpr StringView kLocationAttribute = QVTEXT("folder-location");
constexpr StringView kFolderNameAttribute = QVTEXT("folder-name");
constexpr StringView kRootKey = QVTEXT("\\");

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

void CLogSyncItem::ScanFolderTree(SyncHost& host, const ProgressBand& band, CXMLParser& document) {
  host.ThrowIfCancelled();
  host.PostNotification(band.code, band.start);
  const ScopeExit finish([&] { host.PostNotification(band.code, band.end()); });

  const XmlNode listings = LogSkeleton::Find(document).folder_listings;
  if (!listings) ThrowError(QV_ERR_INVALID_PARAMETER);
  const DWORD half = band.width / 2;
  const XmlNodeList elements = listings.children();
  for (size_t i = 0; i < elements.size(); ++i) {
    host.PostProgress({band.code, band.start, half}, i + 1, elements.size());
    ReadFolderListing(host, document, elements[i]);
  }
  LinkFolders(host, {band.code, band.start + half, half});
  if (!folders().Find(kRootKey)) ThrowError(QV_ERR_NOT_FOUND);
}

// A folder that is left out takes only its own files along, as the log is a flat list.
void CLogSyncItem::ReadFolderListing(SyncHost& host, const CXMLParser& document,
                                     const XmlNode& element) {
  host.ThrowIfCancelled();
  FolderEntry& folder =
      MakeDetachedFolder({document.Attribute(element, kFolderNameAttribute).value_or(String())},
                         document.Attribute(element, kLocationAttribute).value_or(String()));
  const Added added = AddFolderNode(host, folder);
  if (added == Added::kDuplicate) ThrowError(QV_ERR_ALREADY_EXISTS);
  if (added == Added::kLeftOut) return;

  const XmlNodeList files = element.children();
  MakeRoom(folder, 0, files.size());
  for (const XmlNode& file : files) {
    if (const auto facts = ReadFileElement(document, file)) AddFileNode(host, folder, *facts);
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
