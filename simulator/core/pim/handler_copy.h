// What a data-store handler knows of a content: a copy on the PC, whose items lag behind the phone
// until it is refreshed, and whose folders are the phone's from the start. It lasts from one
// process to the next, and any thread may use it.
#pragma once

#include "simulator/core/pim/store.h"

namespace qvsim {

struct PimDifference {
  uint64_t uid = 0;
  String folder;
  bool deleted = false;
};

class HandlerCopy {
 public:
  // Refuses with QV_ERR_STORE_NOT_SUPPORTED when the phone lacks the content.
  HandlerCopy(Phone& phone, DWORD content_bit);

  PimStore& store() const { return *store_; }  // The phone's own.
  PimTable& items() { return items_; }
  std::vector<PimFolder> Folders();
  String FolderPath(uint64_t number);  // Empty for the root.

  // Brings the copy and the phone database up to date, and answers what differed.
  std::vector<PimDifference> Refresh();

  // Writes the file too, unless "pim.device_info_withheld" keeps it back until the first refresh.
  String DeviceInfoPath();

 private:
  void RefreshFolders(PhoneDatabase& mirror);
  std::vector<PimDifference> RefreshItems(PhoneDatabase& mirror);

  Phone& phone_;
  const PimContent* const content_;
  PimStore* const store_;
  PimTable items_;
  PimTable folders_;  // By number, with the path as the body.
};

// The SyncML device information of a phone, in UTF-8, with `first` before its other contents.
std::string DeviceInformationText(Phone& phone, const PimContent& first);

}  // namespace qvsim
