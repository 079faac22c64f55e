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
      rows.push_back(ToUtf8(sms().FolderPath(item.folder)) + ": " +
                     ToUtf8(qvapi::ToHex(message.status, 4)) + " " +
                     ToUtf8(qvsim::FromUtf16(qvsim::ToBytes(message.data))));
    }
    return rows;
  }

  // The handler knows the phone's folders only from its first refresh.
  static void Refreshed(ContentClient& client) { Folders(client.connection(), CA_LIST_PHONE); }

  static FolderRows Folders(CAHANDLE connection, DWORD options) {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    const QVRESULT result = CAGetFolderInfo2(connection, options, &root);
    if (result != QV_OK) return {"failed " + ToUtf8(qvapi::ToHex(result, 8))};
    FolderRows rows;
    Flatten(root, rows);
    CAFreeFolderInfoStructure(&root);
    return rows;
  }

 private:
  static void Flatten(const CA_FOLDER_INFO& folder, FolderRows& rows) {
    rows.push_back(ToUtf8(qvapi::ToHex(folder.folder_id)) + " " +
                   ToUtf8(qvapi::ToHex(folder.attributes, 3)) + " " +
                   (folder.path ? ToUtf8(folder.path) : ""));
    for (DWORD i = 0; i < folder.subfolder_count; ++i) Flatten(folder.subfolders[i], rows);
  }
};

}  // namespace qvtest
