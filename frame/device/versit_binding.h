// The procedures of the Versit conversion library, callable by their own names while a SiblingUse
// of ZRAPI() or TUBAPI() exists.
#pragma once

#include "frame/device/sibling.h"
#include "peers/versit.h"

namespace qvapi {

QV_BIND(ZRAPI, ConvertToVersit);
QV_BIND(ZRAPI, ConvertToVersit2);
QV_BIND(ZRAPI, ConvertFromVersit);
QV_BIND(ZRAPI, ValidateVersitData);
QV_BIND(ZRAPI, FreeConverterData);
QV_BIND(ZRAPI, FreeVersitData);

QV_BIND(TUBAPI, TUBAPI_ParseDataObject);
QV_BIND(TUBAPI, TUBAPI_FreeParsedData);

// Throws unless a conversion has made its output. A positive result is no failure to the converter,
// but a commit would take it for a stored item.
inline void RequireConverted(QVRESULT result) {
  if (ThrowIfFailed(result) != QV_OK) ThrowError(QV_ERR_REQUEST_FAILED);
}

}  // namespace qvapi
