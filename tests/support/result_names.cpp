#include "tests/support/result_names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace qvtest {
namespace {

struct NamedResult {
  QVRESULT code;
  const char* name;
};

// Made at configuration from the #define lines of <qvapi/results.h>.
constexpr NamedResult kResultNames[] = {
#include "result_names.inc"
};

}  // namespace

std::string ResultName(QVRESULT result) {
  const auto* found = std::find_if(std::begin(kResultNames), std::end(kResultNames),
                                   [&](const NamedResult& named) { return named.code == result; });
  if (found != std::end(kResultNames)) return found->name;
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(result));
  return number;
}

std::vector<std::string> ResultNames() {
  std::vector<std::string> names;
  for (const NamedResult& named : kResultNames) names.emplace_back(named.name);
  return names;
}

}  // namespace qvtest
