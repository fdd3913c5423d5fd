// IMEngineImpl: sending, cancelling and local insertion of messages. The
// calling-thread part checks the engine, stamps the message and returns its
// key; the rest runs on the logic thread.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/message_answer.h"
#include "core/engine/module/conversation_module.h"
#include "core/engine/module/message_module.h"
#include "core/engine/module/relationship_module.h"
#include "core/engine/util/module_util.h"
#include "core/engine/util/sequence_generator.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/random_generator.h"
#include "core/foundation/time/time_util.h"
#include "core/model/conversation/conversation.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"

namespace {

// SendMessage and InternalSendMessage compare against this value to recognise a resend.
// InsertLocalMessage overwrites whatever status the app set with kStatusLocalImported.
constexpr int32_t kStatusFailed = 3;
constexpr int32_t kStatusLocalImported = 5;
// The codes handed to ReportAPICall: the first argument names the call, the second its family.
// Targeted and forwarded messages go under 12, read receipts under 13.
constexpr uint32_t kApiTargetedGroupMessage = 1203;
constexpr uint32_t kApiGroupReadReceipt = 1301;
constexpr uint32_t kApiC2CReadReceipt = 1302;
constexpr uint32_t kApiForwardMessage = 1201;
constexpr uint32_t kApiFamilyMessage = 12;
constexpr uint32_t kApiFamilyReceipt = 13;

// Adapts the app's callback to the type the message module takes. The MessageAnswer is moved into
// the bound callback and so lives as long as it does; the resulting message is passed on with its
// ownership.
OwnedMessageCallback WrapMessageAnswer(im::IMMessageCallback callback) {
  return base::BindOnce(
      [](MessageAnswer answer, int32_t code, const std::string& message, std::unique_ptr<im::Message> result) {
        answer.Run(code, message, std::move(result));
      },
      MessageAnswer(std::move(callback)));
}

SendProgressCallback WrapProgress(im::IMProgressCallback progress) {
  // An empty app callback becomes an empty module callback. Wrapping it anyway would give the
  // module a callback that looks usable but calls an empty function.
  if (!progress) return SendProgressCallback();
  // Repeating, not once, because one send can report progress many times; the bound app callback
  // is therefore passed by const reference and not moved out.
  return base::BindRepeating(
      [](const im::IMProgressCallback& progress, uint32_t index, uint32_t current, uint32_t total) {
        progress(index, current, total);
      },
      std::move(progress));
}

}  // namespace

// Type 2 draws a 32-bit number from the shared generator, other types take the next value of
// next_message_random_. The message key depends on the result, so callers set it before they call
// GetMessageKey.
uint64_t IMEngineImpl::NextMessageRandom(int32_t message_type) {
  if (message_type == 2) {
    // 1 to 4294967295: a group message's random never is 0.
    uint32_t random = 0;
    while (random == 0) random = RandomGenerator::GetInstance()->NextUint32();
    return random;
  }
  return next_message_random_.Next();
}

// The returned key only says the message was accepted. Later refusals, such as a missing login,
// arrive through the callback while the caller already holds the key.
im::MessageResult IMEngineImpl::SendMessage(std::unique_ptr<im::Message> message, im::IMProgressCallback progress,
                                            im::IMMessageCallback callback) {
  // The refusals in this method call back on the calling thread, before it returns, and leave the
  // result at its default. The message goes back to the app, which gave up ownership with the
  // call.
  if (!started_.load()) {
    if (callback) callback(kNotInitializedCode, "not initialized", std::move(message));
    return im::MessageResult();
  }
  if (message == nullptr) {
    if (callback) callback(kInvalidParameterCode, "invalid message", nullptr);
    return im::MessageResult();
  }
  if (message->message_status == kStatusFailed) {
    // A resend keeps the client time and random of the failed attempt, so
    // its key stays the same.
    Logger::Log(kLogInfo, "im_engine_impl", "SendMessage", __LINE__,
                FormatString("resend failed message|%s", message->GetMessageKey().ToString().c_str()));
  } else {
    message->client_time = GetServerTimeSeconds();
    message->random = NextMessageRandom(message->message_type);
    message->is_self_read = true;
  }
  // The sender is always the logged-in user, also on a resend: a failed
  // message handed back by the app cannot be sent in another user's name.
  message->is_message_sender = true;
  {
    // The ticket changes with login results on the logic thread while this runs on the caller's.
    // Copying both IDs under one lock keeps them from the same login. With no ticket they stay as
    // they came, and InternalSendMessage does the login check.
    std::lock_guard<std::mutex> lock(ticket_mutex_);
    if (current_login_ticket_) {
      message->sender_user_id = current_login_ticket_->user_id;
      message->sender_tiny_id = current_login_ticket_->tiny_id;
    }
  }
  im::MessageResult result;
  // Has to come after the stamping above, which the key depends on, and before the move below,
  // which leaves the pointer null.
  result.message_key = message->GetMessageKey();
  result.sender_info = GetSelfUserInfo();
  // On the logic thread the send runs at once, so the callback may fire before this method
  // returns. From other threads it is posted with a weak pointer, so the task does not run on an
  // engine that is gone.
  if (logic_runner_->BelongsToCurrentThread()) {
    InternalSendMessage(std::move(message), std::move(progress), std::move(callback));
  } else {
    logic_runner_->PostTask(base::Location::FromName("SendMessage"),
                            base::BindOnce(&IMEngineImpl::InternalSendMessage, weak_this_, std::move(message),
                                           std::move(progress), std::move(callback)));
  }
  return result;
}

// Second half of SendMessage, on the logic thread. Each refusal hands the message back with its
// code; past them, ownership goes to the message module.
void IMEngineImpl::InternalSendMessage(std::unique_ptr<im::Message> message, im::IMProgressCallback progress,
                                       im::IMMessageCallback callback) {
  // An Uninit may have been posted between the accepted call and this task.
  if (!CheckInited("InternalSendMessage")) {
    if (callback) callback(kNotInitializedCode, "not initialized", std::move(message));
    return;
  }
  if (!CheckLogin("InternalSendMessage")) {
    if (callback) callback(kNotLoginCode, "not login", std::move(message));
    return;
  }
  // Stamped here rather than with the key: the configuration is written on
  // this thread, and a send accepted while the initialisation still waits
  // here would read it as it is written.
  if (message->message_status != kStatusFailed) message->platform = SystemConfig::GetInstance()->GetPlatform();
  DataReport* report = DataReport::GetInstance();
  if (message->message_type == 2 && !message->target_group_member_user_id_list.empty()) {
    report->ReportAPICall(kApiTargetedGroupMessage, kApiFamilyMessage);
  }
  if (message->need_read_receipt) {
    // Refused before the receipt report below, so a receipt that a community group cannot give is
    // not counted as one.
    if (IsCommunityGroupID(message->group_id)) {
      static constexpr char kText[] = "The community group does not support message read receipt";
      NEROVA_LOG(kLogError, "%s", kText);
      if (callback) callback(kInvalidParameterCode, kText, std::move(message));
      return;
    }
    // An empty group ID means a one-to-one chat. A message with need_read_receipt set and no group
    // ID is reported as 1302 in family 13, one with a group ID as 1301.
    report->ReportAPICall(message->group_id.empty() ? kApiC2CReadReceipt : kApiGroupReadReceipt, kApiFamilyReceipt);
  }
  if (message->is_forward) report->ReportAPICall(kApiForwardMessage, kApiFamilyMessage);
  message_->SendMessageWithProgress(std::move(message), WrapProgress(std::move(progress)),
                                    WrapMessageAnswer(std::move(callback)));
}

// Called from another thread, it posts itself and starts again from the top on the logic thread,
// so the checks and the module call run there.
void IMEngineImpl::CancelSendingMessage(const std::string& message_id, im::IMMessageCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("CancelSendingMessage", &IMEngineImpl::CancelSendingMessage, message_id,
                      std::move(callback));
    return;
  }
  if (!CheckInited("CancelSendingMessage")) {
    // The refusals differ in what they hand over: an empty message here, null when nobody is
    // logged in.
    if (callback) callback(kNotInitializedCode, "not initialized", std::make_unique<im::Message>());
    return;
  }
  if (!CheckLogin("CancelSendingMessage")) {
    if (callback) callback(kNotLoginCode, "not login", nullptr);
    return;
  }
  NEROVA_LOG(kLogInfo, "message_id:%s", message_id.c_str());
  message_->CancelSendingMessage(message_id, WrapMessageAnswer(std::move(callback)));
}

// Stamps the message and returns its key, then goes on in steps: SupplyMessageSenderUserInfo
// fetches the sender's profile, OnInsertLocalMessageSenderInfo fills it in and picks the sequence,
// and the message module inserts it.
im::MessageResult IMEngineImpl::InsertLocalMessage(std::unique_ptr<im::Message> message,
                                                   im::IMMessageCallback callback) {
  if (!started_.load()) {
    if (callback) callback(kNotInitializedCode, "not initialized", nullptr);
    return im::MessageResult();
  }
  if (message == nullptr) {
    if (callback) callback(kInvalidParameterCode, "invalid message", nullptr);
    return im::MessageResult();
  }
  message->client_time = GetServerTimeSeconds();
  // Copied, not read again: a second reading could fall in the next second and make the two times
  // differ.
  message->server_time = message->client_time;
  message->message_status = kStatusLocalImported;
  // Unlike in SendMessage, the app chooses the sender here, so the flag is worked out by comparing
  // it with the logged-in user.
  message->is_message_sender = message->sender_user_id == GetLoginUserID();
  message->random = NextMessageRandom(message->message_type);
  im::MessageResult result;
  result.message_key = message->GetMessageKey();
  if (logic_runner_->BelongsToCurrentThread()) {
    SupplyMessageSenderUserInfo(std::move(message), std::move(callback));
  } else {
    logic_runner_->PostTask(base::Location::FromName("InsertLocalMessage"),
                            base::BindOnce(&IMEngineImpl::SupplyMessageSenderUserInfo, weak_this_,
                                           std::move(message), std::move(callback)));
  }
  return result;
}

void IMEngineImpl::SupplyMessageSenderUserInfo(std::unique_ptr<im::Message> message, im::IMMessageCallback callback) {
  if (!CheckInited("SupplyMessageSenderUserInfo")) {
    if (callback) callback(kNotInitializedCode, "not initialized", nullptr);
    return;
  }
  if (!CheckLogin("SupplyMessageSenderUserInfo")) {
    if (callback) callback(kNotLoginCode, "not login", nullptr);
    return;
  }
  // Read on this thread, where the configuration is written (see
  // InternalSendMessage).
  message->platform = SystemConfig::GetInstance()->GetPlatform();
  // Copied first because the call below also moves the message. C++ does not fix the order in
  // which arguments are evaluated, so reading the ID there could meet a null pointer.
  const std::string sender = message->sender_user_id;
  relationship_->FetchUsersBriefInfo(
      {sender}, base::BindOnce(&IMEngineImpl::OnInsertLocalMessageSenderInfo, weak_this_, std::move(message),
                               MessageAnswer(std::move(callback))));
}

// The lookup's code is ignored: if it fails or does not know the sender, the message keeps the
// sender details it came with and is still inserted.
void IMEngineImpl::OnInsertLocalMessageSenderInfo(std::unique_ptr<im::Message> message, MessageAnswer answer,
                                                  int32_t /*code*/, const std::string& /*text*/,
                                                  const BriefUserInfoMap& infos) {
  auto found = infos.find(message->sender_user_id);
  if (found != infos.end()) {
    message->sender_user_info.nick_name = found->second.nick_name;
    message->sender_user_info.face_url = found->second.face_url;
    message->sender_user_info.remark = found->second.friend_remark;
  }
  // Type 1 takes its sequence from the local generator at once. Type 2 needs one that follows its
  // conversation, which takes another asynchronous step.
  if (message->message_type == 1) {
    message->sequence = SequenceGenerator::Next();
    message_->InsertLocalMessage(std::move(message), WrapMessageAnswer(answer.Release()));
    return;
  }
  if (message->message_type != 2) {
    // Other types are refused only here, after InsertLocalMessage has returned a key, so the
    // callback is where the app learns of it.
    answer.Run(kInvalidParameterCode, "invalid message type", std::move(message));
    return;
  }
  // Worked out before the message is moved into the callback below.
  const im::ConversationKey key = GetConversationKeyOfMessage(message.get());
  conversation_->GetConversationInfo(
      key, ConversationProvider::kAllDetails,
      base::BindOnce(
          [](base::WeakPtr<IMEngineImpl> engine, std::unique_ptr<im::Message> message, MessageAnswer answer,
             int32_t, const std::string&, std::unique_ptr<im::Conversation> conversation) {
            // The engine is an ordinary bound argument here, not the object a method is called on,
            // so the callback runs even when the engine is gone and has to test the pointer
            // itself.
            if (!engine) return;
            if (conversation == nullptr) {
              answer.Run(kInvalidParameterCode, "get conversation info failed", std::move(message));
              return;
            }
            // One past the newest sequence known for the group: with a latest of 41, the inserted
            // message gets 42.
            message->sequence = conversation->group_latest_sequence + 1;
            engine->message_->InsertLocalMessage(std::move(message), WrapMessageAnswer(answer.Release()));
          },
          weak_this_, std::move(message), std::move(answer)));
}
