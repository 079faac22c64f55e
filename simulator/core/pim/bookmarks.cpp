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

bool IsWithin(StringView path, StringView folder) {
  return path.size() > folder.size() && path[folder.size()] == '\\' &&
         qvapi::StartsWithIgnoreCase(path, folder);
}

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
    : phone_(phone), items_(phone, "bookmarks"), folders_(phone, "bookmark folders") {}

std::vector<PimFolder> SmartphoneBookmarks::Folders() {
  std::vector<PimFolder> folders;
  for (const PimItem& row : folders_.All()) folders.push_back({FromUtf16(row.body), row.uid});
  return folders;
}

// The handler's listing begins with an element that names no folder.
std::optional<String> SmartphoneBookmarks::FolderListingLead() {
  return phone_.profile().Text("pim.bookmarks.folder_listing_lead", QVTEXT("Bookmarks"));
}

uint64_t SmartphoneBookmarks::AddFolder(StringView path, uint64_t number) {
  return folders_.Put({.uid = number, .body = ToUtf16(path)});
}

uint64_t SmartphoneBookmarks::Put(const versit::Bookmark& bookmark, StringView folder) {
  const auto lock = phone_.Lock();
  return items_.Put({.body = ToBytes(versit::Write(versit::ToObject(bookmark))),
                     .folder = folder.empty() ? 0 : FolderNumber(folder)});
}

uint64_t SmartphoneBookmarks::FolderNumber(StringView path) {
  for (const PimFolder& folder : Folders()) {
    if (qvapi::EqualsIgnoreCase(folder.path, path)) return folder.number;
  }
  Refuse(PIM_E_NOT_FOUND);
}

std::optional<uint64_t> SmartphoneBookmarks::Apply(const PimChange& change) {
  const auto lock = phone_.Lock();
  switch (change.action) {
    case PIM_ACTION_ADD_ITEM: {
      const uint64_t folder = change.argument.empty() ? 0 : FolderNumber(change.argument);
      return items_.Put(
          {.body = Accept(change.payload), .folder = folder, .format = change.format});
    }
    case PIM_ACTION_REPLACE_ITEM: {
      std::optional<PimItem> item = items_.Find(change.uid);
      if (!item) Refuse(PIM_E_NOT_FOUND);
      item->body = Accept(change.payload);
      return items_.Put(*item);
    }
    case PIM_ACTION_DELETE_ITEM:
      if (!items_.Delete(change.uid)) Refuse(PIM_E_NOT_FOUND);
      return change.uid;
    case PIM_ACTION_CREATE_FOLDER:
      CreateFolder(change.argument);
      return std::nullopt;
    case PIM_ACTION_DELETE_FOLDER:
      DeleteFolder(change.path);
      return std::nullopt;
    case PIM_ACTION_RENAME_FOLDER:
      RenameFolder(change.path, change.argument);
      return std::nullopt;
    default:
      Refuse(QV_ERR_STORE_NOT_SUPPORTED);
  }
}

// Making a folder that exists changes nothing, so one batch may ask for it twice.
void SmartphoneBookmarks::CreateFolder(StringView path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\') Refuse(PIM_E_BAD_REQUEST);
  for (const PimFolder& folder : Folders()) {
    if (qvapi::EqualsIgnoreCase(folder.path, path)) return;
  }
  const size_t separator = path.rfind('\\');
  if (separator != StringView::npos) FolderNumber(path.substr(0, separator));
  AddFolder(path);
}

// With its bookmarks and all below it.
void SmartphoneBookmarks::DeleteFolder(StringView path) {
  FolderNumber(path);
  for (const PimFolder& folder : Folders()) {
    if (!qvapi::EqualsIgnoreCase(folder.path, path) && !IsWithin(folder.path, path)) continue;
    for (const uint64_t uid : items_.Uids(folder.number)) items_.Delete(uid);
    folders_.Delete(folder.number);
  }
}

void SmartphoneBookmarks::RenameFolder(StringView path, StringView new_path) {
  FolderNumber(path);
  if (new_path.empty()) Refuse(PIM_E_BAD_REQUEST);
  for (const PimFolder& folder : Folders()) {
    if (qvapi::EqualsIgnoreCase(folder.path, new_path)) Refuse(PIM_E_REFUSED);
  }
  for (const PimFolder& folder : Folders()) {
    const bool is_it = qvapi::EqualsIgnoreCase(folder.path, path);
    if (!is_it && !IsWithin(folder.path, path)) continue;
    const String renamed = Concat(new_path, StringView(folder.path).substr(path.size()));
    folders_.Put({.uid = folder.number, .body = ToUtf16(renamed)});
  }
}

}  // namespace qvsim
