// TopicObserver: the scriptable client's group observer for community
// topics; prints one line per topic event:
//
//   event topic_created community=<ID> topic=<ID>
//   event topic_deleted community=<ID> topics=<ID,...>
//   event topic_changed community=<ID> topic=<ID> name=<name> unread=<n>
//
// Called on the engine's logic thread; owned by main for the life of the
// process (the engine holds it weakly).
#ifndef NEROVA_TESTING_CLIENT_TOPIC_OBSERVER_H_
#define NEROVA_TESTING_CLIENT_TOPIC_OBSERVER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "testing/client/event_printer.h"

namespace nerova::testing {

class TopicObserver : public im::IMGroupObserver {
 public:
  explicit TopicObserver(EventPrinter* printer) : printer_(printer) {}

  void OnTopicCreated(const std::string& group_id, const std::string& topic_id) override;
  void OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) override;
  void OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) override;

  void OnMemberEnter(const std::string&, const std::vector<im::GroupMemberInfo>&) override {}
  void OnMemberLeave(const std::string&, const im::GroupMemberInfo&) override {}
  void OnMemberInvited(const std::string&, const im::GroupMemberInfo&,
                       const std::vector<im::GroupMemberInfo>&) override {}
  void OnMemberKicked(const std::string&, const im::GroupMemberInfo&,
                      const std::vector<im::GroupMemberInfo>&) override {}
  void OnGroupInfoChanged(const std::string&, const std::vector<im::GroupInfoChangeItem>&) override {}
  void OnGroupAttributeChanged(const std::string&, const std::map<std::string, std::string>&,
                               const std::set<std::string>&, const std::set<std::string>&) override {}
  void OnMemberInfoChanged(const std::string&, const std::vector<im::GroupMemberInfoChangeItem>&) override {}
  void OnReceiveJoinApplication(const std::string&, const im::GroupMemberInfo&, const std::string&) override {}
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
  void OnGroupMessageNotice(std::unique_ptr<im::Message>) override {}
  void OnGroupCounterChanged(const std::string&, const std::map<std::string, int64_t>&) override {}
  void OnGroupCounterDeleted(const std::string&, const std::set<std::string>&) override {}

 private:
  EventPrinter* const printer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_TOPIC_OBSERVER_H_
