// The files in which a feature phone keeps its messages, one for each SMS segment or MMS, and the
// exchange files through which it takes new ones. Their names carry the fields by position; see
// docs/feature-phones.md.
#pragma once

#include <optional>

#include "content/core/types.h"
#include "content/kel/messages/segments.h"
#include "frame/bytes.h"

namespace qvapi {

// Message folder numbers. A user folder's is kUserFolderBase plus the phone's code for it; the
// code of any other is the number itself.
inline constexpr DWORD kUserFolderBase = 0xFF00;
constexpr bool IsUserFolderNumber(DWORD number) {
  return number > kUserFolderBase && number <= 0xFFFF;
}
constexpr BYTE FolderCodeOf(DWORD number) { return static_cast<BYTE>(number); }

// The high word of a message's uid above its folder number; the low word is the message id.
inline constexpr DWORD kMessageUidMark = 5;
constexpr Uid MessageUid(DWORD folder_number, DWORD message_id) {
  return MakeUid(kMessageUidMark << 16 | (folder_number & 0xFFFF), message_id);
}
constexpr DWORD FolderNumberOfUid(Uid uid) { return HighWord(uid) & 0xFFFF; }

// The name of the phone folder, below the message folder, that holds a folder's messages.
String FolderText(DWORD folder_number);

inline constexpr WCHAR kExchangeFolder[] = QVTEXT("exchange");

// What the SMS writers put in place of a missing address, and the readers take for none.
inline constexpr WCHAR kPlaceholderNumber[] = QVTEXT("+99956789123456789123");

enum class MessageKind : WCHAR { kMms = '1', kSms = '2' };

// Whether a file of a message folder is a stored message of that kind.
bool IsMessageFile(StringView name, MessageKind kind);

// The states of a stored message, as its name's status digit tells them.
inline constexpr BYTE kStatusSent = 2;
inline constexpr BYTE kStatusUnread = 4;
inline constexpr BYTE kStatusRead = 5;
inline constexpr BYTE kStatusDraft = 6;
inline constexpr BYTE kStatusToSend = 7;

// What the name of a stored message tells. A listing's name may begin with the sub-folder that
// holds the file, as "b\"; names are read after it.
struct StoredName {
  DWORD message_id = 0;
  BYTE status = kStatusRead;  // As a listing counts it (see ListedStatus).
  SmsSegmentLabel segment;    // SMS only.
};

// A damaged name reads as far as its fields go; a field that is no number reads as 0.
StoredName ParseStoredName(StringView name, MessageKind kind);

// The status that a read hands out: 2, 4 and 5 are kept, any other is read.
BYTE ReadStatus(StringView name);

// The message's time, which the name holds without a zone; an empty date when it holds none.
CA_DATA_DATE ParseNameTime(StringView name);

// The name without the sub-folder that a listing puts before it.
StringView WithoutSubfolder(StringView name);

// What a stored message file holds behind its header.
struct MessageFile {
  ByteView pdu;
  String address;  // Empty when the header names none.
};

// Throws QV_ERR_NOT_SUPPORTED for a header of another format, and QV_ERR_MESSAGE_UNREADABLE when
// the file holds no whole PDU.
MessageFile ReadMessageFile(ByteView contents);

// The name under which a message goes into the exchange folder, which tells the phone where to file
// it and how.
struct ExchangeName {
  MessageKind kind = MessageKind::kSms;
  DWORD folder_number = 0;
  CA_DATA_DATE date = {};
  BYTE status = kStatusRead;
  BYTE reference = 0;
  BYTE segment_count = 1;
  BYTE segment_number = 1;
  String address;
};

String MakeExchangeName(const ExchangeName& fields);

// The status that a written message is filed with.
BYTE WrittenStatus(DWORD folder_number, DWORD info_word);

}  // namespace qvapi
