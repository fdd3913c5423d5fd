// MessageReadReceipt: the read and unread members of one of the user's group
// messages. Online the pages come from the server and every member seen is
// kept in the message's stored read members (at most 1000 per list, a
// member in one list only); offline the pages are cut from that copy, the
// entries' tiny IDs serving as the cursor. Each page's members are then
// completed from the group's member information and the users' profiles.
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/receipt/message_read_receipt.h"
#include "core/message/receipt/message_read_receipt_codec.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_table.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kGroup = 2;
constexpr int32_t kStatusSent = 2;
// Also answered for community groups on the online path, where there is no command to send.
constexpr int32_t kReadReceiptMembersInvalidParamsCode = 6017;
// Answered when the storage is gone on the offline path, or when no group member delegate is set
// on either path.
constexpr int32_t kReadReceiptMembersMissingCollaboratorCode = 7012;
constexpr int32_t kReadReceiptMembersInterruptedCode = 7009;
constexpr int32_t kReadReceiptMembersDisconnectedCode = 9508;
// The two filter values matter locally only offline, where they pick the stored list to page
// through. Online the caller's value is sent to the server unchanged.
constexpr uint32_t kReadFilter = 0;
constexpr uint32_t kUnreadFilter = 1;

// Takes the callback by reference so that callers can pass the callback and the page of the same
// context, which stays alive during the run. Running consumes the callback, so a path must return
// once it has answered. A null callback is skipped.
void Answer(MessageReadReceipt::ReadMembersCallback& callback, int32_t code, const std::string& message,
            const im::GroupMessageReadMembers& page) {
  if (callback) std::move(callback).Run(code, message, page);
}

}  // namespace

void MessageReadReceipt::GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter,
                                                    uint64_t next_sequence, uint32_t count,
                                                    ReadMembersCallback callback) {
  // The null test guards the reads that follow it. What passes is a group message with a group ID,
  // sent by the user, in the sent status and flagged as needing read receipts.
  if (message == nullptr || message->message_type != kGroup || message->group_id.empty() ||
      !message->is_message_sender || !message->need_read_receipt || message->message_status != kStatusSent) {
    NEROVA_LOG(kLogError, "error code:%d|error message:invalid params", kReadReceiptMembersInvalidParamsCode);
    return Answer(callback, kReadReceiptMembersInvalidParamsCode, "invalid params", im::GroupMessageReadMembers());
  }
  auto context = std::make_unique<ReadMembersContext>();
  // The session is recorded now so that later steps can tell whether session_ has changed while
  // they waited; see IsCurrent.
  context->session = session_;
  context->key = message->GetMessageKey();
  context->filter = filter;
  context->next_sequence = next_sequence;
  context->count = count;
  // Filled before any request goes out, so a failed online answer that passes this page still
  // names the message and the filter it belongs to.
  context->page.group_id = message->group_id;
  context->page.message_sequence = message->sequence;
  context->page.filter = filter;
  context->callback = std::move(callback);
  // The source is chosen once, here. If the connection drops after this test, the request's error
  // is answered and the stored copy is not tried.
  if (IsNetworkConnected()) return SendGetGroupReadMembersRequest(std::move(context));

  NEROVA_LOG(kLogInfo, "network is disconnected, get message read members from local storage");
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return Answer(context->callback, kReadReceiptMembersMissingCollaboratorCode, "invalid message_storage_",
                  im::GroupMessageReadMembers());
  }
  // Copied out because the context is moved into the callback within the same call; reading its
  // key there could happen after the move, through a null pointer.
  const std::string group_id = context->key.group_id;
  const uint64_t sequence = context->key.sequence;
  storage->GetGroupMessageReadMembers(
      group_id, sequence,
      base::BindOnce(&MessageReadReceipt::OnGetLocalGroupMessageReadMembers, weak_factory_.GetWeakPtr(),
                     std::move(context)));
}

// Run first in the asynchronous steps, before their results are used. On a session mismatch it has
// already answered with 7009 and an empty page, so the caller must return at once and not touch
// the callback again.
bool MessageReadReceipt::IsCurrent(ContextPtr& context) {
  if (context->session == session_) return true;
  Answer(context->callback, kReadReceiptMembersInterruptedCode, "interrupt by uninit", im::GroupMessageReadMembers());
  return false;
}

// ---- Online ----

void MessageReadReceipt::SendGetGroupReadMembersRequest(ContextPtr context) {
  if (IsCommunityGroupID(context->key.group_id)) {
    return Answer(context->callback, kReadReceiptMembersInvalidParamsCode, "command is empty", context->page);
  }
  // Encoded as its own statement, while the context is still owned here; the call below gives it
  // away.
  auto body = MessageReadReceiptCodec::EncodeGetGroupReadMembersRequest(
      context->key.group_id, context->key.sequence, context->filter, context->next_sequence, context->count);
  SendLongConnectionRequest(kGetGroupReadMembersCommand, std::move(body),
                            base::BindOnce(&MessageReadReceipt::HandleGetServerGroupMessageReadMembersResponse,
                                           weak_factory_.GetWeakPtr(), std::move(context)));
}

void MessageReadReceipt::HandleGetServerGroupMessageReadMembersResponse(ContextPtr context, int32_t code,
                                                                        const std::string& message,
                                                                        im::basic::NQCopyOnWriteBuffer body) {
  if (!IsCurrent(context)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    // The page has no members yet at this point, only the identity set at the start.
    return Answer(context->callback, code, message, context->page);
  }
  const ReceiptResult result = MessageReadReceiptCodec::DecodeGetGroupReadMembersResponse(body, &context->page);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    // Makes sure a failed answer carries no members, even if a decoder change let some through
    // before the failure.
    context->page.read_member_list.clear();
    context->page.unread_member_list.clear();
    return Answer(context->callback, result.code, result.message, context->page);
  }
  ConvertReadMembersTinyIDs(std::move(context));
}

void MessageReadReceipt::ConvertReadMembersTinyIDs(ContextPtr context) {
  // A set asks for each ID once, even when the server names a member in both lists.
  std::set<uint64_t> tiny_ids;
  for (const im::GroupMemberInfo& member : context->page.read_member_list) tiny_ids.insert(member.tiny_id);
  for (const im::GroupMemberInfo& member : context->page.unread_member_list) tiny_ids.insert(member.tiny_id);
  // An empty page ends here: there are no IDs to convert, nothing to merge and no profiles to
  // fill. Its cursor and finished flag are still those of the server.
  if (tiny_ids.empty()) return Answer(context->callback, 0, "", context->page);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&MessageReadReceipt::OnGetReadMembersUserIDs, weak_factory_.GetWeakPtr(), std::move(context)),
      false);
}

void MessageReadReceipt::OnGetReadMembersUserIDs(ContextPtr context, const std::map<uint64_t, std::string>& user_ids) {
  if (!IsCurrent(context)) return;
  for (auto* list : {&context->page.read_member_list, &context->page.unread_member_list}) {
    for (im::GroupMemberInfo& member : *list) {
      auto it = user_ids.find(member.tiny_id);
      // A tiny ID without a match keeps its member on the page with the user ID as it was, so the
      // page length still agrees with the server's.
      if (it != user_ids.end()) member.user_id = it->second;
    }
  }
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (!storage) {
    // Nothing to keep the members in: the page is still answered.
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return FillReadMembersInfo(std::move(context));
  }
  const std::string group_id = context->key.group_id;
  const uint64_t sequence = context->key.sequence;
  // The stored lists are read before anything is written because the update replaces the whole
  // blob; MergeLocalReadMembers needs the old members to build the new one.
  storage->GetGroupMessageReadMembers(
      group_id, sequence,
      base::BindOnce(&MessageReadReceipt::MergeLocalReadMembers, weak_factory_.GetWeakPtr(), std::move(context)));
}

void MessageReadReceipt::MergeLocalReadMembers(ContextPtr context, int code, const std::string& message,
                                               ReadMemberList read, ReadMemberList unread) {
  if (!IsCurrent(context)) return;
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (code != 0) {
    // Merging an unread copy would overwrite the stored members with this
    // page alone.
    NEROVA_LOG(kLogError, "read stored members failed|error_code:%d|error_message:%s", code, message.c_str());
  } else if (storage) {
    // Read wins over unread, since reading cannot be undone. With stored read {1} and unread {2,
    // 3}, a page with read {2} and unread {1, 4} gives read {1, 2} and unread {3, 4}: 2 moves
    // over, the stale unread 1 is ignored and 4 is new.
    std::set<uint64_t> seen;
    for (const auto& entry : read) seen.insert(entry.first);
    for (const im::GroupMemberInfo& member : context->page.read_member_list) {
      // The ID enters the seen set before the limit is tested. A reader who no longer fits in a
      // full read list is therefore still taken out of the unread list below, rather than staying
      // there wrongly.
      if (!seen.insert(member.tiny_id).second) continue;
      if (read.size() < kStoredMemberLimit) read.emplace_back(member.tiny_id, member.user_id);
    }
    ReadMemberList new_unread;
    // Rebuilds the stored unread members in their old order, leaving out those now read. New ones
    // go behind them, which keeps the order that offline paging relies on.
    for (auto& entry : unread) {
      if (seen.insert(entry.first).second) new_unread.push_back(std::move(entry));
    }
    for (const im::GroupMemberInfo& member : context->page.unread_member_list) {
      if (!seen.insert(member.tiny_id).second) continue;
      if (new_unread.size() < kStoredMemberLimit) new_unread.emplace_back(member.tiny_id, member.user_id);
    }
    std::vector<uint8_t> blob;
    MessageStorageCodec().EncodeGroupMessageReadMembers(read, new_unread, &blob);
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetKey(message_table::kReadMembers, base::Value(std::move(blob)));
    storage->UpdateMessage(context->key, std::move(values));
  }
  // Reached whether or not the merge took place, and without waiting for the update's outcome:
  // storing is a side effect and the page is answered either way.
  FillReadMembersInfo(std::move(context));
}

// ---- Offline ----

void MessageReadReceipt::OnGetLocalGroupMessageReadMembers(ContextPtr context, int code, const std::string& message,
                                                           ReadMemberList read, ReadMemberList unread) {
  if (!IsCurrent(context)) return;
  // A storage error is only logged; what was handed over decides the answer. With both lists
  // empty, the caller gets the disconnected error instead of an empty success.
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  if (read.empty() && unread.empty()) {
    return Answer(context->callback, kReadReceiptMembersDisconnectedCode, "network is disconnect", im::GroupMessageReadMembers());
  }
  im::GroupMessageReadMembers& page = context->page;
  // These defaults stand unless the loop stops at a full page. A filter other than 0 or 1 selects
  // no list and so ends as an empty, finished page.
  page.next_sequence = 0;
  page.is_finished = true;
  const ReadMemberList* stored = nullptr;
  std::vector<im::GroupMemberInfo>* out = nullptr;
  if (context->filter == kReadFilter) {
    stored = &read;
    out = &page.read_member_list;
  } else if (context->filter == kUnreadFilter) {
    stored = &unread;
    out = &page.unread_member_list;
  }
  if (stored != nullptr) {
    // The cursor is the tiny ID of the last entry handed out, and 0 starts from the top. With
    // stored IDs 11, 12, 13 and count 2, the first call gives 11 and 12 with cursor 12; the second
    // skips through 12 and gives 13, finished. A cursor no longer in the list collects nothing.
    bool collecting = context->next_sequence == 0;
    for (const auto& entry : *stored) {
      if (!collecting) {
        collecting = entry.first == context->next_sequence;
        continue;
      }
      im::GroupMemberInfo member;
      member.group_id = page.group_id;
      member.user_id = entry.second;
      out->push_back(std::move(member));
      // Tested after the append, so a count of 0 never matches and returns the rest of the list.
      // When the page fills exactly at the last entry it is still marked unfinished, and the next
      // call returns an empty finished page.
      if (out->size() == context->count) {
        page.next_sequence = entry.first;
        page.is_finished = false;
        break;
      }
    }
  }
  if (page.read_member_list.empty() && page.unread_member_list.empty()) {
    return Answer(context->callback, 0, "OK", page);
  }
  FillReadMembersInfo(std::move(context));
}

// ---- Profiles ----

void MessageReadReceipt::FillReadMembersInfo(ContextPtr context) {
  if (group_member_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid group_member_delegate_");
    return Answer(context->callback, kReadReceiptMembersMissingCollaboratorCode, "invalid group_member_delegate_",
                  im::GroupMessageReadMembers());
  }
  std::vector<std::string> user_ids;
  for (const im::GroupMemberInfo& member : context->page.read_member_list) user_ids.push_back(member.user_id);
  for (const im::GroupMemberInfo& member : context->page.unread_member_list) user_ids.push_back(member.user_id);
  const std::string group_id = context->page.group_id;
  group_member_delegate_->GetBriefGroupMemberInfo(
      group_id, user_ids,
      base::BindOnce(&MessageReadReceipt::OnGetReadMembersGroupMemberInfo, weak_factory_.GetWeakPtr(),
                     std::move(context)));
}

// The code and text are ignored: members absent from the map, for whatever reason, are looked up
// as plain users instead.
void MessageReadReceipt::OnGetReadMembersGroupMemberInfo(ContextPtr context, int32_t, const std::string&,
                                                         const GroupMemberInfoMap& members) {
  if (!IsCurrent(context)) return;
  std::vector<std::string> missing;
  for (auto* list : {&context->page.read_member_list, &context->page.unread_member_list}) {
    for (im::GroupMemberInfo& member : *list) {
      auto it = members.find(member.user_id);
      if (it != members.end()) {
        // Replaces the whole entry, so the group's copy supplies the fields from here on, the tiny
        // ID included.
        member = it->second;
      } else {
        missing.push_back(member.user_id);
      }
    }
  }
  // Without a relationship delegate the page still succeeds, and unmatched members go out with
  // just the IDs gathered so far.
  if (missing.empty() || relationship_delegate_ == nullptr) return Answer(context->callback, 0, "OK", context->page);
  // Through the friend information, which carries the friend remarks.
  relationship_delegate_->GetUsersBriefInfo(
      missing, true,
      base::BindOnce(&MessageReadReceipt::OnGetReadMembersUserInfo, weak_factory_.GetWeakPtr(), std::move(context)));
}

void MessageReadReceipt::OnGetReadMembersUserInfo(ContextPtr context, int32_t, const std::string&,
                                                  const BriefUserInfoMap& users) {
  if (!IsCurrent(context)) return;
  for (auto* list : {&context->page.read_member_list, &context->page.unread_member_list}) {
    for (im::GroupMemberInfo& member : *list) {
      auto it = users.find(member.user_id);
      // Members filled from the group, or unknown here too, are normally not in this map and keep
      // what they have, so a failed lookup still ends in an "OK" page.
      if (it == users.end()) continue;
      // A fresh object is built, so fields not copied below return to their defaults, including
      // the group_id set on the offline path.
      im::GroupMemberInfo brief;
      brief.user_id = it->second.user_id;
      brief.tiny_id = it->second.tiny_id;
      brief.nick_name = it->second.nick_name;
      brief.face_url = it->second.face_url;
      brief.friend_remark = it->second.friend_remark;
      member = std::move(brief);
    }
  }
  Answer(context->callback, 0, "OK", context->page);
}
