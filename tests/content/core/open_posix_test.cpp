// Opening a content before the phone services are installed.
#include <gtest/gtest.h>
#include <qvapi/content.h>

#include "simulator/core/phone/installation.h"
#include "simulator/core/phone/phone.h"
#include "tests/support/result_names.h"
#include "tests/support/sandbox.h"

namespace qvtest {
namespace {

constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);

// The phones are there, but not the services that reach them.
TEST(OpenBeforeInstallationTest, AnswersThatTheClassIsNotRegistered) {
  const Sandbox sandbox;
  constexpr const WCHAR* kPhone = QVTEXT("356938035643809");
  qvsim::CreatePhone(kPhone, qvsim::Profile::Named("mav-secure"));
  ASSERT_THAT(CAAPI_Initialize(CAAPI_VERSION, 0), Answers(1));
  for (const DWORD content : {CA_CONTENT_CONTACTS, CA_CONTENT_SMS, CA_CONTENT_FILES}) {
    DWORD media = QV_MEDIA_ANY;
    CAHANDLE connection = &media;
    EXPECT_THAT(QVOpenCA(kPhone, &media, content, &connection), Answers(kClassNotRegistered))
        << content;
    EXPECT_EQ(connection, nullptr);
  }
  qvsim::RegisterModules();
  DWORD media = QV_MEDIA_ANY;
  CAHANDLE connection = nullptr;
  ASSERT_THAT(QVOpenCA(kPhone, &media, CA_CONTENT_CONTACTS, &connection), Answers(QV_OK));
  EXPECT_THAT(QVCloseCA(connection), Answers(QV_OK));
  EXPECT_THAT(CAAPI_Terminate(0), Answers(0));
  qvsim::ForgetPhones();
}

}  // namespace
}  // namespace qvtest
