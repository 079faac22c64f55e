// How the content family's registration exports read their state argument.
#pragma once

#include <qvapi/content.h>

#include "frame/threads/listeners.h"

namespace qvapi {

// CA_REGISTER_WITH_DETAILS enters a listener as CA_REGISTER does. The connection's exports and
// CARegisterOperationNotifyIF take it; CARegisterOperationCallback does not, and refuses it as any
// state other than CA_REGISTER and CA_UNREGISTER.
inline constexpr RegisterStates::Alias kWithDetailsRegisters[] = {
    {CA_REGISTER_WITH_DETAILS, CA_REGISTER}};
inline constexpr RegisterStates kContentRegisterStates = {.aliases = kWithDetailsRegisters};

}  // namespace qvapi
