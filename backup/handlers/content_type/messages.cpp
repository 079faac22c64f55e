// Messages and bookmarks. Their workers are not built yet: each such content is reported as one
// that this library cannot back up or restore by content type.
#include "backup/handlers/content_type/parts.h"
#include "backup/handlers/content_type/workers.h"

namespace qvapi {
namespace {

QVRESULT NotBuilt(CDECTHandler& handler, DWORD content, DWORD parts) {
  const std::array<ContentPart, 2> table = {{
      {DE_SUB_SMS, [] { return QV_ERR_NOT_SUPPORTED; }},
      {DE_SUB_MMS, [] { return QV_ERR_NOT_SUPPORTED; }},
  }};
  if (content == DE_CONTENT_MESSAGES) return RunParts(handler, content, parts, table, {});
  handler.Report(content, DE_NOTIFY_BEGIN);
  return EndContent(handler, content, QV_ERR_NOT_SUPPORTED, 0);
}

}  // namespace

QVRESULT BackUpMessages(CDECTHandler& handler, DWORD parts) {
  return NotBuilt(handler, DE_CONTENT_MESSAGES, parts);
}

QVRESULT RestoreMessages(CDECTHandler& handler, DWORD parts) {
  return NotBuilt(handler, DE_CONTENT_MESSAGES, parts);
}

QVRESULT BackUpBookmarks(CDECTHandler& handler) {
  return NotBuilt(handler, DE_CONTENT_BOOKMARKS, 0);
}

QVRESULT RestoreBookmarks(CDECTHandler& handler) {
  return NotBuilt(handler, DE_CONTENT_BOOKMARKS, 0);
}

}  // namespace qvapi
