#include "content/core/items/file_details.h"
#include "content/core/items/records.h"
#include "frame/exports/error.h"
#include "peers/phone_database.h"

using namespace qvapi;

// What was unpacked, whole or in part, must be fit to be copied and released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const Uid folder : {Uid{0}, Uid{DBFILE_ALBUM_FOLDER}}) {
    Owned<CA_DATA_FILE> file;
    Owned<CA_DATA_FILE> copy;
    Guard([&] { UnpackFileSyncRecord({data, size}, folder, *file); });
    Guard([&] { CopyRecord(*file, *copy); });
  }
  return 0;
}
