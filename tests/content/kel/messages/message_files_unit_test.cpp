#include "content/kel/messages/message_files.h"

#include <gmock/gmock.h>

#include "frame/failure.h"

namespace qvtest {
namespace {

using namespace qvapi;

CA_DATA_DATE Date(WORD year, BYTE month, BYTE day) {
  return {CA_DATA_DATE_SIZE, year, month, day, 12, 0, 0};
}

TEST(MessageFilesTest, FoldersHaveTheirNumbersOrTheirCodesInHexadecimal) {
  EXPECT_EQ(FolderText(3), QVTEXT("3"));
  EXPECT_EQ(FolderText(6), QVTEXT("6"));
  EXPECT_EQ(FolderText(0xFF0B), QVTEXT("b"));
  EXPECT_EQ(FolderText(0xFF1C), QVTEXT("1c"));
}

TEST(MessageFilesTest, AStoredNameIsReadAfterItsSubfolder) {
  const StoredName sms =
      ParseStoredName(QVTEXT("b\\0000002a390d71c0002a21000040000000302000000"), MessageKind::kSms);
  EXPECT_EQ(sms.message_id, 0x2Au);
  EXPECT_EQ(sms.status, kStatusUnread);
  EXPECT_EQ(sms.segment.reference, 0x2A);
  EXPECT_EQ(sms.segment.count, 3);
  EXPECT_EQ(sms.segment.number, 2);
  // A backslash further on is no sub-folder's.
  EXPECT_EQ(WithoutSubfolder(QVTEXT("abcde\\x")), QVTEXT("abcde\\x"));
  EXPECT_EQ(WithoutSubfolder(QVTEXT("abcd\\x")), QVTEXT("x"));

  // Too short for its fields, or with a status that the reader does not keep.
  EXPECT_EQ(
      ParseStoredName(QVTEXT("0000002a390d71c0002a2100004000000"), MessageKind::kSms).message_id,
      0u);
  EXPECT_EQ(
      ParseStoredName(QVTEXT("0000002a390d71c0002a21000070000000101000000"), MessageKind::kSms)
          .status,
      kStatusRead);
  EXPECT_EQ(ReadStatus(QVTEXT("0000002a390d71c0002a21000060000000101000000")), kStatusRead);
  EXPECT_EQ(
      ParseStoredName(QVTEXT("0000002a390d71c0000011000070000000000000000"), MessageKind::kMms)
          .status,
      kStatusToSend);
}

TEST(MessageFilesTest, TheNamesTimeHasNoZone) {
  const CA_DATA_DATE date = ParseNameTime(QVTEXT("00000001390d71c0"));
  EXPECT_EQ(date.year, 2010);
  EXPECT_EQ(date.month, 5);
  EXPECT_EQ(date.hour, 12);
  EXPECT_EQ(ParseNameTime(QVTEXT("0000000100000000")).year, 0);
}

TEST(MessageFilesTest, AnExchangeNameTellsTheFolderStatusSegmentAndAddress) {
  ExchangeName fields{.folder_number = CA_MESSAGE_FOLDER_DRAFTS,
                      .date = Date(2010, 5, 1),
                      .address = QVTEXT("+4912345")};
  EXPECT_EQ(MakeExchangeName(fields), QVTEXT("00000005390d71c000002100050000000101000008+4912345"));

  // A date that the phone's count of seconds cannot hold is no date.
  fields.date = Date(1979, 12, 31);
  EXPECT_EQ(MakeExchangeName(fields).substr(8, 8), QVTEXT("00000000"));
  fields.date = Date(1985, 1, 1);
  EXPECT_EQ(MakeExchangeName(fields).substr(8, 8), QVTEXT("09694d40"));

  // Only the first digit of a long address's length has room.
  fields.address = QVTEXT("+99956789123456789123");
  EXPECT_EQ(MakeExchangeName(fields).substr(41), QVTEXT("1+99956789123456789123"));

  // An address that would lead elsewhere is left out.
  fields.kind = MessageKind::kMms;
  fields.address = QVTEXT("x/y");
  EXPECT_EQ(MakeExchangeName(fields).size(), 42u);
}

TEST(MessageFilesTest, AHeaderMustHoldItsWholePdu) {
  Bytes file(176 + 3);
  file[1] = 2;
  file[7] = 3;
  file[11] = 176 + 3;
  file[94 + 1] = 'A';
  const MessageFile read = ReadMessageFile(file);
  EXPECT_EQ(read.pdu.size(), 3u);
  EXPECT_EQ(read.address, QVTEXT("A"));

  const auto fails = [](const Bytes& bytes) {
    try {
      ReadMessageFile(bytes);
    } catch (const Failure& failure) {
      return failure.code();
    }
    return QV_OK;
  };
  Bytes cut(file.begin(), file.end() - 1);
  EXPECT_EQ(fails(cut), QV_ERR_MESSAGE_UNREADABLE);
  Bytes lying = file;
  lying[7] = 0xFF;
  lying[4] = 0xFF;  // So large that adding the header would overflow.
  lying[8] = 0xFF;
  EXPECT_EQ(fails(lying), QV_ERR_MESSAGE_UNREADABLE);
  EXPECT_EQ(fails({}), QV_ERR_MESSAGE_UNREADABLE);
  Bytes other = file;
  other[1] = 1;
  EXPECT_EQ(fails(other), QV_ERR_NOT_SUPPORTED);
}

}  // namespace
}  // namespace qvtest
