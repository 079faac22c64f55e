// The settings of the other content: the setting sets, the item lists and the grouped settings,
// each in a sub-section with a form byte of its own. The phone's fields are copied as they are.
#include "backup/handlers/kel/settings.h"
#include "backup/core/phone_path.h"
#include "backup/handlers/kel/phone_files.h"
#include "peers/ruq_backup.h"

namespace qvapi {
namespace {

// The values that a backup asks of each setting group.
constexpr BYTE kGroupValueIds[] = {0,  2,  3,  4,  5,  6,  7,  8,  10, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

// What the restore sends in place of a stored item's own bytes.
constexpr DWORD kItemKind = 16;
constexpr BYTE kItemSecondValue = 9;
constexpr BYTE kItemFourthValue = 0;

// A grouped value whose file could not be stored, and what goes back in its place.
constexpr BYTE kMissingFileValue = 0xFE;
constexpr BYTE kMissingFileReserved = 8;
constexpr DWORD kMissingFileNumber = 100;

void WriteRun8(CFileAccess& file, const BYTE* bytes, BYTE count) {
  file.WriteByte(bytes ? count : 0);
  if (bytes && count) file.WriteBytes({bytes, count});
}

// ---- Setting sets.

QVRESULT BackUpSettingSets(KelPass& pass) {
  CFileAccess& file = pass.file();
  RUQ_CFG_SETS request = {sizeof request};
  const KelPass::Answer<RUQ_CFG_SETS> sets(pass, RUQ_MSG_CFG_READ, request);
  if (Failed(sets.status)) return sets.status;
  pass.progress().InitProgressStep(100);
  file.WriteByte(kRequestForm);
  file.WriteByte(sets->set_count);
  if (sets->set_count && !sets->sets) return QV_ERR_UNKNOWN;
  for (const RUQ_CFG_SET& set : AnsweredSpan(sets->sets, sets->set_count)) {
    pass.handler().ThrowIfCancelled();
    file.WriteByte(set.value);
    const RUQ_CFG_BLOCK_A a = set.block_a ? *set.block_a : RUQ_CFG_BLOCK_A{};
    file.WriteWord(a.reserved1);
    file.WriteWord(a.reserved2);
    file.WriteByte(a.reserved3);
    WriteRun8(file, a.reserved_bytes1, a.reserved_bytes1_count);
    WriteRun8(file, a.reserved_bytes2, a.reserved_bytes2_count);
    const RUQ_CFG_BLOCK_B b = set.block_b ? *set.block_b : RUQ_CFG_BLOCK_B{};
    file.WriteByte(b.value);
    const BYTE length = b.text ? b.text_length : 0;
    file.WriteByte(length);
    for (BYTE unit = 0; unit < length; ++unit) file.WriteWord(static_cast<WORD>(b.text[unit]));
    file.WriteWord(set.run ? set.run_count : 0);
    if (set.run && set.run_count) file.WriteBytes({set.run, set.run_count});
  }
  file.WriteBytes(sets->trailer);
  pass.ReportProgress(kSettingsPart);
  return QV_OK;
}

struct StoredSet {
  BYTE value = 0;
  RUQ_CFG_BLOCK_A a{};
  Bytes reserved_bytes1, reserved_bytes2;  // What block A points to.
  RUQ_CFG_BLOCK_B b{};
  String text;
  Bytes run;
};

QVRESULT RestoreSettingSets(KelPass& pass) {
  FieldReader fields = pass.file().Fields();
  const BYTE count = fields.U8();
  if (count == 0) return QV_OK;
  std::vector<StoredSet> stored(count);
  for (StoredSet& set : stored) {
    set.value = fields.U8();
    set.a = {sizeof(RUQ_CFG_BLOCK_A), fields.U16(), fields.U16(), fields.U8()};
    set.reserved_bytes1 = fields.Take(fields.U8());
    set.reserved_bytes2 = fields.Take(fields.U8());
    set.b = {sizeof(RUQ_CFG_BLOCK_B), fields.U8()};
    const BYTE length = fields.U8();
    for (BYTE unit = 0; unit < length; ++unit) set.text.push_back(static_cast<WCHAR>(fields.U16()));
    set.run = fields.Take(fields.U16());
  }
  RUQ_CFG_SETS record = {sizeof record, count};
  for (BYTE& byte : record.trailer) byte = fields.U8();

  pass.progress().InitProgressStep(count);
  std::vector<RUQ_CFG_SET> sets;
  for (StoredSet& set : stored) {
    set.a.reserved_bytes1_count = static_cast<BYTE>(set.reserved_bytes1.size());
    set.a.reserved_bytes1 = set.reserved_bytes1.empty() ? nullptr : set.reserved_bytes1.data();
    set.a.reserved_bytes2_count = static_cast<BYTE>(set.reserved_bytes2.size());
    set.a.reserved_bytes2 = set.reserved_bytes2.empty() ? nullptr : set.reserved_bytes2.data();
    set.b.text_length = static_cast<BYTE>(set.text.size());
    set.b.text = set.text.data();
    sets.push_back({sizeof(RUQ_CFG_SET), 0, set.value, &set.a, &set.b, 0,
                    static_cast<WORD>(set.run.size()), set.run.empty() ? nullptr : set.run.data()});
  }
  record.sets = sets.data();
  pass.handler().ThrowIfCancelled();
  RUQ_CFG_RESET reset = {sizeof reset, 0};
  pass.Send(RUQ_MSG_CFG_RESET, &reset);
  const KelPass::Answer<RUQ_CFG_SETS> written(pass, RUQ_MSG_CFG_WRITE, record);
  if (Failed(written.status)) return written.status;
  pass.ReportProgress(kSettingsPart);
  return QV_OK;
}

// ---- The setting files of phones that keep them so.

String SettingsFolder(const KelPass& pass) {
  return Concat(pass.device().system_drive, kSettingsFolder);
}

QVRESULT BackUpSettingFiles(KelPass& pass) {
  CFileAccess& file = pass.file();
  PhoneListing tree;
  const QVRESULT listed = ListPhoneFolder(pass, SettingsFolder(pass), tree);
  if (Failed(listed)) return listed;
  pass.progress().InitProgressStep(tree ? DetailsOf(tree.root()).tree_file_count : 0);
  file.WriteByte(kFileForm);
  const uint64_t count_at = file.GetPosition();
  file.WriteDWord(0);
  DWORD count = 0;
  if (tree) StoreListingFiles(pass, tree.root(), kSettingsPart, count);
  if (count == 0) return QV_ERR_NOT_FOUND;
  file.RewriteAt(count_at, ByteWriter().U32(count).view());
  return QV_OK;
}

QVRESULT RestoreSettingFiles(KelPass& pass) {
  CFileAccess& file = pass.file();
  const DWORD count = file.Fields().U32();
  const uint64_t records = file.GetPosition();
  CheckFileRecords(file, count);
  file.TakeBackTo(records);
  if (count == 0 || pass.cancelled()) return QV_OK;
  const QVRESULT cleared =
      CDEHandlerBase::FilterResult(ClearPhoneFolder(pass, SettingsFolder(pass)));
  if (Failed(cleared)) return cleared;
  std::vector<String> written;
  return ForEachStoredFile(pass, count, kSettingsPart, [&](const FileRecord& record) {
    return RestoreStoredFile(pass, record, FolderMode::kCreate, written);
  });
}

// ---- Item lists.

void WriteItem(CFileAccess& file, const RUQ_ITEMLIST_ITEM& item) {
  file.WriteByte(item.id);
  file.WriteBytes(item.values);
  file.WriteDWord(item.number);
  file.WriteString(item.text ? item.text : QVTEXT(""));
}

QVRESULT BackUpItemLists(KelPass& pass) {
  CFileAccess& file = pass.file();
  const KelPass::Answer<RUQ_ITEMLISTS> lists(pass, RUQ_MSG_ITEMLIST_READ, {sizeof(RUQ_ITEMLISTS)});
  if (Failed(lists.status)) return lists.status;
  file.WriteByte(kRequestForm);
  file.WriteByte(lists->list_value);
  const uint64_t entries_at = file.GetPosition();
  file.WriteByte(0);
  BYTE entries = 0;
  QVRESULT result = QV_OK;
  for (const RUQ_ITEMLIST_ENTRY& entry : AnsweredSpan(lists->entries, lists->entry_count)) {
    if (Failed(result)) break;
    pass.handler().ThrowIfCancelled();
    if (entry.flag != 0) continue;  // Only the lists that the user keeps.
    file.WriteByte(0);
    file.WriteString(entry.name ? entry.name : QVTEXT(""));
    file.WriteByte(entry.item_count);
    pass.progress().InitProgressStep(entry.item_count);
    const uint64_t stored_at = file.GetPosition();
    file.WriteByte(0);
    BYTE stored = 0;
    for (const BYTE id : AnsweredSpan(entry.items, entry.item_count)) {
      RUQ_ITEMLIST_ITEM request = {.size = sizeof request, .id = id};
      const KelPass::Answer<RUQ_ITEMLIST_ITEM> item(pass, RUQ_MSG_ITEMLIST_READ_ITEM, request);
      if (item.raw == RUQ_ITEMLIST_STATUS_EMPTY) continue;
      if (Failed(item.status)) {
        result = pass.ReportFailure(item.status, kItemListsPart);
        break;
      }
      if (item->id == RUQ_ITEMLIST_EMPTY_SLOT) continue;
      WriteItem(file, *item);
      ++stored;
      pass.ReportProgress(kItemListsPart);
    }
    file.RewriteAt(stored_at, ByteWriter().U8(stored).view());
    ++entries;
  }
  file.RewriteAt(entries_at, ByteWriter().U8(entries).view());
  if (Succeeded(result) && entries == 0) return QV_ERR_NOT_FOUND;
  return result;
}

struct StoredItem {
  BYTE first_value = 0;
  BYTE third_value = 0;
  DWORD number = 0;
  String text;
};

struct StoredItemList {
  BYTE flag = 0;
  String name;
  BYTE slot_count = 0;
  std::vector<StoredItem> items;
};

QVRESULT WriteItemList(KelPass& pass, BYTE list_value, StoredItemList& list) {
  const auto stored = static_cast<BYTE>(list.items.size());
  Bytes slots(list.slot_count, RUQ_ITEMLIST_EMPTY_SLOT);
  for (BYTE slot = 0; slot < std::min(stored, list.slot_count); ++slot) slots[slot] = slot;
  for (BYTE slot = 0; slot < list.slot_count; ++slot) {
    RUQ_ITEMLIST_CLEAR clear = {sizeof clear, RUQ_ITEMLIST_CLEAR_SLOT, slot};
    if (const QVRESULT cleared = pass.Send(RUQ_MSG_ITEMLIST_CLEAR, &clear); Failed(cleared)) {
      return cleared;
    }
  }
  RUQ_ITEMLIST_CLEAR clear = {sizeof clear, RUQ_ITEMLIST_CLEAR_LIST, list.flag};
  pass.Send(RUQ_MSG_ITEMLIST_CLEAR, &clear);
  RUQ_ITEMLIST_ENTRY entry = {sizeof entry, list.flag, list.name.data(), list.slot_count,
                              slots.empty() ? nullptr : slots.data()};
  const KelPass::Answer<RUQ_ITEMLIST_WRITE> written(
      pass, RUQ_MSG_ITEMLIST_WRITE, {sizeof(RUQ_ITEMLIST_WRITE), list_value, 1, &entry});
  return Failed(written.status) ? QV_ERR_FAILED : QV_OK;
}

// The items go to the slots 0, 1, 2 ... whatever slots they held before.
QVRESULT WriteItems(KelPass& pass, StoredItemList& list) {
  for (BYTE slot = 0; slot < list.items.size(); ++slot) {
    pass.handler().ThrowIfCancelled();
    StoredItem& item = list.items[slot];
    RUQ_ITEMLIST_ITEM record = {
        .size = sizeof record,
        .id = slot,
        .kind = kItemKind,
        .values = {item.first_value, kItemSecondValue, item.third_value, kItemFourthValue},
        .number = item.number,
        .text = item.text.data()};
    const KelPass::Answer<RUQ_ITEMLIST_ITEM> written(pass, RUQ_MSG_ITEMLIST_WRITE_ITEM, record);
    if (Failed(written.status)) {
      pass.ReportFailure(written.status, kItemListsPart);
      return QV_ERR_FAILED;
    }
    pass.ReportProgress(kItemListsPart);
  }
  return QV_OK;
}

QVRESULT RestoreItemLists(KelPass& pass) {
  FieldReader fields = pass.file().Fields();
  const BYTE list_value = fields.U8();
  std::vector<StoredItemList> lists;
  for (BYTE count = fields.U8(); count > 0; --count) {
    StoredItemList& list = lists.emplace_back();
    list.flag = fields.U8();
    list.name = fields.Text();
    list.slot_count = fields.U8();
    for (BYTE stored = fields.U8(); stored > 0; --stored) {
      StoredItem& item = list.items.emplace_back();
      fields.U8();  // The slot it held.
      item.first_value = fields.U8();
      fields.U8();
      item.third_value = fields.U8();
      fields.U8();
      item.number = fields.U32();
      item.text = fields.Text();
    }
  }
  for (StoredItemList& list : lists) {
    pass.handler().ThrowIfCancelled();
    if (list.items.empty()) continue;
    pass.progress().InitProgressStep(static_cast<DWORD>(list.items.size()));
    const QVRESULT written = WriteItemList(pass, list_value, list);
    if (Failed(written)) return written;
    if (const QVRESULT items = WriteItems(pass, list); Failed(items)) return items;
  }
  return QV_OK;
}

// ---- Grouped settings.

QVRESULT BackUpGroupedSettings(KelPass& pass) {
  CFileAccess& file = pass.file();
  RUQ_GSET_ACTIVE request = {};
  const KelPass::Answer<RUQ_GSET_ACTIVE> active(pass, RUQ_MSG_GSET_GET_ACTIVE, request);
  if (Failed(active.status)) return active.status;
  file.WriteByte(kRequestForm);
  file.WriteByte(active->is_default ? 1 : active->group);
  pass.progress().InitProgressStep(RUQ_GSET_GROUP_COUNT);
  const uint64_t count_at = file.GetPosition();
  file.WriteByte(0);
  BYTE groups = 0;
  QVRESULT result = QV_OK;
  for (BYTE number = 1; number <= RUQ_GSET_GROUP_COUNT && Succeeded(result); ++number) {
    pass.handler().ThrowIfCancelled();
    Bytes ids(std::begin(kGroupValueIds), std::end(kGroupValueIds));
    const RUQ_GSET_GROUP asked = {sizeof asked, 1, number, static_cast<BYTE>(ids.size()),
                                  ids.data()};
    const KelPass::Answer<RUQ_GSET_GROUP> group(pass, RUQ_MSG_GSET_READ_GROUP, asked);
    if (group.raw == RUQ_GSET_STATUS_NO_GROUP) continue;
    if (Failed(group.status)) {
      // The groups written so far stay.
      result = CDEHandlerBase::FilterResult(pass.ReportFailure(group.status, kGroupedPart));
      continue;
    }
    const auto values = AnsweredSpan(group->values, group->value_count);
    if (values.empty()) continue;
    file.WriteByte(number);
    const uint64_t values_at = file.GetPosition();
    file.WriteByte(0);
    BYTE written = 0;
    for (const RUQ_GSET_VALUE& value : values) {
      if (value.present != RUQ_GSET_PRESENT || value.kind == RUQ_GSET_FILE) continue;
      file.WriteByte(value.kind);
      if (value.kind == RUQ_GSET_TEXT) {
        file.WriteByte(value.id);
        file.WriteString(value.data.text ? value.data.text : QVTEXT(""));
      } else {
        file.WriteByte(value.reserved);
        file.WriteDWord(value.data.number);
      }
      ++written;
    }
    file.RewriteAt(values_at, ByteWriter().U8(written).view());
    ++groups;
    pass.ReportProgress(kGroupedPart);
  }
  if (groups) file.RewriteAt(count_at, ByteWriter().U8(groups).view());
  return result;
}

struct StoredValue {
  RUQ_GSET_VALUE record{};
  String text;
  bool sent = true;
};

QVRESULT RestoreGroupedSettings(KelPass& pass) {
  FieldReader fields = pass.file().Fields();
  RUQ_GSET_ACTIVE active = {sizeof active, fields.U8()};
  std::vector<std::pair<BYTE, std::vector<StoredValue>>> groups;
  for (BYTE count = fields.U8(); count > 0; --count) {
    auto& [number, values] = groups.emplace_back(fields.U8(), std::vector<StoredValue>());
    for (BYTE left = fields.U8(); left > 0; --left) {
      StoredValue& value = values.emplace_back();
      value.record = {.size = sizeof(RUQ_GSET_VALUE), .group = number, .kind = fields.U8()};
      if (value.record.kind == RUQ_GSET_TEXT) {
        value.record.id = fields.U8();
        value.text = fields.Text();
        value.sent = value.record.id != 0;
      } else if (value.record.kind == kMissingFileValue) {
        value.record.kind = fields.U8();
        value.record.reserved = kMissingFileReserved;
        fields.Text();
        value.record.data.number = kMissingFileNumber;
      } else {
        value.record.reserved = fields.U8();
        value.record.data.number = fields.U32();
      }
    }
  }
  pass.Send(RUQ_MSG_GSET_PREPARE);
  pass.progress().InitProgressStep(static_cast<DWORD>(groups.size()));
  QVRESULT result = QV_OK;
  bool any_written = false;
  for (auto& [number, values] : groups) {
    if (Failed(result)) break;
    pass.handler().ThrowIfCancelled();
    for (StoredValue& value : values) {
      if (!value.sent) continue;
      if (value.record.kind == RUQ_GSET_TEXT) value.record.data.text = value.text.data();
      RUQ_GSET_WRITE write = {sizeof write, 1, &value.record};
      result = pass.Send(RUQ_MSG_GSET_WRITE_VALUE, &write);
      any_written |= Succeeded(result);
    }
    if (any_written) {
      pass.ReportProgress(kGroupedPart);
    } else {
      pass.ReportFailure(QV_ERR_INVALID_PARAMETER, kGroupedPart);
    }
  }
  if (Failed(result)) return result;
  pass.handler().ThrowIfCancelled();
  return pass.Send(RUQ_MSG_GSET_SET_ACTIVE, &active);
}

}  // namespace

QVRESULT BackUpSettingPart(KelPass& pass, SettingPart part) {
  switch (part) {
    case SettingPart::kSets:
      return BackUpSettingSets(pass);
    case SettingPart::kFiles:
      return BackUpSettingFiles(pass);
    case SettingPart::kItemLists:
      return BackUpItemLists(pass);
    case SettingPart::kGrouped:
      return BackUpGroupedSettings(pass);
  }
  return QV_ERR_INVALID_PARAMETER;
}

QVRESULT RestoreSettingPart(KelPass& pass, DWORD id, BYTE form) {
  if (id == kSettingsPart && form == kRequestForm) return RestoreSettingSets(pass);
  if (id == kSettingsPart && form == kFileForm) return RestoreSettingFiles(pass);
  if (id == kItemListsPart && form == kRequestForm) return RestoreItemLists(pass);
  if (id == kGroupedPart && form == kRequestForm) return RestoreGroupedSettings(pass);
  return QV_ERR_BAD_FILE_FORMAT;
}

}  // namespace qvapi
