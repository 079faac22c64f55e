// A smartphone takes Versit texts; these make them of what a caller writes.
#pragma once

#include "content/core/items/item_data.h"

namespace qvapi {

// Throws unless a conversion has made a text. A positive result is no failure to the converter,
// but a commit would take it for a stored item.
inline void RequireConverted(QVRESULT result) {
  if (ThrowIfFailed(result) != QV_OK) ThrowError(QV_ERR_REQUEST_FAILED);
}

// The text of a Versit record. Throws QV_ERR_INVALID_PARAMETER when it has none.
inline ByteView RequireVersitText(ItemData data) {
  const ByteView text = BytesOf(data.As<CA_DATA_VERSIT>());
  if (text.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  return text;
}

}  // namespace qvapi
