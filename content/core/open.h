// Choosing, making and opening the content class for a phone.
#pragma once

#include "content/core/connection.h"

namespace qvapi {

// A new connection of the class that serves the CA_CONTENT_ `target` by this access, or null when
// there is none. Files and the combined phonebook are asked for with Access::kNone. Defined in
// content/content_factory.cpp.
std::shared_ptr<CContentConnectionBase> CreateContent(DWORD target, Access access);

using ContentFactory = decltype(&CreateContent);

// How the table reaches the CA_CONTENT_ `target`. Throws QV_ERR_INVALID_PARAMETER for no content.
Access AccessFor(DWORD target, const AccessTable& table);

// All that QVOpenCA does but the handle, so no Terminate can close the connection under its owner.
// Throws that function's codes.
ConnectionOwner OpenConnection(StringView device_id, DWORD& media, DWORD options,
                               ContentFactory create = CreateContent);

}  // namespace qvapi
