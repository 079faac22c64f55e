// The short messages of a feature phone whose messages are reached by numbered requests: folders of
// numbered locations, each holding one segment of a message.
//
// Functions refuse with the statuses of peers/ruq_sms.h, and a refusal changes nothing. Any thread
// may call them.
#pragma once

#include <qvapi/content_records.h>

#include <optional>

#include "peers/ruq_sms.h"
#include "simulator/core/phone/phone.h"
#include "simulator/core/sms/pieces.h"

namespace qvsim {

struct SmsFolder {
  BYTE code = 0;
  String name;
};

// One segment as the phone keeps it. The concatenation comes from the header of its user data.
struct SmsSegment {
  BYTE folder = RUQ_SMS_FOLDER_INBOX;
  WORD location = 0;  // From 1.
  BYTE type = RUQ_SMS_TYPE_DELIVER;
  BYTE status = RUQ_SMS_STATUS_READ;
  BYTE first_octet = RUQ_SMS_SINGLE;
  BYTE scheme = 0;
  BYTE message_reference = 0;
  Bytes time_stamp;                  // Of a received message.
  std::optional<CA_DATA_DATE> date;  // Of one to be sent.
  Bytes party;                       // The address field of the other party; may be empty.
  Bytes centre;
  WORD user_data_length = 0;
  Bytes user_data;
  Bytes kept1, kept2;  // Runs of the phone's own that the message record carries.

  // Refuses a header that does not fit.
  std::optional<SmsConcatenation> Concatenation() const;
};

class SmsStore {
 public:
  explicit SmsStore(Phone& phone);

  // The phone's own folders first, then the user's in the order of their codes.
  std::vector<SmsFolder> Folders();
  bool HasFolder(BYTE code);

  // A user folder gets the code asked for when that is a free user code, else the lowest free code
  // from RUQ_SMS_FIRST_USER_FOLDER; the setting "sms.folders_renumbered" makes it always the
  // latter. A name that is taken is refused.
  BYTE CreateFolder(StringView name, BYTE asked = 0);

  // Only a user folder can go, with the segments that it holds.
  void DeleteFolder(BYTE code);

  // In the order in which the segments came. Refuses an unknown folder.
  std::vector<WORD> Locations(BYTE folder);
  std::optional<SmsSegment> At(BYTE folder, WORD location);

  // Stores at the segment's location, or with 0 at the lowest free one, and answers where. Refuses
  // an unknown folder, a location that is taken and a full memory.
  WORD Put(SmsSegment segment);
  bool Delete(BYTE folder, WORD location);

  // What was sent, oldest first.
  void RecordSent(const SmsSegment& segment);
  std::vector<SmsSegment> Sent();

  // Each one differs from the last.
  WORD NextReference();

  // Segments that arrive from the network: stored in the inbox, unread, and each announced. Do not
  // hold the phone's lock.
  void Receive(std::vector<SmsSegment> segments);

  // What the phone tells when its store has changed otherwise, such as when it has filled up.
  void AnnounceStoreEvent();

 private:
  void Announce(const SmsSegment& segment);

  Phone& phone_;
  Database& database_;
};

SmsStore& SmsStoreOf(Phone& phone);

}  // namespace qvsim
