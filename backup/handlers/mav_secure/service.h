// The secure backup's service: the phone's data owners, their modes and status, and the files
// they declare, asked for over the task transport.
#pragma once

#include <deque>

#include "backup/handlers/mav_secure/documents.h"
#include "backup/handlers/mav_secure/drives.h"
#include "backup/handlers/mav_secure/section.h"

namespace qvapi {

// A plain file that an owner declares as its own.
struct CSPPublicFile {
  String name;  // Like "C:\Data\a.txt".
  DWORD size = 0;
};

// The phone's secure backup service, task by task, and the owners that it has described.
// Everything throws its failure.
class BackupService {
 public:
  BackupService(CDEHandlerBase& handler, PhoneFileSystem& files, Drives& drives)
      : handler_(handler), drives_(drives), transport_(handler, files) {}

  OwnerMap& owners() { return owners_; }
  const String& phone_version() const { return phone_version_; }

  // A phone that refuses one of these two keeps the defaults, or has no owners.
  void UpdateDeviceInfo();
  void ListDataOwners();

  // Nothing is sent once the phone's tasks have been cancelled. Switching off throws only what
  // ends an operation.
  void SetBackupMode(bool on);
  void SetRestoreMode(bool on);

  // Both bring `status` up to date: of every owner that has one, or of this one.
  void GetDataOwnerStatus();
  void GetDataOwnerStatusOne(CSPDataOwner& owner, int64_t data_type);

  // Learns the size and the transfer type of every owner.
  void GetDataSize();

  std::vector<CSPPublicFile> ListPublicFiles(const CSPDataOwner& owner, const String& drive);

  void RequestData(const CSPDataOwner& owner, const String& drive, int data_type,
                   const std::function<void(ByteView)>& consume);

  // The record's data is at the position of the backup file.
  void SupplyData(const CSPDataOwner& owner, const DataRecord& record);

 private:
  void SetMode(int mode, const std::vector<String>& drives);
  void RunStatusTask(const TaskElement& task);
  void AddSizeQuery(const TaskElement& list, const CSPDataOwner& owner, StringView data_type) const;
  void ReadSizes(const TaskElement& task, const TaskState& reply);
  void GetDataSizeOne(const CSPDataOwner& owner);
  void GetDataSizeOnceReady(std::deque<CSPDataOwner*> waiting);

  CDEHandlerBase& handler_;
  Drives& drives_;
  TaskTransport transport_;
  OwnerMap owners_;
  String phone_version_;
  DWORD max_object_size_ = DUBREX_MAX_OBJECT_SIZE;
};

}  // namespace qvapi
