// The capability exports with the cache and the default documents.
#include <fstream>

#include "content/core/capability/cache.h"
#include "frame/settings.h"
#include "simulator/core/phone/installation.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;
using testing::StartsWith;
namespace fs = std::filesystem;

constexpr char kContactsFile[] = "HLVX_ContactsContCapability_43_11.xml";

// Has nothing but a document, and caches it as the smartphone's contacts do.
class DocumentContent final : public CContentConnectionBase {
 public:
  ContentType type = ContentType::kContacts;
  String document = QVTEXT("<a>\u00E4</a>\r\n");
  QVRESULT refusal = QV_OK;

  ContentType GetContentType() const override { return type; }
  StoreFormat GetStoreFormat() const override { return StoreFormat::kSmartphone; }

  Success GetContentCapability(DWORD, String& text) override {
    text = CapabilityCache(CachedDocument::kSmartphoneContacts, CapabilityDeviceParams(*this))
               .ReadOrBuild([&] {
                 ThrowIfFailed(refusal);
                 return document;
               });
    return QV_OK;
  }

  Success GetVersitCapability(DWORD, CA_DATA_VERSIT& sample) override {
    sample.length = 4;
    sample.data = HeapBlock<BYTE>(sample.length).release();
    return QV_OK;
  }

 private:
  Success Connect() override { return QV_OK; }
  void Disconnect() override {}
  Success GetFolderInfo(qvapi::Folder&) override { ThrowError(QV_ERR_FAILED); }
  Success GetFolderInfo2(DWORD, qvapi::Folder&) override { ThrowError(QV_ERR_FAILED); }
  Success GetIDList(DWORD, DWORD, ItemList&) override { ThrowError(QV_ERR_FAILED); }
  Success ReadItem(const ItemRef&, DWORD, ItemData) override { ThrowError(QV_ERR_FAILED); }
  QVRESULT CheckItemData(const ItemRef&, ItemData) override { return QV_ERR_FAILED; }
  Success WriteItem(ItemRef&, ItemData, const WriteOptions&) override { ThrowError(QV_ERR_FAILED); }
  Success DeleteItem(const ItemRef&) override { ThrowError(QV_ERR_FAILED); }
};

class CapabilityExportsTest : public PhoneTest {
 protected:
  CapabilityExportsTest() {
    CAAPI_Initialize(CAAPI_VERSION, 0);
    MakePhone("mav-secure", {{"platform_value", 600}}, QVTEXT("AB"));
  }
  ~CapabilityExportsTest() override { CAAPI_Terminate(0); }

  CAHANDLE Open(StringView device_id = QVTEXT("AB"), DWORD type = VEXU_DEVICE_MAV_SECURE,
                DWORD platform = 600) {
    CHLVXDeviceInfo device;
    device.device_id = device_id;
    device.device_type = type;
    device.platform_value = platform;
    content_ = std::make_shared<DocumentContent>();
    content_->Open(device, {});
    return CContentConnectionBase::Registry().Add(content_);
  }

  // The document, or the failure in hexadecimal.
  static std::string Get(CAHANDLE connection, DWORD content = CA_CONTENT_CONTACTS) {
    CA_CONTENT_CAPABILITY record{CA_CONTENT_CAPABILITY_SIZE, content, QVTEXT("AB")};
    const QVRESULT result =
        CAGetContentCapability(connection, 0, CA_CAPABILITY_KIND_DOCUMENT, &record);
    const std::string text =
        ToUtf8(Failed(result) ? ToHex(result) : String(ViewOf(record.document)));
    EXPECT_EQ(CAFreeContentCapability(nullptr, CA_CAPABILITY_KIND_DOCUMENT, &record), QV_OK);
    EXPECT_EQ(record.document, nullptr);
    return text;
  }

  // The data file is built beside the simulator's modules.
  static void SetPlatformPath(StringView ending = {}) {
    const String module = qvsim::ModulePath(QVTEXT("Zimbrel.dll"));
    qvsim::WriteRegistry(HKEY_LOCAL_MACHINE, kProductKey, QVTEXT("PlatformPath"),
                         module.substr(0, module.find_last_of(QVTEXT("\\/"))).append(ending));
  }

  fs::path MakeCacheFolder(const char* name) {
    const fs::path folder = sandbox_.app_data() / "Dromo" / name;
    fs::create_directories(folder);
    return folder;
  }

  std::shared_ptr<DocumentContent> content_;
};

TEST_F(CapabilityExportsTest, TheCacheServesRequestsWithAndWithoutAConnection) {
  const CAHANDLE connection = Open();
  EXPECT_THAT(Get(connection), StartsWith("<a>\u00E4</a>"));
  EXPECT_FALSE(fs::exists(sandbox_.app_data() / "Dromo"));

  const fs::path file = MakeCacheFolder("AB") / kContactsFile;
  std::ofstream(file) << "<broken";
  const std::string document = Get(connection);
  EXPECT_THAT(document, StartsWith("<a>"));

  content_->refusal = QV_ERR_BUSY;
  EXPECT_EQ(Get(connection), document);
  qvsim::On("VEXUGetDevice").Always().Fail(QV_ERR_BUSY);  // No content can be opened.
  EXPECT_EQ(Get(nullptr, 0x100 | CA_CONTENT_CONTACTS), document);
  EXPECT_EQ(Get(nullptr, CA_CONTENT_PHONEBOOK), "80100022");
}

TEST_F(CapabilityExportsTest, ADeviceIdCannotLeaveTheCacheFolder) {
  MakeCacheFolder("X");
  MakeCacheFolder("../X");
  for (const WCHAR* id : {QVTEXT("..\\X"), QVTEXT("../X"), QVTEXT(".."), QVTEXT("."), QVTEXT("")}) {
    EXPECT_THAT(Get(Open(id)), StartsWith("<a>"));
  }
  for (const auto& entry : fs::recursive_directory_iterator(sandbox_.app_data())) {
    EXPECT_NE(entry.path().filename(), kContactsFile) << entry.path();
  }
}

TEST_F(CapabilityExportsTest, APhoneThatRefusesGetsItsDefaultDocument) {
  using enum ContentType;
  const auto refused = [&](ContentType content, DWORD type, DWORD platform) {
    const CAHANDLE connection = Open(QVTEXT("AB"), type, platform);
    content_->type = content;
    content_->refusal = QV_ERR_BUSY;
    return Get(connection);
  };
  EXPECT_EQ(refused(kContacts, VEXU_DEVICE_MAV_SECURE, 500), "80100022");

  SetPlatformPath();
  const std::tuple<ContentType, DWORD, DWORD, std::string> cases[] = {
      {kContacts, VEXU_DEVICE_KEL, 600, "Resource 125"},
      {kContacts, VEXU_DEVICE_MAV_SECURE, 499, "Resource 126"},
      {kContacts, VEXU_DEVICE_MAV_SECURE, 500, "Resource 127"},
      {kContacts, VEXU_DEVICE_MAV_LIST, 15, "Resource 127"},
      {kContacts, VEXU_DEVICE_MAV_LIST, 20, "Resource 126"},
      {kCalendar, VEXU_DEVICE_KEL, 600, "Resource 128"},
      {kCalendar, VEXU_DEVICE_MAV_LIST, 15, "Resource 129"},
      {kCalendar, VEXU_DEVICE_MAV_SECURE, 519, "Resource 129"},
      {kCalendar, VEXU_DEVICE_MAV_SECURE, 520, "Resource 130"},
      {kContacts, VEXU_DEVICE_MAV_KEYBOARD, 500, "80100022"},
      {kContacts, VEXU_DEVICE_MAV_SECURE, 0, "80100022"},
      {kNotes, VEXU_DEVICE_MAV_SECURE, 500, "80100022"},
  };
  for (const auto& [content, type, platform, expected] : cases) {
    EXPECT_THAT(refused(content, type, platform), HasSubstr(expected));
  }

  SetPlatformPath(QVTEXT("\\"));
  qvsim::On("VEXUGetDevice").Always().Fail(QV_ERR_BUSY);
  EXPECT_THAT(Get(nullptr, CA_CONTENT_PHONEBOOK), HasSubstr("Resource 127"));
}

TEST_F(CapabilityExportsTest, AnEmptyDocumentIsAFailure) {
  const CAHANDLE connection = Open();
  content_->document.clear();
  EXPECT_EQ(Get(connection), "80100026");
  SetPlatformPath();
  EXPECT_THAT(Get(connection), HasSubstr("Resource 127"));
}

TEST_F(CapabilityExportsTest, TextsAndSamplesAreHandedOutAndReleased) {
  const CAHANDLE connection = Open();
  CA_CAPABILITY_TEXT text{CA_CAPABILITY_TEXT_SIZE};
  ASSERT_EQ(CAGetContentCapability(connection, 0, CA_CAPABILITY_KIND_TEXT, &text), QV_OK);
  EXPECT_EQ(ToUtf8({text.text, text.length / sizeof(WCHAR)}), Get(connection));
  EXPECT_EQ(CAFreeContentCapability(nullptr, CA_CAPABILITY_KIND_TEXT, &text),
            QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(CAFreeContentCapability(connection, CA_CAPABILITY_KIND_TEXT, &text), QV_OK);
  EXPECT_TRUE(text.size == 0 && text.length == 0 && !text.text);

  CA_DATA_VERSIT sample{CA_DATA_VERSIT_SIZE};
  ASSERT_EQ(CAGetContentCapability(connection, 0, CA_CAPABILITY_KIND_VERSIT, &sample), QV_OK);
  EXPECT_EQ(CAFreeContentCapability(connection, CA_CAPABILITY_KIND_VERSIT, &sample), QV_OK);
  EXPECT_EQ(sample.data, nullptr);
}

TEST_F(CapabilityExportsTest, BadArgumentsNeverReachTheDefaults) {
  SetPlatformPath();
  const CAHANDLE connection = Open();
  CA_CONTENT_CAPABILITY record{CA_CONTENT_CAPABILITY_SIZE, CA_CONTENT_CONTACTS};
  EXPECT_EQ(CAGetContentCapability(connection, 0, 4, nullptr), QV_ERR_INVALID_POINTER);
  EXPECT_EQ(CAGetContentCapability(connection, 11, 4, &record), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CAGetContentCapability(connection, 0, 5, &record), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CAGetContentCapability(connection, 0, 3, &record), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CAGetContentCapability(nullptr, 0, 3, &record), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(CAGetContentCapability(nullptr, 0, 4, &record), QV_ERR_INVALID_POINTER);
  EXPECT_EQ(Get(nullptr, 12), "80100013");
  EXPECT_EQ(Get(nullptr, CA_CONTENT_SMS), "80100024");

  CAAPI_Initialize(42, 0);
  EXPECT_EQ(Get(nullptr), "80100005");
  CAAPI_Terminate(0);
}

}  // namespace
}  // namespace qvtest
