// V2KEVMessageManagerImpl: read marks, read receipts and the members who
// have read a group message.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_event_convert.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "core/engine/im_engine.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"

namespace {

constexpr const char* kMessageManagerReceiptsFile = V2KEVMessageManagerImpl::kFile;
// An inclusive limit: 100 is accepted and 101 refused. The refusal text in
// GetGroupMessageReadMemberList spells out the number itself, so the two must change together.
constexpr uint32_t kMaxReadMembersPerPage = 100;

// The user's own sent group message that asks for receipts.
bool IsOwnGroupMessageWithReceipt(const im::Message& message) {
  // Type 2 is the group type, the same value the storage code writes through kGroupType. The
  // engine-side status is compared directly with the public constant, so the two must share their
  // numbering.
  return message.message_type == 2 && !message.group_id.empty() &&
         message.message_status == V2KEV_MSG_STATUS_SEND_SUCC && message.is_message_sender && message.need_read_receipt;
}

// Uses the caller's messages only to pick IDs; the read state comes from the locally stored
// messages. Entries that do not qualify are skipped without notice, and the call is refused only
// when none is left. With two sent messages that ask for receipts and one received message, two
// IDs are queried.
void GetC2CReadReceipts(const NQV2KEVMessageVector& messageList,
                        V2KEVValueCallback<NQV2KEVMessageReceiptVector>* callback) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < messageList.Size(); ++i) {
    const V2KEVMessage& message = messageList[i];
    if (!message.userID.Empty() && message.status == V2KEV_MSG_STATUS_SEND_SUCC && message.isSelf &&
        message.needReadReceipt) {
      ids.push_back(ConvertToStdString(message.msgID));
    }
  }
  if (ids.empty()) return v2kev::RejectNow(callback, "invalid messageList");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->QueryLocalMessageByMessageID(
      ids, [ref](int32_t code, const std::string& text, std::vector<std::unique_ptr<im::Message>> found) {
        // The messages decide, whatever the code: the receipts that came
        // back are the answer. A query that found none fails with the
        // engine's code, or succeeds with no receipt when that is 0.
        if (code != 0 && found.empty()) return v2kev::PostError(kMessageManagerReceiptsFile, ref, code, text);
        NQV2KEVMessageReceiptVector receipts;
        for (const auto& message : found) {
          V2KEVMessageReceipt receipt;
          // The ID comes from the stored message, so callers can pair receipts with messages by
          // msgID. A message the query did not find simply has no receipt.
          receipt.msgID = ConvertToV2KEVString(message->GetMessageUniqueID());
          receipt.isPeerRead = message->receipt_peer_read;
          // These are messages the user sent, so the receiver is the peer whose reading isPeerRead
          // reports.
          receipt.userID = ConvertToV2KEVString(message->receiver_user_id);
          receipts.PushBack(receipt);
        }
        v2kev::PostValue(kMessageManagerReceiptsFile, ref, std::move(receipts));
      });
}

// Splits the list in two: messages with no unread members are answered from the caller's own data,
// the others are asked of the engine. Local receipts come first in the result, so the order can
// differ from messageList: with unread counts 3, 0, 1 the second message's receipt leads, followed
// by what the engine returns for the other two.
void GetGroupReadReceipts(const NQV2KEVMessageVector& messageList,
                          V2KEVValueCallback<NQV2KEVMessageReceiptVector>* callback) {
  NQV2KEVMessageReceiptVector local;
  std::vector<im::MessageKey> keys;
  for (size_t i = 0; i < messageList.Size(); ++i) {
    std::unique_ptr<im::Message> core = ConvertToIMMessage(messageList[i]);
    if (!IsOwnGroupMessageWithReceipt(*core)) continue;
    if (core->receipt_unread_count == 0) {
      // Everyone has read it: nothing more to ask.
      V2KEVMessageReceipt receipt;
      receipt.groupID = ConvertToV2KEVString(core->group_id);
      receipt.msgID = ConvertToV2KEVString(core->GetMessageUniqueID());
      receipt.readCount = core->receipt_read_count;
      receipt.unreadCount = 0;
      local.PushBack(receipt);
    } else {
      keys.push_back(core->GetMessageKey());
    }
  }
  // No keys means either that nothing qualified, which is refused, or that every qualifying
  // message was settled locally.
  if (keys.empty()) {
    if (local.Empty()) return v2kev::RejectNow(callback, "invalid messageList");
    // Called directly, before this method returns, while the engine path posts its answer through
    // the captured reference. The pointer is dereferenced here, hence the null check.
    if (callback != nullptr) callback->OnSuccess(local);
    return;
  }
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetGroupMessageReceipts(
      keys,
      [ref, local](int32_t code, const std::string& text, const std::vector<im::GroupMessageReceiptInfo>& receipts) {
        // An engine failure is reported alone; the receipts already gathered in local are dropped
        // with it.
        if (code != 0) return v2kev::PostError(kMessageManagerReceiptsFile, ref, code, text);
        // Captured values are const inside this lambda, so the engine's receipts are appended to a
        // copy.
        NQV2KEVMessageReceiptVector all = local;
        for (const auto& receipt : receipts) all.PushBack(ConvertToV2KEVGroupMessageReceipt(receipt));
        v2kev::PostValue(kMessageManagerReceiptsFile, ref, std::move(all));
      });
}

}  // namespace

// Sends receipts only for messages that came from others, ask for one and have not had one sent;
// the rest are skipped without an error. A list made up only of the user's own messages thus ends
// in success without an engine call.
void V2KEVMessageManagerImpl::SendMessageReadReceipts(const NQV2KEVMessageVector& messageList,
                                                      V2KEVCallback* callback) {
  if (messageList.Empty()) return v2kev::RejectNow(callback, "messageList is empty");
  std::vector<im::MessageKey> keys;
  for (size_t i = 0; i < messageList.Size(); ++i) {
    std::unique_ptr<im::Message> core = ConvertToIMMessage(messageList[i]);
    if (!core->is_message_sender && core->need_read_receipt && !core->has_sent_receipt) {
      keys.push_back(core->GetMessageKey());
    }
  }
  if (keys.empty()) {
    // Nothing to send: done, without the server.
    if (callback != nullptr) callback->OnSuccess();
    return;
  }
  im::IMEngine::GetInstance()->SendMessageReceipts(keys, v2kev::PlainAnswer(kMessageManagerReceiptsFile, callback));
}

void V2KEVMessageManagerImpl::GetMessageReadReceipts(const NQV2KEVMessageVector& messageList,
                                                     V2KEVValueCallback<NQV2KEVMessageReceiptVector>* callback) {
  // This must stay ahead of the read of messageList[0] below.
  if (messageList.Empty()) return v2kev::RejectNow(callback, "messageList is empty");
  // The first message decides the kind for the whole list.
  if (!messageList[0].userID.Empty()) return GetC2CReadReceipts(messageList, callback);
  // A mixed list is not split. The helper chosen by the first message filters out entries of the
  // other kind, so they get no receipt: the one-to-one helper needs a userID, the group helper a
  // group message.
  GetGroupReadReceipts(messageList, callback);
}

// Fetches one page of members. nextSeq is the position to read from, and the page's own
// next_sequence and is_finished are handed back so the caller can ask for the following page or
// stop.
void V2KEVMessageManagerImpl::GetGroupMessageReadMemberList(
    const V2KEVMessage& message, V2KEVGroupMessageReadMembersFilter filter, uint64_t nextSeq, uint32_t count,
    V2KEVValueCallback<V2KEVGroupMessageReadMemberList>* callback) {
  if (count > kMaxReadMembersPerPage) return v2kev::RejectNow(callback, "invalid count, support up to 100.");
  // Converted first because the ownership check works on the engine's form. The engine call then
  // takes the object over, so core must not be used after it.
  std::unique_ptr<im::Message> core = ConvertToIMMessage(message);
  if (!IsOwnGroupMessageWithReceipt(*core)) return v2kev::RejectNow(callback, "invalid message");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetGroupMessageReadMembers(
      std::move(core), static_cast<uint32_t>(filter), nextSeq, count,
      [ref, filter](int32_t code, const std::string& text, const im::GroupMessageReadMembers& page) {
        if (code != 0) return v2kev::PostError(kMessageManagerReceiptsFile, ref, code, text);
        V2KEVGroupMessageReadMemberList out;
        out.nextSeq = page.next_sequence;
        out.isFinished = page.is_finished;
        // The page holds separate read and unread lists, and the filter picks the one to return.
        // Another filter value leaves members as constructed and still reports success.
        if (filter == V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ) {
          out.members = ConvertToNQV2KEVGroupMemberInfoVector(page.read_member_list);
        } else if (filter == V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD) {
          out.members = ConvertToNQV2KEVGroupMemberInfoVector(page.unread_member_list);
        }
        v2kev::PostValue(kMessageManagerReceiptsFile, ref, std::move(out));
      });
}

// An empty userID is not an error here: it clears the unread state of all one-to-one
// conversations. The first flag of ClearAllUnreadMessage stands for those, the second for groups.
void V2KEVMessageManagerImpl::MarkC2CMessageAsRead(const V2KEVString& userID, V2KEVCallback* callback) {
  if (userID.Empty()) {
    return im::IMEngine::GetInstance()->ClearAllUnreadMessage(true, false, v2kev::PlainAnswer(kMessageManagerReceiptsFile, callback));
  }
  im::IMEngine::GetInstance()->SetC2CMessageRead(ConvertToStdString(userID), 0, v2kev::PlainAnswer(kMessageManagerReceiptsFile, callback));
}

// Mirrors the one-to-one version: an empty groupID clears every group, with the two flags swapped.
void V2KEVMessageManagerImpl::MarkGroupMessageAsRead(const V2KEVString& groupID, V2KEVCallback* callback) {
  if (groupID.Empty()) {
    return im::IMEngine::GetInstance()->ClearAllUnreadMessage(false, true, v2kev::PlainAnswer(kMessageManagerReceiptsFile, callback));
  }
  im::IMEngine::GetInstance()->SetGroupMessageRead(ConvertToStdString(groupID), 0, v2kev::PlainAnswer(kMessageManagerReceiptsFile, callback));
}

void V2KEVMessageManagerImpl::MarkAllMessageAsRead(V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->ClearAllUnreadMessage(true, true, v2kev::PlainAnswer(kMessageManagerReceiptsFile, callback));
}
