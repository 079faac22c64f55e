#include "backup/handlers/content_type/parts.h"

#include <bit>

#include "backup/handlers/content_type/workers.h"

namespace qvapi {

QVRESULT RunParts(CDECTHandler& handler, DWORD content, DWORD requested,
                  const std::array<ContentPart, 2>& parts, PartRules rules) {
  const DWORD wanted = requested & (parts[0].part | parts[1].part);
  ContentNotices whole(handler, content, 0, static_cast<DWORD>(std::popcount(wanted)));
  std::array<QVRESULT, 2> results = {rules.unrun, rules.unrun};
  QVRESULT fatal = QV_OK;
  QVRESULT last_ran = QV_OK;
  for (size_t i = 0; i < parts.size() && fatal == QV_OK; ++i) {
    if (!(requested & parts[i].part)) continue;
    ContentNotices part(handler, content, parts[i].part);
    last_ran = results[i] = parts[i].run();
    fatal = part.End(results[i], parts[i].end_tells_result);
  }
  if (fatal != QV_OK) return whole.End(fatal);
  QVRESULT result = QV_OK;
  if (rules.last_ran_speaks) {
    result = rules.first_success_wins && results[0] == QV_OK ? QV_OK : last_ran;
  } else if (Failed(results[0]) && Failed(results[1])) {
    result = results[rules.second_speaks ? 1 : 0];
  }
  return whole.End(result);
}

}  // namespace qvapi
