// What only the library's own callers reach: the backup handlers, the smartphone contacts, the
// combined phonebook and further feature-phone contents.
#include <filesystem>

#include "content/kel/calendar/calendar.h"
#include "content/kel/notes/notes.h"
#include "content/kel/phonebook/caller_groups.h"
#include "content/kel/phonebook/contacts.h"
#include "tests/content/kel/phonebook_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;
using testing::Not;
using testing::UnorderedElementsAre;

class KelContentTest : public PhonebookTest {
 protected:
  CHLVXDeviceInfo Device() {
    const ConnectivityUse connectivity;
    CHLVXDeviceInfo device;
    DWORD media = QV_MEDIA_ANY;
    ThrowIfFailed(device.Read(media, kId, /*probe=*/false));
    return device;
  }

  // With its database open and its folders listed.
  template <class Content>
  ClosingPtr<Content> Open(Access access_word) {
    ClosingPtr content(std::make_shared<Content>());
    content->Open(Device(), {.access_word = access_word});
    content->OpenContentDatabase();
    content->MarkOpened();
    qvapi::Folder root;
    content->GetFolderInfo(root);
    return content;
  }
};

// The calendar and the notes answer 0 when the phone's reports end, whatever the phone says.
TEST_F(KelContentTest, TheCalendarAndTheNotesStopTheirReportsWithoutAWord) {
  Make(kByUniqueId);
  const auto stop_after_a_refusal = [](CContentConnectionBase& content) {
    EXPECT_EQ(content.EnableNotifications(CA_REGISTER).code(), QV_OK);
    qvsim::On("RuqRegisterNotificationIF").Fail(QV_ERR_BUSY);
    return content.EnableNotifications(CA_UNREGISTER);
  };
  EXPECT_EQ(stop_after_a_refusal(*Open<CKelCalendarContent>(Access::kNone)).code(), QV_OK);
  EXPECT_EQ(stop_after_a_refusal(*Open<CKelNotesContent>(Access::kNone)).code(), QV_OK);

  // Nor do they tell that they have no connection to ask.
  for (const auto& content : std::initializer_list<std::shared_ptr<CContentConnectionBase>>{
           std::make_shared<CKelCalendarContent>(), std::make_shared<CKelNotesContent>()}) {
    EXPECT_EQ(content->EnableNotifications(CA_UNREGISTER).code(), QV_OK);
    EXPECT_EQ(content->EnableNotifications(CA_REGISTER).code(), QV_OK);
  }
}

TEST_F(KelContentTest, ARestoreAddsToTheGroupOfThatNameAndKeepsAllItHas) {
  Make(kByUniqueId);
  AddContact(QVTEXT("Family"), {{book().AddFile({}), book().AddFile({}, RUQ_PB_FIELD_ATTACHMENT)},
                                RUQ_PB_MEMORY_GROUPS});
  const qvsim::PhonebookField in_family{.code = RUQ_PB_FIELD_GROUP, .number = 1};
  AddContact(QVTEXT("Not restored"), {{in_family}});
  const DWORD restored[] = {AddContact(QVTEXT("Member"), {{in_family}}).unique_id,
                            AddContact(QVTEXT("Newcomer")).unique_id};
  Owned<CA_DATA_CALLER_GROUP> group;
  group->name = NewBstr(QVTEXT("Family"));
  const DWORD* id = restored;
  for (CA_GROUP_MEMBER& member : AllocArray(group->members, group->member_count, 2)) {
    SetGroupMember(member, MakeItemId(kId, ContentType::kContacts, *id++));
  }

  const auto groups = Open<CKelCallerGroupContent>(Access::kNone);
  qvsim::On("RUQ_MSG_PB_ADD_FIELD").Fail(RUQ_PB_STATUS_BUSY);
  ItemRef item{.item_id = CA_FIRST_TEMPORARY_ID};
  ASSERT_EQ(groups->WriteItem(item, group, {.context = VEXU_DEVICE_KEL}).code(), QV_OK);
  EXPECT_EQ(item.id, groups->MakeId(1));
  EXPECT_EQ(book().Members(1).size(), 3u);
  EXPECT_EQ(book().Last(RUQ_PB_MEMORY_GROUPS)->fields.size(), 3u);
  EXPECT_THAT(clock_.pauses(), ElementsAre(1000));
}

TEST_F(KelContentTest, AWrittenFieldJoinsItsContactAndTheMirror) {
  Make(kByLocation);
  book().Put({{{RUQ_PB_FIELD_NOTE, QVTEXT("Note")}}});
  const auto contacts = Open<CKelPhoneBookContent>(Access::kMessages);
  ItemList items;
  ASSERT_EQ(contacts->GetIDList(0, CA_LIST_DEFAULT, items).code(), QV_OK);

  ContactRecord values({});
  const auto write = [&](const ItemRef& item, const Field& field) {
    return Guard([&] { return contacts->WriteField(item, values.FieldRecord(field)); });
  };
  EXPECT_EQ(write(items.at(0), {CA_FIELD_SUB_TYPE_LN, "Lee"}), QV_OK);
  EXPECT_EQ(write(items.at(0), {CA_FIELD_SUB_TYPE_COMPANY, "X"}), QV_ERR_DEVICE_NOT_SUPPORTED);
  EXPECT_EQ(write({.item_id = CA_FIRST_TEMPORARY_ID}, {CA_FIELD_SUB_TYPE_LN, "Lee"}),
            QV_ERR_INVALID_PARAMETER);

  Owned<CA_DATA_CONTACT> mirrored;
  ASSERT_EQ(contacts->ReadItem(items.at(0), CA_READ_DATABASE_ONLY, mirrored).code(), QV_OK);
  EXPECT_EQ(FieldsOf(*mirrored),
            (Fields{{CA_FIELD_SUB_TYPE_NAME, "Lee"}, {CA_FIELD_SUB_TYPE_NOTE, "Note"}}));
}

TEST_F(KelContentTest, OnlyThePlainDocumentIsCached) {
  Make(kByLocation);
  const std::filesystem::path cache = sandbox_.app_data() / "Dromo" / "AB";
  std::filesystem::create_directories(cache);
  const auto document = [](CKelPhoneBookContent& contacts, DWORD owner_target) {
    contacts.set_owner_target(owner_target);
    String text;
    EXPECT_EQ(contacts.GetContentCapability(0, text).code(), QV_OK);
    return ToUtf8(text);
  };
  const auto group_field = HasSubstr("CA_FIELD_SUB_TYPE_CONTACT_GROUP");

  // Both of these failures are made up for.
  qvsim::On("RuqOpenConnectionUsingSN").Fail(QV_ERR_CONNECTION_FAILED);
  qvsim::On("RUQ_MSG_PB_GET_MEMORY_STATUS").Fail(RUQ_PB_STATUS_BUSY);
  const ClosingPtr for_smartphone(std::make_shared<CKelPhoneBookContent>());
  ASSERT_EQ(for_smartphone->OpenForCapability(Device(), CAAPI_VERSION), QV_OK);
  EXPECT_THAT(document(*for_smartphone, 0), HasSubstr("CA_FIELD_SUB_TYPE_NAME"));

  const auto contacts = Open<CKelPhoneBookContent>(Access::kMessages);
  EXPECT_THAT(document(*contacts, CA_CONTENT_PHONEBOOK), group_field);
  EXPECT_TRUE(contacts->has_group_field());
  EXPECT_TRUE(std::filesystem::is_empty(cache));
  EXPECT_THAT(document(*contacts, 0), Not(group_field));
  EXPECT_THAT(document(*contacts, CA_CONTENT_PHONEBOOK), group_field);
}

TEST_F(KelContentTest, ThePhoneCountsAndClearsOneMemoryAndRefusesMalformedRequests) {
  Make(kByLocation);
  AddContact(QVTEXT("Ann"));
  AddContact(QVTEXT("Sim"), {.memory = RUQ_PB_MEMORY_SIM});
  MessageConnection messages;
  ASSERT_EQ(messages.Open(Device().connection_id), QV_OK);

  RUQ_PB_ENTRY_COUNT count{sizeof count, RUQ_PB_MEMORY_PHONE};
  EXPECT_EQ(messages.Send(RUQ_MSG_PB_GET_ENTRY_COUNT, &count), QV_OK);
  EXPECT_EQ(count.used, 1);
  RUQ_PB_DELETE all{.location = RUQ_PB_NO_LOCATION,
                    .memory = RUQ_PB_MEMORY_PHONE,
                    .position = RUQ_PB_WHOLE_ENTRY,
                    .unique_id = RUQ_PB_ALL_ENTRIES};
  EXPECT_EQ(messages.Send(RUQ_MSG_PB_DELETE_ENTRY, &all), QV_OK);
  EXPECT_THAT(Names(), testing::IsEmpty());
  EXPECT_THAT(Names(RUQ_PB_MEMORY_SIM), ElementsAre("Sim"));

  EXPECT_EQ(messages.Send(0x3FF, &count), QV_ERR_NOT_SUPPORTED);
  EXPECT_EQ(messages.Send(RUQ_MSG_PB_GET_ENTRY_COUNT, nullptr), QV_ERR_INVALID_POINTER);
  ++count.size;
  EXPECT_EQ(messages.Send(RUQ_MSG_PB_GET_ENTRY_COUNT, &count), QV_ERR_INVALID_PARAMETER);
  messages.Close();
  EXPECT_EQ(messages.Send(RUQ_MSG_PB_DELETE_ENTRY, &all), QV_ERR_DEVICE_NOT_FOUND);
}

// Lists what the test says, and reads each note as the test says.
class StampedNotes final : public CKelContentBase {
 public:
  StampedNotes() : CKelContentBase(FolderDepth::kRootOnly) {}

  // Answers the result, and leaves the uids that were read in `read`.
  QVRESULT Mirror(const std::vector<ListedItem>& listed, std::map<Uid, QVRESULT> failures = {}) {
    read.clear();
    const auto reader = [&](const ListedItem& item, ItemData data) {
      read.push_back(item.uid);
      data.As<CA_DATA_NOTE>().text = NewBstr(QVTEXT("Note"));
      return ThrowIfFailed(failures[item.uid]);
    };
    const auto is_fatal = [](QVRESULT failure) { return failure == QV_ERR_DEVICE_DISCONNECTED; };
    return CodeOfFailure([&] {
      return MirrorListing(0, listed, {DataFormat::kRecord, reader, is_fatal});
    });
  }

  std::vector<Uid> Stored() {
    std::vector<Uid> uids;
    database().GetDatabaseIDList(0, uids);
    return uids;
  }

  std::vector<Uid> read;

 private:
  ContentType GetContentType() const override { return ContentType::kNotes; }
  Success Connect() override { return QV_OK; }
  void Disconnect() override {}
  QVRESULT ListFromPhone(const CFolderIDData&, ItemList&) override { ThrowError(QV_ERR_FAILED); }
  Success ReadItem(const ItemRef&, DWORD, ItemData) override { ThrowError(QV_ERR_FAILED); }
  QVRESULT CheckItemData(const ItemRef&, ItemData) override { return QV_ERR_FAILED; }
  Success WriteItem(ItemRef&, ItemData, const WriteOptions&) override { ThrowError(QV_ERR_FAILED); }
  Success DeleteItem(const ItemRef&) override { ThrowError(QV_ERR_FAILED); }
};

TEST_F(KelContentTest, TheMirrorReadsWhatHasChangedAndAFatalFailureChangesNothing) {
  Make(kByLocation);
  const auto notes = Open<StampedNotes>(Access::kMessages);
  ASSERT_EQ(notes->Mirror({{1, 10}, {2, 20}, {3, 0}, {4, 40}}), QV_OK);

  EXPECT_EQ(notes->Mirror({{5, 50}, {2, 21}}, {{2, QV_ERR_DEVICE_DISCONNECTED}}),
            QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_THAT(notes->Stored(), UnorderedElementsAre(1, 2, 3, 4));

  EXPECT_EQ(notes->Mirror({{1, 10}, {2, 21}, {3, 0}, {5, 50}}, {{5, QV_ERR_BUSY}}), QV_OK);
  EXPECT_THAT(notes->read, ElementsAre(2, 3, 5));
  EXPECT_THAT(notes->Stored(), UnorderedElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace qvtest
