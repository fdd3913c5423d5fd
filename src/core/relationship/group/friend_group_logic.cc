/*
 * Sends the friend-group commands to the server and, after a success, brings the group names
 * stored with each friend in line. Callers speak in user IDs and the wire in tiny IDs, so an
 * operation on friends runs in steps: convert the IDs, send, decode, map the answer's tiny IDs
 * back to user IDs, start the store edit, answer the caller. A non-zero code, from the connection
 * or from the decoded body, ends the chain before a stored record is touched. Bad arguments are
 * answered at once and nothing is sent. State between the steps travels in the bound callbacks,
 * not in members.
 */
#include "core/relationship/group/friend_group_logic.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/relationship/group/friend_group_codec.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/relationship/wire/converted_ids.h"
#include "platform/base/bind.h"

namespace {

// Answers bad arguments found before anything is sent; codes from the connection and the decoder
// are passed on unchanged.
constexpr int32_t kGroupLogicInvalidParamCode = 6017;

// Logs and reports a non-zero code, negative ones included. The handlers ask it twice: first about
// the connection's code, since the body is decoded only after a 0 there, then about the code
// decoded from the body.
bool Failed(int32_t code, const std::string& message) {
  if (code == 0) return false;
  NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  return true;
}

}  // namespace

FriendGroupLogic::FriendGroupLogic() = default;
FriendGroupLogic::~FriendGroupLogic() = default;

// ---- Read ----

void FriendGroupLogic::GetFriendGroups(const std::vector<std::string>& names, GroupsCallback callback) {
  SendLongConnectionRequest(
      FriendGroupCodec::kGetCommand, FriendGroupCodec::EncodeGetFriendGroupRequest(GetSelfTinyID(), names),
      base::BindOnce(&FriendGroupLogic::HandleGroupsResponse, weak_factory_.GetWeakPtr(), std::move(callback)));
}

void FriendGroupLogic::HandleGroupsResponse(GroupsCallback callback, int32_t code, const std::string& message,
                                            im::basic::NQCopyOnWriteBuffer body) {
  if (Failed(code, message)) {
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  std::vector<im::FriendGroup> groups;
  const relationship_wire::Status status = FriendGroupCodec::DecodeGetFriendGroupResponse(body, &groups);
  if (Failed(status.code, status.message)) {
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  // One set for all groups, so a friend in several of them is converted once: groups holding {1,
  // 2} and {2, 3} ask for 1, 2 and 3.
  std::set<uint64_t> tiny_ids;
  for (const im::FriendGroup& group : groups) tiny_ids.insert(group.friend_tiny_id_list.begin(),
                                                              group.friend_tiny_id_list.end());
  // The groups move into the callback, so several reads can be under way without mixing, and this
  // last step uses nothing of the object.
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(
          [](std::vector<im::FriendGroup> groups, GroupsCallback callback,
             const std::map<uint64_t, std::string>& user_ids) {
            for (im::FriendGroup& group : groups) {
              group.friend_user_id_list.clear();
              // User IDs come out in the order of the tiny IDs. A tiny ID the converter did not
              // resolve is skipped, so the two lists need not match index by index.
              for (uint64_t tiny_id : group.friend_tiny_id_list) {
                auto user = user_ids.find(tiny_id);
                if (user != user_ids.end()) group.friend_user_id_list.push_back(user->second);
              }
              // Counts resolved friends only: three tiny IDs of which one is unknown give a count
              // of 2.
              group.user_count = group.friend_user_id_list.size();
            }
            if (callback) std::move(callback).Run(0, "OK", groups);
          },
          std::move(groups), std::move(callback)));
}

// ---- Create, delete, rename ----

void FriendGroupLogic::CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                         OperationsCallback callback) {
  // Only the name is required here; unlike a member change, a group may be created without
  // friends.
  if (name.empty()) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kGroupLogicInvalidParamCode, "invalid param", {});
    return;
  }
  // With nothing to convert, the request goes out directly with an empty map.
  if (user_ids.empty()) {
    SendCreate(name, std::move(callback), {});
    return;
  }
  // The set drops repeated user IDs, so a friend named twice is asked for and sent once.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&FriendGroupLogic::SendCreate, weak_factory_.GetWeakPtr(), name, std::move(callback)));
}

// Second step of a create. The split gives the tiny IDs to send and the reverse map that later
// names the results. Friends the converter did not resolve are absent from both; if none was
// resolved the create still goes out without friends, whereas a member change stops with 6011.
void FriendGroupLogic::SendCreate(std::string name, OperationsCallback callback,
                                  const std::map<std::string, uint64_t>& tiny_ids) {
  auto [ids, users] = relationship_wire::SplitConvertedIDs(tiny_ids);
  SendLongConnectionRequest(
      FriendGroupCodec::kCreateCommand, FriendGroupCodec::EncodeCreateFriendGroupRequest(GetSelfTinyID(), name, ids),
      base::BindOnce(&FriendGroupLogic::HandleCreateResponse, weak_factory_.GetWeakPtr(), name, std::move(users),
                     std::move(callback)));
}

void FriendGroupLogic::HandleCreateResponse(std::string name, std::map<uint64_t, std::string> users,
                                            OperationsCallback callback, int32_t code, const std::string& message,
                                            im::basic::NQCopyOnWriteBuffer body) {
  if (Failed(code, message)) {
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  std::vector<im::FriendOperationResult> results;
  const relationship_wire::Status status = FriendGroupCodec::DecodeCreateFriendGroupResponse(body, &results);
  if (Failed(status.code, status.message)) {
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  std::vector<std::string> named;
  // Results carry tiny IDs only. One that was not part of the request gets no user ID here and
  // causes no store edit, but it stays in the list handed to the caller.
  for (im::FriendOperationResult& result : results) {
    auto user = users.find(result.tiny_id);
    if (user == users.end()) continue;
    result.user_id = user->second;
    named.push_back(user->second);
  }
  if (!named.empty()) {
    // The name is captured by value because the edit is kept and run by the store, possibly after
    // this handler has returned.
    EditStoredGroups(&named, [name](im::FriendInfo* info) {
      info->friend_groups.insert(name);
      return true;
    });
  }
  if (callback) std::move(callback).Run(0, "OK", results);
}

void FriendGroupLogic::DeleteFriendGroup(const std::vector<std::string>& names, ResultCallback callback) {
  if (names.empty()) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kGroupLogicInvalidParamCode, "invalid param");
    return;
  }
  // The weak pointer is an ordinary argument of the lambda, tested before use. If the object is
  // gone by then, the store edit is skipped and the caller still gets its answer.
  SendLongConnectionRequest(
      FriendGroupCodec::kDeleteCommand, FriendGroupCodec::EncodeDeleteFriendGroupRequest(GetSelfTinyID(), names),
      base::BindOnce(
          [](base::WeakPtr<FriendGroupLogic> self, std::vector<std::string> names, ResultCallback callback,
             int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
            // Starts from the connection's result and is replaced by the body's only when that was
            // 0, so the single check below covers both.
            relationship_wire::Status status{code, message};
            if (code == 0) status = FriendGroupCodec::DecodeDeleteFriendGroupResponse(body);
            if (Failed(status.code, status.message)) {
              if (callback) std::move(callback).Run(status.code, status.message);
              return;
            }
            if (self) {
              // Null selects every friend: the answer does not say who was in the groups, so each
              // stored record has to be looked at.
              self->EditStoredGroups(nullptr, [names](im::FriendInfo* info) {
                bool changed = false;
                // The erase stands left of the || so that it runs for each name even after a hit.
                // For names {A, B} and a friend in A alone, A gives true and B erases nothing but
                // keeps true, so the record is written back once.
                for (const std::string& name : names) changed = info->friend_groups.erase(name) != 0 || changed;
                return changed;
              });
            }
            if (callback) std::move(callback).Run(0, "OK");
          },
          weak_factory_.GetWeakPtr(), names, std::move(callback)));
}

void FriendGroupLogic::RenameFriendGroup(const std::string& old_name, const std::string& new_name,
                                         ResultCallback callback) {
  if (old_name.empty() || new_name.empty()) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kGroupLogicInvalidParamCode, "invalid param");
    return;
  }
  // A rename is an update command with a new name and no members, so the add flag passed last has
  // no member to apply to.
  SendLongConnectionRequest(
      FriendGroupCodec::kUpdateCommand,
      FriendGroupCodec::EncodeModifyFriendGroupRequest(GetSelfTinyID(), old_name, new_name, {}, true),
      base::BindOnce(
          [](base::WeakPtr<FriendGroupLogic> self, std::string old_name, std::string new_name,
             ResultCallback callback, int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
            relationship_wire::Status status{code, message};
            // The decoder wants a place for member results; a rename sends no members, so only the
            // status matters.
            std::vector<im::FriendOperationResult> unused;
            if (code == 0) status = FriendGroupCodec::DecodeModifyFriendGroupResponse(body, &unused);
            if (Failed(status.code, status.message)) {
              if (callback) std::move(callback).Run(status.code, status.message);
              return;
            }
            if (self) {
              self->EditStoredGroups(nullptr, [old_name, new_name](im::FriendInfo* info) {
                // Friends outside the old group return false and are not written back. The erase
                // must come first, as its count is what tells whether the friend was a member.
                if (info->friend_groups.erase(old_name) == 0) return false;
                info->friend_groups.insert(new_name);
                return true;
              });
            }
            if (callback) std::move(callback).Run(0, "OK");
          },
          weak_factory_.GetWeakPtr(), old_name, new_name, std::move(callback)));
}

// ---- Members ----

void FriendGroupLogic::AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                               OperationsCallback callback) {
  Move(name, user_ids, true, std::move(callback));
}

void FriendGroupLogic::DeleteFriendsFromFriendGroup(const std::string& name,
                                                    const std::vector<std::string>& user_ids,
                                                    OperationsCallback callback) {
  Move(name, user_ids, false, std::move(callback));
}

// Shared path of adding and removing members; |add| picks both the update type sent and the store
// edit made afterwards. An empty friend list is refused, because without members and without a new
// name the update would carry no change.
void FriendGroupLogic::Move(const std::string& name, const std::vector<std::string>& user_ids, bool add,
                            OperationsCallback callback) {
  if (name.empty() || user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kGroupLogicInvalidParamCode, "invalid param", {});
    return;
  }
  // One task is shared by the two asynchronous steps, so the name, direction and caller's callback
  // need not be passed along singly. The callback in it is moved out when run, and each path runs
  // it once.
  auto task = std::make_shared<MoveGroupMemberTask>();
  task->name = name;
  task->add = add;
  task->user_ids = user_ids;
  task->callback = std::move(callback);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&FriendGroupLogic::HandleIDConvertResponseForMoveMember, weak_factory_.GetWeakPtr(), task));
}

void FriendGroupLogic::HandleIDConvertResponseForMoveMember(std::shared_ptr<MoveGroupMemberTask> task,
                                                            const std::map<std::string, uint64_t>& tiny_ids) {
  // An empty map means no friend was resolved, so there is nothing to send. A partly filled one
  // goes on: with two of three friends resolved, the request and its results cover those two.
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (task->callback) std::move(task->callback).Run(6011, "invalid friend userid", {});
    return;
  }
  // Kept for the response, which names friends by tiny ID only.
  task->tiny_ids = tiny_ids;
  std::vector<uint64_t> ids;
  for (const auto& [user_id, tiny_id] : tiny_ids) ids.push_back(tiny_id);
  SendLongConnectionRequest(
      FriendGroupCodec::kUpdateCommand,
      FriendGroupCodec::EncodeModifyFriendGroupRequest(GetSelfTinyID(), task->name, "", ids, task->add),
      base::BindOnce(&FriendGroupLogic::HandleMoveGroupMemberResponse, weak_factory_.GetWeakPtr(), task));
}

void FriendGroupLogic::HandleMoveGroupMemberResponse(std::shared_ptr<MoveGroupMemberTask> task, int32_t code,
                                                     const std::string& message,
                                                     im::basic::NQCopyOnWriteBuffer body) {
  if (Failed(code, message)) {
    if (task->callback) std::move(task->callback).Run(code, message, {});
    return;
  }
  std::vector<im::FriendOperationResult> results;
  const relationship_wire::Status status = FriendGroupCodec::DecodeModifyFriendGroupResponse(body, &results);
  if (Failed(status.code, status.message)) {
    if (task->callback) std::move(task->callback).Run(status.code, status.message, {});
    return;
  }
  // Turns the conversion round, from user ID to tiny ID into tiny ID to user ID, so that each
  // result can be given its user ID.
  std::map<uint64_t, std::string> users;
  for (const auto& [user_id, tiny_id] : task->tiny_ids) users[tiny_id] = user_id;
  std::vector<std::string> named;
  for (im::FriendOperationResult& result : results) {
    auto user = users.find(result.tiny_id);
    if (user == users.end()) continue;
    result.user_id = user->second;
    named.push_back(user->second);
  }
  if (!named.empty()) {
    const std::string name = task->name;
    if (task->add) {
      EditStoredGroups(&named, [name](im::FriendInfo* info) {
        info->friend_groups.insert(name);
        return true;
      });
    } else {
      // Returns true even when the friend was not in the group, so each record visited is written
      // back; the same holds for the add above.
      EditStoredGroups(&named, [name](im::FriendInfo* info) {
        info->friend_groups.erase(name);
        return true;
      });
    }
  }
  if (task->callback) std::move(task->callback).Run(0, "OK", results);
}

// ---- The store ----

void FriendGroupLogic::EditStoredGroups(const std::vector<std::string>* user_ids, Edit edit) {
  // The store is held weakly. Once its owner has let go of it the edit is dropped silently, and
  // the caller's answer is unaffected.
  std::shared_ptr<FriendInfoStorage> storage = storage_.lock();
  if (!storage) return;
  // Through the store's edits: read, change and written back one after the
  // other, so an edit never writes back a record read before an earlier
  // change of it was written.
  auto done = base::BindOnce(
      [](Edit edit, const std::vector<im::FriendInfo>& rows) {
        std::vector<im::FriendInfo> changed;
        // Each row is copied because the rows are const. Only copies the edit reports as changed
        // are returned, and those are what gets written back.
        for (im::FriendInfo info : rows) {
          if (edit(&info)) changed.push_back(std::move(info));
        }
        return changed;
      },
      std::move(edit));
  // Null and empty differ: null means every friend, while an empty list would name nobody. The
  // callers that pass a list check that it has entries first.
  if (user_ids != nullptr) {
    storage->EditFriendInfo(*user_ids, std::move(done));
  } else {
    storage->EditAllFriendInfo(std::move(done));
  }
}
