// The messages that only a feature phone's own backup sends.
#include "peers/ruq_backup.h"
#include "simulator/core/calendar/calendar.h"
#include "simulator/core/files/phone_files.h"
#include "simulator/core/settings/phone_settings.h"
#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

// The phone takes its message files as they now are.
void ReloadStore(Phone& phone) {
  if (!phone.IsFeaturePhone() || phone.profile().Text("property.BQAPI_MSGServer") != QVTEXT("1")) {
    Refuse(QV_ERR_NOT_SUPPORTED);
  }
  phone.files().Recount();
}

Arguments DescribeClear(const RUQ_CAL_CLEAR_STORE& request) { return {{"store", request.store}}; }

void ClearStore(Phone& phone, RUQ_CAL_CLEAR_STORE& request) {
  Calendar& calendar = CalendarOf(phone);
  if (request.store < RUQ_CAL_STORE_ENTRIES || request.store > RUQ_CAL_STORE_NOTES ||
      !calendar.Has(request.store)) {
    Refuse(RUQ_CAL_STATUS_NO_STORE);
  }
  for (const DWORD id : calendar.Ids(request.store)) calendar.Delete(id);
}

// ---- Lending.

WCHAR* LendText(StringView text) {
  std::vector<WCHAR> units(text.begin(), text.end());
  units.push_back(0);
  return LendArray(units);
}

void TakeBackText(WCHAR*& text) {
  size_t length = 0;
  TakeBackArray(text, length);
}

String TextOf(const WCHAR* text) { return text ? String(text) : String(); }

Bytes BytesOf(const BYTE* bytes, size_t count) {
  const ByteView view = RequestedArray(bytes, count);
  return Bytes(view.begin(), view.end());
}

// ---- Bookmarks.

constexpr QVRESULT kNoBookmarkSession = 0x3F00;

void RequireSession(Phone& phone) {
  if (!SettingsOf(phone).bookmark_session) Refuse(kNoBookmarkSession);
}

void BeginBookmarks(Phone& phone, RUQ_BM_SESSION&) { SettingsOf(phone).bookmark_session = true; }
void EndBookmarks(Phone& phone) { SettingsOf(phone).bookmark_session = false; }

Arguments DescribeBookmark(const RUQ_BM_ENTRY& request) { return {{"index", request.index}}; }

// Into the caller's bookmark record.
void ReadBookmark(Phone& phone, RUQ_BM_ENTRY& request) {
  RequireSession(phone);
  RUQ_BM_BOOKMARK& answer = Required(request.bookmark);
  const std::vector<SimBookmark>& bookmarks = SettingsOf(phone).bookmarks;
  if (request.index >= bookmarks.size()) Refuse(RUQ_BM_STATUS_NO_MORE);
  const SimBookmark& stored = bookmarks[request.index];
  answer = {sizeof answer, stored.value,           stored.kind,
            stored.flag,   LendText(stored.title), LendText(stored.address)};
}

void FreeBookmark(RUQ_BM_ENTRY& answer) {
  if (!answer.bookmark) return;
  TakeBackText(answer.bookmark->title);
  TakeBackText(answer.bookmark->address);
}

void WriteBookmark(Phone& phone, RUQ_BM_ENTRY& request) {
  RequireSession(phone);
  const RUQ_BM_BOOKMARK& sent = Required(request.bookmark);
  if (request.index != 0 || sent.size != sizeof sent) Refuse(RUQ_BM_STATUS_NO_MORE + 2);
  std::vector<SimBookmark>& bookmarks = SettingsOf(phone).bookmarks;
  WORD value = sent.value;
  if (value == RUQ_BM_NEW) {
    value = 1;
    for (const SimBookmark& bookmark : bookmarks) value = std::max<WORD>(value, bookmark.value + 1);
  }
  bookmarks.push_back({value, sent.kind, sent.flag, TextOf(sent.title), TextOf(sent.address)});
}

Arguments DescribeDeletion(const RUQ_BM_DELETE& request) { return {{"value", request.value}}; }

void DeleteBookmark(Phone& phone, RUQ_BM_DELETE& request) {
  RequireSession(phone);
  if (!std::erase_if(SettingsOf(phone).bookmarks, [&](const SimBookmark& bookmark) {
        return bookmark.value == request.value;
      })) {
    Refuse(RUQ_BM_STATUS_NO_MORE);
  }
}

// ---- Setting sets.

template <class Record>
Arguments DescribeNothing(const Record&) {
  return {};
}

void ReadSettingSets(Phone& phone, RUQ_CFG_SETS& request) {
  const PhoneSettings& settings = SettingsOf(phone);
  std::vector<RUQ_CFG_SET> sets;
  for (const SimSettingSet& set : settings.setting_sets) {
    const RUQ_CFG_BLOCK_A a = {sizeof a,
                               set.reserved1,
                               set.reserved2,
                               set.reserved3,
                               static_cast<BYTE>(set.reserved_bytes1.size()),
                               LendArray(set.reserved_bytes1),
                               static_cast<BYTE>(set.reserved_bytes2.size()),
                               LendArray(set.reserved_bytes2)};
    const RUQ_CFG_BLOCK_B b = {sizeof b, set.block_b_value, static_cast<BYTE>(set.text.size()),
                               LendText(set.text)};
    sets.push_back({sizeof(RUQ_CFG_SET), 0, set.value, LendArray(std::vector{a}),
                    LendArray(std::vector{b}), 0, static_cast<WORD>(set.run.size()),
                    LendArray(set.run)});
  }
  request.set_count = static_cast<BYTE>(sets.size());
  request.sets = LendArray(sets);
  std::ranges::copy(settings.setting_trailer, request.trailer);
}

void FreeSettingSets(RUQ_CFG_SETS& answer) {
  TakeBackArray(answer.sets, answer.set_count, [](RUQ_CFG_SET& set) {
    size_t one = 1;
    TakeBackArray(set.block_a, one, [](RUQ_CFG_BLOCK_A& a) {
      TakeBackArray(a.reserved_bytes1, a.reserved_bytes1_count);
      TakeBackArray(a.reserved_bytes2, a.reserved_bytes2_count);
    });
    one = 1;
    TakeBackArray(set.block_b, one, [](RUQ_CFG_BLOCK_B& b) { TakeBackText(b.text); });
    TakeBackArray(set.run, set.run_count);
  });
}

void ResetSettingSets(Phone& phone, RUQ_CFG_RESET&) { SettingsOf(phone).setting_sets.clear(); }

void WriteSettingSets(Phone& phone, RUQ_CFG_SETS& request) {
  std::vector<SimSettingSet> sets;
  for (const RUQ_CFG_SET& sent : RequestedArray(request.sets, request.set_count)) {
    SimSettingSet set = {.value = sent.value, .run = BytesOf(sent.run, sent.run_count)};
    if (sent.block_a) {
      const RUQ_CFG_BLOCK_A& a = *sent.block_a;
      set.reserved1 = a.reserved1;
      set.reserved2 = a.reserved2;
      set.reserved3 = a.reserved3;
      set.reserved_bytes1 = BytesOf(a.reserved_bytes1, a.reserved_bytes1_count);
      set.reserved_bytes2 = BytesOf(a.reserved_bytes2, a.reserved_bytes2_count);
    }
    if (sent.block_b) {
      set.block_b_value = sent.block_b->value;
      set.text = String(RequestedArray(sent.block_b->text, sent.block_b->text_length).begin(),
                        RequestedArray(sent.block_b->text, sent.block_b->text_length).end());
    }
    sets.push_back(std::move(set));
  }
  PhoneSettings& settings = SettingsOf(phone);
  settings.setting_sets = std::move(sets);
  std::ranges::copy(request.trailer, settings.setting_trailer.begin());
}

// ---- Item lists.

void ReadItemLists(Phone& phone, RUQ_ITEMLISTS& request) {
  const PhoneSettings& settings = SettingsOf(phone);
  std::vector<RUQ_ITEMLIST_ENTRY> entries;
  for (const SimItemList& list : settings.item_lists) {
    entries.push_back({sizeof(RUQ_ITEMLIST_ENTRY), list.flag, LendText(list.name),
                       static_cast<BYTE>(list.slots.size()), LendArray(list.slots)});
  }
  request.list_value = settings.list_value;
  request.entry_count = static_cast<BYTE>(entries.size());
  request.entries = LendArray(entries);
}

void FreeItemLists(RUQ_ITEMLISTS& answer) {
  TakeBackArray(answer.entries, answer.entry_count, [](RUQ_ITEMLIST_ENTRY& entry) {
    TakeBackText(entry.name);
    TakeBackArray(entry.items, entry.item_count);
  });
}

void WriteItemList(Phone& phone, RUQ_ITEMLIST_WRITE& request) {
  if (request.entry_count != 1) Refuse(RUQ_ITEMLIST_STATUS_EMPTY + 1);
  const RUQ_ITEMLIST_ENTRY& sent = Required(request.entry);
  PhoneSettings& settings = SettingsOf(phone);
  settings.list_value = request.list_value;
  std::erase_if(settings.item_lists,
                [&](const SimItemList& list) { return list.flag == sent.flag; });
  settings.item_lists.push_back(
      {sent.flag, TextOf(sent.name), BytesOf(sent.items, sent.item_count)});
}

Arguments DescribeItem(const RUQ_ITEMLIST_ITEM& request) { return {{"id", request.id}}; }

void ReadItem(Phone& phone, RUQ_ITEMLIST_ITEM& request) {
  const auto& items = SettingsOf(phone).items;
  const auto found = items.find(request.id);
  if (found == items.end()) Refuse(RUQ_ITEMLIST_STATUS_EMPTY);
  std::ranges::copy(found->second.values, request.values);
  request.number = found->second.number;
  request.text = LendText(found->second.text);
}

void FreeItem(RUQ_ITEMLIST_ITEM& answer) { TakeBackText(answer.text); }

void WriteItem(Phone& phone, RUQ_ITEMLIST_ITEM& request) {
  SimItem item = {.number = request.number, .text = TextOf(request.text)};
  std::ranges::copy(request.values, item.values.begin());
  SettingsOf(phone).items[request.id] = std::move(item);
}

Arguments DescribeClear(const RUQ_ITEMLIST_CLEAR& request) {
  return {{"operation", request.operation}, {"target", request.target}};
}

void ClearItems(Phone& phone, RUQ_ITEMLIST_CLEAR& request) {
  PhoneSettings& settings = SettingsOf(phone);
  if (request.operation == RUQ_ITEMLIST_CLEAR_SLOT) {
    settings.items.erase(request.target);
  } else if (request.operation == RUQ_ITEMLIST_CLEAR_LIST) {
    std::erase_if(settings.item_lists,
                  [&](const SimItemList& list) { return list.flag == request.target; });
  } else {
    Refuse(RUQ_ITEMLIST_STATUS_EMPTY + 1);
  }
}

// ---- Grouped settings.

void GetActiveGroup(Phone& phone, RUQ_GSET_ACTIVE& request) {
  request.group = SettingsOf(phone).active_group;
}

void SetActiveGroup(Phone& phone, RUQ_GSET_ACTIVE& request) {
  if (request.group == 0 || request.group > RUQ_GSET_GROUP_COUNT) Refuse(0x3906);
  SettingsOf(phone).active_group = request.group;
}

void PrepareGroups(Phone&) {}

Arguments DescribeGroup(const RUQ_GSET_GROUP& request) { return {{"group", request.group}}; }

void ReadGroup(Phone& phone, RUQ_GSET_GROUP& request) {
  const auto& groups = SettingsOf(phone).groups;
  const auto found = groups.find(request.group);
  if (found == groups.end()) Refuse(RUQ_GSET_STATUS_NO_GROUP);
  const ByteView asked = RequestedArray(request.ids, request.id_count);
  std::vector<RUQ_GSET_VALUE> values;
  for (const SimSettingValue& value : found->second) {
    if (std::ranges::count(asked, value.id) == 0) continue;
    RUQ_GSET_VALUE& answer =
        values.emplace_back(RUQ_GSET_VALUE{sizeof(RUQ_GSET_VALUE), request.group, value.id,
                                           RUQ_GSET_PRESENT, value.reserved, value.kind});
    if (value.kind == RUQ_GSET_TEXT) {
      answer.data.text = LendText(value.text);
    } else {
      answer.data.number = value.number;
    }
  }
  request.value_count = static_cast<BYTE>(values.size());
  request.values = LendArray(values);
}

void FreeGroup(RUQ_GSET_GROUP& answer) {
  TakeBackArray(answer.values, answer.value_count, [](RUQ_GSET_VALUE& value) {
    if (value.kind == RUQ_GSET_TEXT) TakeBackText(value.data.text);
  });
}

Arguments DescribeValue(const RUQ_GSET_WRITE& request) {
  if (!request.value) return {};
  return {{"group", request.value->group}, {"kind", request.value->kind}};
}

void WriteValue(Phone& phone, RUQ_GSET_WRITE& request) {
  const RUQ_GSET_VALUE& sent = Required(request.value);
  if (sent.group == 0 || sent.group > RUQ_GSET_GROUP_COUNT) Refuse(0x3906);
  SimSettingValue value = {sent.id, sent.reserved, sent.kind};
  if (sent.kind == RUQ_GSET_TEXT) {
    value.text = TextOf(sent.data.text);
  } else {
    value.number = sent.data.number;
  }
  std::vector<SimSettingValue>& group = SettingsOf(phone).groups[sent.group];
  std::erase_if(group, [&](const SimSettingValue& old) { return old.id == value.id; });
  group.push_back(std::move(value));
}

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_BM_SESSION_BEGIN), DescribeNothing<RUQ_BM_SESSION>, BeginBookmarks},
    {QVSIM_MESSAGE(RUQ_MSG_BM_SESSION_END), EndBookmarks},
    {QVSIM_MESSAGE(RUQ_MSG_BM_READ), DescribeBookmark, ReadBookmark, FreeBookmark},
    {QVSIM_MESSAGE(RUQ_MSG_BM_WRITE), DescribeBookmark, WriteBookmark},
    {QVSIM_MESSAGE(RUQ_MSG_BM_DELETE), DescribeDeletion, DeleteBookmark},
    {QVSIM_MESSAGE(RUQ_MSG_CFG_READ), DescribeNothing<RUQ_CFG_SETS>, ReadSettingSets,
     FreeSettingSets},
    {QVSIM_MESSAGE(RUQ_MSG_CFG_WRITE), DescribeNothing<RUQ_CFG_SETS>, WriteSettingSets},
    {QVSIM_MESSAGE(RUQ_MSG_CFG_RESET), DescribeNothing<RUQ_CFG_RESET>, ResetSettingSets},
    {QVSIM_MESSAGE(RUQ_MSG_ITEMLIST_READ), DescribeNothing<RUQ_ITEMLISTS>, ReadItemLists,
     FreeItemLists},
    {QVSIM_MESSAGE(RUQ_MSG_ITEMLIST_WRITE), DescribeNothing<RUQ_ITEMLIST_WRITE>, WriteItemList},
    {QVSIM_MESSAGE(RUQ_MSG_ITEMLIST_READ_ITEM), DescribeItem, ReadItem, FreeItem},
    {QVSIM_MESSAGE(RUQ_MSG_ITEMLIST_WRITE_ITEM), DescribeItem, WriteItem},
    {QVSIM_MESSAGE(RUQ_MSG_ITEMLIST_CLEAR), DescribeClear, ClearItems},
    {QVSIM_MESSAGE(RUQ_MSG_GSET_GET_ACTIVE), DescribeNothing<RUQ_GSET_ACTIVE>, GetActiveGroup},
    {QVSIM_MESSAGE(RUQ_MSG_GSET_SET_ACTIVE), DescribeNothing<RUQ_GSET_ACTIVE>, SetActiveGroup},
    {QVSIM_MESSAGE(RUQ_MSG_GSET_PREPARE), PrepareGroups},
    {QVSIM_MESSAGE(RUQ_MSG_GSET_READ_GROUP), DescribeGroup, ReadGroup, FreeGroup},
    {QVSIM_MESSAGE(RUQ_MSG_GSET_WRITE_VALUE), DescribeValue, WriteValue},
    {QVSIM_MESSAGE(RUQ_MSG_CAL_CLEAR_STORE), DescribeClear, ClearStore},
    {QVSIM_MESSAGE(RUQ_MSG_FT_RELOAD_STORE), ReloadStore},
};

}  // namespace
}  // namespace qvsim
