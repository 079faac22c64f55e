// An application's side of content access, in values that compare and print.
#pragma once

#include <qvapi/content.h>

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/owners.h"
#include "tests/support/signal.h"

namespace qvtest {

// A field of a contact, in UTF-8. A date is "1980-5-17 8:30", a postal address its seven parts
// joined by ";", and a picture its bytes.
struct Field {
  DWORD sub_type = 0;
  std::string value;
  DWORD position = 0;  // Not compared.

  bool operator==(const Field& other) const {
    return sub_type == other.sub_type && value == other.value;
  }
  friend std::ostream& operator<<(std::ostream& out, const Field& field) {
    return out << field.sub_type << "=" << field.value;
  }
};

using Fields = std::vector<Field>;

Fields FieldsOf(const CA_DATA_CONTACT& contact);

// A contact's record that owns what it points to.
class ContactRecord {
 public:
  explicit ContactRecord(const Fields& fields);
  ContactRecord(const ContactRecord&) = delete;

  CA_DATA_CONTACT* get() { return &record_; }
  CA_FIELD_DATA FieldRecord(const Field& field);  // It lasts as long as this object.

 private:
  BSTR Keep(std::string_view text);

  CA_DATA_CONTACT record_{CA_DATA_CONTACT_SIZE};
  std::vector<CA_FIELD_DATA> lists_[4];
  std::vector<qvapi::Bstr> texts_;
  std::deque<CA_DATA_DATE> dates_;
  std::deque<CA_POSTAL_ADDRESS> addresses_;
  std::deque<std::string> picture_bytes_;
  std::deque<CA_PICTURE_DATA> pictures_;
};

// The date of the messages that tests write, unless they say otherwise.
inline constexpr CA_DATA_DATE kNoon = {CA_DATA_DATE_SIZE, 2010, 5, 1, 12, 0, 0};

// A message's record that owns what it points to.
class MessageRecord {
 public:
  explicit MessageRecord(DWORD status, qvapi::StringView text = {}, qvapi::StringView address = {},
                         CA_DATA_DATE date = kNoon);
  MessageRecord(const MessageRecord&) = delete;

  CA_DATA_MESSAGE* get() { return &record_; }

 private:
  qvapi::String text_;
  qvapi::Bstr address_;
  CA_MESSAGE_ADDRESS entry_{};
  CA_DATA_MESSAGE record_{CA_DATA_MESSAGE_SIZE};
};

// An entry of an ID list or of a commit's results, and a reference. By default, a new item's.
struct Item {
  DWORD folder_id = 0;
  DWORD item_id = 0;
  std::optional<CA_ITEM_ID> id;
  QVRESULT result = QV_OK;

  CA_ID_LIST_ENTRY Entry() const;  // It points into this object.
  std::string HexId() const;       // Like "18 05 00 ...".
  Item ByLocalId() const { return {folder_id, item_id}; }
};

struct ItemsAnswer {
  std::vector<QVRESULT> results() const;

  QVRESULT result = QV_OK;
  std::vector<Item> items;
};

// A listener that cancels each listing at its reports of progress, and raises `asked` once its
// answer is in. It is heard on a thread of the library, so a listing goes on for a while before it
// ends: a test holds the phone until `asked`. The library calls its listeners in the order of their
// registration, so a second one tells that the first has answered.
class ListingCanceller {
 public:
  QVRESULT Register(CAHANDLE connection) {
    const QVRESULT result = CARegisterNotifyIF(connection, CA_REGISTER, &canceller_);
    return QV_FAILED(result) ? result : CARegisterNotifyIF(connection, CA_REGISTER, &witness_);
  }
  QVRESULT Unregister(CAHANDLE connection) {
    CARegisterNotifyIF(connection, CA_UNREGISTER, &witness_);
    return CARegisterNotifyIF(connection, CA_UNREGISTER, &canceller_);
  }

  Signal asked;

 private:
  struct Canceller final : ICANotify {
    QVRESULT QVCALL Notify(DWORD type, DWORD, CA_ID_LIST_ENTRY*) override {
      return type == CA_NOTIFY_PROGRESS ? QV_ERR_CANCELLED : QV_OK;
    }
  };
  struct Witness final : ICANotify {
    explicit Witness(Signal& answered) : answered(answered) {}
    QVRESULT QVCALL Notify(DWORD type, DWORD, CA_ID_LIST_ENTRY*) override {
      if (type == CA_NOTIFY_PROGRESS) answered.Raise();
      return QV_OK;
    }
    Signal& answered;
  };
  Canceller canceller_;
  Witness witness_{asked};
};

// A connection with one operation. What prepares a test throws when it fails; the rest answers the
// library's code.
class ContentClient {
 public:
  // Lists the folders too, unless told not to.
  ContentClient(const WCHAR* device_id, DWORD options, bool list_folders = true);
  ContentClient(const ContentClient&) = delete;
  ~ContentClient();

  // The same for a test that faults the connection: nothing, and the library's code in `result`,
  // where the constructor would throw.
  static std::unique_ptr<ContentClient> Open(const WCHAR* device_id, DWORD options,
                                             QVRESULT& result);

  CAHANDLE connection() const { return connection_; }
  CAOPERATIONHANDLE operation() const { return operation_; }

  ItemsAnswer List(DWORD folder_id = 0, DWORD options = CA_LIST_DEFAULT);
  ItemsAnswer Commit();

  QVRESULT Read(const Item& item, DWORD options, DWORD format, void* data);
  QVRESULT Write(const Item& item, DWORD format, void* data);
  QVRESULT Delete(const Item& item);

  // A failure reads as one field of sub-type 0 (see FailedRead).
  Fields ReadContact(const Item& item, DWORD options = CA_READ_DEFAULT);
  QVRESULT WriteContact(const Fields& fields, const Item& item = {});

  std::string ReadVersit(const Item& item, DWORD options = CA_READ_DEFAULT);
  QVRESULT WriteVersit(std::string text, const Item& item = {});

  std::string Capability();  // The document, in UTF-8.

  // The folder's path in UTF-8, "(no text)" for a null one, or the failure as "0x" and its code in
  // hexadecimal.
  std::string FolderPath(DWORD folder_id);

 private:
  ContentClient() = default;
  QVRESULT Connect(const WCHAR* device_id, DWORD options, bool list_folders);
  void Disconnect();

  bool initialized_ = false;
  CAHANDLE connection_ = nullptr;
  CAOPERATIONHANDLE operation_ = nullptr;
};

Fields FailedRead(QVRESULT result);

}  // namespace qvtest
