// A feature phone's notes.
#include "tests/content/kel/calendar_fixture.h"

namespace qvtest {
namespace {

class KelNotesTest : public KelCalendarTest {
 protected:
  // The text of a note as read, or the failure.
  static std::string ReadText(ContentClient& client, const Item& item, DWORD options) {
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
    if (const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &note)) {
      return "failed " + std::to_string(result);
    }
    std::string text = note.text ? qvapi::ToUtf8(note.text) : "null";
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &note);
    return text;
  }

  static QVRESULT WriteText(ContentClient& client, const Item& item, std::string_view text) {
    const qvapi::Bstr owned(qvapi::FromUtf8(text));
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE, owned.get()};
    return client.Write(item, CA_DATA_FORMAT_RECORD, &note);
  }
};

TEST_F(KelNotesTest, LinesAndSpacesTakeThePCsFormOnceAndStayThatWay) {
  Make();
  Seed(0, RUQ_CAL_STORE_NOTES, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("a\nb\u00A0c"))});
  Seed(0, RUQ_CAL_STORE_NOTES, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT(""))});
  ContentClient client(kId, CA_CONTENT_NOTES);
  const ItemsAnswer listed = client.List();
  ASSERT_THAT(listed.items, SizeIs(2));
  EXPECT_EQ(ReadText(client, listed.items[0], CA_READ_PHONE), "a\r\nb c");
  EXPECT_EQ(ReadText(client, listed.items[1], CA_READ_PHONE), "null");
  for (const DWORD options : {CA_READ_DEFAULT, CA_READ_PHONE}) {
    // Whatever the caller left in the record is neither kept nor released.
    qvapi::String left = QVTEXT("left");
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE, left.data()};
    ASSERT_EQ(client.Read(listed.items[1], options, CA_DATA_FORMAT_RECORD, &note), QV_OK);
    EXPECT_EQ(note.text, nullptr) << options;
  }

  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(WriteText(client, listed.items[0], ReadText(client, listed.items[0], CA_READ_PHONE)),
              QV_OK);
    ASSERT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  }
  EXPECT_EQ(ReadText(client, listed.items[0], CA_READ_PHONE), "a\r\nb c");
  EXPECT_EQ(ReadText(client, listed.items[0], CA_READ_DATABASE_ONLY), "a\r\nb c");
}

TEST_F(KelNotesTest, ANewNoteIsAddedAndMirrored) {
  Make();
  ContentClient client(kId, CA_CONTENT_NOTES);
  ASSERT_EQ(client.List().result, QV_OK);
  ASSERT_EQ(WriteText(client, {}, "Milk"), QV_OK);
  const ItemsAnswer written = client.Commit();
  ASSERT_THAT(written.results(), ElementsAre(QV_OK));
  EXPECT_EQ(Journal("RUQ_MSG_CAL_WRITE_ENTRY").at(0).Number("size"), 0u);
  EXPECT_EQ(qvapi::ToUtf8(Journal("RUQ_MSG_CAL_WRITE_ENTRY").at(0).Text("fields")),
            "0x102=3, 0x103=1, 0x101=0, 0x201=\"Milk\"");
  EXPECT_EQ(calendar().Count(RUQ_CAL_STORE_NOTES), 1u);
  EXPECT_EQ(ReadText(client, written.items[0], CA_READ_DATABASE_ONLY), "Milk");

  // A note without a text is refused before it is buffered.
  CA_DATA_NOTE empty{CA_DATA_NOTE_SIZE};
  EXPECT_EQ(client.Write({}, CA_DATA_FORMAT_RECORD, &empty), QV_ERR_INVALID_PARAMETER);
}

TEST_F(KelNotesTest, ANoteIsReadIntoItsOwnRecordAlone) {
  Make();
  Seed(0, RUQ_CAL_STORE_NOTES, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("Gate code"))});
  ContentClient client(kId, CA_CONTENT_NOTES);
  const ItemsAnswer listed = client.List();
  ASSERT_THAT(listed.items, SizeIs(1));
  for (const DWORD options : {CA_READ_DEFAULT, CA_READ_PHONE}) {
    struct {
      CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
      DWORD behind[2] = {0xA5A5A5A5, 0xA5A5A5A5};
    } guarded;
    const CA_ID_LIST_ENTRY entry = listed.items[0].Entry();
    EXPECT_EQ(CAReadItem(client.operation(), &entry, options, CA_DATA_FORMAT_VERSIT, &guarded.note),
              QV_ERR_INVALID_PARAMETER);
    EXPECT_THAT(guarded.behind, ElementsAre(0xA5A5A5A5, 0xA5A5A5A5));
  }
}

TEST_F(KelNotesTest, ADatabaseThatFailsEndsTheListingUnlessItAloneWasAsked) {
  Make();
  Seed(0, RUQ_CAL_STORE_NOTES, 1, {PhoneText(RUQ_CAL_FIELD_TEXT1, QVTEXT("One"))});
  ContentClient client(kId, CA_CONTENT_NOTES);
  qvsim::ClearJournal();
  On("DBCMD_GET_ID_LIST").Fail(QV_ERR_BUSY);
  EXPECT_EQ(client.List(0, CA_LIST_DATABASE_FIRST).result, QV_ERR_BUSY);
  EXPECT_THAT(Journal("RUQ_MSG_CAL_LIST_IDS"), IsEmpty());
  On("DBCMD_GET_ID_LIST").Fail(QV_ERR_BUSY);
  const ItemsAnswer stored = client.List(0, CA_LIST_DATABASE_ONLY);
  EXPECT_EQ(stored.result, QV_OK);
  EXPECT_THAT(stored.items, IsEmpty());
  EXPECT_THAT(client.List(0, CA_LIST_DATABASE_FIRST).items, SizeIs(1));
}

TEST_F(KelNotesTest, TheDocumentTellsTheLastLimitOfTheText) {
  Make({{"calendar.note_text_limits", "0x111,500, 0x113,20, 0x111,3000"},
        {"calendar.notes.capacity", 150}});
  const std::filesystem::path cache = MakeCacheFolder();
  const std::string document = ContentClient(kId, CA_CONTENT_NOTES).Capability();
  EXPECT_THAT(document, HasSubstr("<max_length>3000</max_length>"));
  EXPECT_THAT(document, HasSubstr("<max_item_count>150</max_item_count>"));
  EXPECT_TRUE(exists(cache / "HLVX_NotesContCapability_43_10.xml"));

  std::filesystem::remove(cache / "HLVX_NotesContCapability_43_10.xml");
  phone(kId).Set({{"calendar.note_text_limits", ""}});
  EXPECT_THAT(ContentClient(kId, CA_CONTENT_NOTES).Capability(),
              HasSubstr("<max_length>0</max_length>"));
}

}  // namespace
}  // namespace qvtest
