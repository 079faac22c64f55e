// qvsim: sets the simulator up, and makes phones.
#include <cstdio>
#include <cstdlib>

#include "simulator/core/phone/installation.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

constexpr int kExitUsage = 2;

int PrintUsage() {
  std::fputs(
      "usage: qvsim register\n"
      "       qvsim create <device id> <profile> [--items N]\n"
      "Phones are folders in $QVSIM_HOME. Profiles:",
      stderr);
  for (const std::string& name : Profile::Names()) std::fprintf(stderr, " %s", name.c_str());
  std::fputs("\n", stderr);
  return kExitUsage;
}

int Create(std::span<const String> arguments) {
  std::optional<uint64_t> items;
  if (arguments.size() == 2) items = 0;
  if (arguments.size() == 4 && arguments[2] == QVTEXT("--items")) {
    items = qvapi::ParseUnsigned(arguments[3]);
  }
  if (!items) return PrintUsage();

  const auto phone = CreatePhone(arguments[0], Profile::Named(ToUtf8(arguments[1])));
  if (*items != 0) AddSamples(*phone, *items);
  ForgetPhones();
  return EXIT_SUCCESS;
}

int Run(const std::vector<String>& arguments) try {
  if (arguments.empty()) return PrintUsage();
  if (arguments[0] == QVTEXT("create")) return Create(std::span(arguments).subspan(1));
  if (arguments[0] != QVTEXT("register") || arguments.size() != 1) return PrintUsage();
  RegisterModules();
  return EXIT_SUCCESS;
} catch (const Refusal& refusal) {
  std::fprintf(stderr, "qvsim: the phone refused with 0x%08X\n",
               static_cast<unsigned>(refusal.code));
  return EXIT_FAILURE;
} catch (const std::exception& error) {
  std::fprintf(stderr, "qvsim: %s\n", error.what());
  return EXIT_FAILURE;
}

}  // namespace
}  // namespace qvsim

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return qvsim::Run({argv + 1, argv + argc}); }
#else
int main(int argc, char** argv) {
  std::vector<qvsim::String> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(qvsim::FromUtf8(argv[i]));
  return qvsim::Run(arguments);
}
#endif
