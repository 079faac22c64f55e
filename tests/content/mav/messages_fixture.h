/*
 * Gives the message tests a phone's SMS and MMS stores and turns what they hold into short text
 * rows and plain values that matchers can compare. Messages are built as vMessages on the way in
 * and parsed again on the way out. Folder trees are flattened, and an MMS read is copied into
 * MmsRead. These helpers release the library's memory before they return, so a test keeps nothing
 * that points into it.
 */
#pragma once

#include "simulator/core/pim/messages.h"
#include "simulator/core/versit/items.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {

using qvapi::ToUtf8;
using qvsim::Bytes;

// A folder of a tree, flattened: "id attributes path".
using FolderRows = std::vector<std::string>;

class SmartphoneMessagesTest : public SmartphoneTest {
 protected:
  qvsim::SmartphoneSms& sms() { return phone(kId).Store<qvsim::SmartphoneSms>(); }
  qvsim::SmartphoneMms& mms() { return phone(kId).Store<qvsim::SmartphoneMms>(); }

  // The text goes in as UTF-16 bytes, which SmsOnPhone() turns back. The date is always the same,
  // so two messages differ by status, text and address alone.
  static Bytes VMessage(DWORD status, StringView text, StringView address = QVTEXT("+4912345")) {
    const qvsim::versit::Message message{
        .status = status,
        .data = std::string(qvsim::AsChars(qvsim::ToUtf16(text))),
        .addresses = {{CA_MESSAGE_ADDRESS_NUMBER, String(address)}},
        .date = {2010, 5, 1, 12}};
    return qvsim::ToBytes(qvsim::versit::Write(qvsim::versit::ToObject(message)));
  }

  static qvsim::versit::Message Parsed(const qvsim::PimItem& item) {
    return qvsim::versit::ReadMessage(qvsim::AsChars(item.body));
  }

  // What the phone holds, as "folder: status text" of each message.
  std::vector<std::string> SmsOnPhone() {
    std::vector<std::string> rows;
    for (const qvsim::PimItem& item : sms().Items()) {
      const qvsim::versit::Message message = Parsed(item);
      // A row reads like "Inbox: 1411 two", with the status as four hexadecimal digits.
      rows.push_back(ToUtf8(sms().FolderPath(item.folder)) + ": " +
                     ToUtf8(qvapi::ToHex(message.status, 4)) + " " +
                     ToUtf8(qvsim::FromUtf16(qvsim::ToBytes(message.data))));
    }
    return rows;
  }

  // The handler knows the phone's items only from its first refresh.
  static void Refreshed(ContentClient& client) { Folders(client.connection(), CA_LIST_PHONE); }

  static FolderRows Folders(CAHANDLE connection, DWORD options) {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    const QVRESULT result = CAGetFolderInfo2(connection, options, &root);
    // A failure becomes a row of its own, so a test that compares rows shows the error code
    // instead of an empty list.
    if (result != QV_OK) return {"failed " + ToUtf8(qvapi::ToHex(result, 8))};
    FolderRows rows;
    Flatten(root, rows);
    CAFreeFolderInfoStructure(&root);
    return rows;
  }

 private:
  static void Flatten(const CA_FOLDER_INFO& folder, FolderRows& rows) {
    // A folder comes before its subfolders. A null path is printed as nothing, so an unfilled root
    // gives "0 000 " with its trailing space.
    rows.push_back(ToUtf8(qvapi::ToHex(folder.folder_id)) + " " +
                   ToUtf8(qvapi::ToHex(folder.attributes, 3)) + " " +
                   (folder.path ? ToUtf8(folder.path) : ""));
    for (DWORD i = 0; i < folder.subfolder_count; ++i) Flatten(folder.subfolders[i], rows);
  }
};

// What a read of an MMS gives, in comparable form.
struct MmsRead {
  QVRESULT result;
  DWORD status = 0;
  std::vector<std::string> addresses;  // "kind address"
  std::string date;
  Bytes pdu;
};

inline MmsRead ReadMms(ContentClient& client, const Item& item, DWORD options) {
  CA_DATA_MMS message{CA_DATA_MMS_SIZE};
  // Values in braces are evaluated from left to right, so the status is taken after the read has
  // filled the message. Swapping the two would give the status from before the read.
  MmsRead read{client.Read(item, options, CA_DATA_FORMAT_RECORD, &message), message.status};
  for (BYTE i = 0; i < message.address_count; ++i) {
    read.addresses.push_back(std::to_string(message.addresses[i].kind) + " " +
                             ToUtf8(message.addresses[i].address));
  }
  const CA_DATA_DATE& date = message.date;
  read.date = std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
              std::to_string(date.day) + " " + std::to_string(date.hour) + ":" +
              std::to_string(date.minute) + ":" + std::to_string(date.second);
  // The bytes are copied before the release below. A read that gives no PDU has length 0 and
  // leaves the copy empty.
  read.pdu.assign(message.data, message.data + message.length);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
  return read;
}

}  // namespace qvtest
