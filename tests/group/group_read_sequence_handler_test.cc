// GroupReadSequenceHandler on its own, with lookups the test holds and
// releases by hand: a read position the brief cache can check is reported
// before the event's post returns, and a lookup answered after a newer
// change (a clear that came meanwhile) cannot carry its older state over it.
#include "core/group/read/group_read_sequence_handler.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/record/group_unread_info.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

using Handler = GroupReadSequenceHandler;
using ReadSequenceResults = std::vector<im::GroupInfoGetResult>;

// Holds every lookup until the test answers it.
class HeldLookups : public GroupReadSequenceDelegate {
 public:
  void GetGroupsInfoForReadSequence(const std::vector<std::string>& group_ids, GroupsInfoCallback callback) override {
    held.emplace_back(group_ids, std::move(callback));
  }
  void GetTopicInfoForReadSequence(const std::string&, const std::string& topic_id,
                                   GroupsInfoCallback callback) override {
    held.emplace_back(std::vector<std::string>{topic_id}, std::move(callback));
  }

  // Answers the oldest held lookup with one record per ID, each with the
  // read sequence |read| and no ignored sequences.
  void AnswerNext(uint32_t read) {
    ASSERT_FALSE(held.empty());
    auto [group_ids, callback] = std::move(held.front());
    held.erase(held.begin());
    ReadSequenceResults results;
    for (const std::string& group_id : group_ids) results.push_back(Record(group_id, read, {}));
    std::move(callback).Run(0, "OK", results);
  }

  static im::GroupInfoGetResult Record(const std::string& group_id, uint32_t read, std::set<uint64_t> ignored) {
    im::GroupInfoGetResult result;
    result.group_id = group_id;
    result.result_code = 0;
    result.group_info.group_id = group_id;
    result.group_info.group_type = "Public";
    result.group_info.self_member_info.message_read_sequence = read;
    result.group_info.self_member_info.ignored_unread_sequence = std::move(ignored);
    return result;
  }

  std::vector<std::pair<std::vector<std::string>, GroupsInfoCallback>> held;
};

class GroupReadSequenceHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_.OnLogin();
    NotifyCenter::GetInstance()->Register(
        Handler::kGroupUnreadEvent, this,
        base::BindRepeating(
            [](std::vector<std::string>* reported, const std::vector<GroupUnreadInfo>& infos) {
              for (const GroupUnreadInfo& info : infos) {
                reported->push_back(info.group_id + " latest:" + std::to_string(info.group_latest_sequence) +
                                    " read:" + std::to_string(info.group_read_sequence) +
                                    " ignored:" + std::to_string(info.ignored_unread_sequence_count));
              }
            },
            &reported_));
  }
  void TearDown() override {
    NotifyCenter::GetInstance()->Unregister(Handler::kGroupUnreadEvent, this);
    handler_.OnLogout();
  }

  void Cache(const std::string& group_id, uint32_t read, std::set<uint64_t> ignored) {
    cache_.StoreGroupInfos({{group_id, HeldLookups::Record(group_id, read, std::move(ignored)).group_info}}, 1);
  }
  // "read/ignored" of the cached group, "" when the cache cannot tell.
  std::string CachedState(const std::string& group_id) {
    uint64_t read = 0;
    std::set<uint64_t> ignored;
    if (!cache_.ReadState(group_id, &read, &ignored)) return "";
    std::string text = std::to_string(read) + "/";
    for (uint64_t sequence : ignored) text += std::to_string(sequence) + ",";
    return text;
  }
  template <typename... Args>
  void Post(int32_t event, const Args&... args) {
    NotifyCenter::GetInstance()->Post(event, args...);
  }

  HeldLookups lookups_;
  BriefGroupInfoCache cache_;
  // No storage: the rows are the road test's.
  Handler handler_{&lookups_, &cache_, std::weak_ptr<GroupInfoStorage>()};
  std::vector<std::string> reported_;
};

TEST_F(GroupReadSequenceHandlerTest, ACachedGroupIsReportedBeforeThePostReturns) {
  Cache("g", 100, {105, 130});
  Post(Handler::kReadSequenceEvent, std::string("g"), uint64_t{120});
  EXPECT_EQ(reported_, std::vector<std::string>{"g latest:0 read:120 ignored:1"});
  EXPECT_EQ(CachedState("g"), "120/130,");
  Post(Handler::kIgnoredUnreadSequenceEvent, std::string("g"), std::set<uint64_t>{95, 120, 125});
  Post(Handler::kReadSequenceEvent, std::string("g"), uint64_t{90});
  EXPECT_EQ(reported_, (std::vector<std::string>{"g latest:0 read:120 ignored:1", "g latest:125 read:0 ignored:2"}));
  EXPECT_EQ(CachedState("g"), "120/125,130,");
  EXPECT_TRUE(lookups_.held.empty());

  // A brief record stored alone names how many sequences are ignored but
  // not which: the table is asked.
  BriefGroupInfo brief;
  brief.message_read_sequence = 10;
  brief.ignored_unread_sequence_count = 2;
  cache_.Store({{"h", brief}}, 2);
  Post(Handler::kReadSequenceEvent, std::string("h"), uint64_t{20});
  EXPECT_EQ(lookups_.held.size(), 1u);
  EXPECT_EQ(reported_.size(), 2u);
}

TEST_F(GroupReadSequenceHandlerTest, ALookupAnsweredAfterANewerChangeCannotUndoIt) {
  // A position moves while the group is not cached: its lookup is held.
  Post(Handler::kReadSequenceEvent, std::string("g"), uint64_t{50});
  ASSERT_EQ(lookups_.held.size(), 1u);
  // The group is cached meanwhile, and the unread messages are cleared up
  // to 60: reported at once.
  Cache("g", 40, {});
  Post(Handler::kReadSequenceEvent, std::string("g"), uint64_t{60});
  EXPECT_EQ(reported_, std::vector<std::string>{"g latest:0 read:60 ignored:0"});
  // The held lookup comes back with the record of before both: the older
  // position is checked against the newer state and dropped.
  lookups_.AnswerNext(40);
  EXPECT_EQ(reported_, std::vector<std::string>{"g latest:0 read:60 ignored:0"});
  EXPECT_EQ(CachedState("g"), "60/");
}

TEST_F(GroupReadSequenceHandlerTest, LookupsOfAGroupNotCachedApplyInTheOrderOfTheirEvents) {
  // Both lookups read the record of before either change.
  Post(Handler::kReadSequenceEvent, std::string("g"), uint64_t{60});
  Post(Handler::kReadSequenceResetEvent, std::map<std::string, uint64_t>{{"g", 50}});
  ASSERT_EQ(lookups_.held.size(), 2u);
  lookups_.AnswerNext(40);
  EXPECT_EQ(reported_, std::vector<std::string>{"g latest:0 read:60 ignored:0"});
  EXPECT_EQ(CachedState("g"), "60/");
  // The reset to 50 is older than the position the first change left.
  lookups_.AnswerNext(40);
  EXPECT_EQ(CachedState("g"), "60/");
  EXPECT_EQ(reported_.size(), 1u);
}

}  // namespace
