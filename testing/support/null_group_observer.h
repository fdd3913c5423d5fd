// NullGroupObserver: a group observer that ignores every event, for test
// observers and the test client's printers that watch only a few of them
// (they override those).
#ifndef NEROVA_TESTING_SUPPORT_NULL_GROUP_OBSERVER_H_
#define NEROVA_TESTING_SUPPORT_NULL_GROUP_OBSERVER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"

namespace nerova::testing {

// The bodies are empty and the parameters unnamed, so each event ends here without effect. A
// subclass should mark its own methods override: one whose parameters differ would otherwise
// compile as a new method that hides the one here, and the event would still land in the empty
// body. Count on the references only for the length of the call, and copy what must be kept.
class NullGroupObserver : public im::IMGroupObserver {
 public:
  void OnMemberEnter(const std::string&, const std::vector<im::GroupMemberInfo>&) override {}
  void OnMemberLeave(const std::string&, const im::GroupMemberInfo&) override {}
  void OnMemberInvited(const std::string&, const im::GroupMemberInfo&,
                       const std::vector<im::GroupMemberInfo>&) override {}
  // Its parameter types equal those of OnMemberInvited, OnGrantAdministrator and
  // OnRevokeAdministrator, so the compiler cannot notice an override written under the wrong one
  // of these names.
  void OnMemberKicked(const std::string&, const im::GroupMemberInfo&,
                      const std::vector<im::GroupMemberInfo>&) override {}
  void OnGroupInfoChanged(const std::string&, const std::vector<im::GroupInfoChangeItem>&) override {}
  void OnGroupAttributeChanged(const std::string&, const std::map<std::string, std::string>&,
                               const std::set<std::string>&, const std::set<std::string>&) override {}
  void OnMemberInfoChanged(const std::string&, const std::vector<im::GroupMemberInfoChangeItem>&) override {}
  void OnReceiveJoinApplication(const std::string&, const im::GroupMemberInfo&, const std::string&) override {}
  // The uint32_t is a non-const reference: this body leaves the caller's value as it was, while an
  // override can change it.
  void OnApplicationProcessed(const std::string&, const im::GroupMemberInfo&, uint32_t&, const std::string&) override {}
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
  // The message comes by value, so ownership passes to this method and ignoring it destroys the
  // message as the call ends. An override that needs it longer must move the pointer elsewhere.
  void OnGroupMessageNotice(std::unique_ptr<im::Message>) override {}
  void OnTopicCreated(const std::string&, const std::string&) override {}
  void OnTopicDeleted(const std::string&, const std::vector<std::string>&) override {}
  void OnTopicChanged(const std::string&, const im::GroupTopicInfo&) override {}
  void OnGroupCounterChanged(const std::string&, const std::map<std::string, int64_t>&) override {}
  void OnGroupCounterDeleted(const std::string&, const std::set<std::string>&) override {}
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_NULL_GROUP_OBSERVER_H_
