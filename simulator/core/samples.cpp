#include "simulator/core/samples.h"

namespace qvsim {
namespace {

// Filled while the module loads, and constant from then on.
std::multimap<std::string, SampleMaker::Function>& Makers() {
  static std::multimap<std::string, SampleMaker::Function> makers;
  return makers;
}

}  // namespace

SampleMaker::SampleMaker(std::string_view content, Function function) {
  Makers().emplace(content, function);
}

void AddSamples(Phone& phone, size_t count, std::string_view content) {
  Transaction transaction(phone.database());
  for (const auto& [name, make] : Makers()) {
    if (name.starts_with(content)) make(phone, count);
  }
  transaction.Commit();
}

}  // namespace qvsim
