// Building the documents of Dubrex tasks, and reading their replies.
#pragma once

#include "backup/handlers/mav_secure/owners.h"
#include "backup/handlers/mav_secure/transport.h"
#include "platform/xml.h"

namespace qvapi {

String SignedDecimal(int number);

// An element of a task. Throws QV_ERR_OUT_OF_MEMORY when the document cannot be made.
class TaskElement {
 public:
  // The root of a new document.
  explicit TaskElement(StringView name);

  // These append, and answer the new child.
  TaskElement Add(StringView name, StringView text = {}) const;
  TaskElement Add(StringView name, int number) const { return Add(name, SignedDecimal(number)); }

  // Appends what names an owner in a SID element.
  void DescribeOwner(int type, StringView uid, const std::vector<String>& drives) const;
  void AddDrives(const std::vector<String>& drives) const;

  String name() const { return node_.name(); }
  String xml() const { return node_.xml(); }

 private:
  explicit TaskElement(XmlNode node);

  XmlNode node_;
};

// Replies that hold names are UTF-8; the others are taken as they come.
enum class ReplyText { kPlain, kUtf8 };

// The nodes at `path` below the results of a task. Throws `failure` when the reply does not parse.
XmlNodeList ResultsOf(const TaskElement& task, const TaskState& reply, StringView path,
                      QVRESULT failure, ReplyText text = ReplyText::kPlain);

String ChildText(const XmlNode& parent, StringView name);
DWORD NumberIn(const XmlNode& node);

// The description of this owner ends at its UID, and the phone needs a pause to list its files.
inline constexpr StringView kSlowOwner = QVTEXT("101f8599");

CSPDataOwner ParseDataOwner(const XmlNode& sid);

}  // namespace qvapi
