// The mark by which a process keeps other processes away from a phone that it is backing up or
// restoring. It is a pair of named events, so it ends with its process at the latest.
#pragma once

#include "frame/failure.h"
#include "platform/owners.h"

namespace qvapi {

String MakeDeviceBlockEventName(StringView device_id);
String MakeProcessBlockEventName();

// QV_ERR_DEVICE_BLOCKED when another process holds the device and this one does not, else QV_OK.
// Device ids are case-sensitive.
QVRESULT IsDeviceBlocked(StringView device_id);

// One holder of a device. Holders in one process do not keep each other out.
class CConnectionBlock {
 public:
  CConnectionBlock() = default;
  CConnectionBlock(const CConnectionBlock&) = delete;
  CConnectionBlock& operator=(const CConnectionBlock&) = delete;
  ~CConnectionBlock() { Release(); }

  // Does not test whether the device is free. QV_ERR_INVALID_PARAMETER for a null or unreadable
  // id, QV_ERR_REQUEST_FAILED when an event cannot be made. Throws QV_ERR_BLOCK_HELD when this
  // block holds a device already.
  QVRESULT Acquire(const WCHAR* device_id);

  // The device is free again when its last holder in this process has released it.
  void Release();

 private:
  String device_id_;
  UniqueHandle device_event_;
  UniqueHandle process_event_;
};

}  // namespace qvapi
