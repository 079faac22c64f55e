// A folder-sync item: a PC or a phone folder that a synchronisation lists and changes.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "frame/exports/handles.h"
#include "platform/xml.h"
#include "transfer/sync/listing.h"

namespace qvapi {

// Asked just before a file is replaced or deleted (on the PC, once its new version is ready):
// QV_OK, or why it has to stay. It reports its own refusal.
using ReplaceCheck = std::function<QVRESULT()>;

// A real folder, on the PC or on a phone: the object behind an item handle. One run uses it at a
// time, and any thread may cancel.
class CFolderSyncItem : public CHandleBaseOf<HandleKind::kSyncItem>, public CAbstractSyncItem {
 public:
  virtual DWORD type() const = 0;
  bool is_on_pc() const { return type() == FOLDERSYNC_ITEM_COMPUTER; }
  const String& root() const { return root_; }

  // Where an entry of either item lies in this one. A folder's path ends with a backslash.
  String GetFolderLocation(const FolderEntry& folder) const;
  String GetAbsolutePath(const FileEntry& file) const;

  // Whether the session that created the item is still open.
  bool HasSession() const;

  // BeginRun is false when another run has the item. EndRun drops the listing.
  bool BeginRun() { return !in_run_.exchange(true); }
  virtual void EndRun();

  // Tells the root folder from one that has taken its place, as when a drive is swapped or a
  // folder is moved there: its volume and its index there. Null while there is no such folder, and
  // on a phone, which cannot tell.
  using RootId = std::pair<DWORD, uint64_t>;
  virtual std::optional<RootId> RootIdentity() const { return std::nullopt; }

  // Throws QV_ERR_FOLDER_PROTECTED when the root is there but may not be read and written. Asked
  // before anything of the run is read, as a root that refuses us would hide its listing log too.
  virtual void ThrowIfRootRefused() const {}

  // Throws QV_ERR_PATH_NOT_FOUND when the root's path no longer leads to the folder that the scan
  // listed, as when a folder above it has been swapped for another: what the run did next would
  // land in that other folder. Asked before each action, before a file is replaced or deleted, and
  // before the log is stored.
  virtual void ThrowIfRootReplaced() const {}

  // Lists the folder. Throws when that cannot be done in full, since whatever is missing from a
  // listing would be deleted on the other side. With a previous listing in use, a missing root is
  // such a case, and so is a root listed while another folder stood in its place, that is, one
  // that is not the folder `root_before` (what RootIdentity answered before the scans) tells;
  // without one, a missing root is an empty folder.
  virtual void ScanFolderTree(SyncHost& host, const ProgressBand& band, bool with_history,
                              const std::optional<RootId>& root_before) = 0;

  // Reads a listed file's time from the file itself, where the listing may have it from a record
  // that lags behind.
  virtual void ReadTimeAgain(FileEntry& /*file*/) const {}

  // The file that the entry, of either item, names here as it is now: null when there is none.
  // Throws what keeps it from being read.
  virtual std::optional<EntryFacts> ReadFactsAgain(const FileEntry& file) = 0;

  // Stops a running transfer.
  virtual void Cancel() {}

  // The actions. Each reports its own failure to the host, and throws only what ends the run. The
  // deletions answer QV_OK whatever happened, or QV_ERR_CANCELLED when a call-out asks for that.
  // A copy without `replace_if` refuses a file that is in the way with QV_ERR_ALREADY_EXISTS,
  // since none was there when the target was listed. A file is deleted, and replaced on the PC,
  // only once its check agrees.
  QVRESULT CreateFolder(SyncHost& host, const FolderEntry& folder);
  QVRESULT CopyFileTo(SyncHost& host, const FileEntry& file, CFolderSyncItem& target,
                      const ReplaceCheck& replace_if);
  QVRESULT Delete(SyncHost& host, const SyncListNode& node, const ReplaceCheck& delete_if);

  // Copies the file of this item to its place in a PC folder. On the PC a new version is made
  // ready beside its target, under a name that no listing takes, and is put in its place in one
  // step: what fails on the way leaves the target as it was. It answers and throws as the
  // primitives below.
  virtual QVRESULT CopyToComputer(const FileEntry& file, const String& target_folder,
                                  const ReplaceCheck& replace_if) = 0;

  // The listing log, a file in the root. Only a log that is absent answers null, and only a damaged
  // one fails to load; what keeps a log that is there from being read is thrown.
  virtual std::optional<EntryFacts> GetListingLogInfo(const String& name) = 0;
  // Feeds the whole log to the handler: QV_ERR_FILE_CORRUPT when it is not well-formed, or the
  // code of its absence.
  virtual QVRESULT LoadListingLog(const String& name, XmlContentHandler& handler) = 0;
  // Storing the log is the last step of a run, and its failure is the run's: these two throw every
  // failure, and answer only a success, which may be the phone's own.
  virtual Success SaveListingLog(const String& name, const XmlWriter& log) = 0;
  // Gives a PC folder a copy of this item's log, with its time, so that the two logs agree.
  virtual Success CopyListingLogToComputer(const String& name, StringView pc_folder) = 0;

 protected:
  // A folder tree as it was read, before the filters have seen it.
  struct ScannedFolder {
    EntryFacts facts;
    std::vector<EntryFacts> files;
    std::vector<ScannedFolder> folders;
    QVRESULT failure = QV_OK;  // Of reading it; harmless when the filters leave it out.
  };

  struct ScanProgress {
    ProgressBand band;
    uint64_t total;
    uint64_t files_met = 0;
  };

  enum class Verdict { kDelete, kSkip, kSkipAndReport, kCancelRun };

  CFolderSyncItem(std::weak_ptr<CHandleBase> session, String root);

  // Makes the tree this item's listing.
  void AddTree(SyncHost& host, const ScannedFolder& root, ScanProgress progress);

  virtual bool IsListed(const EntryFacts& /*file*/) const { return true; }

  // Two names of one folder differ only in case, and the second is left out: it cannot take part,
  // and is reported in every run.
  virtual void OnDuplicate(SyncHost& host, const FolderEntry& folder, const EntryFacts& facts,
                           bool is_folder) const;

  virtual Verdict AskBeforeDeleting(const SyncListNode&) { return Verdict::kDelete; }

  // The primitives of the actions, one entry each. Each answers every failure of its entry as a
  // code, which the action reports before the run goes on, and throws only what ends the run:
  // QV_ERR_FOLDER_CREATE_FAILED for a PC folder that cannot be made or would lie outside the
  // listing, and QV_ERR_FAILED for a failed copy from the PC onto the PC, also one that a hidden or
  // system PC file is in the way of. From the phone, such a file only fails its own copy.
  //
  // Takes the file of `source` to its place here.
  virtual QVRESULT Receive(CFolderSyncItem& source, const FileEntry& file,
                           const ReplaceCheck& replace_if) = 0;
  virtual QVRESULT MakeFolder(const FolderEntry& folder) = 0;
  // Throws QV_ERR_FOLDER_CREATE_FAILED when the way from the root to a folder of this item leads
  // through a link or junction, or a hidden or system folder, which the scan left out: what went
  // there would land outside the root or outside the listing, and the next run would take it for
  // deleted.
  virtual void RefuseUnlistedFoldersOnTheWay(StringView /*folder*/) const {}
  virtual QVRESULT RemoveFile(const FileEntry& file) = 0;
  virtual QVRESULT RemoveFolder(const FolderEntry& folder) = 0;

 private:
  void AddContents(SyncHost& host, FolderEntry& folder, const ScannedFolder& scanned,
                   ScanProgress& progress);

  // A name that XML cannot hold is left out of the run, and reported.
  bool IsLoggable(SyncHost& host, const FolderEntry& folder, const EntryFacts& facts,
                  bool is_folder) const;
  void ReportLeftOut(SyncHost& host, const FolderEntry& folder, const EntryFacts& facts,
                     bool is_folder) const;

  const std::weak_ptr<CHandleBase> session_;
  const String root_;
  std::atomic<bool> in_run_ = false;
};

// Whether the names on the way to the entry can be put below a PC folder without leaving it.
bool HasSafePath(const FolderEntry& folder);
bool HasSafePath(const FileEntry& file);

// Creates the folder and those missing above it. Throws QV_ERR_FOLDER_CREATE_FAILED, also when a
// file has the name of one of them.
void MakePcDirectoryTree(StringView folder);

// Whether the name is one that a new version of a file has while it is made ready beside its
// target. No listing takes such a file, which only a run that was cut short can leave behind.
bool IsStagingName(StringView name);

// Puts the new version of a PC file in place in one step, once `make` has written it to the path
// that it is given, beside the target, and `replace_if`, where given, agrees; without `replace_if`
// a file in the way stays, and the answer is QV_ERR_ALREADY_EXISTS. Answers the first refusal, or
// QV_ERR_FILE_OPERATION when the new version cannot be put in place. The staged file is removed
// whatever the outcome.
QVRESULT PutStagedPcFile(const String& target, const ReplaceCheck& replace_if,
                         const std::function<QVRESULT(const String& staged)>& make);

// The same for a file that a run copies into a PC folder, which it creates as needed. A hidden or
// system file in the way is refused with QV_ERR_FILE_OPERATION, and stays; without `replace_if`,
// any file in the way is refused with QV_ERR_ALREADY_EXISTS before anything is made.
QVRESULT PutCopyIntoPcFolder(const String& folder, StringView name, const ReplaceCheck& replace_if,
                             const std::function<QVRESULT(const String& staged)>& make);

}  // namespace qvapi
