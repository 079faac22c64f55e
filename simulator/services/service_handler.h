// How the locator's service object reaches its handler. The library knows nothing of this.
#pragma once

#include "peers/services.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

// The class whose objects handle RQ_SERVICE_PIM_ACCESS. They answer IServiceHandler as well as
// IRuqPIMAccessHandler.
inline constexpr CLSID CLSID_PimAccessHandler = ProductGuid(0x71A68001);

inline constexpr IID IID_IServiceHandler = ProductGuid(0x71A69001);

struct IServiceHandler : IUnknown {
  // Called once, before the client gets the handler. It may refuse.
  virtual void Attach(const Link& link) = 0;

  // The client has disconnected from the service, though it may still hold the handler.
  virtual void Detach() = 0;
};

}  // namespace qvsim
