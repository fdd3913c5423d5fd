// The group events of V2KEVEngineObserver, delivered to the group listeners.
// Members reach the listeners as their member-information part; each event
// is converted once here, on the engine's thread.
#include <utility>

#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"

namespace {

// An invitation that waits for an administrator's approval.
constexpr int32_t kApplicationInvitationToApprove = 3;
// The engine's result of a processed application that was agreed.
constexpr uint32_t kApplicationAgreed = 1;

}  // namespace

// The ID and the member list are converted in the init-captures, while the engine's references are
// still valid. The closure then works on its own values and never reaches back to the arguments.
void V2KEVEngineObserver::OnMemberEnter(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), list = ConvertToNQV2KEVGroupMemberInfoVector(members)](
          V2KEVGroupListener* l) { l->OnMemberEnter(id, list); });
}

// A leave names a single member, so one value is captured here, where entering, inviting and
// kicking carry a list.
void V2KEVEngineObserver::OnMemberLeave(const std::string& group_id, const im::GroupMemberInfo& member) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), who = ConvertToV2KEVGroupMemberInfo(member)](V2KEVGroupListener* l) {
        l->OnMemberLeave(id, who);
      });
}

// The acting user and the affected members stay separate values: op is one member's information,
// list holds the others named by the event.
void V2KEVEngineObserver::OnMemberInvited(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                          const std::vector<im::GroupMemberInfo>& members) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user),
       list = ConvertToNQV2KEVGroupMemberInfoVector(members)](V2KEVGroupListener* l) {
        l->OnMemberInvited(id, op, list);
      });
}

void V2KEVEngineObserver::OnMemberKicked(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                         const std::vector<im::GroupMemberInfo>& members) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user),
       list = ConvertToNQV2KEVGroupMemberInfoVector(members)](V2KEVGroupListener* l) {
        l->OnMemberKicked(id, op, list);
      });
}

void V2KEVEngineObserver::OnGroupInfoChanged(const std::string& group_id,
                                             const std::vector<im::GroupInfoChangeItem>& changes) {
  NQV2KEVGroupChangeInfoVector list;
  // The items keep the order in which the engine listed them. The loop runs before the lambda is
  // built, so the finished list can be moved into the closure without another copy.
  for (const auto& change : changes) list.PushBack(ConvertToV2KEVGroupChangeInfo(change));
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), list = std::move(list)](V2KEVGroupListener* l) {
        l->OnGroupInfoChanged(id, list);
      });
}

// One event can lead to three posts. For example, with attributes {a=1, b=2}, updated key b and
// deleted key c, the group listeners get the map with both a and b, the experimental listeners get
// one update call for b with 2, and then one call with the list [c]. The last two posts are left
// out when they would have nothing to say; the first is made in any case.
void V2KEVEngineObserver::OnGroupAttributeChanged(const std::string& group_id,
                                                  const std::map<std::string, std::string>& attributes,
                                                  const std::set<std::string>& updated_keys,
                                                  const std::set<std::string>& deleted_keys) {
  // The group listeners hear the whole map; the experimental listeners each
  // updated key with its value, then the deleted keys.
  const V2KEVString id = ConvertToV2KEVString(group_id);
  NQV2KEVStringToV2KEVStringMap map;
  for (const auto& [key, value] : attributes) map.Insert(ConvertToV2KEVString(key), ConvertToV2KEVString(value));
  // The map is moved because only this closure needs it, while id is copied because the closures
  // below use it too. An empty map is posted as well, so group listeners also hear when no
  // attribute is left.
  PostToListeners<V2KEVGroupListener>(&V2KEVEngineObserver::group_listeners_,
                                      [id, map = std::move(map)](V2KEVGroupListener* l) {
                                        l->OnGroupAttributeChanged(id, map);
                                      });
  NQV2KEVStringToV2KEVStringMap updated;  // ascending keys
  for (const std::string& key : updated_keys) {
    // A key without an entry in attributes has no value to report and is skipped. If that holds
    // for all updated keys, updated stays empty and no closure is posted for them.
    auto found = attributes.find(key);
    if (found != attributes.end()) updated.Insert(ConvertToV2KEVString(key), ConvertToV2KEVString(found->second));
  }
  if (updated.Size() > 0) {
    PostToListeners<V2KEVExperimentalListener>(
        &V2KEVEngineObserver::experimental_listeners_,
        [id, updated = std::move(updated)](V2KEVExperimentalListener* l) {
          // The keys are fetched once per listener, and the loop makes one call per key. The
          // lambda is not mutable, so updated is const here and a listener cannot change what the
          // next one reads.
          const NQV2KEVStringVector keys = updated.AllKeys();
          for (size_t i = 0; i < keys.Size(); ++i) l->OnGroupAttributeUpdated(id, keys[i], updated.Get(keys[i]));
        });
  }
  // Deleted keys are taken as the engine gives them, without a look into attributes, and go out as
  // one call with the whole list rather than one call per key.
  if (!deleted_keys.empty()) {
    NQV2KEVStringVector keys;
    // The source is a std::set, so the list has no duplicates and is in ascending order.
    for (const std::string& key : deleted_keys) keys.PushBack(ConvertToV2KEVString(key));
    PostToListeners<V2KEVExperimentalListener>(
        &V2KEVEngineObserver::experimental_listeners_,
        [id, keys = std::move(keys)](V2KEVExperimentalListener* l) { l->OnGroupAttributesDeleted(id, keys); });
  }
}

void V2KEVEngineObserver::OnMemberInfoChanged(const std::string& group_id,
                                              const std::vector<im::GroupMemberInfoChangeItem>& changes) {
  NQV2KEVGroupMemberChangeInfoVector list;
  // One entry per change item, in the engine's order; items are not merged when several concern
  // the same member.
  for (const auto& change : changes) list.PushBack(ConvertToV2KEVGroupMemberChangeInfo(change));
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), list = std::move(list)](V2KEVGroupListener* l) {
        l->OnMemberInfoChanged(id, list);
      });
}

// The applicant and the reason come straight from the event. OnReceiveGroupApplication ends in the
// same listener method, so a listener cannot tell from the call which of the two events caused it.
void V2KEVEngineObserver::OnReceiveJoinApplication(const std::string& group_id, const im::GroupMemberInfo& applicant,
                                                   const std::string& reason) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), who = ConvertToV2KEVGroupMemberInfo(applicant),
       text = ConvertToV2KEVString(reason)](V2KEVGroupListener* l) { l->OnReceiveJoinApplication(id, who, text); });
}

// The result comes in by reference and is compared while the lambda is being built, so only a bool
// travels to the main queue. A result of 1 gives agreed = true; any other, such as 0 or 2, gives
// false.
void V2KEVEngineObserver::OnApplicationProcessed(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                                 uint32_t& result, const std::string& reason) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user),
       agreed = result == kApplicationAgreed,
       text = ConvertToV2KEVString(reason)](V2KEVGroupListener* l) { l->OnApplicationProcessed(id, op, agreed, text); });
}

// Type 3 is the one value that gets past the check; for any other type nothing is converted or
// posted. The acting user is ignored, since the listener call has room only for the applicant.
void V2KEVEngineObserver::OnReceiveGroupApplication(int32_t type, const std::string& group_id,
                                                    const im::GroupMemberInfo& /*op_user*/,
                                                    const std::vector<im::GroupMemberInfo>& members,
                                                    const std::string& reason) {
  // Only an invitation that waits for an administrator asks anything of the
  // app: each invited user is reported as if they had applied, once, in
  // ascending order of user ID.
  if (type != kApplicationInvitationToApprove) return;
  // The map does both the sorting and the removal of duplicates. Members u2, u1, u2 lead to two
  // calls, u1 and then u2, and because emplace does not overwrite, the first record of u2 is the
  // one reported.
  std::map<V2KEVString, V2KEVGroupMemberInfo> applicants;
  for (const auto& member : members) {
    V2KEVGroupMemberInfo info = ConvertToV2KEVGroupMemberInfo(member);
    // The ID is copied out first so that the key is a string of its own and the whole record can
    // be moved into the map, its userID included.
    V2KEVString user_id = info.userID;
    applicants.emplace(std::move(user_id), std::move(info));
  }
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), applicants = std::move(applicants),
       text = ConvertToV2KEVString(reason)](V2KEVGroupListener* l) {
        // A listener gets one call per applicant, all with the same group ID and reason. With no
        // members the closure still runs but makes no call.
        for (const auto& [user_id, member] : applicants) l->OnReceiveJoinApplication(id, member, text);
      });
}

void V2KEVEngineObserver::OnGroupReservedNotice(const std::string&, const im::GroupMemberInfo&,
                                                const std::vector<im::GroupMemberInfo>&, const std::string&) {}

// Same captures as OnRevokeAdministrator; only the listener method differs, so a change to how
// members are passed belongs in both.
void V2KEVEngineObserver::OnGrantAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                               const std::vector<im::GroupMemberInfo>& members) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user),
       list = ConvertToNQV2KEVGroupMemberInfoVector(members)](V2KEVGroupListener* l) {
        l->OnGrantAdministrator(id, op, list);
      });
}

void V2KEVEngineObserver::OnRevokeAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                                const std::vector<im::GroupMemberInfo>& members) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user),
       list = ConvertToNQV2KEVGroupMemberInfoVector(members)](V2KEVGroupListener* l) {
        l->OnRevokeAdministrator(id, op, list);
      });
}

// Only the group ID is known here; there is no acting user to pass on, unlike for a dismissed or
// recycled group.
void V2KEVEngineObserver::OnGroupCreated(const std::string& group_id) {
  PostToListeners<V2KEVGroupListener>(&V2KEVEngineObserver::group_listeners_,
                                      [id = ConvertToV2KEVString(group_id)](V2KEVGroupListener* l) {
                                        l->OnGroupCreated(id);
                                      });
}

void V2KEVEngineObserver::OnQuitFromGroup(const std::string& group_id) {
  PostToListeners<V2KEVGroupListener>(&V2KEVEngineObserver::group_listeners_,
                                      [id = ConvertToV2KEVString(group_id)](V2KEVGroupListener* l) {
                                        l->OnQuitFromGroup(id);
                                      });
}

// The acting user is captured along with the ID, so a listener need not look that user up in a
// group that has been dismissed.
void V2KEVEngineObserver::OnGroupDismissed(const std::string& group_id, const im::GroupMemberInfo& op_user) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user)](V2KEVGroupListener* l) {
        l->OnGroupDismissed(id, op);
      });
}

void V2KEVEngineObserver::OnGroupRecycled(const std::string& group_id, const im::GroupMemberInfo& op_user) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), op = ConvertToV2KEVGroupMemberInfo(op_user)](V2KEVGroupListener* l) {
        l->OnGroupRecycled(id, op);
      });
}

// The payload arrives in a std::string but is handed on as a V2KEVBuffer, so listeners receive it
// as data and not as text.
void V2KEVEngineObserver::OnReceiveRESTCustomData(const std::string& group_id, const std::string& custom_data) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), data = ConvertToV2KEVBuffer(custom_data)](V2KEVGroupListener* l) {
        l->OnReceiveRESTCustomData(id, data);
      });
}

// The message is passed by unique_ptr, so this handler owns it: with nothing done here, it is
// destroyed when the parameter goes out of scope.
void V2KEVEngineObserver::OnGroupMessageNotice(std::unique_ptr<im::Message>) {}

void V2KEVEngineObserver::OnTopicCreated(const std::string& group_id, const std::string& topic_id) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), topic = ConvertToV2KEVString(topic_id)](V2KEVGroupListener* l) {
        l->OnTopicCreated(id, topic);
      });
}

// Deleted topics come as one list of IDs in a single call, while OnTopicCreated reports one topic
// at a time.
void V2KEVEngineObserver::OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), topics = ConvertToNQV2KEVStringVector(topic_ids)](V2KEVGroupListener* l) {
        l->OnTopicDeleted(id, topics);
      });
}

void V2KEVEngineObserver::OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) {
  PostToListeners<V2KEVGroupListener>(
      &V2KEVEngineObserver::group_listeners_,
      [id = ConvertToV2KEVString(group_id), topic = ConvertToV2KEVTopicInfo(topic_info)](V2KEVGroupListener* l) {
        l->OnTopicChanged(id, topic);
      });
}

void V2KEVEngineObserver::OnGroupCounterChanged(const std::string& group_id,
                                                const std::map<std::string, int64_t>& counters) {
  // Keys are converted once here, not again for every listener. The map also fixes the order in
  // which the counters are reported.
  std::map<V2KEVString, int64_t> values;
  for (const auto& [key, value] : counters) values.emplace(ConvertToV2KEVString(key), value);
  PostToListeners<V2KEVGroupListener>(&V2KEVEngineObserver::group_listeners_,
                                      [id = ConvertToV2KEVString(group_id), values = std::move(values)](
                                          V2KEVGroupListener* l) {
                                        // One event becomes one call per counter: {likes=3,
                                        // views=10} gives a listener two calls. An empty map gives
                                        // none, although the closure is still posted.
                                        for (const auto& [key, value] : values) l->OnGroupCounterChanged(id, key, value);
                                      });
}

void V2KEVEngineObserver::OnGroupCounterDeleted(const std::string&, const std::set<std::string>&) {}
