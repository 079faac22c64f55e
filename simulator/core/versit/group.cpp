#include "simulator/core/versit/items.h"

namespace qvsim::versit {
namespace {

GroupMember ReadMember(const Property& property) {
  const std::optional<uint64_t> uid = qvapi::ParseUnsigned(property.Text());
  if (!uid) Refuse(QV_ERR_BAD_FILE_FORMAT);
  GroupMember member{*uid};
  if (const auto store = property.Parameter("X-STORE")) {
    const std::vector<uint32_t> words = SplitNumbers(*store, '/', 2);
    member.device_key = words[0];
    member.content_type = static_cast<uint16_t>(words[1]);
  }
  return member;
}

}  // namespace

Object ToObject(const Group& group) {
  Object object = Object::Versioned("VGROUP", "1.0");
  object.AddText("NAME", group.name);
  for (const GroupMember& member : group.members) {
    Property& property = object.Add("MEMBER", std::to_string(member.uid));
    if (member == GroupMember{member.uid}) continue;
    const std::array<uint32_t, 2> store = {member.device_key, member.content_type};
    property.parameters.push_back("X-STORE=" + JoinNumbers(store, '/'));
  }
  return object;
}

Group ReadGroup(std::string_view text) {
  const Object object = Parse(text, "VGROUP");
  Group group{object.TextOf("NAME"), {}};
  for (const Property& property : object.properties) {
    if (property.name == "MEMBER") group.members.push_back(ReadMember(property));
  }
  return group;
}

}  // namespace qvsim::versit
