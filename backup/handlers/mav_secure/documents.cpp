#include "backup/handlers/mav_secure/documents.h"

#include "backup/handlers/mav_secure/drives.h"

namespace qvapi {
namespace {

// The low byte of each character.
String DecodeUtf8(StringView text) {
  if (text.empty()) ThrowError(QV_ERR_FAILED);
  std::string bytes(text.size(), 0);
  std::ranges::transform(text, bytes.begin(), [](WCHAR unit) { return static_cast<char>(unit); });
  return FromUtf8(bytes);
}

DWORD ParseOptions(const XmlNode& options) {
  constexpr DWORD kByHasFiles[] = {0, kHasPublicFiles, kHasSystemFiles,
                                   kHasPublicFiles | kHasSystemFiles};
  DWORD bits = 0;
  for (const XmlNode& option : options.children()) {
    const String name = option.name();
    if (name == QVTEXT("RequiresBoot")) bits |= kRequiresBoot;
    if (name == QVTEXT("SupportsInc")) bits |= kSupportsIncrements;
    if (name == QVTEXT("DelayToPrepareData")) bits |= kDelaysToPrepareData;
    if (name == QVTEXT("HasFiles") && NumberIn(option) < std::size(kByHasFiles)) {
      bits |= kByHasFiles[NumberIn(option)];
    }
  }
  return bits;
}

}  // namespace

String SignedDecimal(int number) { return FromLatin1(std::to_string(number)); }

TaskElement::TaskElement(StringView name)
    : TaskElement(XmlDocument::Create().AppendElement(name)) {}

TaskElement::TaskElement(XmlNode node) : node_(std::move(node)) {
  if (!node_) ThrowError(QV_ERR_OUT_OF_MEMORY);
}

TaskElement TaskElement::Add(StringView name, StringView text) const {
  TaskElement child(node_.AppendElement(name));
  if (!text.empty()) child.node_.SetText(text);
  return child;
}

void TaskElement::DescribeOwner(int type, StringView uid, const std::vector<String>& drives) const {
  Add(QVTEXT("Type"), type);
  Add(QVTEXT("UID"), uid);
  AddDrives(drives);
}

void TaskElement::AddDrives(const std::vector<String>& drives) const {
  const TaskElement list = Add(QVTEXT("Drives"));
  for (const String& drive : drives) list.Add(QVTEXT("Drive")).Add(QVTEXT("Name"), drive);
}

XmlNodeList ResultsOf(const TaskElement& task, const TaskState& reply, StringView path,
                      QVRESULT failure, ReplyText text) {
  const XmlDocument document = text == ReplyText::kUtf8
                                   ? XmlDocument::Parse(DecodeUtf8(reply.text.view()))
                                   : XmlDocument::Parse(reply.text.view());
  if (!document) ThrowError(failure);
  return document.Select(
      Concat(QVTEXT("/Dubrex/Status/Task/"), task.name(), QVTEXT("/Results/"), path));
}

String ChildText(const XmlNode& parent, StringView name) {
  for (const XmlNode& child : parent.children()) {
    if (child.name() == name) return child.text();
  }
  return {};
}

DWORD NumberIn(const XmlNode& node) { return static_cast<DWORD>(LeadingInteger(node.text())); }

CSPDataOwner ParseDataOwner(const XmlNode& sid) {
  CSPDataOwner owner;
  for (const XmlNode& child : sid.children()) {
    const String name = child.name();
    if (name == QVTEXT("Type")) {
      owner.type = static_cast<int>(NumberIn(child));
    } else if (name == QVTEXT("UID")) {
      owner.uid += child.text();
      if (owner.uid == kSlowOwner) break;
    } else if (name == QVTEXT("Drives")) {
      for (const XmlNode& drive : child.children()) AddDrive(owner.drives, drive.text());
    } else if (name == QVTEXT("PackageInfo")) {
      owner.package_name = ChildText(child, QVTEXT("Name"));
    } else if (name == QVTEXT("BUROptions")) {
      owner.options = ParseOptions(child);
    }
  }
  return owner;
}

}  // namespace qvapi
