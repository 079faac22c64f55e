// Data owners: the applications and services of a phone, each known by a UID such as "10003a73".
// UIDs are compared exactly.
#pragma once

#include <map>

#include "backup/core/handler_base.h"
#include "backup/handlers/common/content_parts.h"
#include "peers/dubrex.h"

namespace qvapi {

// The options of an owner.
inline constexpr DWORD kRequiresBoot = 0x01;
inline constexpr DWORD kHasPublicFiles = 0x02;
inline constexpr DWORD kHasSystemFiles = 0x04;
inline constexpr DWORD kSupportsIncrements = 0x08;
inline constexpr DWORD kDelaysToPrepareData = 0x10;

// What an owner's failure names as its part, besides the sub-bits of <qvapi/backup.h>.
inline constexpr DWORD kSubOtherMessages = 0x200;

// No owner type and no transfer-data type is higher.
inline constexpr int kHighestType = 9;

// An owner, in one of its types.
struct CSPDataOwner {
  bool is_active() const { return type == DUBREX_OWNER_ACTIVE || type == DUBREX_OWNER_BOTH; }
  bool has_known_type() const { return type >= 0 && type <= kHighestType; }
  bool has_files() const { return (options & (kHasPublicFiles | kHasSystemFiles)) != 0; }
  bool HasTransferableData() const;

  // Whether it has data of that DUBREX_DATA_ type.
  bool FitsPass(int data_type) const;

  String uid;
  int type = -1;
  DWORD options = 0;
  String package_name;
  std::vector<String> drives;

  DWORD status = 0;
  DWORD transfer_type = 0;  // This and the size are the answer to GetDataSize.
  DWORD size = 0;
  std::vector<String> public_files;  // Those that the phone has listed for it first.
};

// The order of the owners in a backup file, which therefore does not depend on the locale.
struct UidOrder {
  bool operator()(const String& a, const String& b) const;
};

// One or two records for each UID, of different types.
using OwnerChain = std::vector<CSPDataOwner>;
using OwnerMap = std::map<String, OwnerChain, UidOrder>;

// Merges the record into the one of its type or chains it, and splits one of both types in two.
// Public files can lie on all of `phone_drives`.
void FileOwner(OwnerMap& owners, CSPDataOwner owner, const std::vector<String>& phone_drives = {});

// Null when there is none.
CSPDataOwner* FindOwner(OwnerMap& owners, const String& uid, int64_t type);

// Which owners the caller's contents stand for, and how they have fared.
class OwnerSelection {
 public:
  OwnerSelection(CDEHandlerBase& handler, DWORD operation, DWORD contents)
      : handler_(handler), operation_(operation), contents_(contents) {}

  bool IsOwnerSelected(StringView uid) const;
  void MarkTransferred(StringView uid);

  // Only the owners of contacts, calendar entries and messages are reported, and fail their
  // content.
  void ReportOwnerFailure(StringView uid, QVRESULT result);

  // The contents of which some owner was transferred and none has failed.
  DWORD complete_contents() const { return transferred_ & ~failed_; }

 private:
  CDEHandlerBase& handler_;
  const DWORD operation_;
  const DWORD contents_;
  DWORD transferred_ = 0;
  DWORD failed_ = 0;
};

}  // namespace qvapi
