// The fault sweep of a folder synchronisation through the PC's calls. Each kind of PC call that a
// synchronisation makes, the library's and the connectivity library's, fails at each of its
// positions in turn, with each error that it can meet. "Not found" is not among them where the call
// asks whether the file is there: it means that it is not.
#include "tests/system/fault_sweep_posix.h"
#include "tests/system/sync_sweep.h"

namespace qvtest {
namespace {

using qvapi::posix::Call;

constexpr PcFault kPcFaults[] = {
    {"FindDenied", Call::kFind, ERROR_ACCESS_DENIED},
    {"FindNoPath", Call::kFind, ERROR_PATH_NOT_FOUND},
    {"FindNoFile", Call::kFind, ERROR_FILE_NOT_FOUND},
    {"FindFailure", Call::kFind, ERROR_GEN_FAILURE},
    {"AttributesDenied", Call::kGetAttributes, ERROR_ACCESS_DENIED},
    {"AttributesFailure", Call::kGetAttributes, ERROR_GEN_FAILURE},
    {"SetAttributesDenied", Call::kSetAttributes, ERROR_ACCESS_DENIED},
    {"ExamineDenied", Call::kExamineFile, ERROR_ACCESS_DENIED},
    {"ExamineFailure", Call::kExamineFile, ERROR_GEN_FAILURE},
    {"WriteFullDisk", Call::kWriteFile, ERROR_DISK_FULL},
    {"WriteFailure", Call::kWriteFile, ERROR_GEN_FAILURE},
    {"FlushFullDisk", Call::kFlushFile, ERROR_DISK_FULL},
    {"TimesDenied", Call::kSetFileTime, ERROR_ACCESS_DENIED},
    {"CopyDenied", Call::kCopyFile, ERROR_ACCESS_DENIED},
    {"CopyShared", Call::kCopyFile, ERROR_SHARING_VIOLATION},
    {"CopyFullDisk", Call::kCopyFile, ERROR_DISK_FULL},
    {"CopyNoFile", Call::kCopyFile, ERROR_FILE_NOT_FOUND},
    {"DeleteDenied", Call::kDeleteFile, ERROR_ACCESS_DENIED},
    {"DeleteShared", Call::kDeleteFile, ERROR_SHARING_VIOLATION},
    {"MoveDenied", Call::kMoveFile, ERROR_ACCESS_DENIED},
    {"MoveShared", Call::kMoveFile, ERROR_SHARING_VIOLATION},
    {"MoveFailure", Call::kMoveFile, ERROR_GEN_FAILURE},
    {"CreateFolderDenied", Call::kCreateFolder, ERROR_ACCESS_DENIED},
    {"CreateFolderNoPath", Call::kCreateFolder, ERROR_PATH_NOT_FOUND},
    {"CreateFolderFullDisk", Call::kCreateFolder, ERROR_DISK_FULL},
    {"RemoveFolderDenied", Call::kRemoveFolder, ERROR_ACCESS_DENIED},
    {"RemoveFolderShared", Call::kRemoveFolder, ERROR_SHARING_VIOLATION},
    {"RemoveFolderNotEmpty", Call::kRemoveFolder, ERROR_DIR_NOT_EMPTY},
    {"OpenDenied", Call::kOpenFile, ERROR_ACCESS_DENIED},
    {"OpenShared", Call::kOpenFile, ERROR_SHARING_VIOLATION},
    {"OpenFullDisk", Call::kOpenFile, ERROR_DISK_FULL},
    {"ReadFailure", Call::kReadFile, ERROR_GEN_FAILURE},
};

constexpr Operation kPcOperations[] = {
    {"sync with phone", PrepareHistory<kWithPhone>, SynchronizeHistory<kWithPhone>,
     CheckHistory<kWithPhone>, true},
    {"sync of two PC folders", PrepareHistory<kTwoPcFolders>, SynchronizeHistory<kTwoPcFolders>,
     CheckHistory<kTwoPcFolders>, true},
};

class FaultSweepSyncPc : public FaultSweep {};

TEST_P(FaultSweepSyncPc, NothingIsLostThatWasNotReported) { Sweep(); }

INSTANTIATE_TEST_SUITE_P(Calls, FaultSweepSyncPc,
                         testing::ValuesIn(PcSweepCases(kPcOperations, kPcFaults)), CaseName);

}  // namespace
}  // namespace qvtest
