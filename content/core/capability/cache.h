// Capability documents kept on the PC, in <application data>\Dromo\<device id>.
//
// The library neither creates that folder nor lets a file expire, and a failure of the cache never
// fails a request.
#pragma once

#include <optional>

#include "content/core/capability/device_params.h"
#include "platform/text.h"

namespace qvapi {

// Whose document it is; each has file names of its own.
enum class CachedDocument {
  kSmartphoneContacts,
  kCombinedContacts,  // The smartphone contacts content, asked for the combined phonebook.
  kFeaturePhoneContacts,
  kSmartphoneCalendar,
  kFeaturePhoneCalendar,
  kNotes,
  kBookmarks,
};

String CapabilityFileName(CachedDocument document, const CapabilityDeviceParams& device);

// One document's file.
class CapabilityCache {
 public:
  // A device id that is not a plain folder name has no cache.
  CapabilityCache(CachedDocument document, const CapabilityDeviceParams& device);

  // Nothing when the file is missing or not well-formed.
  std::optional<String> Read() const;
  void WriteCapabilityFile(const String& text) const;

  // The cached text, or else what `build` answers, which is kept for the next time.
  template <class Build>
  String ReadOrBuild(Build&& build) const {
    if (std::optional<String> cached = Read()) return *cached;
    String text = build();
    WriteCapabilityFile(text);
    return text;
  }

 private:
  String path_;  // Empty when there is none.
};

}  // namespace qvapi
