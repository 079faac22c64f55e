#pragma once

#include "simulator/core/pim/store.h"
#include "simulator/services/com_object.h"

namespace qvsim {

inline constexpr IID IID_IOwnOperation = ProductGuid(0x71A69002);

// How the handler reaches an operation object that comes back to it.
struct IOwnOperation : IUnknown {
  // Whether it is prepared, and for that store.
  virtual bool IsReadyFor(const PimStore& store) = 0;

  // Carries it out as the call "RunOperation", and keeps the result. Hold no lock.
  virtual void Run() = 0;

  // StartOperation has ended before it.
  virtual void Skip(HRESULT reason) = 0;
};

// An object for a PIM_TARGET_. Refuses a missing item or folder.
ComPtr<IUnknown> MakePimOperation(const Link& link, DWORD content, PimStore& store, DWORD target,
                                  const WCHAR* id);

// Refuses what is no decimal number.
uint64_t ParseItemId(const WCHAR* id);

}  // namespace qvsim
