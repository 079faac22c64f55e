// The mapping of stored calendar folders onto a phone's.
#include <gmock/gmock.h>

#include "backup/handlers/content_type/calendar_folders.h"

namespace qvtest {
namespace {

using namespace qvapi;
using testing::ElementsAre;
using testing::IsEmpty;

// Calendar (the default), Work and Home, as sub-sections 1 to 3.
std::vector<BackupFolder> Stored() {
  return {{.id = 1, .is_default = true, .name = QVTEXT("Calendar")},
          {.id = 2, .name = QVTEXT("Work")},
          {.id = 3, .name = QVTEXT("Home")}};
}

// The pointers lead into `stored`, which must outlive the list and keep its size; the tests
// therefore hold it in a local of their own.
std::vector<const BackupFolder*> All(const std::vector<BackupFolder>& stored) {
  std::vector<const BackupFolder*> all;
  for (const BackupFolder& folder : stored) all.push_back(&folder);
  return all;
}

// Plays the phone: Create notes every name asked for, the refused one included, and Commit hands
// out an identifier and a result for each of the others. The fields set what fails: one name, the
// whole commit, or each folder in it.
class FakeMaker final : public FolderMaker {
 public:
  QVRESULT Create(StringView name) override {
    names.emplace_back(name);
    return refuse == name ? QV_ERR_INVALID_PARAMETER : QV_OK;
  }
  QVRESULT Commit(std::vector<Made>& made) override {
    for (size_t i = 0; i < names.size(); ++i) {
      // The identifier follows the position among all names asked for: with Work refused, Home at
      // index 1 gets 101. The list is filled even when `commit` is an error.
      if (names[i] != refuse) made.push_back({static_cast<DWORD>(100 + i), commit_each});
    }
    return commit;
  }

  std::vector<String> names;
  String refuse;
  QVRESULT commit = QV_OK;
  QVRESULT commit_each = QV_OK;
};

TEST(CalendarFolders, AFlatPhoneTakesThemAll) {
  const auto stored = Stored();
  auto left = All(stored);
  PhoneFolder root{.id = 0, .is_default = true};
  // With the flag set, the one folder takes every stored folder whatever its name.
  MapBackupFolders(root, true, left);
  EXPECT_THAT(root.mapped, ElementsAre(1, 2, 3));
  EXPECT_THAT(left, IsEmpty());
}

TEST(CalendarFolders, NamesMatchWithoutCaseAndTheDefaultTakesTheDefault) {
  const auto stored = Stored();
  auto left = All(stored);
  std::vector<PhoneFolder> phone = {{.id = 7, .is_default = true, .name = QVTEXT("Personal")},
                                    {.id = 8, .name = QVTEXT("work")}};
  // Personal takes Calendar because both are defaults, though their names differ; Home stays in
  // `left` for CreateMissingFolders.
  for (PhoneFolder& folder : phone) MapBackupFolders(folder, false, left);
  EXPECT_THAT(phone[0].mapped, ElementsAre(1));
  EXPECT_THAT(phone[1].mapped, ElementsAre(2));

  FakeMaker maker;
  EXPECT_EQ(CreateMissingFolders(maker, left, phone), QV_OK);
  EXPECT_THAT(maker.names, ElementsAre(QVTEXT("Home")));
  ASSERT_EQ(phone.size(), 3u);
  EXPECT_EQ(phone[2].id, 100u);
  EXPECT_EQ(phone[2].name, QVTEXT("Home"));
  EXPECT_THAT(phone[2].mapped, ElementsAre(3));
}

TEST(CalendarFolders, WhatCannotBeCreatedGoesToTheDefault) {
  const auto stored = Stored();
  // One refused name sends that folder alone to the default; a failed commit, or a failure told
  // for each folder, sends both there.
  const struct {
    const WCHAR* refuse;
    QVRESULT commit, commit_each;
    std::vector<DWORD> defaulted;
    size_t created;
  } cases[] = {{QVTEXT("Work"), QV_OK, QV_OK, {2}, 1},
               {QVTEXT(""), QV_ERR_DEVICE_MEMORY_LOW, QV_OK, {2, 3}, 0},
               {QVTEXT(""), QV_OK, QV_ERR_FOLDER_EXISTS, {2, 3}, 0}};
  for (const auto& test : cases) {
    auto left = All(stored);
    std::vector<PhoneFolder> phone = {{.id = 7, .is_default = true, .name = QVTEXT("Personal")}};
    FakeMaker maker;
    maker.refuse = test.refuse;
    maker.commit = test.commit;
    maker.commit_each = test.commit_each;
    // The stored default finds no folder of its name, and is dropped when nothing took it.
    left.erase(left.begin());
    // Only a failed commit comes back as the result; a refused name still gives QV_OK.
    EXPECT_EQ(CreateMissingFolders(maker, left, phone), test.commit);
    EXPECT_THAT(left, IsEmpty());
    EXPECT_EQ(phone[0].mapped, test.defaulted);
    EXPECT_EQ(phone.size() - 1, test.created);
  }
}

TEST(CalendarFolders, AStoredDefaultThatNoFolderTookIsDropped) {
  const auto stored = Stored();
  auto left = All(stored);
  std::vector<PhoneFolder> phone = {{.id = 8, .name = QVTEXT("Other")}};
  // Other is neither a default nor named like a stored folder, so all three stay in `left`.
  MapBackupFolders(phone[0], false, left);
  FakeMaker maker;
  EXPECT_EQ(CreateMissingFolders(maker, left, phone), QV_OK);
  EXPECT_THAT(maker.names, ElementsAre(QVTEXT("Work"), QVTEXT("Home")));
  EXPECT_EQ(phone.size(), 3u);
}

}  // namespace
}  // namespace qvtest
