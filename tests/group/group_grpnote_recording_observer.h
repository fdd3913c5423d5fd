// A group observer for the group tests that keeps every event it hears as
// one line of text ("enter <group> <user IDs>", "info <group> <type>:<value>",
// ...). Events may arrive on the engine's logic thread: the lines are kept
// under a lock and each one wakes the tests' engine waiters.
#ifndef NEROVA_TESTS_GROUP_GROUP_GRPNOTE_RECORDING_OBSERVER_H_
#define NEROVA_TESTS_GROUP_GROUP_GRPNOTE_RECORDING_OBSERVER_H_

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/null_group_observer.h"

namespace group_test {

// Turns group callbacks into a text log that tests compare with literal strings. Each override
// formats its arguments, with Names for member lists, and hands the line to Add, which appends it
// under the lock and then signals the engine waiters. A test waiting there checks its condition
// again on the copy that Events returns. Spacing and punctuation are therefore part of what tests
// match, and changing a format here breaks their expected strings.
inline std::string Names(const std::vector<im::GroupMemberInfo>& members) {
  std::string names;
  // The comma goes in only once names has text, so alice and bob give "alice,bob" and an empty
  // list gives an empty string.
  for (const im::GroupMemberInfo& member : members) names += (names.empty() ? "" : ",") + member.user_id;
  return names;
}

// Lines stay in arrival order and pile up until Clear, so a test comparing the whole list also
// sees the events of its earlier steps.
class RecordingGroupObserver : public nerova::testing::NullGroupObserver {
 public:
  // Returns a copy made under the lock, so the caller can walk it while callbacks keep appending.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }


  void OnMemberEnter(const std::string& g, const std::vector<im::GroupMemberInfo>& m) override {
    Add("enter " + g + " " + Names(m));
  }
  void OnMemberLeave(const std::string& g, const im::GroupMemberInfo& m) override {
    Add("leave " + g + " " + m.user_id);
  }
  void OnMemberInvited(const std::string& g, const im::GroupMemberInfo& op,
                       const std::vector<im::GroupMemberInfo>& m) override {
    Add("invited " + g + " by " + op.user_id + " " + Names(m));
  }
  void OnMemberKicked(const std::string& g, const im::GroupMemberInfo& op,
                      const std::vector<im::GroupMemberInfo>& m) override {
    Add("kicked " + g + " by " + op.user_id + " " + Names(m));
  }
  void OnGroupInfoChanged(const std::string& g, const std::vector<im::GroupInfoChangeItem>& changes) override {
    std::string items;
    for (const auto& item : changes) {
      // Text and number are both written with nothing between them: type 1, value "renamed" and
      // int_value 0 give " 1:renamed0".
      items += " " + std::to_string(item.change_type) + ":" + item.value + std::to_string(item.int_value);
    }
    Add("info " + g + items);
  }
  // Keeps only the group ID; a test cannot tell from the line which attributes changed.
  void OnGroupAttributeChanged(const std::string& g, const std::map<std::string, std::string>&,
                               const std::set<std::string>&, const std::set<std::string>&) override {
    Add("attributes " + g);
  }
  void OnMemberInfoChanged(const std::string& g, const std::vector<im::GroupMemberInfoChangeItem>& c) override {
    std::string items;
    for (const auto& item : c) items += " " + item.user_id + ":" + std::to_string(item.shutup_time);
    Add("member " + g + items);
  }
  void OnReceiveJoinApplication(const std::string& g, const im::GroupMemberInfo& a, const std::string& r) override {
    Add("apply " + g + " " + a.user_id + " " + r);
  }
  // The result parameter is a mutable reference, but it is only read here, so the caller's value
  // stays as it was.
  void OnApplicationProcessed(const std::string& g, const im::GroupMemberInfo& op, uint32_t& result,
                              const std::string&) override {
    Add("processed " + g + " by " + op.user_id + " " + std::to_string(result));
  }
  void OnReceiveGroupApplication(int32_t type, const std::string& g, const im::GroupMemberInfo&,
                                 const std::vector<im::GroupMemberInfo>& m, const std::string&) override {
    Add("application " + std::to_string(type) + " " + g + " " + Names(m));
  }
  void OnGrantAdministrator(const std::string& g, const im::GroupMemberInfo&,
                            const std::vector<im::GroupMemberInfo>& m) override {
    // The brackets keep an empty member list visible, as "[]".
    Add("grant " + g + " [" + Names(m) + "]");
  }
  void OnRevokeAdministrator(const std::string& g, const im::GroupMemberInfo&,
                             const std::vector<im::GroupMemberInfo>& m) override {
    Add("revoke " + g + " [" + Names(m) + "]");
  }
  void OnGroupCreated(const std::string& g) override { Add("created " + g); }
  void OnQuitFromGroup(const std::string& g) override { Add("quit " + g); }
  void OnGroupDismissed(const std::string& g, const im::GroupMemberInfo& op) override {
    Add("dismissed " + g + " by " + op.user_id);
  }
  void OnGroupRecycled(const std::string& g, const im::GroupMemberInfo&) override { Add("recycled " + g); }
  void OnReceiveRESTCustomData(const std::string& g, const std::string& data) override {
    Add("custom " + g + " " + data);
  }
  void OnTopicCreated(const std::string& g, const std::string& t) override { Add("topic+ " + g + " " + t); }
  void OnTopicDeleted(const std::string& g, const std::vector<std::string>&) override { Add("topic- " + g); }

 private:
  // The line is stored before the signal, so a woken test finds it. The inner scope releases the
  // lock first because that test calls Events, which takes the same mutex.
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(line));
    }
    nerova::testing::EngineWaiters().Changed();
  }

  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_GRPNOTE_RECORDING_OBSERVER_H_
