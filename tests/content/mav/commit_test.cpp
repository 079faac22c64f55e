// What all smartphone contents share, shown on contacts: commits and their retries.
#include "tests/content/mav/smartphone_fixture.h"

namespace qvtest {
namespace {

using testing::EndsWith;

// Commits contact changes and checks how they are spread over passes to the phone and how the
// results find their way back. Add queues one new contact for each name and commits them, RunOf
// picks the operation whose payload contains a name so that it can be made to fail, and Passes
// gives the number of objects in each StartOperation. A busy or pending addition goes into another
// pass until it is settled, a pass settles nothing, the retries run out or the phone is lost.
// Failures have to be arranged before the commit, and one without Always or Times strikes once.
class SmartphoneCommit : public SmartphoneTest {
 protected:
  SmartphoneCommit() { Make(); }

  ItemsAnswer Add(const std::vector<std::string>& names) {
    ContentClient client(kId, CA_CONTENT_CONTACTS);
    for (const std::string& name : names) EXPECT_EQ(client.WriteContact(Named(name)), QV_OK);
    // Cleared after the writes, so the journal holds the calls of the commit alone.
    qvsim::ClearJournal();
    return client.Commit();
  }

  // Matches by substring, so the name must not occur in another contact of the same commit. The
  // hook outlives this call and therefore keeps its own copy of the name.
  static On RunOf(std::string name) {
    return On("RunOperation").Where([name](const qvsim::Call& call) {
      return qvsim::AsChars(call.Data("payload")).find(name) != std::string_view::npos;
    });
  }

  static Numbers Passes() { return Arguments("StartOperation", "objects"); }
};

TEST_F(SmartphoneCommit, SendsABusyAdditionAgain) {
  RunOf("Bob").Fail(QV_ERR_STORE_BUSY);
  const ItemsAnswer answer = Add({"Ann", "Bob", "Cy"});

  EXPECT_EQ(answer.result, QV_OK);
  ASSERT_EQ(answer.results(), Results(3, QV_OK));
  EXPECT_THAT(Passes(), ElementsAre(3, 1));
  EXPECT_THAT(Names(), ElementsAre("Ann", "Cy", "Bob"));
  // Bob is stored last and gets the phone's third uid, but his result stays in the second place
  // with the second item_id.
  const char* const uids[] = {"01", "03", "02"};
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(answer.items[i].item_id, 0xFFFF0001 + i);
    EXPECT_THAT(answer.items[i].HexId(), EndsWith(uids[i]));
  }
}

TEST_F(SmartphoneCommit, GivesUpWhenAPassSettlesNothing) {
  RunOf("Bob").Always().Fail(QV_ERR_STORE_PENDING);
  const ItemsAnswer answer = Add({"Ann", "Bob", "Cy"});
  EXPECT_EQ(answer.result, QV_OK);
  // The phone said pending, but the caller gets busy once the commit has given up. Bob's lone
  // second pass settled nothing, so there is no third.
  ASSERT_THAT(answer.results(), ElementsAre(QV_OK, QV_ERR_STORE_BUSY, QV_OK));
  EXPECT_FALSE(answer.items[1].id);
  EXPECT_THAT(Passes(), ElementsAre(3, 1));
}

TEST_F(SmartphoneCommit, GivesUpAfterTwentyRetries) {
  // The phone takes one addition in each pass.
  bool taken = false;
  On("StartOperation").Always().Run([&](const qvsim::Call&) { taken = false; });
  On("RunOperation").Always().Run([&](const qvsim::Call&) {
    // The first operation of a pass finds false and goes through; the others find true and are
    // refused.
    if (std::exchange(taken, true)) qvsim::Refuse(QV_ERR_STORE_PENDING);
  });
  // The first pass and twenty retries store one contact each, which makes 21. Every pass settles
  // something, so only the limit stops the commit, and the 22nd contact stays pending.
  Results expected(21, QV_OK);
  expected.push_back(QV_ERR_STORE_PENDING);
  EXPECT_EQ(Add(std::vector<std::string>(22, "Ann")).results(), expected);
}

TEST_F(SmartphoneCommit, EachResultGoesToItsOwnEntry) {
  const uint64_t gone = AddContact(QVTEXT("Gone"));
  AddContact(QVTEXT("Old"));
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  const std::vector<Item> items = client.List().items;
  // Deleted behind the client's back after the listing, so the id is stale by the time of the
  // commit.
  contacts().table().Delete(gone);
  RunOf("Busy").Fail(QV_ERR_STORE_BUSY);
  qvsim::ClearJournal();

  client.WriteContact(Named("Ann"));
  client.Delete(items.at(0));
  client.WriteContact(Named("Bob"));
  client.WriteContact(Named("Busy"), items.at(1));  // Only additions are sent again.
  const ItemsAnswer answer = client.Commit();

  ASSERT_THAT(answer.results(), ElementsAre(QV_OK, QV_ERR_NOT_FOUND, QV_OK, QV_ERR_STORE_BUSY));
  // The failed deletion before it must not shift the results: the third entry still holds Bob's
  // id.
  EXPECT_EQ(client.ReadContact(answer.items[2]), Named("Bob"));
  EXPECT_THAT(Passes(), ElementsAre(3));
  EXPECT_THAT(Names(), ElementsAre("Old", "Ann", "Bob"));
}

TEST_F(SmartphoneCommit, MapsTheHandlersCodes) {
  const std::pair<DWORD, DWORD> codes[] = {{0x80700500, 0x80300001}, {0x80700503, 0x80100025},
                                           {0x80700504, 0x80100026}, {0x80700507, 0x80100026},
                                           {0x80700530, 0x80100013}, {0x80700536, 0x80100013},
                                           {0x80700506, 0x80700506}};
  // The last code has no counterpart and comes back unchanged. Bob succeeds each time, so one
  // entry's error does not spread.
  for (const auto& [code, mapped] : codes) {
    RunOf("Ann").Fail(code);
    EXPECT_THAT(Add({"Ann", "Bob"}).results(), ElementsAre(mapped, QV_OK));
  }
}

TEST_F(SmartphoneCommit, AFullStoreRefusesOnlyWhatDoesNotFit) {
  phone(kId).Set({{"pim.contacts.capacity", 1}});
  EXPECT_THAT(Add({"Ann", "Bob"}).results(), ElementsAre(QV_OK, QV_ERR_DEVICE_MEMORY_LOW));
  EXPECT_THAT(Names(), ElementsAre("Ann"));
}

TEST_F(SmartphoneCommit, CallsNoHandlerWhenNothingWasPrepared) {
  // Execute fails while Ann is being prepared. With no other entry left, no operation is started,
  // and the commit as a whole still succeeds.
  On("Execute").Fail(PIM_E_FAILED);
  const ItemsAnswer answer = Add({"Ann"});
  EXPECT_EQ(answer.result, QV_OK);
  EXPECT_THAT(answer.results(), ElementsAre(QV_ERR_REQUEST_FAILED));
  EXPECT_THAT(Passes(), ElementsAre());
}

TEST_F(SmartphoneCommit, ARefusalAsPendingIsNotTakenForSuccess) {
  // Pending from Execute is final and reported as busy. Ann is not sent again, unlike an addition
  // refused by RunOperation.
  On("Execute").Fail(QV_ERR_STORE_PENDING);
  EXPECT_THAT(Add({"Ann", "Bob"}).results(), ElementsAre(QV_ERR_STORE_BUSY, QV_OK));
  EXPECT_THAT(Names(), ElementsAre("Bob"));
}

TEST_F(SmartphoneCommit, AnAbandonedCommitLeavesNothingForTheNext) {
  ContentClient client(kId, CA_CONTENT_CONTACTS);
  // A full store at the second Execute abandons the whole commit, so Ann fails too although she
  // was prepared first. She must not arrive later with Cy.
  On("Execute").Nth(2).Fail(PIM_E_STORE_FULL);
  client.WriteContact(Named("Ann"));
  client.WriteContact(Named("Bob"));
  EXPECT_EQ(client.Commit().results(), Results(2, QV_ERR_DEVICE_MEMORY_LOW));

  client.WriteContact(Named("Cy"));
  EXPECT_THAT(client.Commit().results(), ElementsAre(QV_OK));
  EXPECT_THAT(Names(), ElementsAre("Cy"));
}

TEST_F(SmartphoneCommit, ALostPhoneEndsThePasses) {
  RunOf("Bob").Times(2).Fail(QV_ERR_STORE_BUSY);
  RunOf("Cy").Fail(QV_ERR_STORE_BUSY);
  // Only the second pass carries two objects, Bob and Cy, so the phone vanishes there. Ann keeps
  // the success of the first pass.
  On("StartOperation").With("objects", uint64_t{2}).Unplug();
  const ItemsAnswer answer = Add({"Ann", "Bob", "Cy"});
  EXPECT_EQ(answer.result, QV_ERR_DEVICE_DISCONNECTED);
  EXPECT_THAT(answer.results(),
              ElementsAre(QV_OK, QV_ERR_DEVICE_DISCONNECTED, QV_ERR_DEVICE_DISCONNECTED));
  EXPECT_THAT(Passes(), ElementsAre(3, 2));
}

TEST_F(SmartphoneCommit, OpensWithoutASinkButNotWithoutItsBit) {
  On("FindConnectionPoint").Fail(CONNECT_E_NOCONNECTION);
  EXPECT_THAT(Add({"Ann"}).results(), ElementsAre(QV_OK));
  // No sink was connected, so there is none to disconnect on closing.
  EXPECT_TRUE(qvsim::Journal("Unadvise").empty());

  // The mask now names notes alone, and that is enough for opening contacts to be refused.
  phone(kId).Set({{"pim.mask", PIM_CONTENT_NOTES}});
  const ContentClient groups(kId, CA_CONTENT_CALLER_GROUPS);
  DWORD media = QV_MEDIA_ANY;
  CAHANDLE handle = nullptr;
  EXPECT_EQ(QVOpenCA(kId, &media, CA_CONTENT_CONTACTS, &handle), QV_ERR_DEVICE_NOT_SUPPORTED);
}

}  // namespace
}  // namespace qvtest
