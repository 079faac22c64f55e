// HLVX_WEMBAPI, the messaging service of smartphones.
#pragma once

#include "simulator/core/sibling.h"

namespace qvsim {

Sibling& MessagingLibrary();

}  // namespace qvsim
