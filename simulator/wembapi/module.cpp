#include "simulator/wembapi/module.h"

qvsim::Sibling& qvsim::MessagingLibrary() {
  static Sibling sibling("WEMBAPI");
  return sibling;
}

QVSIM_START_AND_END(WEMBAPI, qvsim::MessagingLibrary())
