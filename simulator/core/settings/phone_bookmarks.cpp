/*
 * Writes bookmarks as tokenised WBXML documents and fills a phone with samples of them.
 * AddSampleBookmarks asks BookmarkRoot where the files go, and an empty answer ends it before
 * anything is written. BookmarkFile builds each document front to back, so every element it opens
 * must be closed by a kEnd in the right order.
 */
#include "simulator/core/settings/phone_bookmarks.h"

#include "simulator/core/files/phone_files.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

// The tokens of the phone's settings documents that a bookmark uses.
constexpr uint8_t kVersion13 = 0x03;
constexpr uint8_t kUnknownPublicId = 0x01;
constexpr uint8_t kUtf8 = 0x6A;
constexpr uint8_t kEnd = 0x01;
constexpr uint8_t kInlineString = 0x03;
// This flag and the next are added to an element's token. They tell a reader whether content, an
// attribute list or both follow, each ended by its own kEnd.
constexpr uint8_t kWithContent = 0x40;
constexpr uint8_t kWithAttributes = 0x80;
constexpr uint8_t kCharacteristicList = 0x05;
constexpr uint8_t kCharacteristic = 0x06;
constexpr uint8_t kParameter = 0x07;
constexpr uint8_t kTypeBookmark = 0x7F;
constexpr uint8_t kNameIsName = 0x15;
constexpr uint8_t kNameIsUrl = 0x17;
constexpr uint8_t kName = 0x10;
constexpr uint8_t kValue = 0x11;

// The zero ends the string, so the text itself must not contain one.
void AppendString(Bytes& bytes, std::string_view text) {
  bytes.push_back(kInlineString);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

// A parameter of one name token, with its value when there is one.
void AppendParameter(Bytes& bytes, std::initializer_list<uint8_t> name,
                     std::optional<std::string_view> value) {
  bytes.push_back(kParameter | kWithAttributes);
  bytes.insert(bytes.end(), name);
  if (value) {
    bytes.push_back(kValue);
    // An empty value still gets its kValue token, but no string; a missing one gets neither.
    if (!value->empty()) AppendString(bytes, *value);
  }
  bytes.push_back(kEnd);
}

void AddSampleBookmarks(Phone& phone, size_t count) {
  const String root = BookmarkRoot(phone);
  if (root.empty()) return;
  constexpr StringView kFolder = QVTEXT("Favourites\\");
  constexpr std::string_view kSites[] = {"news", "weather", "maps", "music", "mail"};

  phone.files().CreateFolders(root);
  for (size_t i = 0; i < count; ++i) {
    const std::string site(kSites[i % std::size(kSites)]);
    const String folder = i % 2 == 0 ? root : root + String(kFolder);
    // Neighbouring indexes share a name but not a folder: 0 and 1 are both bm.bmk, 2 and 3 take
    // number 0, 4 and 5 number 1. The first pair is set apart because i / 2 - 1 would wrap around
    // for it.
    const String name = i < 2
                            ? String(QVTEXT("bm.bmk"))
                            : Concat(QVTEXT("bm"), qvapi::ToDecimal(i / 2 - 1, 3), QVTEXT(".bmk"));
    phone.files().Put(folder + name,
                      BookmarkFile("Sample " + std::to_string(i + 1) + " & " + site,
                                   "http://" + site + ".example/?page=" + std::to_string(i + 1)));
  }
}

const SampleMaker kBookmarks("bookmarks", AddSampleBookmarks);

}  // namespace

String BookmarkRoot(Phone& phone) {
  if (!phone.IsFeaturePhone() || phone.profile().Text("property.BQAPI_MSGServer") != QVTEXT("1")) {
    return {};
  }
  return phone.profile().Text("folder.Bookmarks", QVTEXT(R"(C:\predefbookmarks\bookmarks\)"));
}

Bytes BookmarkFile(std::string_view title, std::string_view url) {
  // The last 0 is the length of the string table. With no table, texts have to stand inline.
  Bytes bytes = {kVersion13, kUnknownPublicId, kUtf8, 0};
  bytes.push_back(kCharacteristicList | kWithContent);
  // This kEnd closes only the attributes; the element stays open for the parameters.
  bytes.insert(bytes.end(),
               {kCharacteristic | kWithAttributes | kWithContent, kTypeBookmark, kEnd});
  AppendParameter(bytes, {kNameIsName},
                  title.empty() ? std::nullopt : std::optional<std::string_view>(title));
  AppendParameter(bytes, {kNameIsUrl}, url);
  // ICON has no token of its own here, so its name is spelled out after kName, which
  // AppendParameter cannot do. Its value stays empty.
  bytes.push_back(kParameter | kWithAttributes);
  bytes.push_back(kName);
  AppendString(bytes, "ICON");
  bytes.insert(bytes.end(), {kValue, kEnd});
  // Closes the characteristic, then the list around it. Parameters carry no content flag and need
  // no such end.
  bytes.insert(bytes.end(), {kEnd, kEnd});
  return bytes;
}

}  // namespace qvsim
