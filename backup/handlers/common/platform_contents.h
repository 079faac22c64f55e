// The contents of a platform backup that keeps one section for each.
#pragma once

#include "backup/core/handler_base.h"
#include "peers/pim_access.h"

namespace qvapi {

struct PlatformContent {
  DWORD bit;
  std::array<DWORD, 2> data_stores;  // The kinds to refresh after a restore; 0 is none.

  const GUID& section() const { return *PlatformSectionOf(bit); }
};

// In the order in which they are backed up and restored.
inline constexpr PlatformContent kPlatformContentTable[] = {
    {DE_CONTENT_CONTACTS, {PIM_CONTENT_CONTACTS, PIM_CONTENT_CALLER_GROUPS}},
    {DE_CONTENT_CALENDAR, {PIM_CONTENT_CALENDAR}},
    {DE_CONTENT_MESSAGES, {PIM_CONTENT_SMS, PIM_CONTENT_MMS}},
    {DE_CONTENT_BOOKMARKS, {PIM_CONTENT_BOOKMARKS}},
    {DE_CONTENT_SETTINGS, {PIM_CONTENT_NOTES}},
    {DE_CONTENT_DEVICE_IMAGE, {}},
};

inline void RefreshDataStores(const CDEHandlerBase& handler, const PlatformContent& content) {
  for (const DWORD kind : content.data_stores) {
    if (kind != 0) handler.RefreshDataStore(kind);
  }
}

}  // namespace qvapi
