// Item data in the form in which the database keeps it, and back. Failures are thrown.
#pragma once

#include "content/core/database/client.h"

namespace qvapi {

CDBCmdItemData ToStoredItem(ContentType type, Uid folder, const DBItem& item);

// The same for a batch, which converts nothing: nothing for a record that would need it.
std::optional<CDBCmdItemData> ToBatchItem(ContentType type, Uid folder, const DBItem& item);

// Fills an empty record, and answers the converter's or the parser's result.
QVRESULT FromStoredItem(ContentType type, const CDBCmdItemData& item, ItemData data);

// What a synchronised file has beside its details, into an empty and owned record.
void FillFileSummary(const CDBCmdItemData& item, CA_DATA_FILE& file);

}  // namespace qvapi
