// Buffering and committing, through the exports.
#include <future>

#include "content/core/operation_buffer.h"
#include "tests/content/core/test_content.h"
#include "tests/support/signal.h"

namespace qvtest {
namespace {

using testing::Each;

class CommitTest : public ContentCoreTest, public ICAOperationNotify {
 protected:
  QVRESULT QVCALL OperationState(DWORD kind, DWORD position, DWORD count, DWORD percent,
                                 DWORD) override {
    reports_.push_back({kind, position, count, percent});
    return on_report_();
  }

  void Listen(std::function<QVRESULT()> on_report) {
    on_report_ = std::move(on_report);
    ThrowIfFailed(CARegisterOperationNotifyIF(operation_, CA_REGISTER, this));
  }

  // Holds the phone at its n-th call of that name until the listener's cancel has arrived.
  void CancelDuring(std::string name, int position) {
    Listen([this] {
      arrived_.Await();
      heard_.Raise();
      return QV_ERR_CANCELLED;
    });
    content_->on_call = [=, this](const std::string& call) mutable {
      if (call != name || --position != 0) return QV_OK;
      content_->PostOperationProgress(1);
      arrived_.Raise();
      heard_.Await();
      return CARegisterOperationNotifyIF(operation_, CA_UNREGISTER, this);  // Waits for the answer.
    };
  }

  QVRESULT CreateFolder(const WCHAR* path) {
    CA_ID_LIST_ENTRY folder{};
    return CACreateFolder(operation_, &folder, path);
  }

  std::vector<std::array<DWORD, 4>> reports_;
  std::function<QVRESULT()> on_report_;
  Signal arrived_, heard_;
};

TEST_F(CommitTest, NewItemsKeepTheirTemporaryIdsAndGainIdentifiers) {
  Open();
  EXPECT_EQ(Write(Contact(QVTEXT("Ann"))), 0xFFFF0001);
  EXPECT_EQ(Write(Contact(QVTEXT("Bob"))), 0xFFFF0002);
  EXPECT_TRUE(content_->calls.empty());
  ASSERT_EQ(Commit(), QV_OK);

  EXPECT_THAT(content_->calls,
              ElementsAre("BeginCommit", "WriteItem", "WriteItem", "EndCommit", "CommitChanges"));
  EXPECT_THAT(Codes(), ElementsAre(QV_OK, QV_OK));
  EXPECT_EQ(results_[1].item_id, 0xFFFF0002);
  EXPECT_EQ(results_[1].id, MakeItemId(kPhone, ContentType::kContacts, 2));
  const CA_DATA_CONTACT& stored = content_->items.at(2).data().As<CA_DATA_CONTACT>();
  EXPECT_EQ(ViewOf(stored.general.fields[0].value.text), QVTEXT("Bob"));
  EXPECT_EQ(Write(Contact(QVTEXT("Cy"))), 0xFFFF0001);
}

TEST_F(CommitTest, ABadRecordGetsItsCodeAndChangesNothing) {
  Open();
  Owned<CA_DATA_CONTACT> contact = Contact(QVTEXT("Ann"));
  CA_ID_LIST_ENTRY entry{CA_ID_LIST_ENTRY_SIZE};
  const auto write = [&](DWORD options = 0, DWORD format = CA_DATA_FORMAT_RECORD) {
    return CAWriteItem(operation_, &entry, options, format, contact.get());
  };
  EXPECT_EQ(write(3), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(write(0, 4), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CADeleteItem(operation_, &entry, 0), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CADeleteField(operation_, &entry, 0, contact->general.fields), QV_ERR_NOT_SUPPORTED);
  contact->numbers.count = 1;
  EXPECT_EQ(write(), QV_ERR_INVALID_POINTER);
  contact->numbers.count = 0;
  CA_ITEM_ID id{};
  entry.id = &id;
  entry.id_length = 8;
  EXPECT_EQ(write(), QV_ERR_INVALID_PARAMETER);
  entry = {};
  EXPECT_EQ(write(), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(entry.item_id, 0u);

  CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE, 9, &entry};
  EXPECT_EQ(CACommitOperations(operation_, &results), QV_OK);
  EXPECT_EQ(results.count, 0u);
  EXPECT_EQ(results.entries, &entry);
}

TEST_F(CommitTest, AFullPhoneSkipsTheRestAndStillEndsItsSession) {
  Open();
  for (int i = 0; i < 3; ++i) Write(Contact(QVTEXT("Ann")));
  content_->FailNth("WriteItem", 2, QV_ERR_DEVICE_MEMORY_LOW);
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_THAT(Codes(), ElementsAre(QV_OK, QV_ERR_DEVICE_MEMORY_LOW, QV_ERR_DEVICE_MEMORY_LOW));
  EXPECT_THAT(content_->calls,
              ElementsAre("BeginCommit", "WriteItem", "WriteItem", "EndCommit", "AfterCommit"));
}

TEST_F(CommitTest, MemoryRunningOutStillEndsTheSessionAndDropsWhatWasCollected) {
  Open();
  for (int i = 0; i < 2; ++i) Write(Contact(QVTEXT("Ann")));
  content_->on_call = [](const std::string& call) -> QVRESULT {
    if (call == "WriteItem") throw std::bad_alloc();
    return QV_OK;
  };
  EXPECT_EQ(Commit(), QV_ERR_OUT_OF_MEMORY);
  EXPECT_THAT(content_->calls, ElementsAre("BeginCommit", "WriteItem", "EndCommit", "AfterCommit"));
}

TEST_F(CommitTest, ACommitThatCannotBeginKeepsItsOperations) {
  Open();
  Write(Contact(QVTEXT("Ann")));
  content_->FailNth("BeginCommit", 1, QV_ERR_DEVICE_BLOCKED);
  content_->calls.clear();
  EXPECT_EQ(Commit(), QV_ERR_DEVICE_BLOCKED);
  EXPECT_THAT(content_->calls, ElementsAre("BeginCommit", "AfterCommit"));
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_EQ(content_->items.size(), 1u);
}

TEST_F(CommitTest, WithoutResultsATotalFailureIsTheAnswer) {
  Open();
  const ItemRef foreign{.id = MakeItemId(QVTEXT("BA"), ContentType::kContacts, 1)};
  Delete(foreign);
  EXPECT_EQ(CACommitOperations(operation_, nullptr), QV_ERR_NOT_FOUND);
  Delete(foreign);
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_THAT(Codes(), ElementsAre(QV_ERR_NOT_FOUND));
}

TEST_F(CommitTest, OnlyTheOperationInterfaceTakesTheStateWithDetails) {
  struct Ignoring {
    static QVRESULT QVCALL Report(CAOPERATIONHANDLE, DWORD, DWORD, DWORD, DWORD, DWORD) {
      return QV_OK;
    }
  };
  Open();
  EXPECT_EQ(CARegisterOperationCallback(operation_, CA_REGISTER_WITH_DETAILS, Ignoring::Report),
            QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CARegisterOperationNotifyIF(operation_, CA_REGISTER_WITH_DETAILS, this), QV_OK);
  EXPECT_EQ(CARegisterOperationNotifyIF(operation_, CA_UNREGISTER, this), QV_OK);
}

TEST_F(CommitTest, AFeaturePhoneReportsEachOperation) {
  Open();
  Listen([&] {
    if (reports_.size() == 4) heard_.Raise();
    return QV_OK;
  });
  content_->on_call = [&](const std::string& call) {
    if (call == "EndCommit") heard_.Await();
    return QV_OK;
  };
  AddContacts(4);
  using Report = std::array<DWORD, 4>;
  EXPECT_THAT(reports_, ElementsAre(Report{2, 0, 4, 0}, Report{2, 1, 4, 25}, Report{2, 2, 4, 50},
                                    Report{2, 3, 4, 100}));
}

TEST_F(CommitTest, DeletionsBeforeACancelLeaveTheDatabaseToo) {
  Open();
  AddContacts(3);
  const ItemList items = List(CA_LIST_DATABASE_ONLY);
  for (const ItemRef& item : items) Delete({.item_id = item.item_id});
  CancelDuring("DeleteItem", 2);
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_THAT(Codes(), ElementsAre(QV_OK, QV_OK, QV_ERR_CANCELLED));
  EXPECT_EQ(results_[0].id, items[0].id);

  Owned<CA_DATA_CONTACT> contact;
  EXPECT_EQ(Read(items[0], CA_READ_DATABASE_ONLY, contact), QV_ERR_NOT_FOUND);
  EXPECT_EQ(Read(items[1], CA_READ_DATABASE_ONLY, contact), QV_ERR_NOT_FOUND);
  EXPECT_EQ(Read(items[2], CA_READ_DATABASE_ONLY, contact), QV_OK);
}

TEST_F(CommitTest, AnItemThatInheritsADeletedUidStaysInTheDatabase) {
  Open();
  const ItemRef old_item = AddContacts(1).at(0);
  Delete(old_item);
  Write(Contact(QVTEXT("Heir")));
  ASSERT_EQ(Commit(), QV_OK);
  ASSERT_EQ(results_[1].id, old_item.id);
  EXPECT_EQ(List(CA_LIST_DATABASE_ONLY).size(), 1u);
}

TEST_F(CommitTest, ASmartphoneSettlesItsEntriesAtTheEnd) {
  Open(ContentType::kContacts, StoreFormat::kSmartphone);
  for (int i = 0; i < 2; ++i) Write(Contact(QVTEXT("Ann")));
  content_->FailNth("WriteItem", 1, QV_ERR_REQUEST_FAILED);
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_THAT(Codes(), ElementsAre(QV_ERR_REQUEST_FAILED, QV_OK));
  EXPECT_THAT(content_->calls, ElementsAre("WriteItem", "WriteItem", "CommitChanges"));
}

TEST_F(CommitTest, WhatASmartphoneNeverGetsIsNotLeftPending) {
  Open(ContentType::kContacts, StoreFormat::kSmartphone);
  for (int i = 0; i < 3; ++i) Write(Contact(QVTEXT("Ann")));
  content_->FailNth("WriteItem", 2, QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(Commit(), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_THAT(Codes(), Each(QV_ERR_DEVICE_DISCONNECTED));
  EXPECT_EQ(content_->calls.back(), "AfterCommit");

  for (int i = 0; i < 3; ++i) Write(Contact(QVTEXT("Ann")));
  CancelDuring("WriteItem", 2);
  EXPECT_EQ(Commit(), QV_ERR_CANCELLED);
  EXPECT_THAT(Codes(), Each(QV_ERR_CANCELLED));
}

TEST_F(CommitTest, UnpluggingLetsTheCommitEndAndRefusesAllElse) {
  Open();
  const ItemList items = AddContacts(2);
  for (const ItemRef& item : items) Delete(item);
  content_->on_call = [&](const std::string& call) {
    if (call == "DeleteItem" && phone(kPhone).plugged()) phone(kPhone).Unplug();
    return QV_OK;
  };
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_EQ(results_.at(1).id, items[1].id);

  EXPECT_EQ(CreateFolder(QVTEXT("A")), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(Guard([&] { Delete(items[0]); }), QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_EQ(Commit(), QV_ERR_DEVICE_DISCONNECTED);
}

TEST_F(CommitTest, ATemporaryFolderIdNeverNamesAnEarlierFolder) {
  Open(ContentType::kBookmarks);
  MakePhone("kel-messages", {}, kOtherDeviceId).Unplug();
  for (const WCHAR* path : {QVTEXT("A"), QVTEXT("B")}) {
    ASSERT_EQ(CreateFolder(path), QV_OK);
    ASSERT_EQ(Commit(), QV_OK);
  }
  EXPECT_THAT(content_->calls, ElementsAre("CreateFolder A", "CommitChanges", "FinishCommit",
                                           "CreateFolder B", "CommitChanges", "FinishCommit"));
}

TEST_F(CommitTest, FolderChangesNeedAKnownFolderAndAPlainName) {
  Open(ContentType::kBookmarks, StoreFormat::kSmartphone);
  const CA_ID_LIST_ENTRY known{.folder_id = 0}, unknown{.folder_id = 7};
  EXPECT_EQ(CreateFolder(QVTEXT("")), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFolder(QVTEXT("X\\Y")), QV_ERR_FOLDER_NAME_RESERVED);
  EXPECT_EQ(CADeleteFolder(operation_, &unknown), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CARenameFolder(operation_, &known, QVTEXT("A\\B")), QV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(CARenameFolder(operation_, &known, QVTEXT("A")), QV_OK);
  EXPECT_EQ(CADeleteFolder(operation_, &known), QV_OK);
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_THAT(content_->calls, ElementsAre("RenameFolder A", "DeleteFolder", "CommitChanges"));
}

TEST_F(CommitTest, ClosingTheConnectionWaitsForTheCommitToEnd) {
  Open();
  for (int i = 0; i < 2; ++i) Write(Contact(QVTEXT("Ann")));
  content_->on_call = [&](const std::string& call) {
    if (call == "BeginCommit") std::async(std::launch::async, QVCloseCA, connection_).wait();
    return QV_OK;
  };
  EXPECT_EQ(Commit(), QV_OK);
  EXPECT_THAT(Codes(), ElementsAre(QV_OK, QV_OK));
  EXPECT_EQ(content_->calls.back(), "Disconnect");
  EXPECT_EQ(CAEndOperation(operation_), QV_ERR_INVALID_HANDLE);
}

TEST_F(CommitTest, ABufferWorksWithoutAThreadOrAHandle) {
  Open();
  const ItemRef item = AddContacts(1).at(0);
  const auto buffer = std::make_shared<COperationBuffer>(*content_);
  ItemRef fresh;
  Owned<CA_DATA_CONTACT> contact = Contact(QVTEXT("Ann"));
  ASSERT_EQ(buffer->WriteItem(fresh, 0, contact), QV_OK);
  ASSERT_EQ(buffer->DeleteItem(item), QV_OK);
  CommitResults results;
  EXPECT_EQ(buffer->Commit(&results), QV_OK);
  EXPECT_THAT(results.kinds, ElementsAre(OperationKind::kWriteItem, OperationKind::kDeleteItem));
  EXPECT_EQ(results.entries.at(1).id, item.id);
  buffer->Close();
  EXPECT_EQ(buffer->DeleteItem(item), QV_ERR_DEVICE_NOT_FOUND);
}

TEST_F(CommitTest, ReadingFromThePhoneMarksAnUnreadMessage) {
  Open(ContentType::kSms);
  Owned<CA_DATA_MESSAGE> message;
  message->status = 0x1411;
  AssignBytes(*message, Bytes{'a', 0});
  content_->items.emplace(1, OwnedItem::CopyOf(ContentType::kSms, message));
  const ItemRef item{.id = content_->MakeId(1)};

  Owned<CA_DATA_MESSAGE> read, marked;
  EXPECT_EQ(Read(item, CA_READ_DEFAULT, read), QV_OK);
  EXPECT_EQ(read->length, 2u);
  EXPECT_EQ(Read(item, CA_READ_MARK_ONLY, marked), QV_OK);
  EXPECT_EQ(marked->data, nullptr);
  EXPECT_THAT(content_->calls, ElementsAre("ReadItem", "ReadItem", "UpdateMessageStatus"));
}

}  // namespace
}  // namespace qvtest
