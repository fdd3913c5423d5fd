/*
 * Fetches the messages exchanged with one peer from the cloud, page by page, until enough are
 * there, the history ends or the page limit is reached. One Request object carries the options,
 * the messages so far and the callback, and its ownership passes from step to step through the
 * bound callbacks. After the last page, the list is cut to the asked time range, marked with read
 * states from the conversation, and has its tiny IDs converted to user IDs. The exits that report
 * a result go through Answer, which consumes the Request.
 */
#include "core/message/history/c2c_cloud_message.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/c2c_cloud_message_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kC2CConversationType = 1;
constexpr uint32_t kLastMessageDetail = 4;

// Newer by message time, then by sequence.
bool Newer(const std::shared_ptr<im::Message>& a, const std::shared_ptr<im::Message>& b) {
  // Equal time and sequence give false both ways, as the standard algorithms require of an
  // ordering. Both pointers are dereferenced, so null messages have to be removed beforehand.
  const uint64_t ta = GetMessageTime(a.get());
  const uint64_t tb = GetMessageTime(b.get());
  return ta != tb ? ta > tb : a->sequence > b->sequence;
}

}  // namespace

C2CCloudMessage::C2CCloudMessage() = default;
C2CCloudMessage::~C2CCloudMessage() = default;

// Takes the request over and ends it. On an error the caller gets an empty list, even if earlier
// pages had been fetched; without a callback nothing happens.
void C2CCloudMessage::Answer(std::unique_ptr<Request> request, int32_t code, const std::string& message) {
  if (!request->callback) return;
  if (code != 0) {
    std::move(request->callback).Run(code, message, {}, request->finished);
    return;
  }
  std::move(request->callback).Run(0, message, request->fetched, request->finished);
}

void C2CCloudMessage::GetCloudMessage(const std::string& user_id, const im::MessageListGetOption& option,
                                      Callback callback) {
  // Created before the arguments are checked, so that a refusal can also be answered through it.
  auto request = std::make_unique<Request>();
  request->callback = std::move(callback);
  if (user_id.empty()) {
    NEROVA_LOG(kLogError, "empty userID");
    return Answer(std::move(request), kInvalidParameterCode, "userID empty");
  }
  if (option.count == 0) {
    NEROVA_LOG(kLogWarn, "count is 0");
    return Answer(std::move(request), kInvalidParameterCode, "");
  }
  // Our own IDs are taken once here, so all pages of this request are asked for under the same
  // account.
  request->self_user_id = GetSelfUserID();
  request->self_tiny_id = GetSelfTinyID();
  request->peer_user_id = user_id;
  // The request works on its own copy, because from_position is rewritten after each page that
  // holds messages.
  request->option = option;
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {user_id}, base::BindOnce(&C2CCloudMessage::OnGetTinyIDFromUserID, weak_factory_.GetWeakPtr(),
                                std::move(request)));
}

void C2CCloudMessage::OnGetTinyIDFromUserID(std::unique_ptr<Request> request,
                                            const std::map<std::string, uint64_t>& tiny_ids) {
  auto found = tiny_ids.find(request->peer_user_id);
  if (found == tiny_ids.end() || !IsValidTinyID(found->second)) {
    NEROVA_LOG(kLogError, "get tinyid by userid:%s failed", request->peer_user_id.c_str());
    return Answer(std::move(request), kNoTinyIDCode, "get tinyid by userid failed");
  }
  request->peer_tiny_id = found->second;
  RequestCloudMessage(std::move(request));
}

void C2CCloudMessage::RequestCloudMessage(std::unique_ptr<Request> request) {
  im::MessageListGetOption page_option = request->option;
  // Asks just for what is still missing: with 50 wanted and 20 fetched, the next page asks for 30.
  // The subtraction cannot wrap, because another page is requested only while fetched is smaller
  // than count.
  page_option.count = request->option.count - static_cast<uint32_t>(request->fetched.size());
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      C2CCloudMessageCodec().Encode(request->self_tiny_id, request->peer_tiny_id, page_option);
  if (body == nullptr) {
    NEROVA_LOG(kLogError, "pb encode failed");
    return Answer(std::move(request), kEncodeFailedCode, "");
  }
  // Counted when sent, so the limit covers requests and not just pages that held messages.
  ++request->pages;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kCloudCommand);
  packet->SetBody(*body);
  LongConnection::GetInstance()->Send(
      std::move(packet), base::BindOnce(&C2CCloudMessage::HandleCloudMessageResponse, weak_factory_.GetWeakPtr(),
                                        std::move(request)));
}

void C2CCloudMessage::HandleCloudMessageResponse(std::unique_ptr<Request> request, int32_t code,
                                                 const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return Answer(std::move(request), code, message);
  }
  bool complete = false;
  std::vector<std::shared_ptr<im::Message>> page;
  if (!C2CCloudMessageCodec().Decode(body, &complete, &page)) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", kDecodeFailedCode, "pb decode failed");
    return Answer(std::move(request), kDecodeFailedCode, "pb decode failed");
  }
  // Must come before the comparisons below, since Newer dereferences both messages.
  page.erase(std::remove(page.begin(), page.end(), nullptr), page.end());
  const bool older = request->option.to_older_message;
  if (!page.empty()) {
    auto& fetched = request->fetched;
    // Older pages go to the end and newer ones to the front, so if the pages list the newest
    // message first, the joined list does too.
    fetched.insert(older ? fetched.end() : fetched.begin(), page.begin(), page.end());
    // The next page starts after the farthest message of this one in the
    // asked direction, whatever order the server listed the page in: a
    // position inside the page would ask for part of it again.
    // (Newer is the order's "less": the newest message is the smallest.)
    const std::shared_ptr<im::Message>& next = older ? *std::max_element(page.begin(), page.end(), Newer)
                                                     : *std::min_element(page.begin(), page.end(), Newer);
    request->option.from_position = std::make_unique<im::MessageKey>(next->GetMessageKey());
  }
  // After an empty page this is still the previous position, or null if the caller gave none and
  // nothing has been fetched.
  const im::MessageKey* position = request->option.from_position.get();
  // A position at sequence 1 or below ends the fetch even if the server did not call the list
  // complete.
  if ((position != nullptr && position->sequence <= 1) || complete) {
    request->finished = true;
  } else {
    request->finished = false;
    // An empty page stops the loop: the position has not moved, so the next request would be the
    // same again.
    if (!page.empty() && request->fetched.size() < request->option.count) {
      // Reaching the limit is no error for the caller: it gets what was fetched, with finished
      // false.
      if (request->pages >= kMaxPages) {
        NEROVA_LOG(kLogError, "too many pages|pages:%u", request->pages);
      } else {
        return RequestCloudMessage(std::move(request));
      }
    }
    if (page.empty()) {
      NEROVA_LOG(kLogInfo, "message_list is empty, count_fetched:%llu",
                 static_cast<unsigned long long>(request->fetched.size()));
    }
  }
  FinishFetch(std::move(request));
}

void C2CCloudMessage::FinishFetch(std::unique_ptr<Request> request) {
  // The range is applied after paging, and both ends belong to it: for 100 to 200, messages at 100
  // and 200 stay while 99 and 201 go. Messages removed here had counted towards the asked number,
  // so the answer can be shorter than count with finished false.
  if (request->option.IsTimeRangeSpecified()) {
    uint64_t begin = 0;
    uint64_t end = 0;
    request->option.GetTimeRangeSpecified(&begin, &end);
    auto& fetched = request->fetched;
    fetched.erase(std::remove_if(fetched.begin(), fetched.end(),
                                 [&](const std::shared_ptr<im::Message>& m) {
                                   const uint64_t time = GetMessageTime(m.get());
                                   return time < begin || time > end;
                                 }),
                  fetched.end());
  }
  if (conversation_provider_ == nullptr) {
    // Without conversations nothing is known to be read.
    return OnGetConversationInfo(std::move(request), 0, "", nullptr);
  }
  // Copied before the request is moved into the callback in the same call, where the order of
  // evaluation is not fixed.
  const std::string peer = request->peer_user_id;
  conversation_provider_->GetConversation(
      MakeConversationKey(kC2CConversationType, peer), kLastMessageDetail,
      base::BindOnce(&C2CCloudMessage::OnGetConversationInfo, weak_factory_.GetWeakPtr(), std::move(request)));
}

void C2CCloudMessage::OnGetConversationInfo(std::unique_ptr<Request> request, int32_t code,
                                            const std::string& message,
                                            std::unique_ptr<im::Conversation> conversation) {
  // A failed conversation lookup fails the whole request, since the read states could not be set.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return Answer(std::move(request), code, message);
  }
  // No conversation: nothing has been read or receipted yet.
  const uint64_t read_time = conversation ? conversation->c2c_read_timestamp : 0;
  const uint64_t receipt_time = conversation ? conversation->c2c_receipt_timestamp : 0;
  if (conversation) NEROVA_LOG(kLogInfo, "conversation_info:%s", conversation->ToString().c_str());
  // Our own messages count as read by us and the peer's as read by the peer; the other side
  // depends on the time. With a receipt time of 500, our message at 500 is read by the peer and
  // one at 501 is not. Without a conversation both times are 0, so later messages are unread.
  for (const auto& m : request->fetched) {
    const uint64_t time = GetMessageTime(m.get());
    if (m->is_message_sender) {
      m->is_self_read = true;
      m->is_peer_read = time <= receipt_time;
    } else {
      m->is_self_read = time <= read_time;
      m->is_peer_read = true;
    }
  }
  // A separate list, because the request itself moves into the callback. Both lists point to the
  // same message objects, and the callback answers with the request's list, so it relies on the
  // conversion changing those objects in place.
  std::vector<std::shared_ptr<im::Message>> fetched = request->fetched;
  ConvertMessageTinyIDToUserID(
      fetched, base::BindOnce(
                   [](base::WeakPtr<C2CCloudMessage> self, std::unique_ptr<Request> request,
                      const std::vector<std::shared_ptr<im::Message>>&) {
                     if (!self) return;
                     Answer(std::move(request), 0, "");
                   },
                   weak_factory_.GetWeakPtr(), std::move(request)));
}
