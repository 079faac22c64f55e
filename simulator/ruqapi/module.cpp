#include "simulator/ruqapi/module.h"

qvsim::Sibling& qvsim::MessageLibrary() {
  static Sibling sibling("RuqAPI");
  return sibling;
}

QVSIM_START_AND_END(RuqAPI, qvsim::MessageLibrary())
