#pragma once

#include "simulator/core/pim/messages.h"
#include "simulator/core/versit/items.h"
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {

using qvapi::ToUtf8;
using qvsim::Bytes;

// An SMS record that owns what it points to.
class SmsRecord {
 public:
  SmsRecord(DWORD status, StringView text, StringView address, CA_DATA_DATE date)
      : text_(text), address_(address) {
    record_.status = status;
    record_.length = static_cast<DWORD>(text_.size() * sizeof(WCHAR));
    record_.data = reinterpret_cast<BYTE*>(text_.data());
    if (!address.empty()) {
      entry_ = {CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, address_.get()};
      record_.address_count = 1;
      record_.addresses = &entry_;
    }
    record_.date = date;
  }

  CA_DATA_MESSAGE* get() { return &record_; }

 private:
  String text_;
  qvapi::Bstr address_;
  CA_MESSAGE_ADDRESS entry_{};
  CA_DATA_MESSAGE record_{CA_DATA_MESSAGE_SIZE};
};

// A folder of a tree, flattened: "id attributes path".
using FolderRows = std::vector<std::string>;

class SmartphoneMessagesTest : public SmartphoneTest {
 protected:
  static constexpr CA_DATA_DATE kDate = {CA_DATA_DATE_SIZE, 2010, 5, 1, 12, 0, 0};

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
