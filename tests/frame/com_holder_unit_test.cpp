#include "frame/device/com_holder.h"

#include <thread>

#include "frame/exports/error.h"
#include "simulator/services/com_object.h"
#include "simulator/services/service_handler.h"
#include "tests/support/phone_fixture.h"

namespace qvapi {
namespace {

using qvsim::Journal;
using qvsim::On;

constexpr IID kProbeId = ProductGuid(1);

struct IProbe : IUnknown {
  virtual String AttachedPhone() = 0;
};

// Stands in for the PIM access handler.
class Probe final
    : public qvsim::ComObject<qvsim::Offer<qvsim::IServiceHandler, qvsim::IID_IServiceHandler>,
                              qvsim::Offer<IProbe, kProbeId>> {
 public:
  Probe() : ComObject("Probe") {}
  void Attach(const qvsim::Link& link) override { device_id_ = link.phone().id(); }
  void Detach() override {}
  String AttachedPhone() override { return device_id_; }

 private:
  String device_id_;
};

using ClassHolder = CSmartIFPtr<IRQServiceLocator, CLSID_RQServiceLocator, IID_IRQServiceLocator>;
using ServiceHolder = CRQSrvPtr<IProbe, kProbeId, RQ_SERVICE_PIM_ACCESS>;

template <class Body>
void OnNewThread(Body body) {
  std::thread(body).join();
}

template <class Body>
void InSingleThreadedApartment(Body body) {
  OnNewThread([&] {
    CoInitialize(nullptr);
    body();
    CoUninitialize();
  });
}

bool IsInMultithreadedApartment() {
  const HRESULT result = CoInitialize(nullptr);
  if (SUCCEEDED(result)) CoUninitialize();
  return result == RPC_E_CHANGED_MODE;
}

// What Init threw, or QV_OK.
template <class Holder, class... Name>
QVRESULT InitResult(Holder&& holder, Name... name) {
  return CodeOfFailure([&] { holder.Init(name...); });
}

template <class Holder>
void ExpectEmpty(const Holder& holder) {
  EXPECT_FALSE(holder.IsValid());
  EXPECT_EQ(Guard([&] { holder.GetInterface(); }), QV_ERR_INVALID_POINTER);
}

// The base fixture fails a test that leaves a reference or a connection behind.
class ComHolders : public qvtest::PhoneTest {
 protected:
  ComHolders() {
    MakePhone("mav-list");
    EXPECT_EQ(CoRegisterClassObject(qvsim::CLSID_PimAccessHandler, &factory_, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }
  ~ComHolders() override { CoRevokeClassObject(cookie_); }

  static uint64_t CreatingThread() { return Journal("CreateInstance").at(0).Number("thread"); }

  const ComApartment apartment_;
  qvsim::ClassFactory factory_{"Probe", qvsim::MakeObject<Probe>};
  DWORD cookie_ = 0;
};

TEST_F(ComHolders, AFreeThreadMakesTheObjectItselfAndLeavesComAgain) {
  OnNewThread([] {
    ServiceHolder holder;
    ExpectEmpty(holder);
    ASSERT_EQ(InitResult(holder, kDeviceId), QV_OK);
    EXPECT_EQ(CreatingThread(), GetCurrentThreadId());
    EXPECT_TRUE(holder.GetInterface()->AttachedPhone() == kDeviceId);
    EXPECT_TRUE(IsInMultithreadedApartment());

    EXPECT_EQ(holder.Uninit(), QV_OK);
    EXPECT_FALSE(IsInMultithreadedApartment());
    ExpectEmpty(holder);

    const ComApartment own;
    EXPECT_EQ(holder.Uninit(), QV_OK);
    EXPECT_TRUE(IsInMultithreadedApartment());
  });
  EXPECT_EQ(Journal("Disconnect").size(), 1u);
}

TEST_F(ComHolders, ClosingLeavesAThreadsOwnApartmentAlone) {
  OnNewThread([] {
    ClassHolder first;
    ClassHolder second;
    ASSERT_EQ(InitResult(first), QV_OK);
    ASSERT_EQ(InitResult(second), QV_OK);
    second.Uninit();
    OnNewThread([&] {
      const ComApartment own;
      EXPECT_EQ(first.Uninit(), QV_OK);
      EXPECT_TRUE(IsInMultithreadedApartment());
    });
    EXPECT_TRUE(IsInMultithreadedApartment());
    CoUninitialize();
    CoUninitialize();
  });
}

TEST_F(ComHolders, ASingleThreadedApartmentGetsAHostThread) {
  InSingleThreadedApartment([] {
    ServiceHolder holder;
    ASSERT_EQ(InitResult(holder, kDeviceId), QV_OK);
    EXPECT_NE(CreatingThread(), GetCurrentThreadId());
    const auto use = [&] { EXPECT_TRUE(holder.GetInterface()->AttachedPhone() == kDeviceId); };
    use();
    OnNewThread(use);
    InSingleThreadedApartment(use);

    EXPECT_EQ(holder.Uninit(), QV_OK);
    EXPECT_EQ(Journal("Disconnect").size(), 1u);
    EXPECT_THAT(qvsim::Outstanding(), testing::IsEmpty());
    ExpectEmpty(holder);
  });
}

TEST_F(ComHolders, AFailureIsPassedOnUnlessTheObjectIsHosted) {
  for (const char* step : {"CreateInstance", "GetServiceByName", "GetHandlerObject"}) {
    const auto expect_failure = [&](QVRESULT code) {
      On(step).Fail(REGDB_E_CLASSNOTREG);
      ServiceHolder holder;
      EXPECT_EQ(InitResult(holder, kDeviceId), code) << step;
      ExpectEmpty(holder);
    };
    OnNewThread([&] { expect_failure(REGDB_E_CLASSNOTREG); });
    InSingleThreadedApartment([&] { expect_failure(QV_ERR_COM_CREATE_FAILED); });
  }
}

// S_FALSE is a success, but without an object nothing was made.
TEST_F(ComHolders, ASuccessWithoutAnObjectFailsInit) {
  for (const char* step : {"CreateInstance", "GetServiceByName", "GetHandlerObject"}) {
    const auto expect_failure = [&] {
      On(step).Fail(S_FALSE);
      ServiceHolder holder;
      EXPECT_EQ(InitResult(holder, kDeviceId), QV_ERR_COM_CREATE_FAILED) << step;
      ExpectEmpty(holder);
    };
    OnNewThread(expect_failure);
    InSingleThreadedApartment(expect_failure);
  }
}

TEST_F(ComHolders, TheNameChoosesTheLocatorsMethod) {
  OnNewThread([] {
    EXPECT_EQ(InitResult(ServiceHolder(), StringView()), QV_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(InitResult(ServiceHolder(), kOtherDeviceId), QV_ERR_DEVICE_NOT_FOUND);
  });
  EXPECT_THAT(qvsim::JournalNames(), testing::ElementsAre("CreateInstance", "GetService",
                                                          "CreateInstance", "GetServiceByName"));
}

TEST_F(ComHolders, ARefusedRegistrationFailsInit) {
  On("GetMarshaler").Always().Fail(E_NOINTERFACE);
  InSingleThreadedApartment([] {
    ClassHolder holder;
    EXPECT_EQ(InitResult(holder), QV_ERR_COM_CREATE_FAILED);
    ExpectEmpty(holder);
    EXPECT_EQ(InitResult(ServiceHolder(), kDeviceId), QV_ERR_COM_CREATE_FAILED);
  });
}

TEST_F(ComHolders, AHostThreadThatHangsIsLeftToCleanUpAfterItself) {
  qvsim::Gate gate = On("CreateInstance").Hold();
  std::thread time([&] {
    gate.AwaitArrival();
    clock_.ExpireWait(15'000);
    clock_.ExpireWait(30'000);
  });
  InSingleThreadedApartment(
      [] { EXPECT_EQ(InitResult(ServiceHolder(), kDeviceId), QV_ERR_COM_CREATE_FAILED); });
  time.join();

  qvsim::Gate disconnect = On("Disconnect").Hold();
  gate.Release();
  disconnect.AwaitArrival();
  disconnect.Release();
  while (!qvsim::Outstanding().empty()) std::this_thread::yield();
}

}  // namespace
}  // namespace qvapi
