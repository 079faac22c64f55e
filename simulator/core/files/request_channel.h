// Services of a phone that are reached by reading or writing a file with their MIME type and no
// folder.
#pragma once

#include <functional>

#include "simulator/core/phone/phone.h"

namespace qvsim {

struct ChannelRequest {
  bool is_read = false;
  bool in_backup_session = false;  // The session was opened with VEXU_MEDIA_BACKUP_SESSION.
  StringView name;
  DWORD attributes = 0;
  ByteView data;  // What is written, or what a read brings along.
};

// While it exists, `service` answers for that MIME type on every phone, in place of an earlier
// one. It answers the reply to a read, and refuses what its phone does not serve.
class RequestChannel {
 public:
  using Service = std::function<Bytes(Phone&, const ChannelRequest&)>;

  RequestChannel(StringView mime_type, Service service);
  RequestChannel(const RequestChannel&) = delete;
  RequestChannel& operator=(const RequestChannel&) = delete;
  ~RequestChannel();

  // Empty when there is none.
  static Service Find(StringView mime_type);

 private:
  const String mime_type_;
  const Service service_;
};

}  // namespace qvsim
