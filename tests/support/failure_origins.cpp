#include "tests/support/failure_origins.h"

#include <deque>
#include <iostream>
#include <mutex>
#include <string>

#ifndef _WIN32
#include "platform/posix/testing.h"
#include "platform/text.h"
#endif

namespace qvtest {
namespace {

// The latest reports are the ones that explain a failure; a sweep makes thousands.
constexpr size_t kKept = 40;

std::mutex g_mutex;
std::deque<std::string> g_reports;

void Clear() {
  const std::lock_guard lock(g_mutex);
  g_reports.clear();
}

}  // namespace

FailureOrigins::FailureOrigins() {
#ifndef _WIN32
  qvapi::posix::ListenAsDebugger([](std::u16string_view text) {
    std::string line = qvapi::ToUtf8(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    const std::lock_guard lock(g_mutex);
    if (g_reports.size() == kKept) g_reports.pop_front();
    g_reports.push_back(std::move(line));
  });
#endif
}

FailureOrigins::~FailureOrigins() {
#ifndef _WIN32
  qvapi::posix::ListenAsDebugger(nullptr);
#endif
}

std::vector<std::string> LatestFailureReports() {
  const std::lock_guard lock(g_mutex);
  return {g_reports.begin(), g_reports.end()};
}

void FailureOrigins::OnTestStart(const testing::TestInfo&) { Clear(); }

void FailureOrigins::OnTestEnd(const testing::TestInfo& test) {
  if (!test.result()->Failed()) return;
  const std::lock_guard lock(g_mutex);
  if (g_reports.empty()) return;
  std::cout << "The latest failures that reached the library's boundaries, with their origins:\n";
  for (const std::string& report : g_reports) std::cout << "  " << report << '\n';
}

}  // namespace qvtest
