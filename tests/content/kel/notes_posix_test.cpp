// What the library reports of a feature phone's notes, which only the Linux layer lets a test hear.
#include "tests/content/kel/calendar_fixture.h"
#include "tests/support/failure_origins.h"

namespace qvtest {
namespace {

using KelNotesReportTest = KelCalendarTest;

// The operation buffer answers a read's failure as its code; the export's report still names the
// line that raised it: here the look-up of a local id that no listing gave.
TEST_F(KelNotesReportTest, AReadsAnsweredFailureIsReportedFromWhereItWasRaised) {
  Make();
  ContentClient client(kId, CA_CONTENT_NOTES);
  CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
  const CA_ID_LIST_ENTRY unlisted{.size = sizeof(CA_ID_LIST_ENTRY), .item_id = 7};
  ASSERT_EQ(CAReadItem(client.operation(), &unlisted, CA_READ_PHONE, CA_DATA_FORMAT_RECORD, &note),
            QV_ERR_INVALID_PARAMETER);
  const std::vector<std::string> reports = LatestFailureReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_THAT(reports.back(), testing::HasSubstr("content/core/connection.cpp:"));
}

}  // namespace
}  // namespace qvtest
