// Between the item records of the conversion library's callers and plain values.
//
// Load takes a null text, array or value record for a blank one. Store fills an empty record with
// BSTRs and heap blocks; what it has filled when it fails is fit for Free. Free releases a record
// whoever filled it, but does not clear it.
#pragma once

#include "peers/versit.h"
#include "simulator/core/messages/mms_header.h"
#include "simulator/core/versit/items.h"

namespace qvsim {

versit::Contact Load(const CA_DATA_CONTACT& record);
void Store(const versit::Contact& contact, CA_DATA_CONTACT& record);
void Free(const CA_DATA_CONTACT& record);

// `record` is whole, with zeros behind the end that its size word tells.
versit::CalendarEntry Load(const CA_DATA_CALENDAR& record);
void Store(const versit::CalendarEntry& entry, CA_DATA_CALENDAR& record);
void Free(const CA_DATA_CALENDAR& record);

versit::Message Load(const CA_DATA_MESSAGE& record);
void Store(const versit::Message& message, CA_DATA_MESSAGE& record);
void Free(const CA_DATA_MESSAGE& record);

versit::Bookmark Load(const CA_DATA_BOOKMARK& record);
void Store(const versit::Bookmark& bookmark, CA_DATA_BOOKMARK& record);
void Free(const CA_DATA_BOOKMARK& record);

versit::Group Load(const CA_DATA_CALLER_GROUP& record);
void Store(const versit::Group& group, CA_DATA_CALLER_GROUP& record);
void Free(const CA_DATA_CALLER_GROUP& record);

std::string_view Load(const CA_DATA_VERSIT& record);
void Store(std::string_view text, CA_DATA_VERSIT& record);
void Free(const CA_DATA_VERSIT& record);

void Store(const MmsHeader& header, TUBAPI_MESSAGE& record);
void Free(const TUBAPI_MESSAGE& record);

}  // namespace qvsim
