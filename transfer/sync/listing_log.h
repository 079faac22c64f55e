// The listing log: what both folders held after the last run (docs/transfer.md).
#pragma once

#include <functional>
#include <unordered_map>

#include "platform/xml.h"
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

// Collects the entries, and writes the log in one go: a folder's files are written together,
// wherever in the plan they come.
class CListingLogWriter {
 public:
  explicit CListingLogWriter(const LogPairing& pairing) : pairing_(pairing) {}

  // A plan has each file once, so there is never an earlier element to replace.
  void AddFileEntry(const FileEntry& file);
  void AddFolderEntry(const FolderEntry& folder) { FindOrCreateFolderListing(folder); }

  XmlWriter Write() const;

 private:
  struct Listing {
    const FolderEntry* folder;
    std::vector<const FileEntry*> files;
  };

  Listing& FindOrCreateFolderListing(const FolderEntry& folder);

  const LogPairing pairing_;
  std::vector<Listing> listings_;                 // In the order in which they were first needed.
  std::unordered_map<String, size_t> positions_;  // By folded key.
  const FolderEntry* last_folder_ = nullptr;      // And its position, which files mostly share.
  size_t last_position_ = 0;
};

// A listing log, read back as the third side of a run.
class CLogSyncItem final : public CAbstractSyncItem {
 public:
  CLogSyncItem() : CAbstractSyncItem(this) {}

  // Reads the log through `load`, which answers QV_OK once it has fed the whole log to the handler.
  // Throws when the log cannot be read, is not a whole listing, or is another pairing's.
  void ScanFolderTree(SyncHost& host, const ProgressBand& band,
                      const std::function<QVRESULT(XmlContentHandler&)>& load,
                      const LogPairing& pairing);

 private:
  struct Contents;

  void AddFolderListing(SyncHost& host, const Contents& contents, size_t position);
  void LinkFolders(SyncHost& host, const ProgressBand& band);
};

}  // namespace qvapi
