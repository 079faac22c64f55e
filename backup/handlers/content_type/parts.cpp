#include "backup/handlers/content_type/parts.h"

#include <bit>

#include "backup/handlers/content_type/workers.h"

namespace qvapi {

QVRESULT RunParts(CDECTHandler& handler, DWORD content, DWORD requested,
                  const std::array<ContentPart, 2>& parts, PartRules rules) {
  const DWORD wanted = requested & (parts[0].part | parts[1].part);
  handler.Report({.notify_class = DE_NOTIFY_BEGIN,
                  .content = content,
                  .value2 = static_cast<DWORD>(std::popcount(wanted))});
  std::array<QVRESULT, 2> results = {rules.unrun, rules.unrun};
  QVRESULT fatal = QV_OK;
  QVRESULT last_ran = QV_OK;
  for (size_t i = 0; i < parts.size() && fatal == QV_OK; ++i) {
    if (!(requested & parts[i].part)) continue;
    handler.Report({.notify_class = DE_NOTIFY_BEGIN, .content = content, .value1 = parts[i].part});
    last_ran = results[i] = parts[i].run();
    fatal = EndContent(handler, content, results[i], parts[i].part, parts[i].end_tells_result);
  }
  if (fatal != QV_OK) return EndContent(handler, content, fatal, 0);
  QVRESULT result = QV_OK;
  if (rules.last_ran_speaks) {
    result = rules.first_success_wins && results[0] == QV_OK ? QV_OK : last_ran;
  } else if (Failed(results[0]) && Failed(results[1])) {
    result = results[rules.second_speaks ? 1 : 0];
  }
  return EndContent(handler, content, result, 0);
}

}  // namespace qvapi
