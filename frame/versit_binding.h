// The procedures of the Versit conversion library, callable by their own names while a SiblingUse
// of ZRAPI() or TUBAPI() exists.
#pragma once

#include "frame/sibling.h"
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

}  // namespace qvapi
