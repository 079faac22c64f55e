// The bookmark capability document, in the two forms that the phone families have.
#pragma once

#include "content/core/capability/cache.h"

namespace qvapi {

struct BookmarkCapability {
  bool nested_folders = true;  // Else one level below the root.
  bool empty_title_allowed = true;
  bool web_feeds = false;
};

inline constexpr BookmarkCapability kFeaturePhoneBookmarks{};

// Smartphones name the feeds only when they have them.
constexpr BookmarkCapability SmartphoneBookmarks(bool web_feeds) {
  return {.nested_folders = false, .empty_title_allowed = false, .web_feeds = web_feeds};
}

String BuildBookmarkCapability(const BookmarkCapability& capability);

// The cached document of the device, or else the one built, which is then cached.
String ReadBookmarkCapability(const CapabilityDeviceParams& device,
                              const BookmarkCapability& capability);

}  // namespace qvapi
