#pragma once

namespace qvapi::posix {

// Whether the calling thread may use COM: it is in an apartment, or some thread is in the
// multithreaded one.
bool HasApartment();

}  // namespace qvapi::posix
