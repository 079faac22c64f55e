#pragma once

#include <mutex>

#include "content/core/connection.h"

namespace qvapi {

// The changes to one content since a given time. It needs neither its connection nor the service
// once it is made. Any thread may call it.
class CChangeLogBase final : public CHandleBaseCHANGELOG {
 public:
  // Fetches the changes in a session of its own. Throws the service's failure, and
  // QV_ERR_NO_MORE_ITEMS when there are none.
  CChangeLogBase(CContentConnectionBase& connection, uint64_t since);

  // Fills an empty record, or answers QV_ERR_NO_MORE_ITEMS.
  QVRESULT Next(CA_CHANGE_LOG_ITEM& item);

  // Drops the changes, and answers the time of the last one.
  uint64_t End();

 private:
  CA_DATA_DATE DateOf(uint64_t time);

  const String device_id_;
  const ContentType type_;
  uint64_t next_since_ = 0;

  std::mutex mutex_;
  std::vector<CLogItemResp> entries_;
  size_t position_ = 0;
  // The offsets of the first entry whose date gave any; those before it get their own, which in a
  // zone without offsets are none.
  std::optional<CA_DATA_DATE> kept_offsets_;
};

}  // namespace qvapi
