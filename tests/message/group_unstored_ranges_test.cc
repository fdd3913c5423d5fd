// The group messages known not stored, and their marks in a real message
// database: a mark moves down when a range below it is added and up only
// as the lowest range is stored; it survives the database being closed and
// opened again, and comes back as a range whose end the next
// synchronisation sets.
#include "core/message/sync/group_unstored_ranges.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/message/store/group_sequence_mark_storage.h"
#include "tests/message/message_storage_test_support.h"

namespace message_test {
namespace {

class GroupUnstoredRangesTest : public MessageStorageTestBase {
 protected:
  GroupUnstoredRangesTest() { MakeRanges(); }

  void MakeRanges() {
    ranges_ = std::make_unique<GroupUnstoredRanges>(std::make_unique<GroupSequenceMarkStorage>(db_.get()));
    bool loaded = false;
    ranges_->Load(base::BindOnce([](bool* loaded) { *loaded = true; }, &loaded));
    EXPECT_TRUE(task_env_.RunUntil([&] { return loaded; }));
    EXPECT_TRUE(ranges_->loaded());
  }

  // The marks on disk, by group.
  std::map<std::string, uint64_t> Marks() {
    std::map<std::string, uint64_t> marks;
    const base::Value rows = Raw("select group_id, stored_through from group_sequence_mark;");
    for (const base::Value& row : rows.GetList()) {
      marks[*row.FindStringKey("group_id")] = row.FindUint64Key("stored_through").value_or(0);
    }
    return marks;
  }

  std::unique_ptr<GroupUnstoredRanges> ranges_;
};

TEST_F(GroupUnstoredRangesTest, TheMarkFollowsTheLowestSequenceNotStored) {
  struct Step {
    const char* what;
    std::function<void(GroupUnstoredRanges*)> act;
    std::optional<uint64_t> lowest;
    std::map<std::string, uint64_t> marks;
  };
  const Step steps[] = {
      {"a gap", [](auto* r) { r->Add("g", 20, 29); }, 20, {{"g", 19}}},
      {"a gap above it", [](auto* r) { r->Add("g", 40, 45); }, 20, {{"g", 19}}},
      {"a gap below both", [](auto* r) { r->Add("g", 5, 9); }, 5, {{"g", 4}}},
      {"another group", [](auto* r) { r->Add("h", 1, 1); }, 5, {{"g", 4}, {"h", 0}}},
      {"a higher range stored", [](auto* r) { r->Stored("g", 40, 45); }, 5, {{"g", 4}, {"h", 0}}},
      {"part of the lowest stored", [](auto* r) { r->Stored("g", 5, 7); }, 8, {{"g", 7}, {"h", 0}}},
      {"a page over two ranges", [](auto* r) { r->Stored("g", 8, 25); }, 26, {{"g", 25}, {"h", 0}}},
      {"the rest", [](auto* r) { r->Stored("g", 26, 29); }, std::nullopt, {{"h", 0}}},
      {"a store of nothing known", [](auto* r) { r->Stored("g", 1, 100); }, std::nullopt, {{"h", 0}}},
      {"ranges that touch are one", [](auto* r) { r->Add("g", 10, 19); r->Add("g", 20, 30); r->Stored("g", 10, 30); },
       std::nullopt, {{"h", 0}}},
      {"bounded below its start", [](auto* r) { r->Add("g", 50, 60); r->Bound("g", 49); }, std::nullopt, {{"h", 0}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(ranges_.get());
    EXPECT_EQ(ranges_->Lowest("g"), step.lowest);
    EXPECT_EQ(Marks(), step.marks);
  }
}

// Across a close and an open (a new session, or a process killed and
// started again): the mark becomes a range from it on, which the
// synchronisation bounds by the group's latest sequence and a fetch
// stores.
TEST_F(GroupUnstoredRangesTest, AMarkOnDiskIsARangeAgainInTheNextSession) {
  ranges_->Add("g", 12, 40);
  ranges_->Add("gone", 7, 9);
  ranges_->Stored("g", 12, 20);
  ranges_.reset();
  Reopen();
  MakeRanges();
  EXPECT_EQ(Marks(), (std::map<std::string, uint64_t>{{"g", 20}, {"gone", 6}}));
  EXPECT_EQ(ranges_->Lowest("g"), 21u);
  // Its end is not known until the group's latest sequence is.
  ranges_->Stored("g", 21, 500);
  EXPECT_EQ(ranges_->Lowest("g"), 501u);
  EXPECT_EQ(Marks().at("g"), 500u);
  ranges_->Bound("g", 600);
  ranges_->Stored("g", 501, 600);
  EXPECT_EQ(ranges_->Lowest("g"), std::nullopt);
  // A group whose latest lies below the mark has nothing missing.
  ranges_->Bound("gone", 6);
  EXPECT_EQ(ranges_->Lowest("gone"), std::nullopt);
  EXPECT_TRUE(Marks().empty());
  // A session that ends forgets, and keeps the disk as it is.
  ranges_->Add("g", 3, 4);
  ranges_->Clear();
  EXPECT_FALSE(ranges_->loaded());
  EXPECT_EQ(ranges_->Lowest("g"), std::nullopt);
  EXPECT_EQ(Marks(), (std::map<std::string, uint64_t>{{"g", 2}}));
}

// A group the user left keeps no range and no mark, also one not read yet
// (left while the marks of the earlier session were being read): a later
// member of it fetches nothing of the time between. A range added while
// the marks are read writes its mark once they are in, never over a lower
// one not read yet.
TEST_F(GroupUnstoredRangesTest, ALeftGroupKeepsNoMarkAndAMarkIsWrittenOnlyOnceTheMarksAreIn) {
  ranges_->Add("left", 12, 40);
  ranges_->Add("left-unread", 5, 9);
  ranges_->Add("kept", 30, 40);
  ranges_->Forget("left");
  EXPECT_EQ(ranges_->Lowest("left"), std::nullopt);
  EXPECT_EQ(Marks(), (std::map<std::string, uint64_t>{{"kept", 29}, {"left-unread", 4}}));

  // The next session: the group is left, and a push of the kept group
  // spilled, while the marks are being read.
  ranges_.reset();
  Reopen();
  ranges_ = std::make_unique<GroupUnstoredRanges>(std::make_unique<GroupSequenceMarkStorage>(db_.get()));
  bool loaded = false;
  ranges_->Load(base::BindOnce([](bool* loaded) { *loaded = true; }, &loaded));
  ranges_->Forget("left-unread");
  ranges_->Add("kept", 70, 70);
  ranges_->Add("new", 8, 8);
  ASSERT_TRUE(task_env_.RunUntil([&] { return loaded; }));
  EXPECT_EQ(ranges_->Lowest("left-unread"), std::nullopt);
  EXPECT_EQ(ranges_->Lowest("kept"), 30u);
  EXPECT_EQ(Marks(), (std::map<std::string, uint64_t>{{"kept", 29}, {"new", 7}}));
  // A rejoined group starts over.
  ranges_->Add("left-unread", 20, 21);
  EXPECT_EQ(ranges_->Lowest("left-unread"), 20u);
}

}  // namespace
}  // namespace message_test
