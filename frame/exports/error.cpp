#include "frame/exports/error.h"

#include <cstdio>

#include "platform/text.h"
#include "platform/win32.h"

namespace qvapi {

void ReportAtBoundary(QVRESULT code, const Origin* origin) noexcept {
  if (!IsDebuggerPresent()) return;
  char line[512];
  if (origin && origin->file) {
    std::snprintf(line, sizeof line, "QVAPI: 0x%08X from %s:%u\n", static_cast<unsigned>(code),
                  origin->file, origin->line);
  } else {
    std::snprintf(line, sizeof line, "QVAPI: 0x%08X\n", static_cast<unsigned>(code));
  }
  CleanUp([&] { OutputDebugStringW(FromUtf8(line).c_str()); });
}

}  // namespace qvapi
