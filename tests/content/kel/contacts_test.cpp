// Opening, listing and reading a feature phone's contacts.
#include "peers/services.h"
#include "simulator/core/phone_database/store.h"
#include "simulator/core/samples.h"
#include "tests/content/kel/phonebook_fixture.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

constexpr char kRead[] = "RUQ_MSG_PB_READ_ENTRY";
constexpr QVRESULT kPassingFault = 803;

class KelContactsTest : public PhonebookTest {
 protected:
  void MakeWithThree() {
    Make(kByLocation);
    for (const auto name : {QVTEXT("Ann"), QVTEXT("Bob"), QVTEXT("Cy")}) AddContact(name);
  }
};

// Cancels listings, and waits for one kind of report.
struct Listener final : ICANotify {
  explicit Listener(DWORD awaited_type) : awaited(awaited_type) {}

  QVRESULT QVCALL Notify(DWORD type, DWORD, CA_ID_LIST_ENTRY*) override {
    if (type == awaited) heard.Raise();
    return type == CA_NOTIFY_PROGRESS ? QV_ERR_CANCELLED : QV_OK;
  }

  const DWORD awaited;
  Signal heard;
};

TEST_F(KelContactsTest, TheMemoriesAreFoldersWhenThereIsASim) {
  Make(kByLocation);
  const auto subfolders = [](DWORD options) {
    ContentClient client(kId, CA_CONTENT_CONTACTS, /*list_folders=*/false);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    EXPECT_EQ(CAGetFolderInfo2(client.connection(), options, &root), QV_OK);
    std::vector<std::string> found;
    for (const CA_FOLDER_INFO& folder : std::span(root.subfolders, root.subfolder_count)) {
      EXPECT_EQ(folder.attributes, 0x701u);
      found.push_back(std::to_string(folder.folder_id) + " " + qvapi::ToUtf8(folder.name));
    }
    CAFreeFolderInfoStructure(&root);
    return found;
  };
  EXPECT_THAT(subfolders(CA_LIST_DEFAULT), ElementsAre("1 predefphonememory", "2 predefsimmemory"));
  EXPECT_THAT(subfolders(CA_LIST_DATABASE_ONLY), ElementsAre("2 predefsimmemory"));

  // Nor does the content need the file system.
  phone(kId).Set({{"phonebook.sim.capacity", std::nullopt}, {"memories", ""}});
  EXPECT_THAT(subfolders(CA_LIST_DEFAULT), IsEmpty());
}

TEST_F(KelContactsTest, AnOpenFailsWithACodeWhateverStatusThePhoneAnswers) {
  Make(kByLocation);
  CAAPI_Initialize(CAAPI_VERSION, 0);
  for (const auto& [status, code] : {std::pair<QVRESULT, QVRESULT>{801, QV_ERR_DEVICE_BLOCKED},
                                     {823, QV_ERR_REQUEST_FAILED},
                                     {QV_ERR_CONNECTION_BROKEN, QV_ERR_CONNECTION_BROKEN}}) {
    On("RUQ_MSG_PB_GET_MEMORY_STATUS").Fail(status);
    DWORD media = QV_MEDIA_ANY;
    CAHANDLE connection = nullptr;
    EXPECT_EQ(QVOpenCA(kId, &media, CA_CONTENT_CONTACTS, &connection), code);
  }
  CAAPI_Terminate(0);
}

TEST_F(KelContactsTest, MessagesServeThePhoneWhoseAccessHandlerFails) {
  MakePhone(kByUniqueId, {}, kId);
  AddContact(QVTEXT("Ann"));
  On().With("kind", RQ_SERVICE_PIM_ACCESS)
      .Where([](const qvsim::Call& call) { return call.name.starts_with("GetService"); })
      .Always()
      .Fail(QV_ERR_FAILED);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  EXPECT_THAT(client.List().items, SizeIs(1));
  EXPECT_FALSE(Journal(kRead).empty());

  qvsim::Bytes request = {6, 4, 0, 0, 0, 'A', 0, 'B', 0, 3, 0, 1, 0, 0};
  request.resize(264);
  EXPECT_EQ(Journal("DBCMD_OPEN_DATABASE").back().Data("request"), request);
}

struct IdCase {
  const char* profile;
  const char* id;
};

class KelContactIdTest : public PhonebookTest, public testing::WithParamInterface<IdCase> {};

TEST_P(KelContactIdTest, NamesTheEntryAsItsPhoneDoesAndServesReadsFromTheDatabase) {
  Make(GetParam().profile);
  AddContact(QVTEXT("Ann"), {.location = 7, .unique_id = 0x21});
  AddContact(QVTEXT("Sim"), {.memory = RUQ_PB_MEMORY_SIM, .location = 3, .unique_id = 9});
  ContentClient client(kId, CA_CONTENT_CONTACTS);

  const Item on_sim = client.List(kSimFolder).items.at(0);
  EXPECT_EQ(on_sim.HexId(), "18 05 00 00 01 00 00 00 00 06 00 03 00 00 00 09");
  const Item item = client.List().items.at(0);
  EXPECT_EQ(item.HexId(), GetParam().id);

  qvsim::ClearJournal();
  EXPECT_EQ(client.ReadContact(item.ByLocalId()), Named("Ann"));
  EXPECT_THAT(Requests(), IsEmpty());
  EXPECT_EQ(client.ReadContact(item, CA_READ_PHONE), Named("Ann"));
  EXPECT_EQ(client.ReadContact(on_sim, CA_READ_PHONE), Named("Sim"));
  EXPECT_EQ(client.ReadContact({0, 2}), FailedRead(QV_ERR_REQUEST_FAILED));

  // A read from the phone leaves each contact in the folder that it was listed in.
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_ONLY).items, SizeIs(1));
  EXPECT_THAT(client.List(kSimFolder, CA_LIST_DATABASE_ONLY).items, SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(
    Phones, KelContactIdTest,
    testing::Values(IdCase{"kel-messages", "18 05 00 00 01 00 00 00 00 05 00 07 00 00 00 21"},
                    IdCase{"kel-files", "18 05 00 00 01 00 00 00 00 00 00 00 00 00 00 21"}));

TEST_F(KelContactsTest, TheMirrorDropsOnlyWhatThePhoneNoLongerLists) {
  MakeWithThree();
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const auto mirrored = [&] { return client.List(0, CA_LIST_DATABASE_ONLY).items.size(); };
  ASSERT_THAT(client.List().items, SizeIs(3));

  On(kRead).With("mode", RUQ_PB_READ_ADDRESSED).Nth(2).Fail(kPassingFault);
  EXPECT_EQ(client.List().result, QV_OK);
  EXPECT_EQ(mirrored(), 3u);

  On(kRead).With("mode", RUQ_PB_READ_NEXT).Fail(RUQ_PB_STATUS_BUSY);
  EXPECT_EQ(client.List().result, QV_ERR_DEVICE_BLOCKED);
  EXPECT_EQ(mirrored(), 3u);

  book().Delete(book().Last(RUQ_PB_MEMORY_PHONE)->unique_id);
  On("DBCMD_WRITE_ITEMS").Fail(QV_ERR_BUSY);
  const ItemsAnswer unmirrored = client.List();
  EXPECT_EQ(unmirrored.result, QV_ERR_BUSY);
  EXPECT_THAT(unmirrored.items, SizeIs(2));
  EXPECT_EQ(mirrored(), 3u);

  book().Clear(RUQ_PB_MEMORY_PHONE);
  const ItemsAnswer emptied = client.List();
  EXPECT_EQ(emptied.result, QV_OK);
  EXPECT_THAT(emptied.items, IsEmpty());
  EXPECT_EQ(mirrored(), 0u);
}

// A stored list whose answer ends inside an entry still gives the entries before it.
TEST_F(KelContactsTest, AStoredListCutShortKeepsItsWholeEntries) {
  MakeWithThree();
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  ASSERT_THAT(client.List().items, SizeIs(3));
  const std::vector<Item> stored = client.List(0, CA_LIST_DATABASE_ONLY).items;
  ASSERT_THAT(stored, SizeIs(3));

  // The count, the first uid whole, and half of the second: each is a tag and its value.
  constexpr size_t kCut = (1 + 4) + (1 + 8) + (1 + 4);
  qvsim::PhoneDatabase::Of(phone(kId), DBMODE_FEATURE_PHONE_CONTACTS)
      .DamageNextAnswer(DBCMD_GET_ID_LIST, [](qvsim::Bytes& answer) { answer.resize(kCut); });
  const ItemsAnswer cut = client.List(0, CA_LIST_DATABASE_ONLY);
  EXPECT_EQ(cut.result, QV_OK);
  ASSERT_THAT(cut.items, SizeIs(1));
  EXPECT_EQ(cut.items[0].HexId(), stored[0].HexId());
}

TEST_F(KelContactsTest, AListingEndsThoughThePhoneDoesNotTellItsLastEntry) {
  MakeWithThree();
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  On(kRead).With("mode", RUQ_PB_READ_LAST).Fail(kPassingFault);
  const ItemsAnswer listed = client.List(kPhoneFolder);
  EXPECT_EQ(listed.result, QV_OK);
  EXPECT_THAT(listed.items, SizeIs(3));
  EXPECT_THAT(Journal("DBCMD_WRITE_ITEMS"), IsEmpty());  // That folder only repeats the root.
}

TEST_F(KelContactsTest, ReadsPicturesAndPassesOverWhatItCannotUse) {
  Make(kByUniqueId);
  const std::string picture("\xFF\xD8\0picture", 10);
  AddContact(QVTEXT("Ann"), {{book().AddFile(qvsim::ToBytes(picture)),
                              {.code = RUQ_PB_FIELD_PICTURE, .number = 999},
                              {RUQ_PB_FIELD_NUMBER, QVTEXT("5"), 5},
                              {RUQ_PB_FIELD_NUMBER, QVTEXT("7"), RUQ_PB_NUMBER_OFFICE},
                              {.code = RUQ_PB_FIELD_GROUP, .number = 1}}});
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const Item item = client.List().items.at(0);

  for (const DWORD options : {CA_READ_DATABASE_ONLY, CA_READ_PHONE}) {
    const Fields fields = client.ReadContact(item, options);
    ASSERT_EQ(fields, (Fields{{CA_FIELD_SUB_TYPE_NAME, "Ann"},
                              {CA_FIELD_SUB_TYPE_PICTURE, picture},
                              {CA_FIELD_SUB_TYPE_TEL_WORK, "7"}}));
    EXPECT_EQ(fields.back().position, 5u);
  }
  EXPECT_THAT(client.ReadVersit(item, CA_READ_PHONE), HasSubstr("BEGIN:VCARD"));

  ContactRecord filled(Named("Bob"));
  EXPECT_EQ(client.Read(item, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, filled.get()),
            QV_ERR_INVALID_PARAMETER);
}

TEST_F(KelContactsTest, EverySampleContactIsMirroredAsThePhoneHasIt) {
  Make(kByUniqueId);
  qvsim::AddSamples(phone(kId), 25, "contacts");
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const std::vector<Item> items = client.List().items;
  ASSERT_THAT(items, SizeIs(25));
  for (const Item& item : items) {
    const Fields mirrored = client.ReadContact(item, CA_READ_DATABASE_ONLY);
    EXPECT_GE(mirrored.size(), 3u);
    EXPECT_EQ(client.ReadContact(item, CA_READ_PHONE), mirrored);
  }
}

TEST_F(KelContactsTest, AListenerHearsOfAChangeMadeOnThePhone) {
  Make(kByLocation);
  Listener listener(CA_NOTIFY_ITEM_CHANGED);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_REGISTER, &listener), QV_OK);
  book().AnnounceChange();
  listener.heard.Await();

  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_UNREGISTER, &listener), QV_OK);
  EXPECT_EQ(Journal("RuqRegisterNotification").back().Number("state"), RUQ_UNREGISTER);
}

TEST_F(KelContactsTest, ACancelledListingMirrorsNothingAndTheLossOfThePhoneIsStillHeard) {
  MakeWithThree();
  Listener listener(CA_NOTIFY_CONNECTION_LOST);
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  ASSERT_EQ(CARegisterNotifyIF(client.connection(), CA_REGISTER, &listener), QV_OK);

  // The listener answers on a thread of its own, so the phone has entries until it has.
  On(kRead).With("mode", RUQ_PB_READ_LAST).Fail(kPassingFault);
  On(kRead).With("mode", RUQ_PB_READ_NEXT).Always().Run([&](auto&) { AddContact(QVTEXT("More")); });
  EXPECT_EQ(client.List().result, QV_ERR_CANCELLED);
  EXPECT_THAT(Journal("DBCMD_WRITE_ITEMS"), IsEmpty());

  phone(kId).Unplug();
  listener.heard.Await();
  EXPECT_EQ(client.List().result, QV_ERR_DEVICE_DISCONNECTED);
}

TEST_F(KelContactsTest, ASearchFindsBothFormsOfAListedNumber) {
  Make(kByLocation);
  for (const auto number : {QVTEXT("+44712345678"), QVTEXT("0712345678"), QVTEXT("0999")}) {
    AddContact(QVTEXT("Ann"), {{{RUQ_PB_FIELD_NUMBER, number, RUQ_PB_NUMBER_MOBILE}}});
  }
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  client.List();
  const auto count = [&](DWORD options, std::string number) {
    CAFINDHANDLE search = nullptr;
    ContactRecord criteria({{CA_FIELD_SUB_TYPE_MOBILE, number}});
    EXPECT_EQ(CAFindBegin(client.connection(), options, criteria.get(), &search), QV_OK);
    int found = 0;
    CA_DATA_CONTACT contact{CA_DATA_CONTACT_SIZE};
    for (; CAFindNext(search, CA_DATA_FORMAT_RECORD, &contact) == QV_OK; ++found) {
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &contact);
    }
    CAFindEnd(search);
    return found;
  };
  EXPECT_EQ(count(CA_FIND_NUMBER_ENDS_WITH, "+44712345678"), 2);
  EXPECT_EQ(count(CA_FIND_NUMBER_ENDS_WITH, "0712345678"), 2);
  EXPECT_EQ(count(CA_FIND_NUMBER_EQUALS, "0712345678"), 0);
}

}  // namespace
}  // namespace qvtest
