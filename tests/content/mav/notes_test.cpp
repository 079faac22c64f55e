// A smartphone's notes: their texts, their line ends, and the ids that the phone gives them.
#include "peers/vexulink.h"
#include "simulator/core/pim/calendar.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

class SmartphoneNotes : public SmartphoneTest {
 protected:
  qvsim::SmartphoneNotes& notes() { return phone(kId).Store<qvsim::SmartphoneNotes>(); }

  // The text of a read, in UTF-8, or the failure in hexadecimal. A note without text is "(none)".
  static std::string Read(ContentClient& client, const Item& item, DWORD options = CA_READ_PHONE) {
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE, reinterpret_cast<BSTR>(0x10)};  // Not null, as may be.
    const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &note);
    if (result != QV_OK) return qvapi::ToUtf8(qvapi::ToHex(DWORD(result)));
    const std::string text = note.text ? qvapi::ToUtf8(qvapi::ViewOf(note.text)) : "(none)";
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &note);
    return text;
  }

  static QVRESULT Write(ContentClient& client, StringView text, const Item& item = {}) {
    const qvapi::Bstr copy(text);
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE, copy.get()};
    return client.Write(item, CA_DATA_FORMAT_RECORD, &note);
  }

  // What each operation so far did: its action, target id and payload.
  static std::vector<std::string> Operations() {
    std::vector<std::string> operations;
    for (const qvsim::Call& call : Journal("Execute")) {
      operations.push_back(std::to_string(call.Number("action")) + " " +
                           std::to_string(call.Number("uid")) + " " +
                           std::string(qvsim::AsChars(call.Data("payload"))));
    }
    return operations;
  }

  std::vector<std::string> PhoneTexts() {
    std::vector<std::string> texts;
    for (const qvsim::PimItem& item : notes().Items()) {
      texts.emplace_back(qvsim::AsChars(item.body));
    }
    return texts;
  }
};

TEST_F(SmartphoneNotes, ANoteNamedZeroIsReplacedAndANewOneAdded) {
  Make();
  notes().Put("first", 0);
  ContentClient client(kId, CA_CONTENT_NOTES);
  const std::vector<Item> items = client.List().items;
  ASSERT_THAT(items, SizeIs(1));
  EXPECT_THAT(items[0].id->uid, testing::Each(0));
  EXPECT_EQ(Read(client, items[0]), "first");
  EXPECT_EQ(Read(client, items[0], CA_READ_DATABASE_ONLY), "first");

  qvsim::ClearJournal();
  ASSERT_EQ(Write(client, QVTEXT("second"), items[0]), QV_OK);
  ASSERT_EQ(Write(client, QVTEXT("Ünïcödé")), QV_OK);
  ASSERT_EQ(Write(client, QVTEXT(""), items[0].ByLocalId()), QV_OK);
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK, QV_OK, QV_OK));
  EXPECT_THAT(Operations(), ElementsAre("4 0 second", "1 0 Ünïcödé", "4 0 "));
  EXPECT_THAT(PhoneTexts(), ElementsAre("", "Ünïcödé"));

  // An empty text reads as none, whatever pointer the record held.
  EXPECT_EQ(Read(client, client.List().items.at(0)), "(none)");
}

TEST_F(SmartphoneNotes, LineEndsFollowThePhone) {
  const struct {
    DWORD type, platform;
    std::string phone;
    const char* read;
    std::string written;
  } cases[] = {
      {VEXU_DEVICE_MAV_SECURE, 210,
       "a\xE2\x80\xA9"
       "b",
       "a\r\nb",
       "a\xE2\x80\xA9"
       "b"},
      {VEXU_DEVICE_MAV_SECURE, 210, "a\n\rb", "a\n\rb", "a\n\rb"},
      {VEXU_DEVICE_MAV_LIST, 12, "a\nb", "a\r\nb", "a\r\nb"},
      {VEXU_DEVICE_MAV_LIST, 12, "a\r\nb\nc", "a\r\nb\nc", "a\r\nb\nc"},
      {VEXU_DEVICE_MAV_SECURE, 0x210,
       "a\xE2\x80\xA9"
       "b\nc",
       "a\xE2\x80\xA9"
       "b\nc",
       "a\xE2\x80\xA9"
       "b\nc"},
  };
  Make();
  for (const auto& row : cases) {
    phone(kId).Set(Platform(row.type, row.platform));
    for (const uint64_t uid : notes().table().Uids()) notes().table().Delete(uid);
    notes().Put(row.phone);
    ContentClient client(kId, CA_CONTENT_NOTES);
    const Item item = client.List().items.at(0);
    const std::string read = Read(client, item);
    EXPECT_EQ(read, row.read) << row.platform << " " << row.phone;
    ASSERT_EQ(Write(client, qvapi::FromUtf8(read), item), QV_OK);
    client.Commit();
    EXPECT_EQ(PhoneTexts().at(0), row.written) << row.platform << " " << row.phone;
  }
}

TEST_F(SmartphoneNotes, BytesThatAreNotUtf8ReadAsNoText) {
  Make();
  notes().Put("caf\xE9");
  ContentClient client(kId, CA_CONTENT_NOTES);
  const Item item = client.List().items.at(0);
  EXPECT_EQ(Read(client, item), "(none)");

  // A note has no Versit form, and nothing is read into its record as if it had.
  struct {
    CA_DATA_NOTE note;
    BYTE behind[16];
  } padded{{CA_DATA_NOTE_SIZE}, {}};
  std::fill(std::begin(padded.behind), std::end(padded.behind), 0xA5);
  EXPECT_EQ(client.Read(item, CA_READ_DEFAULT, CA_DATA_FORMAT_VERSIT, &padded.note),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_THAT(padded.behind, testing::Each(0xA5));
  EXPECT_THAT(Journal("DBCMD_READ_ITEM"), IsEmpty());
}

// A missing text is told before a wrong size, but a record too short to hold one is refused unread.
TEST_F(SmartphoneNotes, ARecordWithoutTextIsToldSoFirst) {
  Make();
  ContentClient client(kId, CA_CONTENT_NOTES);
  const qvapi::Bstr text(QVTEXT("a"));
  const struct {
    DWORD size;
    BSTR text;
    QVRESULT result;
  } cases[] = {{CA_DATA_NOTE_SIZE, nullptr, QV_ERR_INVALID_POINTER},
               {CA_DATA_NOTE_SIZE + 4, nullptr, QV_ERR_INVALID_POINTER},
               {CA_DATA_NOTE_SIZE + 4, text.get(), QV_ERR_INVALID_PARAMETER}};
  for (const auto& row : cases) {
    struct {
      CA_DATA_NOTE note;
      DWORD more;
    } record{{row.size, row.text}, 0};
    EXPECT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &record.note), row.result) << row.size;
  }
  // A record that ends before the text: only its size word is there to read.
  for (DWORD size : {DWORD{0}, DWORD{4}, DWORD{CA_DATA_NOTE_SIZE - 1}}) {
    const auto record = std::make_unique<DWORD>(size);
    EXPECT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, record.get()), QV_ERR_INVALID_PARAMETER)
        << size;
  }
  EXPECT_THAT(client.Commit().items, IsEmpty());
}

TEST_F(SmartphoneNotes, TheCapabilityIsTheSameForEveryPhone) {
  Make();
  const auto folder = sandbox_.app_data() / "Dromo" / "AB";
  std::filesystem::create_directories(folder);
  const std::string document = ContentClient(kId, CA_CONTENT_NOTES).Capability();
  EXPECT_THAT(document, testing::HasSubstr("<max_length>unlimited</max_length>"));
  EXPECT_THAT(document, testing::HasSubstr("<max_item_count>unlimited</max_item_count>"));
  EXPECT_TRUE(std::filesystem::exists(folder / "HLVX_NotesContCapability_43_10.xml"));
  EXPECT_THAT(Journal("GetDeviceInfo"), IsEmpty());
}

}  // namespace
}  // namespace qvtest
