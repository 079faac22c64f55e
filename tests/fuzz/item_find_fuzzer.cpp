// Lists every kind of item of a backup file, and reads the data of each.
#include "backup/core/handler_factory.h"
#include "frame/exports/error.h"
#include "frame/memory.h"
#include "tests/fuzz/input_file.h"

using namespace qvapi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputFile input(data, size, QVTEXT(".qvk"));

  for (DWORD kind : {DE_CONTENT_CONTACTS, DE_CONTENT_CALENDAR, DE_CONTENT_MESSAGES,
                     DE_CONTENT_BOOKMARKS, DE_CONTENT_USER_FILES}) {
    Guard([&] {
      const auto find = BeginItemFind(input.path(), kind, DEAPI_VERSION);
      for (DWORD i = 0; i < find->count(); ++i) {
        DE_ITEM_DATA item{DE_ITEM_DATA_SIZE};
        if (Succeeded(find->GetItem(i, item))) FreeHeapBlock(item.data);
      }
    });
  }
  return 0;
}
