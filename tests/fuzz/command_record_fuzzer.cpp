#include <cstdlib>

#include "content/core/database/commands.h"
#include "frame/exports/error.h"

using namespace qvapi;

namespace {

// Whatever decodes must encode to a record that decodes to the same.
template <class Decode, class Encode>
void RoundTrip(ByteView bytes, Decode decode, Encode encode) {
  const auto recode = [&](ByteView record) {
    CommandReader reader(record);
    return (CHLVXCommand().*encode)((reader.*decode)()).Encode();
  };
  Bytes first;
  if (Succeeded(Guard([&] { first = recode(bytes); })) && recode(first) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView bytes(data, size);
  RoundTrip(bytes, &CommandReader::ReadItem, &CHLVXCommand::WriteItem);
  RoundTrip(bytes, &CommandReader::ReadFolder, &CHLVXCommand::WriteFolder);
  RoundTrip(bytes, &CommandReader::ReadUids, &CHLVXCommand::WriteUids);
  Guard([&] { CommandReader(bytes).ReadLogItems(); });
  Guard([&] { CommandReader(bytes).ReadFileData(); });
  return 0;
}
