// What an application reads of a phone, item by item and field by field, so that two phones can
// be compared after a backup of one has been restored onto the other.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/core/phone/phone.h"

namespace qvtest {

// The items of each folder of each content that the phone serves, by names like "sms Inbox" or
// "bookmarks \Favourites"; each item is one text of all its fields, and a folder's items are
// sorted. An empty folder appears with no items, so that folders are compared too.
using PhoneContents = std::map<std::string, std::vector<std::string>>;

// A smartphone's data-store handlers are first brought up to date with its stores, as they are
// when its user has changed something on it.
PhoneContents ContentsOf(qvsim::Phone& phone, const WCHAR* device_id);

// Stands before the pictures of a contact, which come after its other fields.
inline constexpr std::string_view kPictureMark = "\npicture=";

// The contents with every contact's pictures left out; `pictured` is the number of different
// contacts that had one.
PhoneContents WithoutPictures(const PhoneContents& contents, size_t& pictured);

// What `target` lacks of `source` and what it holds besides, one line for each item; empty when
// they agree.
std::string Differences(const PhoneContents& source, const PhoneContents& target);

// The number of items of each content, by the content's name ("sms", "contacts" ...).
std::map<std::string, size_t> CountsOf(const PhoneContents& contents);

}  // namespace qvtest
