// What file export and folder synchronisation have in common.
#pragma once

#include <optional>

#include "frame/device/phone_file_system.h"
#include "frame/xml_parser.h"

namespace qvapi {

// A phone file that may at most be deleted is not for us.
constexpr bool IsTransferable(DWORD attributes) {
  return (attributes & ~VEXU_ATTRIBUTE_DELETE) != 0;
}

// The name of this computer's listing log; nothing when the computer's name cannot be read.
std::optional<String> ListingLogName();

// Whether a system error, or the system's answer for a path, says that there is no such thing.
bool IsAbsence(DWORD error);
bool IsAbsentFromPc(const String& path);

// The elements that every log has, whichever family writes it.
struct LogSkeleton {
  // Builds them in an empty parser.
  static LogSkeleton Create(CXMLParser& parser);

  // Those that a loaded log lacks are null. The log is ours, so its texts are not decoded twice.
  static LogSkeleton Find(CXMLParser& parser);

  XmlNode root;
  XmlNode details;
  XmlNode folder_listings;
};

inline constexpr StringView kRootElement = QVTEXT("transfer-log");
inline constexpr StringView kDetailsElement = QVTEXT("transfer-details");
inline constexpr StringView kListingsElement = QVTEXT("folder-listings");
inline constexpr StringView kFolderListingElement = QVTEXT("folder-listing");
inline constexpr StringView kFileElement = QVTEXT("file");
inline constexpr StringView kSourceNameAttribute = QVTEXT("source-name");
inline constexpr StringView kSizeAttribute = QVTEXT("size");
inline constexpr StringView kModifiedAttribute = QVTEXT("modified");

// A new last child. Both throw QV_ERR_FAILED, since a log with a gap would tell a lie.
XmlNode AddLogElement(const XmlNode& parent, StringView name);
void SetLogAttribute(const XmlNode& element, StringView name, StringView value);

String ToSignedDecimal(int64_t value);

// The time value of a logged time; nothing for a text that does not parse.
std::optional<uint64_t> ParseLoggedTime(StringView text);

// Writes the document onto the phone as UTF-8, without a byte-order mark.
QVRESULT UploadDocument(PhoneFileSystem& files, const CXMLParser& document, StringView name,
                        StringView folder);

}  // namespace qvapi
