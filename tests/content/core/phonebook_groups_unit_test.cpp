// The caller groups that the combined phonebook keeps beside the contacts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/core/combined/groups.h"
#include "frame/exports/error.h"

namespace qvapi {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A member that names another device or content fails a look-up that meets it before the contact,
// in the order of the group's members, and not the loading. A group that has one changes for no
// contact, since it could not be written back whole.
TEST(PhonebookGroups, AForeignMemberFailsTheLookUpsThatMeetIt) {
  PhonebookGroups groups;
  const Uid ann = 7, bob = 8, cy = 9;
  const Uid members[] = {ann, bob};
  groups.AddLoaded({.item_id = 1}, QVTEXT("Choir"), members);
  groups.AddLoaded({.item_id = 2}, QVTEXT("Band"), members, /*first_foreign=*/1);
  EXPECT_THAT(groups.FindGroupsOfContact(ann), ElementsAre(QVTEXT("Choir"), QVTEXT("Band")));
  for (const Uid behind : {bob, cy}) {
    EXPECT_EQ(Guard([&] { groups.FindGroupsOfContact(behind); }), QV_ERR_NOT_FOUND);
  }

  const String choir_only[] = {QVTEXT("Choir")};
  EXPECT_EQ(Guard([&] { groups.ApplyGroupMembership(ann, choir_only); }), QV_ERR_NOT_FOUND);
  EXPECT_THAT(groups.ChangedGroups(), IsEmpty());
  const String joining[] = {QVTEXT("Choir"), QVTEXT("Band"), QVTEXT("Solo")};
  groups.ApplyGroupMembership(ann, joining);
  ASSERT_EQ(groups.ChangedGroups().size(), 1u);
  EXPECT_EQ(groups.ChangedGroups()[0]->name, QVTEXT("Solo"));

  groups.Clear();
  groups.AddLoaded({.item_id = 1}, QVTEXT("Choir"), members);
  EXPECT_THAT(groups.FindGroupsOfContact(bob), ElementsAre(QVTEXT("Choir")));
}

}  // namespace
}  // namespace qvapi
