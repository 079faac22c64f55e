#include "backup/handlers/content_type/parts.h"

#include <bit>

#include "backup/handlers/content_type/workers.h"

namespace qvapi {

QVRESULT RunParts(CDECTHandler& handler, DWORD content, DWORD requested,
                  const std::array<ContentPart, 2>& parts, PartRules rules) {
  const DWORD wanted = requested & (parts[0].part | parts[1].part);
  handler.Report(content, DE_NOTIFY_BEGIN, 0, static_cast<DWORD>(std::popcount(wanted)));
  std::array<QVRESULT, 2> results = {rules.unrun, rules.unrun};
  QVRESULT fatal = QV_OK;
  for (size_t i = 0; i < parts.size() && fatal == QV_OK; ++i) {
    if (!(requested & parts[i].part)) continue;
    handler.Report(content, DE_NOTIFY_BEGIN, parts[i].part);
    results[i] = parts[i].run();
    fatal = EndContent(handler, content, results[i], parts[i].part);
  }
  QVRESULT result = fatal;
  if (result == QV_OK && Failed(results[0]) && Failed(results[1])) {
    result = results[rules.second_speaks ? 1 : 0];
  }
  return EndContent(handler, content, result, 0);
}

}  // namespace qvapi
