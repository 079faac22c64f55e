#include "content/core/capability/bookmarks_document.h"

#include "content/core/capability/document.h"

namespace qvapi {
namespace {

constexpr StringView kUnlimited = QVTEXT("unlimited");
constexpr DWORD kMaxTitleLength = 50;
constexpr DWORD kMaxUrlLength = 2048;

void AddField(const CapabilityElement& fields, CapabilityId id, bool empty_allowed,
              DWORD max_length) {
  const CapabilityElement field = fields.Add(QVTEXT("field_type"), id);
  field.AddFlag(QVTEXT("empty_field_allowed"), empty_allowed);
  field.AddMaxLength(max_length);
}

}  // namespace

String BuildBookmarkCapability(const BookmarkCapability& capability) {
  const CapabilityElement root =
      CapabilityElement::NewDocument({CA_CONTENT_BOOKMARKS, QVTEXT("CA_TARGET_BOOKMARKS")});
  root.AddComment(QVTEXT(" Value range for bookmark_folder_depth 0,1,2,...unlimited "));
  root.Add(QVTEXT("bookmark_folder_depth"), capability.nested_folders ? kUnlimited : QVTEXT("1"));

  const CapabilityElement fields = root.Add(QVTEXT("field_data"));
  AddField(fields, {1, QVTEXT("TITLE")}, capability.empty_title_allowed, kMaxTitleLength);
  AddField(fields, {2, QVTEXT("URL")}, false, kMaxUrlLength);

  root.AddComment(QVTEXT(" Web feeds support information "));
  const CapabilityElement feeds = root.Add(QVTEXT("web_feeds"));
  feeds.AddFlag(QVTEXT("supported"), capability.web_feeds);
  if (capability.web_feeds) feeds.Add(QVTEXT("web_feeds_folder_depth"), kUnlimited);

  root.Add(QVTEXT("content_capacity")).Add(QVTEXT("max_item_count"), kUnlimited);
  return root.DocumentText();
}

String ReadBookmarkCapability(const CapabilityDeviceParams& device,
                              const BookmarkCapability& capability) {
  return CapabilityCache(CachedDocument::kBookmarks, device).ReadOrBuild([&] {
    return BuildBookmarkCapability(capability);
  });
}

}  // namespace qvapi
