#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

// Filled while the module loads, and constant from then on.
std::map<DWORD, const Message*>& Messages() {
  static std::map<DWORD, const Message*> messages;
  return messages;
}

}  // namespace

Message::Message(DWORD id, const char* name, void (*serve)(Phone&))
    : name_(name),
      describe_([](void*) { return Arguments(); }),
      serve_([=](Phone& phone, void*) { serve(phone); }),
      release_([](void*) {}) {
  Enter(id);
}

void Message::Enter(DWORD id) const { Messages().emplace(id, this); }

const Message& Message::Of(DWORD id) {
  const auto found = Messages().find(id);
  if (found == Messages().end()) Refuse(QV_ERR_NOT_SUPPORTED);
  return *found->second;
}

void Message::Send(const Link& link, void* record) const {
  Phone& phone = link.phone();
  Admit({name_, phone.id(), {}, describe_(record)}, [&] { return link.lost(); });
  link.Check();
  const auto lock = phone.Lock();
  serve_(phone, record);
}

Loans& AnswerLoans() {
  static Loans loans("message answers");
  return loans;
}

}  // namespace qvsim
