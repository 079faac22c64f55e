// Every export that takes a handle or a pointer, handed handles that are null, unmapped, closed or
// of another kind, and pointers that are null or unmapped. Each must answer the code that its
// header documents, and touch nothing.
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/file_export.h>
#include <qvapi/folder_sync.h>
#include <qvapi/notify.h>
#include <qvapi/pim.h>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "platform/owners.h"
#include "platform/win32.h"
#include "tests/support/content_client.h"
#include "tests/support/guard_page.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

// Used both to map and to unmap, so the whole mapping goes. Where the system has larger pages,
// both calls round up to a whole page and the result is the same.
constexpr size_t kPageSize = 4096;

// The address of a page that was mapped and given back, so that nothing is there. It lies where
// the system places new mappings last, so that it stays empty while the test runs.
void* UnmappedPage() {
#ifdef _WIN32
  // MEM_TOP_DOWN asks for the highest address that is free, away from where ordinary allocations
  // go. If it fails, the null pointer is returned as it is, and SetUp stops on it.
  void* page =
      VirtualAlloc(nullptr, kPageSize, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
  // MEM_RELEASE needs a size of 0 and gives back the whole reservation. Afterwards the address is
  // only a number that leads to no memory.
  if (page) VirtualFree(page, 0, MEM_RELEASE);
#else
  // This is only a hint: without MAP_FIXED the kernel may choose another address, and it replaces
  // no mapping that exists. For that reason the code below goes on with the address that mmap
  // returned and not with this one.
  void* const far_from_others = reinterpret_cast<void*>(uintptr_t{0x10000000});
  void* page =
      mmap(far_from_others, kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null. Turning it into null gives both
  // platforms the same sign of failure, the one that SetUp tests for.
  if (page == MAP_FAILED) return nullptr;
  munmap(page, kPageSize);
#endif
  return page;
}

// What an export takes as its handle. An object of file export takes a session or a find.
enum class Kind {
  // The export has no handle to test, so CheckHandles skips it and CheckPointers passes null as
  // the handle.
  kNone,
  kConnection,
  kOperation,
  kSearch,
  kChangeLog,
  kBackupSession,
  kItemFind,  // No handle of this kind can be had.
  kExportSession,
  kExportFind,
  // Describes only what an export takes. No handle is stored under this kind, so the checks use an
  // export find in its place whenever they need an open or a closed one.
  kExportObject,
  kSyncSession,
  kSyncItem,
};

// Tells which open handles are right for an export, so that CheckHandles can offer it all the
// others. A find offered where an export object is taken is accepted, while a find offered where a
// session is taken is not, so QVCloseIE must refuse it.
bool Accepts(Kind taken, Kind offered) {
  if (taken == Kind::kExportObject) {
    return offered == Kind::kExportSession || offered == Kind::kExportFind;
  }
  return taken == offered;
}

// A listener of every kind. No registration in these tests succeeds, so it is never called.
struct Listener final : ICANotify,
                        ICAOperationNotify,
                        IDENotify,
                        IIENotify,
                        IFolderSyncNotify,
                        IFolderSyncFileFilter,
                        IFolderSyncConflictResolver,
                        IFolderSyncPreDelete {
  QVRESULT QVCALL Notify(DWORD, DWORD, CA_ID_LIST_ENTRY*) override { return 0; }
  QVRESULT QVCALL OperationState(DWORD, DWORD, DWORD, DWORD, DWORD) override { return 0; }
  DWORD QVCALL DENotify(DWORD, DWORD, DWORD, DWORD, WCHAR*) override { return 0; }
  // Two methods here share this name and differ only in their parameters. `override` turns any
  // change in an interface's signature into a compile error, instead of leaving a method that
  // nobody calls.
  DWORD QVCALL OperationState(DWORD, DWORD, const WCHAR*) override { return 0; }
  DWORD QVCALL OnNotify(DWORD, DWORD, void*) override { return 0; }
  DWORD QVCALL Filter(FOLDERSYNC_FILE_ENTRY*) override { return 0; }
  DWORD QVCALL FilterFolder(FOLDERSYNC_FOLDER_ENTRY*) override { return 0; }
  DWORD QVCALL Resolve(FOLDERSYNC_FILE_ENTRY*, FOLDERSYNC_FILE_ENTRY*) override { return 0; }
  DWORD QVCALL FilePreDelete(FOLDERSYNC_FILE_ENTRY*) override { return 0; }
  DWORD QVCALL FolderPreDelete(FOLDERSYNC_FOLDER_ENTRY*) override { return 0; }
};
Listener listener;

// A callback of any type that answers 0.
template <class Callback>
struct Answering;
// Takes a function pointer type apart to build a function with exactly its result, parameters and
// calling convention. The general template has no body, so a type that is not such a pointer fails
// to compile.
template <class Result, class... Parameters>
struct Answering<Result(QVCALL*)(Parameters...)> {
  static Result QVCALL Zero(Parameters...) { return 0; }
};
// The caller has to spell out the callback type, since there is no argument from which it could be
// deduced.
template <class Callback>
Callback AnyCallback() {
  return &Answering<Callback>::Zero;
}

// The arguments of one call: the handle under test and, in the place under test, the pointer under
// test. Places are a call's pointer arguments, numbered from 0; each other place gets a good value,
// by default a zeroed record with its size word set.
class Arguments {
 public:
  // A `bad_place` of -1 matches no place, so every pointer is good and only the handle is under
  // test. The sync items are not copied: the span looks into the fixture's array, which outlives
  // the call.
  Arguments(void* handle, int bad_place, const void* bad, std::span<void* const> sync_items)
      : handle_(handle), bad_place_(bad_place), bad_(bad), sync_items_(sync_items) {}

  void* handle() const { return handle_; }

  // Two open items of one folder-synchronisation session.
  void* sync_item(size_t index) const { return sync_items_[index]; }

  // With `cut` the place under test, when it takes a record with a size word, gets one that ends
  // after that word, or after `kept` bytes of it; any other place under test gets the pointer under
  // test.
  void CutRecords(BYTE* end_of_page, size_t kept = sizeof(DWORD)) {
    // This is the address just behind the last byte that can be read, so a cut record is placed by
    // counting back from it.
    cut_ = end_of_page;
    kept_bytes_ = kept;
  }
  // Becomes true only when Place really handed out a cut record. Places that take a plain type, or
  // go through Pass alone, leave it false, and CheckCutRecord then ignores the answer.
  bool cut_a_record() const { return cut_a_record_; }

  // Gives the pointer for one place in one of three ways: a record cut off by the end of the page,
  // when that is asked for and the type has a size word; the pointer under test; or a new zeroed
  // record. The type is chosen by the caller, because it sets both the size word and whether a cut
  // makes sense.
  template <class Record>
  Record* Place(int place) {
    // Decided while compiling, so that types without a `size` member, such as BYTE or BSTR, drop
    // this branch and still build.
    if constexpr (requires(Record r) { r.size; }) {
      if (place == bad_place_ && cut_) {
        // This path returns without going through Pass, so it has to count the place itself.
        // Otherwise the call would seem to have fewer places than it has.
        places_ = std::max(places_, place + 1);
        cut_a_record_ = true;
        // The size word claims the full record although most of it lies beyond the page. The size
        // is therefore right, and an export can find the fault only by checking that the memory
        // can be read.
        const DWORD size = sizeof(Record);
        // With 4 bytes kept and a record aligned to 4, the record starts 4 bytes before the end.
        // One aligned to 8 starts 8 bytes before it, so that an export is not refusing a
        // misaligned address, and 4 bytes after the size word can still be read. With 2 bytes kept
        // it starts 2 bytes before the end, and there the alignment has to give way.
        BYTE* const record =
            cut_ -
            (kept_bytes_ < sizeof size ? kept_bytes_ : std::max(sizeof size, alignof(Record)));
        // Copies no more than fits: with 2 bytes kept, a full copy of 4 would run over the end of
        // the page and crash the test itself. memcpy also copes with the odd address.
        std::memcpy(record, &size, std::min(kept_bytes_, sizeof size));
        return reinterpret_cast<Record*>(record);
      }
    }
    // The null is only there to give the argument a type. The place matches, so Pass returns the
    // pointer under test.
    if (place == bad_place_) return Pass<Record*>(place, nullptr);
    // make_shared without arguments value-initialises the record, which is where the zeroes come
    // from.
    auto record = std::make_shared<Record>();
    if constexpr (requires { record->size; }) record->size = sizeof(Record);
    // The records must live until the export has returned, so they are held as long as this
    // object. A shared_ptr<void> remembers the type it was made with, which lets one vector
    // destroy records of many types correctly.
    kept_.push_back(record);
    return Pass(place, record.get());
  }

  // Every place of a call ends up here or in the cut branch of Place, which is how the places are
  // counted.
  template <class Pointer>
  Pointer Pass(int place, Pointer good) {
    // C++ leaves open the order in which the arguments of a call are evaluated, so place 2 may
    // come before place 0. Taking the largest number plus one gives 3 in either case.
    places_ = std::max(places_, place + 1);
    return place == bad_place_ ? reinterpret_cast<Pointer>(const_cast<void*>(bad_)) : good;
  }

  // A place that may be null.
  template <class Pointer>
  Pointer PassOptional(int place, Pointer good) {
    // Noted on every call, whichever place is under test. Check passes it on, and CheckPointers
    // then leaves out the null pointer.
    optional_.insert(place);
    return Pass(place, good);
  }

  // One readable text serves wherever an export wants a string, whatever the string is for;
  // QVOpenIE gets it in both its first and its third argument.
  const WCHAR* Text(int place) { return Pass(place, QVTEXT("\\\\C:\\Data\\Guard.qvk")); }

  int places() const { return places_; }
  bool IsOptional(int place) const { return optional_.count(place) > 0; }

 private:
  void* const handle_;
  const int bad_place_;
  const void* const bad_;
  const std::span<void* const> sync_items_;
  int places_ = 0;
  BYTE* cut_ = nullptr;
  // Has a meaning only while `cut_` is set.
  size_t kept_bytes_ = 0;
  bool cut_a_record_ = false;
  std::set<int> optional_;
  std::vector<std::shared_ptr<void>> kept_;
};

// One row of the table below: how to call an export and what it must answer. The tests go through
// the rows without knowing any export by name, so a new export needs a row and no new code.
struct Export {
  const char* name;
  Kind kind;
  // CheckPointers tries the places from 0 up to this number, so a count that is too small would
  // leave a pointer untested. Check compares it with the places the call really used.
  int places;
  // A plain function pointer, so the lambdas can capture nothing. Whatever varies between calls
  // has to come through Arguments.
  QVRESULT (*call)(Arguments&);
  std::optional<QVRESULT> always = std::nullopt;  // What every case answers.
  // What an unmapped and a null pointer in one place answer, where the header says otherwise.
  std::map<int, std::pair<QVRESULT, QVRESULT>> refusals = {};
};

// clang-format off
const std::vector<Export>& Exports() {
  // Built on the first call and kept for good: the vector is not deleted, so nothing depends on
  // the order in which statics are destroyed at exit.
  static const auto& exports = *new std::vector<Export>{
    // The withdrawn PIM family.
    {"QVOpenPIM", Kind::kNone, 4, [](Arguments& a) {
       // One byte is enough for each place, since the answer must be the same whatever the
       // pointers are. The unmapped page shows that none of them is followed.
       return QVOpenPIM(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2), a.Place<BYTE>(3)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVClosePIM", Kind::kNone, 1, [](Arguments& a) { return QVClosePIM(a.Place<BYTE>(0)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVGetTargetPaths", Kind::kNone, 5, [](Arguments& a) {
       return QVGetTargetPaths(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2),
                               a.Place<BYTE>(3), a.Place<BYTE>(4)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVSetTargetPath", Kind::kNone, 4, [](Arguments& a) {
       return QVSetTargetPath(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2),
                              a.Place<BYTE>(3)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVGetUIDList", Kind::kNone, 3, [](Arguments& a) {
       return QVGetUIDList(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVReadItem", Kind::kNone, 4, [](Arguments& a) {
       return QVReadItem(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2), a.Place<BYTE>(3)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVWriteItem", Kind::kNone, 4, [](Arguments& a) {
       return QVWriteItem(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2), a.Place<BYTE>(3)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVDeleteItem", Kind::kNone, 2, [](Arguments& a) {
       return QVDeleteItem(a.Place<BYTE>(0), a.Place<BYTE>(1)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVFreeItemData", Kind::kNone, 3, [](Arguments& a) {
       return QVFreeItemData(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2)); },
     QV_ERR_NOT_SUPPORTED},
    {"QVRegisterPIMNotifyCallback", Kind::kNone, 3, [](Arguments& a) {
       return QVRegisterPIMNotifyCallback(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2)); },
     QV_ERR_NOT_SUPPORTED},
    {"CPIMNotify::StartListeningPIM", Kind::kNone, 1, [](Arguments& a) {
       return CPIMNotify().StartListeningPIM(a.Place<BYTE>(0)); },
     QV_ERR_NOT_SUPPORTED},
    {"CPIMNotify::StopListeningPIM", Kind::kNone, 1, [](Arguments& a) {
       return CPIMNotify().StopListeningPIM(a.Place<BYTE>(0)); },
     QV_ERR_NOT_SUPPORTED},

    // The defaults of the notification classes, which a caller overrides.
    {"CDENotify::DENotify", Kind::kNone, 1, [](Arguments& a) {
       // These defaults must answer QV_OK even to a pointer that leads nowhere, so they cannot
       // look at what they are given.
       return CDENotify().DENotify(0, 0, 0, 0, a.Place<WCHAR>(0)); },
     QV_OK},
    {"CIENotify::OperationState", Kind::kNone, 1, [](Arguments& a) {
       return CIENotify().OperationState(0, 0, a.Text(0)); },
     QV_OK},
    {"CIEFilter::Filter", Kind::kNone, 4, [](Arguments& a) {
       return CIEFilter().Filter(a.Place<BYTE>(0), a.Text(1), a.Place<VEXUAPI_FILE_INFO>(2),
                                 a.Place<IE_OPTIONS>(3)); },
     QV_OK},
    {"CPIMNotify::PIMNotify", Kind::kNone, 1, [](Arguments& a) {
       // Only the call itself is tested, and the row supplies the answer. Reading through the
       // unmapped pointer would end the test with a crash.
       CPIMNotify().PIMNotify(0, 0, a.Place<BYTE>(0));
       return QV_OK; },
     QV_OK},

    // Content access.
    {"QVOpenCA", Kind::kNone, 3, [](Arguments& a) {
       return QVOpenCA(a.Text(0), a.Place<DWORD>(1), CA_CONTENT_CONTACTS, a.Place<CAHANDLE>(2)); }},
    {"QVCloseCA", Kind::kConnection, 0, [](Arguments& a) { return QVCloseCA(a.handle()); }},
    {"CARegisterNotifyCallback", Kind::kConnection, 1, [](Arguments& a) {
       return CARegisterNotifyCallback(a.handle(), CA_REGISTER,
                                       a.Pass(0, AnyCallback<CANotifyCallback>())); }},
    {"CARegisterNotifyIF", Kind::kConnection, 1, [](Arguments& a) {
       // The interface type has to be named. Left to itself, Pass would deduce Listener*, and the
       // conversion to a base class after that could shift the unmapped address by the base's
       // offset, so the export would see another address than the one under test.
       return CARegisterNotifyIF(a.handle(), CA_REGISTER, a.Pass<ICANotify*>(0, &listener)); }},
    {"CAGetFolderInfo", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetFolderInfo(a.handle(), a.Place<CA_FOLDER_INFO>(0)); }},
    {"CAGetFolderInfo2", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetFolderInfo2(a.handle(), CA_LIST_DEFAULT, a.Place<CA_FOLDER_INFO>(0)); }},
    {"CAGetFolderDetails", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetFolderDetails(a.handle(), CA_ITEM_ID{}, 0, CA_FOLDER_DETAILS_ALL,
                                 a.Place<CA_FOLDER_DETAILS>(0)); }},
    {"CAGetIDList", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetIDList(a.handle(), 0, CA_LIST_DEFAULT, a.Place<CA_ID_LIST>(0)); }},
    {"CAGetIDList2", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetIDList2(a.handle(), CA_ITEM_ID{}, CA_LIST_DEFAULT, a.Place<CA_ID_LIST>(0)); }},
    {"CAGetFolderPath", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetFolderPath(a.handle(), 0, a.Place<BSTR>(0)); }},
    {"CAFreeFolderInfoStructure", Kind::kNone, 1, [](Arguments& a) {
       return CAFreeFolderInfoStructure(a.Place<CA_FOLDER_INFO>(0)); }},
    {"CAFreeFolderDetailsStructure", Kind::kNone, 1, [](Arguments& a) {
       return CAFreeFolderDetailsStructure(a.Place<CA_FOLDER_DETAILS>(0)); }},
    {"CAFreeIdListStructure", Kind::kNone, 1, [](Arguments& a) {
       return CAFreeIdListStructure(a.Place<CA_ID_LIST>(0)); }},
    {"CABeginOperation", Kind::kConnection, 1, [](Arguments& a) {
       return CABeginOperation(a.handle(), 0, a.Place<CAOPERATIONHANDLE>(0)); }},
    {"CAEndOperation", Kind::kOperation, 0, [](Arguments& a) { return CAEndOperation(a.handle()); }},
    {"CARegisterOperationCallback", Kind::kOperation, 1, [](Arguments& a) {
       return CARegisterOperationCallback(a.handle(), CA_REGISTER,
                                          a.Pass(0, AnyCallback<CAOperationCallback>())); }},
    {"CARegisterOperationNotifyIF", Kind::kOperation, 1, [](Arguments& a) {
       return CARegisterOperationNotifyIF(a.handle(), CA_REGISTER,
                                          a.Pass<ICAOperationNotify*>(0, &listener)); }},
    {"CAReadItem", Kind::kOperation, 2, [](Arguments& a) {
       return CAReadItem(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), CA_READ_DEFAULT,
                         CA_DATA_FORMAT_RECORD, a.Place<CA_DATA_CONTACT>(1)); }},
    {"CAFreeItemData", Kind::kConnection, 1, [](Arguments& a) {
       return CAFreeItemData(a.handle(), CA_DATA_FORMAT_RECORD, a.Place<CA_DATA_CONTACT>(0)); }},
    {"CAWriteItem", Kind::kOperation, 2, [](Arguments& a) {
       return CAWriteItem(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), CA_WRITE_DEFAULT,
                          CA_DATA_FORMAT_RECORD, a.Place<CA_DATA_CONTACT>(1)); }},
    {"CADeleteItem", Kind::kOperation, 1, [](Arguments& a) {
       return CADeleteItem(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), 0); }},
    {"CAWriteField", Kind::kOperation, 2, [](Arguments& a) {
       return CAWriteField(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), 0,
                           a.Place<CA_FIELD_DATA>(1)); }},
    {"CADeleteField", Kind::kOperation, 2, [](Arguments& a) {
       return CADeleteField(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), 0,
                            a.Place<CA_FIELD_DATA>(1)); }},
    {"CACreateFolder", Kind::kOperation, 2, [](Arguments& a) {
       return CACreateFolder(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), a.Text(1)); }},
    {"CADeleteFolder", Kind::kOperation, 1, [](Arguments& a) {
       return CADeleteFolder(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0)); }},
    {"CARenameFolder", Kind::kOperation, 2, [](Arguments& a) {
       return CARenameFolder(a.handle(), a.Place<CA_ID_LIST_ENTRY>(0), a.Text(1)); }},
    {"CACommitOperations", Kind::kOperation, 1, [](Arguments& a) {
       // The options may be left out, so null is no fault here and only the other bad pointers are
       // tried.
       return CACommitOperations(a.handle(),
                                 a.PassOptional(0, a.Place<CA_COMMIT_OPTIONS>(0))); }},
    {"CAFindBegin", Kind::kConnection, 2, [](Arguments& a) {
       return CAFindBegin(a.handle(), CA_FIND_NUMBER_ENDS_WITH, a.Place<CA_FIND_CRITERIA>(0),
                          a.Place<CAFINDHANDLE>(1)); }},
    {"CAFindNext", Kind::kSearch, 1, [](Arguments& a) {
       return CAFindNext(a.handle(), CA_DATA_FORMAT_RECORD, a.Place<CA_DATA_CONTACT>(0)); }},
    {"CAFindEnd", Kind::kSearch, 0, [](Arguments& a) { return CAFindEnd(a.handle()); }},
    {"CAChangeLogReadBegin", Kind::kConnection, 1, [](Arguments& a) {
       return CAChangeLogReadBegin(a.handle(), 0, FILETIME{}, a.Place<CACHANGELOGHANDLE>(0)); }},
    {"CAChangeLogReadNext", Kind::kChangeLog, 1, [](Arguments& a) {
       return CAChangeLogReadNext(a.handle(), a.Place<CA_CHANGE_LOG_ITEM>(0)); }},
    {"CAChangeLogReadEnd", Kind::kChangeLog, 1, [](Arguments& a) {
       return CAChangeLogReadEnd(a.handle(), a.Place<FILETIME>(0)); }},
    {"CAFreeChangeLogItem", Kind::kChangeLog, 1, [](Arguments& a) {
       return CAFreeChangeLogItem(a.handle(), a.Place<CA_CHANGE_LOG_ITEM>(0)); }},
    {"CAGetContentCapability", Kind::kConnection, 1, [](Arguments& a) {
       return CAGetContentCapability(a.handle(), 0, CA_CAPABILITY_KIND_TEXT,
                                     a.Place<CA_CAPABILITY_TEXT>(0)); }},
    {"CAGetContentCapability without a connection", Kind::kNone, 1, [](Arguments& a) {
       // The row passes the null connection itself. It counts as taking no handle, because the
       // check with a null handle would expect a refusal that is not due for this kind of
       // capability.
       return CAGetContentCapability(nullptr, 0, CA_CAPABILITY_KIND_DOCUMENT,
                                     a.Place<CA_CONTENT_CAPABILITY>(0)); }},
    {"CAFreeContentCapability", Kind::kConnection, 1, [](Arguments& a) {
       return CAFreeContentCapability(a.handle(), CA_CAPABILITY_KIND_TEXT,
                                      a.Place<CA_CAPABILITY_TEXT>(0)); }},
    {"CAFreeContentCapability of a document", Kind::kNone, 1, [](Arguments& a) {
       return CAFreeContentCapability(nullptr, CA_CAPABILITY_KIND_DOCUMENT,
                                      a.Place<CA_CONTENT_CAPABILITY>(0)); }},

    // Backup and restore.
    {"QVOpenDE", Kind::kNone, 3, [](Arguments& a) {
       // An argument that a row sets to null itself is not a place: it is not counted and no bad
       // pointer is tried there. The row for DEBackupUFByExt does the same with its last three.
       return QVOpenDE(a.Text(0), a.Place<DWORD>(1), nullptr, a.Place<DEHANDLE>(2)); }},
    {"QVCloseDE", Kind::kBackupSession, 0, [](Arguments& a) { return QVCloseDE(a.handle()); }},
    {"DEGetDeviceInfo", Kind::kBackupSession, 1, [](Arguments& a) {
       return DEGetDeviceInfo(a.handle(), a.Place<DE_DEVICE_INFO>(0)); }},
    {"DERegisterNotifyCallback", Kind::kBackupSession, 1, [](Arguments& a) {
       return DERegisterNotifyCallback(a.handle(), DE_REGISTER,
                                       a.Pass(0, AnyCallback<DENotifyCallback>())); }},
    {"DERegisterNotifyIF", Kind::kBackupSession, 1, [](Arguments& a) {
       return DERegisterNotifyIF(a.handle(), DE_REGISTER, a.Pass<IDENotify*>(0, &listener)); }},
    {"CDENotify::StartListeningDE", Kind::kBackupSession, 0, [](Arguments& a) {
       // The temporary listener is gone as soon as the call returns. That does no harm, because a
       // row without places is called only with bad handles and so registers nothing.
       return CDENotify().StartListeningDE(a.handle()); }},
    {"CDENotify::StopListeningDE", Kind::kBackupSession, 0, [](Arguments& a) {
       return CDENotify().StopListeningDE(a.handle()); }},
    {"DEBackup", Kind::kBackupSession, 2, [](Arguments& a) {
       return DEBackup(a.handle(), DE_CONTENT_BACKUP, a.Place<DE_BACKUP_OPTIONS>(0), a.Text(1)); }},
    {"DERestore", Kind::kBackupSession, 2, [](Arguments& a) {
       return DERestore(a.handle(), DE_CONTENT_RESTORE, a.Place<DE_BACKUP_OPTIONS>(0),
                        a.Text(1)); }},
    {"DEBackupUFByExt", Kind::kBackupSession, 2, [](Arguments& a) {
       return DEBackupUFByExt(a.handle(), DE_CONTENT_BACKUP, a.Place<DE_BACKUP_OPTIONS>(0),
                              a.Text(1), nullptr, nullptr, nullptr); }},
    {"DERestoreUFByExt", Kind::kBackupSession, 2, [](Arguments& a) {
       return DERestoreUFByExt(a.handle(), DE_CONTENT_RESTORE, a.Place<DE_BACKUP_OPTIONS>(0),
                               a.Text(1), nullptr, nullptr); }},
    {"DECancel", Kind::kBackupSession, 0, [](Arguments& a) { return DECancel(a.handle()); }},
    {"DEGetOperationResult", Kind::kBackupSession, 1, [](Arguments& a) {
       return DEGetOperationResult(a.handle(), a.Place<DE_OPERATION_RESULT>(0)); }},
    {"DEGetFileInfo", Kind::kNone, 2, [](Arguments& a) {
       return DEGetFileInfo(nullptr, a.Text(0), a.Place<DE_FILE_INFO>(1)); }},
    {"DEGetFileDevIMEI", Kind::kNone, 2, [](Arguments& a) {
       return DEGetFileDevIMEI(nullptr, a.Text(0), a.Place<BSTR>(1)); }},
    {"DECheckFileIntegrity", Kind::kNone, 1, [](Arguments& a) {
       return DECheckFileIntegrity(a.Text(0), nullptr); }},
    {"DEItemFindBegin", Kind::kNone, 3, [](Arguments& a) {
       return DEItemFindBegin(a.Text(0), DE_CONTENT_CONTACTS, nullptr, a.Place<DWORD>(1),
                              a.Place<DEFINDHANDLE>(2)); }},
    {"DEItemFindGetInfo", Kind::kItemFind, 1, [](Arguments& a) {
       // No open handle of this kind exists, so CheckPointers passes null. The handle is then at
       // fault in every call, and a bad pointer does not change the answer.
       return DEItemFindGetInfo(a.handle(), 0, a.Place<DE_ITEM_INFO>(0)); },
     QV_ERR_INVALID_HANDLE},
    {"DEItemFindGetItem", Kind::kItemFind, 1, [](Arguments& a) {
       return DEItemFindGetItem(a.handle(), 0, a.Place<DE_ITEM_DATA>(0)); },
     QV_ERR_INVALID_HANDLE},
    {"DEItemFindEnd", Kind::kItemFind, 0, [](Arguments& a) { return DEItemFindEnd(a.handle()); },
     QV_ERR_INVALID_HANDLE},
    {"DEFreeDeviceInfoStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeDeviceInfoStructure(a.Place<DE_DEVICE_INFO>(0)); }},
    {"DEFreeFileInfoStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeFileInfoStructure(a.Place<DE_FILE_INFO>(0)); }},
    {"DEFreeItemInfoStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeItemInfoStructure(a.Place<DE_ITEM_INFO>(0)); }},
    {"DEFreeItemDataStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeItemDataStructure(a.Place<DE_ITEM_DATA>(0)); }},
    {"DEFreeOperationResultStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeOperationResultStructure(a.Place<DE_OPERATION_RESULT>(0)); }},
    {"DEFreeFileStorageStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeFileStorageStructure(a.Place<DE_FILE_STORAGE>(0)); }},
    {"DEFreeLocationPairStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeLocationPairStructure(a.Place<DE_LOCATION_PAIR>(0)); }},
    {"DEFreeDEUFMapStructure", Kind::kNone, 1, [](Arguments& a) {
       return DEFreeDEUFMapStructure(a.Place<DE_UF_MAP>(0)); }},
    {"DEBackupUFSpec", Kind::kNone, 6, [](Arguments& a) {
       return DEBackupUFSpec(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2),
                             a.Place<BYTE>(3), a.Place<BYTE>(4), a.Place<BYTE>(5)); },
     QV_ERR_NOT_SUPPORTED},
    {"DERestoreUFSpec", Kind::kNone, 7, [](Arguments& a) {
       return DERestoreUFSpec(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2),
                              a.Place<BYTE>(3), a.Place<BYTE>(4), a.Place<BYTE>(5),
                              a.Place<BYTE>(6)); },
     QV_ERR_NOT_SUPPORTED},
    {"DEGetFileUFContent", Kind::kNone, 3, [](Arguments& a) {
       return DEGetFileUFContent(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2)); },
     QV_ERR_NOT_SUPPORTED},
    {"DEGetDeviceFolderStructure", Kind::kNone, 3, [](Arguments& a) {
       return DEGetDeviceFolderStructure(a.Place<BYTE>(0), a.Place<BYTE>(1), a.Place<BYTE>(2)); },
     QV_ERR_NOT_SUPPORTED},
    {"DEAllocMemLocationPairStructure", Kind::kNone, 2, [](Arguments& a) {
       return DEAllocMemLocationPairStructure(a.Place<BYTE>(0), a.Place<BYTE>(1)); },
     QV_ERR_NOT_SUPPORTED},
    {"DEAllocMemFileStorageStructure", Kind::kNone, 2, [](Arguments& a) {
       return DEAllocMemFileStorageStructure(a.Place<BYTE>(0), a.Place<BYTE>(1)); },
     QV_ERR_NOT_SUPPORTED},

    // File export.
    {"QVOpenIE", Kind::kNone, 4, [](Arguments& a) {
       return QVOpenIE(a.Text(0), a.Place<DWORD>(1), a.Text(2), a.Place<IEHANDLE>(3), nullptr); }},
    {"QVCloseIE", Kind::kExportSession, 0, [](Arguments& a) { return QVCloseIE(a.handle()); }},
    {"IEFindFileBegin", Kind::kExportSession, 3, [](Arguments& a) {
       // Place 2 receives the new find handle. A null pointer there is answered as a bad handle,
       // while an unmapped one is answered as a bad pointer.
       return IEFindFileBegin(a.handle(), a.Text(0), a.Place<IE_OPTIONS>(1),
                              a.Place<IEHANDLE>(2)); },
     std::nullopt, {{2, {QV_ERR_INVALID_POINTER, QV_ERR_INVALID_HANDLE}}}},
    {"IESetFindFileFilter", Kind::kExportFind, 1, [](Arguments& a) {
       return IESetFindFileFilter(a.handle(), a.Pass(0, AnyCallback<IEFindFileFilterCallback>())); }},
    {"IEFindFileNext", Kind::kExportFind, 1, [](Arguments& a) {
       return IEFindFileNext(a.handle(), a.Place<IE_FILE_INFO>(0)); }},
    {"IEFindFileRestart", Kind::kExportFind, 0, [](Arguments& a) {
       return IEFindFileRestart(a.handle()); }},
    {"IEFindFileEnd", Kind::kExportFind, 1, [](Arguments& a) {
       // This export takes the address of a handle, so the handle under test goes into a local
       // variable and its address becomes place 0. When the pointer is under test, the open find
       // is not passed at all and stays open for the rows that follow.
       IEHANDLE find = a.handle();
       return IEFindFileEnd(a.Pass(0, &find)); }},
    {"IEFetchFile", Kind::kExportFind, 1, [](Arguments& a) {
       return IEFetchFile(a.handle(), a.Place<IE_FILE_INFO>(0), 0); }},
    {"IECancelOperation", Kind::kExportFind, 0, [](Arguments& a) {
       return IECancelOperation(a.handle()); }},
    {"IEFreeIEFileInfoStructure", Kind::kExportObject, 1, [](Arguments& a) {
       return IEFreeIEFileInfoStructure(a.handle(), a.PassOptional(0, a.Place<IE_FILE_INFO>(0))); }},
    {"IERegisterNotificationCallback", Kind::kExportObject, 1, [](Arguments& a) {
       return IERegisterNotificationCallback(
           a.handle(), a.Pass(0, AnyCallback<IENotificationCallback>()), IE_REGISTER); }},
    {"IERegisterNotificationIF", Kind::kExportObject, 1, [](Arguments& a) {
       return IERegisterNotificationIF(a.handle(), IE_REGISTER, a.Pass<IIENotify*>(0, &listener)); }},
    {"CIENotify::StartListeningIE", Kind::kExportObject, 0, [](Arguments& a) {
       return CIENotify().StartListeningIE(a.handle()); }},
    {"CIENotify::StopListeningIE", Kind::kExportObject, 0, [](Arguments& a) {
       return CIENotify().StopListeningIE(a.handle()); }},
    {"CIEFilter::StartListeningIEFilter", Kind::kExportObject, 0, [](Arguments& a) {
       return CIEFilter().StartListeningIEFilter(a.handle()); }},
    {"CIEFilter::StopListeningIEFilter", Kind::kExportObject, 0, [](Arguments& a) {
       return CIEFilter().StopListeningIEFilter(a.handle()); }},

    // Folder synchronisation.
    {"QVOpenFolderSync", Kind::kNone, 1, [](Arguments& a) {
       return QVOpenFolderSync(0, a.Place<FOLDERSYNC_HANDLE>(0)); }},
    {"QVCloseFolderSync", Kind::kSyncSession, 0, [](Arguments& a) {
       return QVCloseFolderSync(a.handle()); }},
    {"FolderSyncRegisterNotificationCallback", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterNotificationCallback(
           a.handle(), FOLDERSYNC_REGISTER, a.Pass(0, AnyCallback<FolderSyncNotifyCallback>())); }},
    {"FolderSyncRegisterNotificationIF", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterNotificationIF(a.handle(), FOLDERSYNC_REGISTER,
                                               a.Pass<IFolderSyncNotify*>(0, &listener)); }},
    {"FolderSyncRegisterFileFilter", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterFileFilter(a.handle(), FOLDERSYNC_REGISTER,
                                           a.Pass(0, AnyCallback<FolderSyncFilterCallback>())); }},
    {"FolderSyncRegisterFileFilterIF", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterFileFilterIF(a.handle(), FOLDERSYNC_REGISTER,
                                             a.Pass<IFolderSyncFileFilter*>(0, &listener)); }},
    {"FolderSyncRegisterFolderFilter", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterFolderFilter(a.handle(), FOLDERSYNC_REGISTER,
                                             a.Pass(0, AnyCallback<FolderSyncFilterCallback>())); }},
    {"FolderSyncRegisterFolderFilterIF", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterFolderFilterIF(a.handle(), FOLDERSYNC_REGISTER,
                                               a.Pass<IFolderSyncFileFilter*>(0, &listener)); }},
    {"FolderSyncRegisterConflictResolver", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterConflictResolver(
           a.handle(), FOLDERSYNC_REGISTER, a.Pass(0, AnyCallback<FolderSyncConflictCallback>())); }},
    {"FolderSyncRegisterConflictResolverIF", Kind::kSyncSession, 1, [](Arguments& a) {
       return FolderSyncRegisterConflictResolverIF(
           a.handle(), FOLDERSYNC_REGISTER, a.Pass<IFolderSyncConflictResolver*>(0, &listener)); }},
    // The items are handles, but an item that is not open is documented as a bad pointer.
    {"FolderSyncSynchronize", Kind::kSyncSession, 2, [](Arguments& a) {
       // The good values are two items that are open, so a refusal can come only from the place
       // under test. They go through Pass, not Place, because no record is wanted, and so no cut
       // record is tried here either.
       return FolderSyncSynchronize(a.handle(), a.Pass(0, a.sync_item(0)),
                                    a.Pass(1, a.sync_item(1)), 0, 0, nullptr); }},
    {"FolderSyncCancelOperation", Kind::kSyncSession, 0, [](Arguments& a) {
       return FolderSyncCancelOperation(a.handle()); }},
    {"FolderSyncItemCreate", Kind::kSyncSession, 2, [](Arguments& a) {
       return FolderSyncItemCreate(a.handle(), FOLDERSYNC_ITEM_COMPUTER, nullptr, a.Text(0),
                                   a.Place<FOLDERSYNC_ITEM>(1)); }},
    {"FolderSyncItemClose", Kind::kSyncItem, 0, [](Arguments& a) {
       return FolderSyncItemClose(a.handle()); }},
    {"FolderSyncItemGetItemType", Kind::kSyncItem, 1, [](Arguments& a) {
       return FolderSyncItemGetItemType(a.handle(), a.Place<DWORD>(0)); }},
    {"FolderSyncItemGetRootFolderPath", Kind::kSyncItem, 1, [](Arguments& a) {
       return FolderSyncItemGetRootFolderPath(a.handle(), a.Place<BSTR>(0)); }},
    {"FolderSyncItemGetAbsolutePath", Kind::kSyncItem, 2, [](Arguments& a) {
       // The file entry in place 0 is answered as a bad parameter, whether it is null or unmapped.
       // The result pointer in place 1 keeps the usual code.
       return FolderSyncItemGetAbsolutePath(a.handle(), a.Place<FOLDERSYNC_FILE_ENTRY>(0),
                                            a.Place<BSTR>(1)); },
     std::nullopt, {{0, {QV_ERR_INVALID_PARAMETER, QV_ERR_INVALID_PARAMETER}}}},
    {"FolderSyncItemFreeBuffer", Kind::kNone, 1, [](Arguments& a) {
       return FolderSyncItemFreeBuffer(a.Place<BSTR>(0)); }},
    {"FolderSyncItemRegisterFilePreDeleteCallback", Kind::kSyncItem, 1, [](Arguments& a) {
       return FolderSyncItemRegisterFilePreDeleteCallback(
           a.handle(), FOLDERSYNC_REGISTER, a.Pass(0, AnyCallback<FolderSyncPreDeleteCallback>())); }},
    {"FolderSyncItemRegisterFolderPreDeleteCallback", Kind::kSyncItem, 1, [](Arguments& a) {
       return FolderSyncItemRegisterFolderPreDeleteCallback(
           a.handle(), FOLDERSYNC_REGISTER, a.Pass(0, AnyCallback<FolderSyncPreDeleteCallback>())); }},
    {"FolderSyncItemRegisterFilePreDeleteIF", Kind::kSyncItem, 1, [](Arguments& a) {
       return FolderSyncItemRegisterFilePreDeleteIF(a.handle(), FOLDERSYNC_REGISTER,
                                                    a.Pass<IFolderSyncPreDelete*>(0, &listener)); }},
    {"FolderSyncItemRegisterFolderPreDeleteIF", Kind::kSyncItem, 1, [](Arguments& a) {
       return FolderSyncItemRegisterFolderPreDeleteIF(a.handle(), FOLDERSYNC_REGISTER,
                                                      a.Pass<IFolderSyncPreDelete*>(0, &listener)); }},
  };
  return exports;
}
// clang-format on

std::string Hex(QVRESULT code) {
  // Room for "0x", eight digits and the closing zero.
  char text[11];
  // Failure codes have the top bit set and would print as negative numbers in decimal. As text in
  // hexadecimal, such as 0x80500005, a failed comparison shows them the way the headers write
  // them.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// A handle of each kind that is open, and one that was closed.
class ExportsGuardTest : public PhoneTest {
 protected:
  // Opens two sets of handles and then closes one of them. An ASSERT that fails here keeps the
  // test body from running, so the checks do not start with a handle missing.
  void SetUp() override {
    MakePhone("mav-secure");
    // Lies in the folder that OpenExport searches.
    PutPhoneFile("C:\\Data\\Images\\a.jpg", "bytes");
    // All checks of unmapped pointers rest on this page, so the test stops if there is none or if
    // it can be read.
    ASSERT_TRUE(unmapped_ && IsBadReadPtr(unmapped_, 1));
    ASSERT_GT(DEAPI_Initialize(DEAPI_VERSION, 0), 0u);
    ASSERT_GT(IEAPI_Initialize(IEAPI_VERSION, 0), 0u);
    ASSERT_GT(FSyncAPI_Initialize(FSYNCAPI_VERSION, 0), 0u);

    // Every handle is open before any is closed, so that no closed one can be handed out again.
    content_.emplace(kDeviceId, CA_CONTENT_CONTACTS);
    // The contact has to be written and committed before OpenContent runs, since both searches
    // there look for this name.
    ASSERT_EQ(content_->WriteContact({{CA_FIELD_SUB_TYPE_FN, "Ann"}}), QV_OK);
    ASSERT_EQ(content_->Commit().result, QV_OK);
    // These two handles belong to `content_`, which closes them in TearDown. Storing them before
    // OpenContent(live_) makes that call add only a search to them.
    live_[Kind::kConnection] = content_->connection();
    live_[Kind::kOperation] = content_->operation();
    // A failed ASSERT inside a helper leaves only the helper. The wrapper makes it end SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(OpenContent(closed_));
    ASSERT_NO_FATAL_FAILURE(OpenContent(live_));
    // Opened for the live set only. There is no closed change log, and CheckHandles leaves that
    // case out.
    ASSERT_EQ(CAChangeLogReadBegin(content_->connection(), 0, {}, &live_[Kind::kChangeLog]), QV_OK);
    for (auto* handles : {&live_, &closed_}) {
      DWORD media = QV_MEDIA_ANY;
      ASSERT_EQ(QVOpenDE(kDeviceId, &media, nullptr, &(*handles)[Kind::kBackupSession]), QV_OK);
      ASSERT_NO_FATAL_FAILURE(OpenExport(*handles));
      ASSERT_EQ(QVOpenFolderSync(0, &(*handles)[Kind::kSyncSession]), QV_OK);
    }
    // Two items to keep and one to close, all made in the same loop.
    FOLDERSYNC_ITEM* const items[] = {&sync_items_[0], &sync_items_[1], &closed_[Kind::kSyncItem]};
    for (size_t i = 0; i < std::size(items); ++i) {
      // All three items belong to the live session. Closing the other session later does not touch
      // them, so the closed item is invalid only because it was closed itself.
      ASSERT_EQ(FolderSyncItemCreate(live_[Kind::kSyncSession], FOLDERSYNC_ITEM_COMPUTER, nullptr,
                                     PcPath("folder " + std::to_string(i)).c_str(), items[i]),
                QV_OK);
    }
    live_[Kind::kSyncItem] = sync_items_[0];

    // What depends on another handle goes first: the search and the operation before their
    // connection, the find before its session. Each close can then be expected to succeed.
    ASSERT_EQ(CAFindEnd(closed_[Kind::kSearch]), QV_OK);
    ASSERT_EQ(CAEndOperation(closed_[Kind::kOperation]), QV_OK);
    ASSERT_EQ(QVCloseCA(closed_[Kind::kConnection]), QV_OK);
    ASSERT_EQ(QVCloseDE(closed_[Kind::kBackupSession]), QV_OK);
    // The export takes the address of the handle and could write to it. The copy keeps the old
    // value in `closed_`, where the checks need it.
    IEHANDLE find = closed_[Kind::kExportFind];
    ASSERT_EQ(IEFindFileEnd(&find), QV_OK);
    ASSERT_EQ(QVCloseIE(closed_[Kind::kExportSession]), QV_OK);
    ASSERT_EQ(QVCloseFolderSync(closed_[Kind::kSyncSession]), QV_OK);
    ASSERT_EQ(FolderSyncItemClose(closed_[Kind::kSyncItem]), QV_OK);
  }

  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp has stopped halfway, so an item may still be null
    // here and the result of closing it is not checked.
    for (FOLDERSYNC_ITEM item : sync_items_) FolderSyncItemClose(item);
    // Indexing the map adds a null handle if SetUp did not get as far as opening the find, so
    // there is an address to pass in any case.
    IEFindFileEnd(&live_[Kind::kExportFind]);
    content_.reset();
    // The three libraries end in the reverse of the order in which SetUp started them, after the
    // handles above are closed.
    EXPECT_EQ(FSyncAPI_Terminate(0), 0u);
    EXPECT_EQ(IEAPI_Terminate(0), 0u);
    EXPECT_EQ(DEAPI_Terminate(0), 0u);
  }

  // A connection of its own with an operation and a search, whose handles go into `handles`.
  void OpenContent(std::map<Kind, void*>& handles) {
    DWORD media = QV_MEDIA_ANY;
    // The reference stays valid while further kinds are added below, because inserting into a
    // std::map moves no element. With a vector or a hash table that rehashes in open addressing it
    // could dangle.
    CAHANDLE& connection = handles[Kind::kConnection];
    // A handle that is already in the map is kept. For `closed_` both are null and get opened
    // here; for `live_` both come from `content_`.
    if (!connection) {
      ASSERT_EQ(QVOpenCA(kDeviceId, &media, CA_CONTENT_CONTACTS, &connection), QV_OK);
    }
    if (!handles[Kind::kOperation]) {
      ASSERT_EQ(CABeginOperation(connection, 0, &handles[Kind::kOperation]), QV_OK);
    }
    // Finds the contact that SetUp wrote. The record is a local, so it lives only until this
    // function returns.
    ContactRecord criteria({{CA_FIELD_SUB_TYPE_FN, "Ann"}});
    ASSERT_EQ(CAFindBegin(connection, 0, criteria.get(), &handles[Kind::kSearch]), QV_OK);
  }

  void OpenExport(std::map<Kind, void*>& handles) {
    DWORD media = QV_MEDIA_ANY;
    IEHANDLE& session = handles[Kind::kExportSession];
    ASSERT_EQ(QVOpenIE(kDeviceId, &media, QVTEXT("Guard"), &session, nullptr), QV_OK);
    // Members that are not named are set to zero, so these are the plain options with a valid size
    // word.
    const IE_OPTIONS options{.size = IE_OPTIONS_SIZE};
    ASSERT_EQ(IEFindFileBegin(session, QVTEXT("\\\\C:\\Data\\Images\\"), &options,
                              &handles[Kind::kExportFind]),
              QV_OK);
  }

  // Calls the export with one handle and one pointer under test. Answers whether the place under
  // test may be null.
  bool Check(const Export& entry, const std::string& what, void* handle, int bad_place,
             const void* bad, QVRESULT expected) {
    // Something allocated since the last call might have landed on the page, and the pointer under
    // test would then be good. Looking before every call shows that as the cause, instead of a
    // puzzling answer from the export.
    EXPECT_TRUE(IsBadReadPtr(unmapped_, 1)) << "the page was mapped again";
    // New for every call, so no record that an earlier export filled in reaches the next one.
    Arguments arguments(handle, bad_place, bad, sync_items_);
    // A fixed answer in the row goes before the one the caller expects, so the withdrawn exports
    // pass the same checks with QV_ERR_NOT_SUPPORTED.
    EXPECT_EQ(Hex(entry.call(arguments)), Hex(entry.always.value_or(expected)))
        << entry.name << " with " << what;
    // Catches a row whose count does not fit its lambda: one that says 2 but fills places 0, 1 and
    // 2 gives 3 here.
    EXPECT_EQ(arguments.places(), entry.places) << entry.name;
    return arguments.IsOptional(bad_place);
  }

  // Tries every kind of wrong handle while all pointers are good, so that only the handle can be
  // the reason for a refusal.
  void CheckHandles(const Export& entry) {
    if (entry.kind == Kind::kNone) return;
    Check(entry, "a null handle", nullptr, -1, nullptr, QV_ERR_INVALID_HANDLE);
    Check(entry, "an unmapped handle", unmapped_, -1, nullptr, QV_ERR_INVALID_HANDLE);
    // The map has no entry for an export object, so a closed find is used for those exports.
    const Kind closed = entry.kind == Kind::kExportObject ? Kind::kExportFind : entry.kind;
    // No closed handle exists for a change log or an item find, so those exports skip this step.
    if (closed_.count(closed)) {
      Check(entry, "a closed handle", closed_.at(closed), -1, nullptr, QV_ERR_INVALID_HANDLE);
    }
    for (const auto& [kind, handle] : live_) {
      // A handle of the right kind would be accepted and the call would do its work, perhaps even
      // close the handle. For an export object this leaves out both the session and the find.
      if (Accepts(entry.kind, kind)) continue;
      Check(entry, "a handle of kind " + std::to_string(static_cast<int>(kind)), handle, -1,
            nullptr, QV_ERR_INVALID_HANDLE);
    }
  }

  // Tries every bad pointer in one place at a time, with a good handle and good values in the
  // other places, so that each refusal belongs to one place.
  void CheckPointers(const Export& entry) {
    void* handle = nullptr;
    if (entry.kind != Kind::kNone && entry.kind != Kind::kItemFind) {
      // `at` throws when the handle is missing, whereas indexing would quietly add a null one and
      // test the wrong thing.
      handle = live_.at(entry.kind == Kind::kExportObject ? Kind::kExportFind : entry.kind);
    }
    // A row without places makes no call here. Exports such as QVCloseCA depend on that, for a
    // call with the live handle would close it and spoil the rows that follow.
    for (int place = 0; place < entry.places; ++place) {
      const auto refusal = entry.refusals.find(place);
      const auto [unmapped, null] = refusal == entry.refusals.end()
                                        ? std::pair(QV_ERR_INVALID_POINTER, QV_ERR_INVALID_POINTER)
                                        : refusal->second;
      const std::string where = " in place " + std::to_string(place);
      // Check tells whether the place may be null. If so, the null pointer is no fault and is not
      // tried.
      if (!Check(entry, "an unmapped pointer" + where, handle, place, unmapped_, unmapped)) {
        Check(entry, "a null pointer" + where, handle, place, nullptr, null);
      }
      // First the size word is whole and the rest of the record is missing, then only 2 of its 4
      // bytes can be read. The second case catches an export that reads the size before it has
      // checked all of it.
      CheckCutRecord(entry, handle, place, unmapped, sizeof(DWORD));
      CheckCutRecord(entry, handle, place, unmapped, sizeof(WORD));
    }
  }

  // A record whose size word can be read, and nothing after it, is refused as unreadable, and so
  // is one of whose size word only `kept` bytes can be read.
  void CheckCutRecord(const Export& entry, void* handle, int place, QVRESULT expected,
                      size_t kept) {
    EXPECT_TRUE(IsBadReadPtr(end_of_page_, 1)) << "the page was mapped again";
    // A place that takes no record with a size word gets the unmapped pointer again. That call
    // only repeats an earlier check, so its answer is dropped.
    Arguments arguments(handle, place, unmapped_, sync_items_);
    arguments.CutRecords(end_of_page_, kept);
    const QVRESULT answer = entry.call(arguments);
    if (arguments.cut_a_record()) {
      EXPECT_EQ(Hex(answer), Hex(entry.always.value_or(expected)))
          << entry.name << " with a record cut after " << kept << " bytes in place " << place;
    }
  }

  void* const unmapped_ = UnmappedPage();
  BYTE* const end_of_page_ = EndOfLastPage();
  // Declared before `content_` and so destroyed after it, since members go in reverse order: COM
  // stays available as long as the client exists.
  const qvapi::ComApartment apartment_;
  // Optional, because the client can be made only after SetUp has made the phone it connects to.
  std::optional<ContentClient> content_;
  std::map<Kind, void*> live_;
  std::map<Kind, void*> closed_;
  // Starts as null handles, so TearDown has defined values to pass even if no item was made.
  FOLDERSYNC_ITEM sync_items_[2] = {};
};

TEST_F(ExportsGuardTest, EveryExportRefusesBadHandlesAndPointers) {
  std::set<void*> closed;
  for (const auto& [kind, handle] : closed_) closed.insert(handle);
  // A closed handle whose value was given out again would be a good handle, and its checks would
  // fail for no fault of the exports. The test therefore stops before any of them runs.
  for (const auto& [kind, handle] : live_) ASSERT_FALSE(closed.count(handle));

  // All rows share one set of open handles, so each call must leave them open and usable for the
  // next.
  for (const Export& entry : Exports()) {
    CheckHandles(entry);
    CheckPointers(entry);
  }
}

// A free function releases and zeroes a record whole, so a short size word is no leave to touch
// less of it: a record whose rest cannot be read is refused.
TEST(FreeFunctionsTest, ARecordWhoseRestCannotBeReadIsRefusedWhateverItsSizeWord) {
  BYTE* const end_of_page = EndOfLastPage();
  // Without the page, counting back 8 bytes from null would give a wild address to write to.
  ASSERT_NE(end_of_page, nullptr);
  const auto cut = [&](DWORD size) {
    // Exactly 8 bytes can be read from here, and the address is aligned to 8.
    BYTE* const record = end_of_page - 8;
    std::memset(record, 0, 8);
    std::memcpy(record, &size, sizeof size);
    // The pointer is the same each time, but the bytes are written anew, so every function below
    // starts from an untouched record.
    return record;
  };
  // Size 8 is the hardest case: a function that went by the size word would stay within the 8
  // readable bytes and report success. Sizes 0 and 4 claim even less, and the answer must still be
  // a bad pointer.
  for (const DWORD size : {0u, 4u, 8u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(DEFreeDeviceInfoStructure(reinterpret_cast<DE_DEVICE_INFO*>(cut(size))),
              QV_ERR_INVALID_POINTER);
    EXPECT_EQ(DEFreeFileInfoStructure(reinterpret_cast<DE_FILE_INFO*>(cut(size))),
              QV_ERR_INVALID_POINTER);
    EXPECT_EQ(DEFreeItemInfoStructure(reinterpret_cast<DE_ITEM_INFO*>(cut(size))),
              QV_ERR_INVALID_POINTER);
    EXPECT_EQ(DEFreeOperationResultStructure(reinterpret_cast<DE_OPERATION_RESULT*>(cut(size))),
              QV_ERR_INVALID_POINTER);
  }
}

}  // namespace
}  // namespace qvtest
