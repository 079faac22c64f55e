#include "content/kel/phonebook/phonebook_base.h"

#include <unordered_set>

namespace qvapi {
namespace {

constexpr StatusRange kStatuses[] = {
    {801, 802, QV_ERR_DEVICE_BLOCKED},
    {809, 809, QV_ERR_INVALID_PARAMETER},
    {815, 815, QV_ERR_DEVICE_MEMORY_LOW},
    {816, 817, QV_ERR_INVALID_PARAMETER},
    {818, 818, QV_ERR_DEVICE_MEMORY_LOW},
    {819, 822, QV_ERR_INVALID_PARAMETER},
    {823, 823, QV_OK},
    {824, 825, QV_ERR_INVALID_PARAMETER},
    {826, 826, QV_OK},
    {827, 830, QV_ERR_INVALID_PARAMETER},
    {832, 832, QV_ERR_INVALID_PARAMETER},
    {835, 837, QV_ERR_INVALID_PARAMETER},
};

}  // namespace

QVRESULT MapPhonebookStatus(QVRESULT status) { return MapPhoneStatus(status, kStatuses); }

QVRESULT CKelPhonebookBase::MapStatus(QVRESULT status) const { return MapPhonebookStatus(status); }

std::vector<CKelPhonebookBase::WalkedEntry> CKelPhonebookBase::Walk(const WalkStep& step) {
  if (IsAbsent(step(RUQ_PB_READ_FIRST, RUQ_PB_NO_LOCATION).status)) return {};
  const WalkedEntry last = step(RUQ_PB_READ_LAST, RUQ_PB_NO_LOCATION);

  // A phone that does not tell its last entry shows the end by starting over.
  std::unordered_set<WORD> seen;
  std::vector<WalkedEntry> entries;
  WalkedEntry entry = step(RUQ_PB_READ_FIRST, RUQ_PB_NO_LOCATION);
  while (entry.status == QV_OK && seen.insert(entry.location).second && ReportListedItem()) {
    entries.push_back(entry);
    if (last.status == QV_OK && entry.location == last.location) break;
    entry = step(RUQ_PB_READ_NEXT, entry.location);
  }
  if (IsCancelled()) ThrowError(QV_ERR_CANCELLED);
  ThrowIfFailed(MapStatus(entry.status));
  return entries;
}

}  // namespace qvapi
