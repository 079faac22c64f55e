// The data owners of a phone with a secure backup: its stores, and those that its profile names.
#pragma once

#include "simulator/core/files/phone_files.h"

namespace qvsim {

struct DataOwner {
  String uid;
  DWORD type = 0;
  DWORD has_files = 0;
  DWORD status = 0;
  String package_name;
  std::vector<String> drives;
  std::vector<String> public_folders;  // Their own files are its public files.
};

std::vector<DataOwner> ListedOwners(Phone& phone);

// Also for a UID that the phone does not list, which is an active owner and ready.
DataOwner DescribeOwner(Phone& phone, const String& uid);

// One owner's data of one transfer-data type on one drive. It is a file in the phone's folder,
// which a store's owner makes from the store and loads into it.
class OwnerData {
 public:
  // Refuses a UID or a drive that cannot be part of a file name.
  OwnerData(Phone& phone, StringView uid, StringView drive, DWORD data_type);

  // Brings the file up to date. There may be none, for no data.
  const std::filesystem::path& Prepare() const;
  uint64_t Size() const;

  // Takes a file of the phone's folder as the new data.
  void Install(const std::filesystem::path& staged) const;

  Bytes Get() const;
  void Put(ByteView bytes) const;

 private:
  Phone& phone_;
  std::filesystem::path file_;
  const struct BackedUpStore* store_ = nullptr;
};

}  // namespace qvsim
