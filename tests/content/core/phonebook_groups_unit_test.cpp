// The caller groups that the combined phonebook keeps beside the contacts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/core/combined/groups.h"
#include "frame/exports/error.h"

namespace qvapi {
namespace {

using testing::ElementsAre;

// A member that names another device or content leaves a contact's groups unknown, which fails
// each look-up of them, and not the loading.
TEST(PhonebookGroups, AForeignMemberFailsEachLookUpOfAContactsGroups) {
  PhonebookGroups groups;
  const Uid ann = 7;
  const Uid members[] = {ann};
  groups.AddLoaded({.item_id = 1}, QVTEXT("Choir"), members, false);
  EXPECT_THAT(groups.FindGroupsOfContact(ann), ElementsAre(QVTEXT("Choir")));

  groups.AddLoaded({.item_id = 2}, QVTEXT("Band"), members, true);
  for (int look_up = 0; look_up < 2; ++look_up) {
    EXPECT_EQ(Guard([&] { groups.FindGroupsOfContact(ann); }), QV_ERR_NOT_FOUND);
  }
  groups.Clear();
  groups.AddLoaded({.item_id = 1}, QVTEXT("Choir"), members, false);
  EXPECT_THAT(groups.FindGroupsOfContact(ann), ElementsAre(QVTEXT("Choir")));
}

}  // namespace
}  // namespace qvapi
