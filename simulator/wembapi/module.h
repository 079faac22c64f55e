// HLVX_WEMBAPI, the messaging service of smartphones.
#pragma once

#include "simulator/core/calls/sibling.h"

namespace qvsim {

Sibling& MessagingLibrary();

}  // namespace qvsim
