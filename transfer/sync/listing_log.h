// The listing log: what both folders held after the last run (docs/transfer.md).
#pragma once

#include <unordered_map>

#include "transfer/common.h"
#include "transfer/sync/listing.h"

namespace qvapi {

// The roots of the two items that a log was written for. A log of an older form records none.
struct LogPairing {
  StringView root_1;
  StringView root_2;

  // Either way round, as the caller may swap the items between runs.
  bool IsRecordedAs(StringView first, StringView second) const;
};

// Failures are thrown.
class CListingLogWriter {
 public:
  explicit CListingLogWriter(const LogPairing& pairing);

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

  // Throws when the document is not a whole listing, or another pairing's.
  void ScanFolderTree(SyncHost& host, const ProgressBand& band, CXMLParser& document,
                      const LogPairing& pairing);

 private:
  void ReadFolderListing(SyncHost& host, const CXMLParser& document, const XmlNode& element,
                         bool is_older_form);
  void LinkFolders(SyncHost& host, const ProgressBand& band);
};

}  // namespace qvapi
