// Reads a stored message file's name and contents as a listing and a read of the file-based
// message stores do. The first byte tells how many of the following bytes make the name.
#include <cstdlib>

#include "content/kel/messages/message_files.h"
#include "frame/exports/error.h"

using namespace qvapi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ByteView input(data + 1, size - 1);
  const size_t name_size = std::min<size_t>(data[0], input.size());
  const String name = FromLatin1(AsChars(input.first(name_size)));
  const ByteView contents = input.subspan(name_size);

  for (const MessageKind kind : {MessageKind::kSms, MessageKind::kMms}) {
    IsMessageFile(name, kind);
    ParseStoredName(name, kind);
  }
  ReadStatus(name);
  ParseNameTime(name);

  Guard([&] {
    const MessageFile file = ReadMessageFile(contents);
    // The PDU must lie within what was read.
    if (file.pdu.data() < contents.data() ||
        file.pdu.data() + file.pdu.size() > contents.data() + contents.size()) {
      abort();
    }
  });
  return 0;
}
