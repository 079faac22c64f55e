#include "simulator/core/files/request_channel.h"

namespace qvsim {
namespace {

struct Channels {
  std::mutex mutex;
  std::vector<const RequestChannel*> newest_first;
};

Channels& TheChannels() {
  static Channels channels;
  return channels;
}

}  // namespace

RequestChannel::RequestChannel(StringView mime_type, Service service)
    : mime_type_(mime_type), service_(std::move(service)) {
  Channels& channels = TheChannels();
  const std::lock_guard lock(channels.mutex);
  channels.newest_first.insert(channels.newest_first.begin(), this);
}

RequestChannel::~RequestChannel() {
  const std::lock_guard lock(TheChannels().mutex);
  std::erase(TheChannels().newest_first, this);
}

RequestChannel::Service RequestChannel::Find(StringView mime_type) {
  const std::lock_guard lock(TheChannels().mutex);
  for (const RequestChannel* channel : TheChannels().newest_first) {
    if (channel->mime_type_ == mime_type) return channel->service_;
  }
  return nullptr;
}

}  // namespace qvsim
