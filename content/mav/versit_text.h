// A smartphone takes Versit texts, which a caller may also write as they are.
#pragma once

#include "content/core/items/item_data.h"

namespace qvapi {

// The text of a Versit record. Throws QV_ERR_INVALID_PARAMETER when it has none.
inline ByteView RequireVersitText(ItemData data) {
  const ByteView text = BytesOf(data.As<CA_DATA_VERSIT>());
  if (text.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  return text;
}

}  // namespace qvapi
