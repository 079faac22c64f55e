// The message store of a feature phone that keeps each SMS segment and each MMS as a file in a
// numbered folder below its message folder, and takes new ones from an exchange folder.
//
// Functions refuse with the statuses of peers/ruq_file_messages.h, and a refusal changes nothing.
// Any thread may call them.
#pragma once

#include <array>
#include <map>

#include "peers/ruq_file_messages.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

inline constexpr WCHAR kSmsKind = '2';
inline constexpr WCHAR kMmsKind = '1';

// The fields that a stored file's name and header carry.
struct MessageFileFields {
  WCHAR kind = kSmsKind;
  BYTE folder = 1;
  uint32_t seconds = 0;  // Since 1980, without a zone; 0 for none.
  BYTE status = 5;
  BYTE reference = 0;
  BYTE count = 1;
  BYTE number = 1;
  String address;  // For the header; at most 40 characters.
};

// A stored message file.
struct StoredMessage {
  DWORD message_id = 0;
  MessageFileFields fields;
  String path;
};

// What an SMS PDU says, as this phone reads it.
struct ParsedSms {
  BYTE first_octet = 0;
  bool is_submit = false;
  BYTE reference = 0;  // The TP-MR of a SUBMIT.
  String address;      // An international number begins with "+".
  BYTE scheme = 0;
  BYTE user_data_length = 0;
  Bytes user_data;  // As it stands, header included.
  std::optional<std::array<BYTE, 3>> concatenation;
};

// Refuses a PDU that is cut short or is neither a DELIVER nor a SUBMIT.
ParsedSms ParseSmsPdu(ByteView pdu);

class FileMessageStore {
 public:
  explicit FileMessageStore(Phone& phone);

  // Whether the phone keeps its messages so.
  bool Serves() const;
  String MessagesFolder() const;  // Ends with a backslash.
  String FolderPath(BYTE code) const;

  // 1 to 6 and the user's, in the order of their codes.
  std::vector<std::pair<BYTE, String>> Folders();
  // Without a code, the first that is free.
  BYTE CreateFolder(StringView name, BYTE code = 0);
  void DeleteFolder(BYTE code);
  void RenameFolder(BYTE code, StringView name);

  // Files what the exchange folder holds. A message to be sent is sent, and kept among the sent.
  void Import();

  // A message goes with all of its segments.
  void DeleteMessage(DWORD message_id);
  void MarkRead(DWORD message_id);
  BYTE NextReference();

  // A message arrives, or a report of one that was sent: the phone files it and tells the message
  // library. Answers its message id. Do not hold the phone's lock.
  DWORD Receive(const MessageFileFields& fields, ByteView pdu);
  void ReportStatus(WCHAR kind, DWORD message_id);

  // The phone's store has changed in a way that it tells no message of.
  void RaiseStoreEvent();

  // For samples and tests: stores a file as the phone would, and answers its message id.
  DWORD Put(const MessageFileFields& fields, ByteView pdu, StringView subfolder = {});
  std::vector<StoredMessage> Messages(BYTE folder);

  static String StoredName(DWORD message_id, const MessageFileFields& fields);
  static Bytes MessageFile(ByteView pdu, StringView address);

 private:
  // The user's folders by their codes, as the phone's message settings name them.
  String UserFolderNamesPath() const;
  std::map<BYTE, String> UserFolders();
  void PutUserFolders(const std::map<BYTE, String>& folders);

  std::vector<StoredMessage> Segments(DWORD message_id);
  std::optional<StoredMessage> Parse(StringView folder, StringView name);

  Phone& phone_;
};

FileMessageStore& FileMessagesOf(Phone& phone);

// Messages of the samples, the same ones for each index: a third of them long and a quarter in
// UCS-2. A long one takes several files.
void PutSampleMessages(FileMessageStore& store, BYTE folder, size_t first, size_t count);

}  // namespace qvsim
