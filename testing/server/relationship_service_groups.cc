// RelationshipService: the friend-group commands (see the header).
#include <optional>
#include <set>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/relationship_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

SsoAnswer ServiceGroupsAnswer(PbWireWriter* answer) {
  answer->Varint(1001, 0);
  return SsoAnswer{0, "", answer->Take()};
}

SsoAnswer ServiceGroupsBadRequest() {
  PbWireWriter answer;
  answer.Varint(1001, 1);
  answer.Bytes(1002, "bad request");
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

// Copies the set under mu_ and resolves user ids after releasing it. The result follows ascending
// tiny id, and members whose user is not found are left out. An unknown owner or group gives an
// empty list, the same as a group without members.
std::vector<std::string> RelationshipService::GroupMembers(const std::string& owner, const std::string& name) const {
  const uint64_t tiny_owner = TinyOf(owner);
  std::vector<std::string> members;
  std::set<uint64_t> tiny_ids;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto groups = groups_.find(tiny_owner);
    if (groups == groups_.end()) return members;
    auto group = groups->second.find(name);
    if (group == groups->second.end()) return members;
    tiny_ids = group->second;
  }
  for (uint64_t tiny_id : tiny_ids) {
    std::shared_ptr<const TestUser> user = service_->users().FindByTinyId(tiny_id);
    if (user != nullptr) members.push_back(user->user_id);
  }
  return members;
}

SsoAnswer RelationshipService::OnGetGroups(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceGroupsBadRequest();
  const std::vector<std::string> names = body.Texts(4);
  // An empty set of names means no filter, so all groups are returned. A wanted name that does not
  // exist is simply absent from the answer, with no error.
  const std::set<std::string> wanted(names.begin(), names.end());
  std::lock_guard<std::mutex> lock(mu_);
  PbWireWriter answer;
  for (const auto& [name, members] : groups_[requester]) {
    if (!wanted.empty() && wanted.count(name) == 0) continue;
    PbWireWriter group;
    group.Bytes(1, name);
    for (uint64_t tiny_id : members) group.Varint(3, tiny_id);
    answer.Message(1, group);
  }
  return ServiceGroupsAnswer(&answer);
}

SsoAnswer RelationshipService::OnCreateGroup(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0 || body.Text(2).empty()) return ServiceGroupsBadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  // Indexing creates the group when it is new and reuses it when it exists, so creating a group
  // twice adds to its members rather than replacing them. The group is made even if no id below is
  // accepted.
  std::set<uint64_t>& group = groups_[requester][body.Text(2)];
  PbWireWriter answer;
  for (uint64_t tiny_id : body.Numbers(3)) {
    // Only ids in the requester's friend list enter the group. A refused id gets kNotFriendCode in
    // its own result, while the reply as a whole still carries 0 in field 1001.
    const bool listed = friends_[requester].count(tiny_id) != 0;
    if (listed) group.insert(tiny_id);
    PbWireWriter result;
    result.Varint(1, tiny_id);
    result.Varint(2, listed ? 0 : kNotFriendCode);
    result.Bytes(3, listed ? "" : "not friend");
    answer.Message(1, result);
  }
  return ServiceGroupsAnswer(&answer);
}

SsoAnswer RelationshipService::OnDeleteGroups(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceGroupsBadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  // Erasing by name does nothing for a missing group, so deleting an unknown name also succeeds.
  for (const std::string& name : body.Texts(2)) groups_[requester].erase(name);
  PbWireWriter answer;
  return ServiceGroupsAnswer(&answer);
}

SsoAnswer RelationshipService::OnUpdateGroup(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  // A body that fails to parse yields an empty name, which lets the next check refuse both cases
  // at once.
  const std::string name = body.Parse(request.body) ? body.Text(2) : std::string();
  if (requester == 0 || name.empty()) return ServiceGroupsBadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  std::map<std::string, std::set<uint64_t>>& groups = groups_[requester];
  auto group = groups.find(name);
  // An update never creates a group. A missing one gets its own code, 2, to set it apart from the
  // 1 of a bad request.
  if (group == groups.end()) {
    PbWireWriter answer;
    answer.Varint(1001, 2);
    answer.Bytes(1002, "no such group");
    return SsoAnswer{0, "", answer.Take()};
  }
  const std::string new_name = body.Text(3);
  if (!new_name.empty()) {
    // The members are moved out before the erase, which destroys the set and invalidates the
    // iterator. group is then pointed at the new entry, because the member changes below work
    // through it and so apply to the renamed group. Renaming a group to its own name just puts it
    // back.
    std::set<uint64_t> members = std::move(group->second);
    groups.erase(group);
    group = groups.emplace(new_name, std::move(members)).first;
  }
  PbWireWriter answer;
  // Changes apply in request order, so adding 7 and then removing 7 leaves it out. Adding needs a
  // friend, as in OnCreateGroup. Any word other than "Update_Type_Add" removes, and removing an id
  // that was not a member still reports 0.
  for (const PbWireReader& member : body.Messages(4)) {
    const uint64_t tiny_id = member.Number(1);
    uint32_t code = 0;
    if (member.Text(2) == "Update_Type_Add") {
      if (friends_[requester].count(tiny_id) != 0) {
        group->second.insert(tiny_id);
      } else {
        code = kNotFriendCode;
      }
    } else {
      group->second.erase(tiny_id);
    }
    PbWireWriter result;
    result.Varint(1, tiny_id);
    // The code and text sit in fields 3 and 4 here, one higher than in the results of
    // OnCreateGroup.
    result.Varint(3, code);
    result.Bytes(4, code == 0 ? "" : "not friend");
    answer.Message(1, result);
  }
  return ServiceGroupsAnswer(&answer);
}

}  // namespace nerova::testing
