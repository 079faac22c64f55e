#include "simulator/core/pim/bookmarks.h"

#include "simulator/core/octets.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

const PimContent kBookmarks(PIM_CONTENT_BOOKMARKS, "bookmarks", DBMODE_BOOKMARKS,
                            "text/x-vbookmark", [](Phone& phone) -> PimStore* {
                              if (phone.IsFeaturePhone()) return nullptr;
                              return &phone.Store<SmartphoneBookmarks>();
                            });

Bytes Accept(ByteView payload) {
  ParsePayload([&] { return versit::ReadBookmark(AsChars(payload)); });
  return Bytes(payload.begin(), payload.end());
}

void AddSampleBookmarks(Phone& phone, size_t count) {
  if (phone.IsFeaturePhone()) return;
  SmartphoneBookmarks& store = phone.Store<SmartphoneBookmarks>();
  constexpr StringView kFolder = QVTEXT("Favourites");
  constexpr std::string_view kSites[] = {"news", "weather", "maps", "music", "mail"};
  if (count > 1) store.AddFolder(kFolder);
  for (size_t i = 0; i < count; ++i) {
    const std::string site(kSites[i % std::size(kSites)]);
    const std::string title = "Sample " + std::to_string(i + 1) + " & " + site;
    const std::string url = "http://" + site + ".example/?page=" + std::to_string(i + 1);
    store.Put({qvapi::FromUtf8(title), qvapi::FromUtf8(url)}, i % 2 == 0 ? StringView() : kFolder);
  }
}

const SampleMaker kSamples("bookmarks", AddSampleBookmarks);

}  // namespace

SmartphoneBookmarks::SmartphoneBookmarks(Phone& phone)
    : FolderStore(phone, "bookmarks", "bookmark folders") {}

// The handler's listing begins with an element that names no folder, unless the profile's is empty.
std::optional<String> SmartphoneBookmarks::FolderListingLead() {
  String lead = phone_.profile().Text("pim.bookmarks.folder_listing_lead", QVTEXT("Bookmarks"));
  if (lead.empty()) return std::nullopt;
  return lead;
}

uint64_t SmartphoneBookmarks::AddFolder(StringView path, uint64_t number) {
  return folders_.Put({.uid = number, .body = ToUtf16(path)});
}

uint64_t SmartphoneBookmarks::Put(const versit::Bookmark& bookmark, StringView folder) {
  const auto lock = phone_.Lock();
  return items_.Put({.body = ToBytes(versit::Write(versit::ToObject(bookmark))),
                     .folder = folder.empty() ? 0 : RequireFolder(folder)});
}

uint64_t SmartphoneBookmarks::AddItem(const PimChange& change) {
  const uint64_t folder = change.argument.empty() ? 0 : RequireFolder(change.argument);
  return items_.Put({.body = Accept(change.payload), .folder = folder, .format = change.format});
}

uint64_t SmartphoneBookmarks::ReplaceItem(const PimChange& change) {
  std::optional<PimItem> item = items_.Find(change.uid);
  if (!item) Refuse(PIM_E_NOT_FOUND);
  item->body = Accept(change.payload);
  return items_.Put(*item);
}

// Making a folder that exists changes nothing, so one batch may ask for it twice.
void SmartphoneBookmarks::CreateFolder(StringView path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\') Refuse(PIM_E_BAD_REQUEST);
  if (FindFolder(path)) return;
  const size_t separator = path.rfind('\\');
  if (separator != StringView::npos) RequireFolder(path.substr(0, separator));
  AddFolder(path);
}

void SmartphoneBookmarks::CheckFolderDeletion(StringView path) { RequireFolder(path); }

void SmartphoneBookmarks::CheckFolderRenaming(StringView path, StringView new_path) {
  RequireFolder(path);
  if (new_path.empty()) Refuse(PIM_E_BAD_REQUEST);
  if (FindFolder(new_path)) Refuse(PIM_E_REFUSED);
}

}  // namespace qvsim
