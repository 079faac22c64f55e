// What the notes of both families share.
#include "content/core/notes_common.h"

#include "frame/exports/error.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;

TEST(NotesCommon, TheDocumentShowsLimitsOrTheirAbsence) {
  EXPECT_THAT(ToUtf8(BuildNotesCapability(3000, 0)),
              testing::StartsWith(
                  "<content_capability><content_type ID=\"CA_TARGET_NOTES\" value=\"3\"/>"
                  "<content_capability_version>1.0.0.0</content_capability_version>"
                  "<field_data><field_type ID=\"TEXT\" value=\"1\">"
                  "<empty_field_allowed>false</empty_field_allowed><max_length>3000</max_length>"
                  "</field_type></field_data>"
                  "<content_capacity><max_item_count>0</max_item_count></content_capacity>"
                  "</content_capability>"));
  const std::string unlimited = ToUtf8(BuildNotesCapability(std::nullopt, std::nullopt));
  EXPECT_THAT(unlimited, testing::HasSubstr("<empty_field_allowed>false</empty_field_allowed>"
                                            "<!--maximum length is not defined-->"
                                            "<max_length>unlimited</max_length>"));
  EXPECT_THAT(unlimited, testing::HasSubstr("<max_item_count>unlimited</max_item_count>"));
}

TEST(NotesCommon, OnlyAnEmptyNoteRecordMayBeRead) {
  CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
  EXPECT_EQ(Guard([&] { CheckNoteReadFormat(note); }), QV_OK);

  // A Versit record's size word would fit in the note, whose neighbours must stay untouched.
  struct {
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
    DWORD behind = 0xA5A5A5A5;
  } guarded;
  EXPECT_EQ(Guard([&] { CheckNoteReadFormat(ItemData(DataFormat::kVersit, &guarded.note)); }),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(guarded.behind, 0xA5A5A5A5);
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
  EXPECT_EQ(Guard([&] { CheckNoteReadFormat(ItemData(DataFormat::kRecord, &versit)); }),
            QV_ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace qvtest
