#include <cstdlib>
#include <functional>

#include "content/core/database/commands.h"
#include "frame/exports/error.h"

using namespace qvapi;

namespace {

// Whatever decodes must encode to a record that decodes to the same.
template <class Decode, class Encode>
void RoundTrip(ByteView bytes, Decode decode, Encode encode) {
  const auto recode = [&](ByteView record) {
    CommandReader reader(record);
    return (CHLVXCommand().*encode)(decode(reader)).Encode();
  };
  Bytes first;
  if (Succeeded(Guard([&] { first = recode(bytes); })) && recode(first) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView bytes(data, size);
  RoundTrip(bytes, std::mem_fn(&CommandReader::ReadItem), &CHLVXCommand::WriteItem);
  RoundTrip(bytes, std::mem_fn(&CommandReader::ReadFolder), &CHLVXCommand::WriteFolder);
  const auto uids = [](CommandReader& reader) {
    std::vector<Uid> read;
    reader.ReadUids(read);
    return read;
  };
  RoundTrip(bytes, uids, &CHLVXCommand::WriteUids);
  std::vector<CLogItemResp> entries;
  Guard([&] { CommandReader(bytes).ReadLogItems(entries); });
  Guard([&] { CommandReader(bytes).ReadFileData(); });
  return 0;
}
