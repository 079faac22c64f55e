#include "simulator/core/base.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace qvsim {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

std::atomic<qvapi::Clock*> g_clock = nullptr;

}  // namespace

std::filesystem::path ToHostPath(StringView text) {
  const std::string bytes = ToUtf8(text);
  return std::u8string(bytes.begin(), bytes.end());
}

String FromHostPath(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return FromUtf8(std::string(bytes.begin(), bytes.end()));
}

bool IsStorableName(StringView name) {
  constexpr size_t kMaxBytes = 255;
  return name.find_first_not_of(QVTEXT(". ")) != StringView::npos &&
         name.find_first_of(QVTEXT("\\/:*?\"<>|")) == StringView::npos &&
         std::ranges::none_of(name, [](WCHAR unit) { return unit < ' '; }) &&
         ToUtf8(name).size() <= kMaxBytes;
}

int64_t Now() {
  qvapi::Clock* const clock = g_clock;
  return ToSeconds((clock ? *clock : qvapi::Clock::Get()).Now());
}

int64_t ToSeconds(FILETIME time) {
  return static_cast<int64_t>(std::bit_cast<uint64_t>(time) / kTicksPerSecond) -
         kSecondsFrom1601To1970;
}

FILETIME ToFileTime(int64_t seconds) {
  return std::bit_cast<FILETIME>(static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) *
                                 kTicksPerSecond);
}

void UseClock(qvapi::Clock* clock) { g_clock = clock; }

}  // namespace qvsim
