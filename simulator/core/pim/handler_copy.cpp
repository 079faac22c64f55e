#include "simulator/core/pim/handler_copy.h"

#include <fstream>
#include <unordered_set>

#include "simulator/core/octets.h"

namespace qvsim {
namespace {

PimStore* RequireStore(Phone& phone, const PimContent* content) {
  PimStore* const store = content ? content->store_of(phone) : nullptr;
  if (!store) Refuse(QV_ERR_STORE_NOT_SUPPORTED);
  return store;
}

// Makes the table hold exactly `current`, and tells of each row that it writes or deletes.
template <class Visitor>
void Reconcile(PimTable& table, const std::vector<PimItem>& current, Visitor&& differs) {
  std::unordered_set<uint64_t> present;
  for (const PimItem& item : current) {
    present.insert(item.uid);
    if (table.Find(item.uid) == item) continue;
    table.Put(item, PimTable::Uid::kKeep);
    differs(item, /*deleted=*/false);
  }
  for (const uint64_t uid : table.Uids()) {
    if (present.contains(uid)) continue;
    differs(*table.Find(uid), /*deleted=*/true);
    table.Delete(uid);
  }
}

}  // namespace

HandlerCopy::HandlerCopy(Phone& phone, DWORD content_bit)
    : phone_(phone),
      content_(PimContent::Find(content_bit)),
      store_(RequireStore(phone, content_)),
      items_(phone, "copy of " + content_->name),
      folders_(phone, "copy of the folders of " + content_->name) {
  // A phone's handler knows the folders from the start; only its items wait for a refresh.
  if (folders_.Uids().empty()) {
    for (const PimFolder& folder : store_->Folders()) {
      folders_.Put({folder.number, ToUtf16(folder.path)}, PimTable::Uid::kKeep);
    }
  }
}

std::vector<PimFolder> HandlerCopy::Folders() {
  std::vector<PimFolder> folders;
  for (const PimItem& row : folders_.All()) folders.push_back({FromUtf16(row.body), row.uid});
  return folders;
}

String HandlerCopy::FolderPath(uint64_t number) {
  const std::optional<PimItem> row = number == 0 ? std::nullopt : folders_.Find(number);
  return row ? FromUtf16(row->body) : String();
}

std::vector<PimDifference> HandlerCopy::Refresh() {
  PhoneDatabase& mirror = PhoneDatabase::Of(phone_, content_->database_mode);
  Transaction copying(phone_.database());
  Transaction mirroring = mirror.Begin();
  RefreshFolders(mirror);
  std::vector<PimDifference> differences = RefreshItems(mirror);
  mirroring.Commit();
  copying.Commit();
  return differences;
}

void HandlerCopy::RefreshFolders(PhoneDatabase& mirror) {
  mirror.PutFolder({.name = QVTEXT("\\")});
  const std::vector<PimFolder> folders = store_->Folders();
  std::map<String, uint64_t> numbers;
  for (const PimFolder& folder : folders) numbers.emplace(folder.path, folder.number);
  std::vector<PimItem> rows;
  for (const PimFolder& folder : folders) {
    // A folder may come before its parent, or have none.
    const size_t separator = folder.path.rfind('\\');
    const auto parent =
        separator == String::npos ? numbers.end() : numbers.find(folder.path.substr(0, separator));
    mirror.PutFolder({folder.number, folder.path.substr(separator + 1),
                      parent == numbers.end() ? 0 : parent->second});
    rows.push_back({folder.number, ToUtf16(folder.path)});
  }
  Reconcile(folders_, rows, [&](const PimItem& row, bool deleted) {
    if (deleted) mirror.DeleteFolder(row.uid);
  });
}

std::vector<PimDifference> HandlerCopy::RefreshItems(PhoneDatabase& mirror) {
  std::vector<PimDifference> differences;
  Reconcile(items_, store_->Items(), [&](const PimItem& item, bool deleted) {
    deleted ? mirror.Delete(item.uid) : mirror.Write(store_->Mirrored(item));
    differences.push_back({item.uid, FolderPath(item.folder), deleted});
  });
  return differences;
}

String HandlerCopy::DeviceInfoPath() {
  const auto lock = phone_.Lock();
  const std::filesystem::path file = phone_.folder() / ("devinf-" + content_->name + ".xml");
  const bool refreshed = !PhoneDatabase::Of(phone_, content_->database_mode).Folders().empty();
  if (refreshed || !phone_.profile().Flag("pim.device_info_withheld")) {
    std::ofstream(file, std::ios::binary) << DeviceInformationText(phone_, *content_);
  }
  return FromHostPath(file);
}

}  // namespace qvsim
