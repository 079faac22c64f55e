#include "transfer/common.h"

#include "frame/date_time.h"

namespace qvapi {
std::optional<String> ListingLogName() {
  WCHAR name[1024] = {};
  DWORD capacity = std::size(name);
  if (!GetComputerNameW(name, &capacity)) return std::nullopt;
  return Concat(name[0] ? name : QVTEXT("computername"), QVTEXT("_foldersync.xml"));
}

bool IsAbsence(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsAbsentFromPc(const String& path) {
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsAbsence(GetLastError());
}

LogSkeleton LogSkeleton::Create(CXMLParser& parser) {
  ThrowIfFailed(parser.Init());
  ThrowIfFailed(parser.AddXMLDeclaration());
  const XmlNode root = AddLogElement(parser.document(), kRootElement);
  return {root, AddLogElement(root, kDetailsElement), AddLogElement(root, kListingsElement)};
}

LogSkeleton LogSkeleton::Find(CXMLParser& parser) {
  parser.set_second_decoding(false);
  const XmlNode root = parser.document().SelectFirst(kRootElement);
  return {root, root.SelectFirst(kDetailsElement), root.SelectFirst(kListingsElement)};
}

XmlNode AddLogElement(const XmlNode& parent, StringView name) {
  XmlNode element = parent.AppendElement(name);
  if (!element) ThrowError(QV_ERR_FAILED);
  return element;
}

void SetLogAttribute(const XmlNode& element, StringView name, StringView value) {
  if (!element.SetAttribute(name, value)) ThrowError(QV_ERR_FAILED);
}

String ToSignedDecimal(int64_t value) {
  return value < 0 ? Concat(QVTEXT("-"), ToDecimal(0 - static_cast<uint64_t>(value)))
                   : ToDecimal(value);
}

std::optional<uint64_t> ParseLoggedTime(StringView text) {
  const auto time = IsoTextToSystemTime(text);
  return time ? std::optional(SystemTimeToUInt64(*time)) : std::nullopt;
}

QVRESULT UploadDocument(PhoneFileSystem& files, const CXMLParser& document, StringView name,
                        StringView folder) {
  String text;
  const QVRESULT result = document.GetXML(text);
  return Failed(result) ? result : files.Write(name, folder, AsBytes(ToUtf8(text)));
}

}  // namespace qvapi
