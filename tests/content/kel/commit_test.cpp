// What an application sees of operations and commits over a feature phone's contacts.
#include <future>

#include "tests/content/kel/phonebook_fixture.h"
#include "tests/support/signal.h"
#include "tests/support/structured_exceptions.h"

namespace qvtest {
namespace {

using testing::ElementsAreArray;
using testing::FieldsAre;

class KelCommitTest : public PhonebookTest, public ICAOperationNotify {
 protected:
  KelCommitTest() {
    Make(kByLocation);
    for (const auto name : {QVTEXT("Ann"), QVTEXT("Bob"), QVTEXT("Cy")}) AddContact(name);
    client_.emplace(kId, CA_CONTENT_CONTACTS);
    items_ = client_->List().items;
  }

  QVRESULT QVCALL OperationState(DWORD kind, DWORD position, DWORD count, DWORD percent,
                                 DWORD) override {
    return on_report_({kind, position, count, percent});
  }

  using Report = std::tuple<DWORD, DWORD, DWORD, DWORD>;

  std::future<ItemsAnswer> StartCommit(std::function<QVRESULT(Report)> on_report) {
    on_report_ = std::move(on_report);
    CARegisterOperationNotifyIF(client_->operation(), CA_REGISTER, this);
    return std::async(std::launch::async, [this] { return client_->Commit(); });
  }

  std::function<QVRESULT(Report)> on_report_;
  std::optional<ContentClient> client_;
  std::vector<Item> items_;
};

TEST_F(KelCommitTest, ThePhoneGetsTheValuesThatWereBuffered) {
  ContactRecord contact(Named("Dee"));
  ASSERT_EQ(client_->Write({}, CA_DATA_FORMAT_RECORD, contact.get()), QV_OK);
  contact.get()->general.fields->value.text[0] = 'L';
  contact.get()->numbers = {1, nullptr};
  EXPECT_EQ(client_->Write({}, CA_DATA_FORMAT_RECORD, contact.get()), QV_ERR_INVALID_POINTER);

  EXPECT_EQ(client_->Commit().items.at(0).item_id, CA_FIRST_TEMPORARY_ID);
  client_->WriteContact(Named("Eve"));
  EXPECT_EQ(client_->Commit().items.at(0).item_id, CA_FIRST_TEMPORARY_ID);
  EXPECT_THAT(Names(), ElementsAre("Ann", "Bob", "Cy", "Dee", "Eve"));
}

TEST_F(KelCommitTest, WithoutAResultRecordATotalFailureIsTheAnswer) {
  ++items_.at(0).id->device_key;
  client_->Delete(items_.at(0));
  EXPECT_EQ(CACommitOperations(client_->operation(), nullptr), QV_ERR_NOT_FOUND);
  EXPECT_THAT(Names(), testing::SizeIs(3));
}

TEST_F(KelCommitTest, EachWriteIsReported) {
  for (int i = 0; i < 4; ++i) client_->WriteContact(Named("New"));
  std::vector<Report> reports;
  Signal complete;
  qvsim::Gate end = On("RUQ_MSG_PB_SESSION_END").Hold();
  auto commit = StartCommit([&](Report report) {
    reports.push_back(report);
    if (reports.size() == 4) complete.Raise();
    return QV_OK;
  });
  complete.Await();
  end.Release();
  EXPECT_EQ(commit.get().result, QV_OK);
  EXPECT_THAT(reports, ElementsAre(FieldsAre(2, 0, 4, 0), FieldsAre(2, 1, 4, 25),
                                   FieldsAre(2, 2, 4, 50), FieldsAre(2, 3, 4, 100)));
}

// Only a callback's QV_ERR_CANCELLED counts, so what one raises is dropped: the interface after it
// hears the report, and the commit goes on.
TEST_F(KelCommitTest, StructuredExceptionInAReportsCallbackIsDropped) {
  const auto callback = Raise<CAOPERATIONHANDLE, DWORD, DWORD, DWORD, DWORD, DWORD>;
  std::vector<std::string> names = {"Ann", "Bob", "Cy"};
  for (const auto& [name, raise] : StructuredExceptions()) {
    SCOPED_TRACE(name);
    raising = &raise;
    ASSERT_EQ(CARegisterOperationCallback(client_->operation(), CA_REGISTER, callback), QV_OK);
    const std::string contact = "New" + std::to_string(names.size());
    ASSERT_EQ(client_->WriteContact(Named(contact)), QV_OK);
    Signal heard;
    qvsim::Gate end = On("RUQ_MSG_PB_SESSION_END").Hold();
    auto commit = StartCommit([&](Report) {
      heard.Raise();
      return QV_OK;
    });
    heard.Await();
    end.Release();
    const ItemsAnswer answer = commit.get();
    CARegisterOperationCallback(client_->operation(), CA_UNREGISTER, callback);
    EXPECT_EQ(answer.result, QV_OK);
    EXPECT_THAT(answer.results(), ElementsAre(QV_OK));
    names.push_back(contact);
  }
  EXPECT_THAT(Names(), ElementsAreArray(names));
  EXPECT_THAT(client_->List().items, SizeIs(names.size()));
}

TEST_F(KelCommitTest, ACancelSparesTheDeletionsThatHaveNotBegun) {
  for (const Item& item : items_) client_->Delete(item);
  Signal heard;
  qvsim::Gate second = On("RUQ_MSG_PB_DELETE_ENTRY").Nth(2).Hold();
  auto commit = StartCommit([&](Report) {
    second.AwaitArrival();
    heard.Raise();
    return QV_ERR_CANCELLED;
  });
  heard.Await();
  CARegisterOperationNotifyIF(client_->operation(), CA_UNREGISTER, this);  // Waits for the answer.
  second.Release();

  const ItemsAnswer answer = commit.get();
  EXPECT_EQ(answer.result, QV_OK);
  EXPECT_THAT(answer.results(), ElementsAre(QV_OK, QV_OK, QV_ERR_CANCELLED));
  EXPECT_THAT(Names(), ElementsAre("Cy"));
  EXPECT_EQ(client_->ReadContact(items_[1], CA_READ_DATABASE_ONLY), FailedRead(QV_ERR_NOT_FOUND));
  EXPECT_EQ(client_->ReadContact(items_[2], CA_READ_DATABASE_ONLY), Named("Cy"));
}

// The operations of a connection share what it has in hand, so while one thread's call runs, a
// call of another thread on the same connection is refused, and changes nothing.
TEST_F(KelCommitTest, ACallWhileAnotherThreadsCallRunsIsRefused) {
  CAOPERATIONHANDLE other = nullptr;
  ASSERT_EQ(CABeginOperation(client_->connection(), 0, &other), QV_OK);
  client_->WriteContact(Named("Dee"));
  qvsim::Gate end = On("RUQ_MSG_PB_SESSION_END").Hold();
  auto commit = StartCommit([](Report) { return QV_OK; });
  end.AwaitArrival();

  ContactRecord contact(Named("Eve"));
  CA_ID_LIST_ENTRY entry = {CA_ID_LIST_ENTRY_SIZE, items_[0].folder_id};
  EXPECT_EQ(CAWriteItem(other, &entry, 0, CA_DATA_FORMAT_RECORD, contact.get()), QV_ERR_BUSY);
  EXPECT_EQ(CACommitOperations(other, nullptr), QV_ERR_BUSY);
  end.Release();
  EXPECT_EQ(commit.get().result, QV_OK);

  EXPECT_EQ(CAWriteItem(other, &entry, 0, CA_DATA_FORMAT_RECORD, contact.get()), QV_OK);
  EXPECT_EQ(CACommitOperations(other, nullptr), QV_OK);
  EXPECT_EQ(CAEndOperation(other), QV_OK);
  EXPECT_THAT(Names(), ElementsAre("Ann", "Bob", "Cy", "Dee", "Eve"));
}

// A transfer that broke is no lost phone, so the phone is still told that the
// commit's session ends, and its phonebook is not left held; a lost phone is not asked.
TEST_F(KelCommitTest, OnlyALostPhoneIsNotToldThatTheSessionEnds) {
  for (const QVRESULT failure : {QV_ERR_CONNECTION_BROKEN, QV_ERR_DEVICE_NOT_FOUND}) {
    SCOPED_TRACE(failure);
    ASSERT_EQ(client_->WriteContact(Named("Dee")), QV_OK);
    On("RUQ_MSG_PB_WRITE_ENTRY").Fail(failure);
    qvsim::ClearJournal();
    EXPECT_TRUE(QV_FAILED(client_->Commit().items.at(0).result));
    qvsim::ClearRules();
    EXPECT_EQ(Journal("RUQ_MSG_PB_SESSION_END").size(),
              failure == QV_ERR_CONNECTION_BROKEN ? 1u : 0u);
  }
}

}  // namespace
}  // namespace qvtest
