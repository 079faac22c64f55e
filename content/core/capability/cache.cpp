#include "content/core/capability/cache.h"

#include "platform/win32.h"
#include "platform/xml.h"

namespace qvapi {
namespace {

// The client version from which the calendar documents have their present form.
constexpr DWORD kCurrentCalendarVersion = 43;

// A file's name is its prefix, the client version and a suffix; without a version, the prefix and
// kUnversionedSuffix.
constexpr StringView kUnversionedSuffix = QVTEXT("10.xml");

struct FileName {
  StringView prefix;
  StringView suffix;
};

StringView SmartphoneCalendarSuffix(const CapabilityDeviceParams& device) {
  const bool early = device.IsEarlyListPhone();
  if (device.client_version < kCurrentCalendarVersion) {
    return early ? QVTEXT("_15.xml") : QVTEXT("_12.xml");
  }
  if (early) return QVTEXT("_18.xml");
  return device.HasCalendarFolders() ? QVTEXT("_15.xml") : QVTEXT("_14.xml");
}

FileName NameOf(CachedDocument document, const CapabilityDeviceParams& device) {
  const StringView contacts = device.IsEarlyListPhone() ? QVTEXT("_15.xml") : QVTEXT("_11.xml");
  const bool current = device.client_version >= kCurrentCalendarVersion;
  switch (document) {
    case CachedDocument::kSmartphoneContacts:
      return {QVTEXT("HLVX_ContactsContCapability_"), contacts};
    case CachedDocument::kCombinedContacts:
      return {QVTEXT("HLVX_Contacts2ContCapability_"), contacts};
    case CachedDocument::kFeaturePhoneContacts:
      return {QVTEXT("HLVX_PhoneBookContCapability_"), QVTEXT("_11.xml")};
    case CachedDocument::kSmartphoneCalendar:
      return {QVTEXT("HLVX_CldrContCapability_"), SmartphoneCalendarSuffix(device)};
    case CachedDocument::kFeaturePhoneCalendar:
      return {QVTEXT("HLVX_CldrContCapability_"), current ? QVTEXT("_12.xml") : QVTEXT("_11.xml")};
    case CachedDocument::kNotes:
      return {QVTEXT("HLVX_NotesContCapability_"), QVTEXT("_10.xml")};
    case CachedDocument::kBookmarks:
      break;
  }
  return {QVTEXT("HLVX_BookmarkContCapability_"), QVTEXT("_10.xml")};
}

// The id comes from the phone. Windows drops the dots and blanks with which a name ends.
bool IsPlainFolderName(StringView name) {
  return name.find_first_of(QVTEXT("\\/:")) == StringView::npos &&
         name.find_first_not_of(QVTEXT(". ")) != StringView::npos;
}

}  // namespace

String CapabilityFileName(CachedDocument document, const CapabilityDeviceParams& device) {
  const FileName name = NameOf(document, device);
  if (device.client_version == 0) return Concat(name.prefix, kUnversionedSuffix);
  return Concat(name.prefix, ToDecimal(device.client_version), name.suffix);
}

CapabilityCache::CapabilityCache(CachedDocument document, const CapabilityDeviceParams& device) {
  WCHAR app_data[MAX_PATH] = {};
  if (IsPlainFolderName(device.device_id) &&
      SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, app_data) == S_OK) {
    path_ = Concat(app_data, QVTEXT("\\Dromo\\"), device.device_id, QVTEXT("\\"),
                   CapabilityFileName(document, device));
  }
}

std::optional<String> CapabilityCache::Read() const {
  String text = path_.empty() ? String() : XmlDocument::Load(path_).xml();
  if (text.empty()) return std::nullopt;
  return text;
}

void CapabilityCache::WriteCapabilityFile(const String& text) const {
  if (path_.empty() || text.empty()) return;
  if (const XmlDocument document = XmlDocument::Parse(text)) document.Save(path_);
}

}  // namespace qvapi
