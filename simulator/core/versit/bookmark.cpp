#include "simulator/core/versit/items.h"

namespace qvsim::versit {

Object ToObject(const Bookmark& bookmark) {
  Object object = Object::Versioned("VBKM", "1.0");
  object.AddText("URL", bookmark.url);
  if (!bookmark.title.empty()) object.AddText("TITLE", bookmark.title);
  if (!bookmark.shortcut.empty()) object.AddText("X-SHORTCUT", bookmark.shortcut);
  return object;
}

Bookmark ReadBookmark(std::string_view text) {
  const Object object = Parse(text, "VBKM");
  return {object.TextOf("TITLE"), object.TextOf("URL"), object.TextOf("X-SHORTCUT")};
}

}  // namespace qvsim::versit
