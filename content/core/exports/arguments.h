// The checks that the exports of content access apply to their arguments. All throw.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "content/core/connection.h"
#include "frame/exports/family.h"

namespace qvapi {

inline bool IsOneOf(DWORD value, std::initializer_list<DWORD> accepted) {
  return std::ranges::find(accepted, value) != accepted.end();
}

inline void RequireOneOf(DWORD value, std::initializer_list<DWORD> accepted) {
  if (!IsOneOf(value, accepted)) ThrowError(QV_ERR_INVALID_PARAMETER);
}

// A caller's record of the one size that it has.
template <class Record>
Record& DerefRecord(Record* record) {
  RequireOneOf(Deref(record).size, {sizeof(Record)});
  return RequireSpan(record, 1).front();
}

// A caller's item data, in a format that the caller's version knows.
inline ItemData DerefItemData(DWORD format, void* data) {
  constexpr DWORD kFirstVersionWithRawData = 35;
  Deref(static_cast<DWORD*>(data));
  if (format != CA_DATA_FORMAT_RAW || ContentFamily().client_version() < kFirstVersionWithRawData) {
    RequireOneOf(format, {CA_DATA_FORMAT_RECORD, CA_DATA_FORMAT_VERSIT});
  }
  return {static_cast<DataFormat>(format), data};
}

inline void RequireConnected(const CContentConnectionBase& connection) {
  if (connection.IsDisconnected()) ThrowError(QV_ERR_DEVICE_DISCONNECTED);
}

}  // namespace qvapi
