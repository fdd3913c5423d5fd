// GroupChangeRecorder: a group observer for the road tests that writes the
// counter and attribute changes it hears as lines ("counter g a=1 b=2",
// "counter-deleted g a", "attributes g a=1 +a -b") and wakes the engine
// waiters. Every other observer call is ignored. Called on the logic
// thread, read from the test's thread.
#ifndef NEROVA_TESTS_GROUP_GROUP_CHANGE_RECORDER_H_
#define NEROVA_TESTS_GROUP_GROUP_CHANGE_RECORDER_H_

#include <mutex>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "testing/support/engine_waiter.h"

namespace group_test {

class GroupChangeRecorder : public im::IMGroupObserver {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

  void OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) override {
    std::string line = "counter " + group_id;
    for (const auto& [key, value] : counters) line += " " + key + "=" + std::to_string(value);
    Add(line);
  }
  void OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) override {
    std::string line = "counter-deleted " + group_id;
    for (const std::string& key : keys) line += " " + key;
    Add(line);
  }
  void OnGroupAttributeChanged(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                               const std::set<std::string>& updated, const std::set<std::string>& deleted) override {
    std::string line = "attributes " + group_id;
    for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
    for (const std::string& key : updated) line += " +" + key;
    for (const std::string& key : deleted) line += " -" + key;
    Add(line);
  }

  void OnMemberEnter(const std::string&, const std::vector<im::GroupMemberInfo>&) override {}
  void OnMemberLeave(const std::string&, const im::GroupMemberInfo&) override {}
  void OnMemberInvited(const std::string&, const im::GroupMemberInfo&,
                       const std::vector<im::GroupMemberInfo>&) override {}
  void OnMemberKicked(const std::string&, const im::GroupMemberInfo&,
                      const std::vector<im::GroupMemberInfo>&) override {}
  void OnGroupInfoChanged(const std::string&, const std::vector<im::GroupInfoChangeItem>&) override {}
  void OnMemberInfoChanged(const std::string&, const std::vector<im::GroupMemberInfoChangeItem>&) override {}
  void OnReceiveJoinApplication(const std::string&, const im::GroupMemberInfo&, const std::string&) override {}
  void OnApplicationProcessed(const std::string&, const im::GroupMemberInfo&, uint32_t&,
                              const std::string&) override {}
  void OnReceiveGroupApplication(int32_t, const std::string&, const im::GroupMemberInfo&,
                                 const std::vector<im::GroupMemberInfo>&, const std::string&) override {}
  void OnGroupReservedNotice(const std::string&, const im::GroupMemberInfo&, const std::vector<im::GroupMemberInfo>&,
                             const std::string&) override {}
  void OnGrantAdministrator(const std::string&, const im::GroupMemberInfo&,
                            const std::vector<im::GroupMemberInfo>&) override {}
  void OnRevokeAdministrator(const std::string&, const im::GroupMemberInfo&,
                             const std::vector<im::GroupMemberInfo>&) override {}
  void OnGroupCreated(const std::string&) override {}
  void OnQuitFromGroup(const std::string&) override {}
  void OnGroupDismissed(const std::string&, const im::GroupMemberInfo&) override {}
  void OnGroupRecycled(const std::string&, const im::GroupMemberInfo&) override {}
  void OnReceiveRESTCustomData(const std::string&, const std::string&) override {}
  void OnGroupMessageNotice(std::unique_ptr<im::Message>) override {}
  void OnTopicCreated(const std::string&, const std::string&) override {}
  void OnTopicDeleted(const std::string&, const std::vector<std::string>&) override {}
  void OnTopicChanged(const std::string&, const im::GroupTopicInfo&) override {}

 private:
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line));
    }
    nerova::testing::EngineWaiters().Changed();
  }

  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_CHANGE_RECORDER_H_
