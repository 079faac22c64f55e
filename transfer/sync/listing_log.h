// The listing log: what both folders held after the last run (docs/transfer.md).
#pragma once

#include <unordered_map>

#include "transfer/common.h"
#include "transfer/sync/listing.h"

namespace qvapi {

// Failures are thrown.
class CListingLogWriter {
 public:
  CListingLogWriter() : skeleton_(LogSkeleton::Create(parser_)) {}

  // A plan has each file once, so there is never an earlier element to replace.
  void AddFileEntry(const FileEntry& file);
  void AddFolderEntry(const FolderEntry& folder) { FindOrCreateFolderListing(folder); }

  const CXMLParser& document() const { return parser_; }

 private:
  const XmlNode& FindOrCreateFolderListing(const FolderEntry& folder);

  CXMLParser parser_;
  const LogSkeleton skeleton_;
  std::unordered_map<String, XmlNode> listings_;  // By folded key.
};

// A listing log, read back as the third side of a run.
class CLogSyncItem final : public CAbstractSyncItem {
 public:
  CLogSyncItem() : CAbstractSyncItem(this) {}

  // Throws when the document is not a whole listing.
  void ScanFolderTree(SyncHost& host, const ProgressBand& band, CXMLParser& document);

 private:
  void ReadFolderListing(SyncHost& host, const CXMLParser& document, const XmlNode& element);
  void LinkFolders(SyncHost& host, const ProgressBand& band);
};

}  // namespace qvapi
