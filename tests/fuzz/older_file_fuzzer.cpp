// Converts an older content file into a backup file.
#include "backup/handlers/older_files/converter.h"
#include "frame/device/versit_binding.h"
#include "frame/exports/error.h"
#include "tests/fuzz/input_file.h"

using namespace qvapi;

namespace {

class Silent final : public CHandlerNotify {
 public:
  void Notify(DWORD, DWORD, DWORD, DWORD, StringView) override {}
};

}  // namespace

// A phonebook element loads the conversion library and unloads it after. The fuzzer's coverage
// counters of an unloaded module would dangle, so one use of it stays for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZRAPI().Initialize(16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputFile input(data, size, QVTEXT(".kpx"));
  TemporaryFile output;
  ThrowIfFailed(output.Create(QVTEXT("fuzz"), QVTEXT(".qvk")));
  Silent sink;
  Guard([&] { ConvertKpxFile(input.path(), output.path(), sink); });
  return 0;
}
