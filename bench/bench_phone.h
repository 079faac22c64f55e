// A simulated phone in a sandbox of its own, for the length of a benchmark, which fills it as its
// subject needs. Its phones are forgotten before the sandbox goes.
#pragma once

#include <memory>

#include "simulator/core/phone/installation.h"
#include "simulator/core/phone/phone.h"
#include "tests/support/sandbox.h"

namespace qvbench {

inline constexpr WCHAR kDeviceId[] = QVTEXT("AB");

class BenchPhone {
 public:
  explicit BenchPhone(const qvsim::Profile& profile) {
    qvsim::RegisterModules();
    phone_ = qvsim::CreatePhone(kDeviceId, profile);
  }
  explicit BenchPhone(const char* profile) : BenchPhone(qvsim::Profile::Named(profile)) {}
  ~BenchPhone() { qvsim::ForgetPhones(); }
  BenchPhone(const BenchPhone&) = delete;
  BenchPhone& operator=(const BenchPhone&) = delete;

  qvsim::Phone& operator*() const { return *phone_; }
  qvsim::Phone* operator->() const { return phone_.get(); }
  const qvtest::Sandbox& sandbox() const { return sandbox_; }

 private:
  qvtest::Sandbox sandbox_;
  std::shared_ptr<qvsim::Phone> phone_;
};

}  // namespace qvbench
