// What a feature phone keeps that only its own backup reaches: the bookmarks of the phones without
// bookmark files, the setting sets, the item lists and the grouped settings. They last as long as
// the process.
#pragma once

#include <array>
#include <map>

#include "peers/ruq_backup.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

struct SimBookmark {
  WORD value = 0;
  BYTE kind = 0;
  BYTE flag = 0;
  String title;
  String address;
};

// The fields of RUQ_CFG_SET and of its two blocks.
struct SimSettingSet {
  BYTE value = 0;
  // Block A.
  WORD reserved1 = 0, reserved2 = 0;
  BYTE reserved3 = 0;
  Bytes reserved_bytes1, reserved_bytes2;
  // Block B.
  BYTE block_b_value = 0;
  String text;
  Bytes run;
};

struct SimItem {
  std::array<BYTE, 4> values{};
  DWORD number = 0;
  String text;
};

struct SimItemList {
  BYTE flag = 0;
  String name;
  Bytes slots;  // Item slots, or RUQ_ITEMLIST_EMPTY_SLOT.
};

struct SimSettingValue {
  BYTE id = 0;
  BYTE reserved = 0;
  BYTE kind = 0;
  DWORD number = 0;
  String text;
};

// Guarded by the phone's lock.
struct PhoneSettings {
  explicit PhoneSettings(Phone&) {}

  bool bookmark_session = false;
  std::vector<SimBookmark> bookmarks;

  std::vector<SimSettingSet> setting_sets;
  std::array<BYTE, 3> setting_trailer{};

  BYTE list_value = 0;
  std::vector<SimItemList> item_lists;
  std::map<BYTE, SimItem> items;  // By slot.

  BYTE active_group = 1;
  std::map<BYTE, std::vector<SimSettingValue>> groups;  // By number, from 1.
};

PhoneSettings& SettingsOf(Phone& phone);

}  // namespace qvsim
