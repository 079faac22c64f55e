// How a family of messages joins the message library: with one Message constant for each of them.
//
//   const Message kRead(QVSIM_MESSAGE(RUQ_MSG_PB_READ_ENTRY), DescribeRead, Read, FreeRead);
//
// The journal and the tests' rules know a request by the name of its message.
#pragma once

#include <algorithm>
#include <type_traits>

#include "peers/ruqapi.h"
#include "simulator/core/calls/calls.h"
#include "simulator/core/calls/counts.h"
#include "simulator/core/phone/phone.h"

#define QVSIM_MESSAGE(id) id, #id

namespace qvsim {

using Arguments = std::map<std::string, Call::Value>;

class Message {
 public:
  // `describe` decodes a request for the journal. `serve` runs under the phone's lock, fills in the
  // answer and fails by Refuse. `release` is for RuqFreeMessage. A record that is missing, or whose
  // `size` is neither its size nor 0, is refused before any of them sees it.
  template <class Record>
  Message(DWORD id, const char* name, Arguments (*describe)(const Record&),
          void (*serve)(Phone&, Record&), void (*release)(Record&) = nullptr)
      : name_(name),
        describe_([=](void* record) { return describe(Checked<Record>(record)); }),
        serve_([=](Phone& phone, void* record) { serve(phone, Checked<Record>(record)); }),
        release_([=](void* record) {
          if (release) release(Checked<Record>(record));
        }) {
    Enter(id);
  }

  // A message that comes without a record.
  Message(DWORD id, const char* name, void (*serve)(Phone&));

  // Refuses an unknown id.
  static const Message& Of(DWORD id);

  void Send(const Link& link, void* record) const;
  void Free(void* record) const { release_(record); }

 private:
  template <class Record>
  static Record& Checked(void* untyped) {
    Record& record = Required(static_cast<Record*>(untyped));
    if constexpr (requires { record.size; }) {
      if (record.size != 0 && record.size != sizeof record) Refuse(QV_ERR_INVALID_PARAMETER);
    }
    return record;
  }

  void Enter(DWORD id) const;

  const char* const name_;
  const std::function<Arguments(void*)> describe_;
  const std::function<void(Phone&, void*)> serve_;
  const std::function<void(void*)> release_;
};

// The elements that a request points to. Refuses a count without them.
template <class T>
std::span<const T> RequestedArray(const T* elements, size_t count) {
  return {count == 0 ? nullptr : &Required(elements), count};
}

// Counts the arrays of answers, as "message answers".
Loans& AnswerLoans();

// A copy for an answer to point to; null for an empty one.
template <class T>
T* LendArray(const std::vector<T>& elements) {
  if (elements.empty()) return nullptr;
  T* const array = new T[elements.size()];
  std::ranges::copy(elements, array);
  AnswerLoans().Lend(array);
  return array;
}

// Releases an array of LendArray, each element by `release` first, and empties the answer. Anything
// else is left alone.
template <class T, class Count>
void TakeBackArray(T*& array, Count& count, std::type_identity_t<void (*)(T&)> release = nullptr) {
  if (!array || !AnswerLoans().TakeBack(array)) return;
  if (release) std::ranges::for_each(std::span(array, count), release);
  delete[] std::exchange(array, nullptr);
  count = 0;
}

}  // namespace qvsim
