#include "core/message/road/message_receiver.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_receiver_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kReceiverOrdinarySubType = 6;
constexpr int32_t kReceiverGroupMessageType = 2;

// The line a pushed message keeps its order in, named before its IDs are
// converted: its group, or the two tiny IDs of a C2C message (the same both
// ways).
im::ConversationKey PushLine(const im::Message& message) {
  if (message.message_type == kReceiverGroupMessageType) return im::ConversationKey(2, message.group_id);
  const auto [low, high] = std::minmax(message.sender_tiny_id, message.receiver_tiny_id);
  return im::ConversationKey(1, std::to_string(low) + ":" + std::to_string(high));
}

// Only a push holding some message other than an ordinary group message
// may ask for a C2C synchronisation.
bool OnlyOrdinaryGroupMessages(const std::vector<std::shared_ptr<im::Message>>& messages) {
  for (const auto& message : messages) {
    if (message->message_type != kReceiverGroupMessageType || message->message_sub_type != kReceiverOrdinarySubType) return false;
  }
  return true;
}

}  // namespace

// The hold is owned and answers only from its own weakly bound tasks.
MessageReceiver::MessageReceiver(SenderHold::ConvertCallback convert)
    : convert_(std::move(convert)),
      hold_(base::BindRepeating(&MessageReceiver::PassHeld, base::Unretained(this)), convert_) {
  if (!convert_) {
    convert_ = base::BindRepeating([](const SenderHold::Messages& messages, MessageListCallback done) {
      ConvertMessageTinyIDToUserID(messages, std::move(done));
    });
  }
}

MessageReceiver::~MessageReceiver() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kServerPushEvent, this);
}

void MessageReceiver::Init() {
  if (listening_) return;
  listening_ = true;
  LongConnection::GetInstance()->AddListener(this);
  NotifyCenter::GetInstance()->Register(
      kServerPushEvent, this,
      base::BindRepeating(&MessageReceiver::OnReceiveS2CPacket, weak_factory_.GetWeakPtr()));
}

void MessageReceiver::Uninit() {
  if (listening_) {
    NotifyCenter::GetInstance()->Unregister(kServerPushEvent, this);
    LongConnection::GetInstance()->RemoveListener(this);
  }
  listening_ = false;
  // Conversions still in flight and held messages belong to the session
  // that ends.
  order_.Clear();
  converting_.clear();
  converted_.clear();
  hold_.Clear();
  weak_factory_.InvalidateWeakPtrs();
}

void MessageReceiver::OnReceiveS2CPacket(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body) {
  std::vector<std::shared_ptr<im::Message>> messages;
  MessageReceiverCodec::PushHead push;
  // A message of the push that did not decode.
  bool lost = false;
  if (command == kMessagePushCommand) {
    std::shared_ptr<im::Message> message;
    push = codec_.DecodeMessagePush(body, &message);
    lost = message == nullptr;
    if (message) messages.push_back(std::move(message));
  } else if (command == kMultiMessagePushCommand) {
    push = codec_.DecodeMultiMessagePush(body, &messages);
    const size_t decoded = messages.size();
    messages.erase(std::remove(messages.begin(), messages.end(), nullptr), messages.end());
    lost = messages.size() != decoded;
  } else {
    return;
  }
  if (push.code != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", push.code, push.error.c_str());
    if (push.code == MessageReceiverCodec::kDecodeFailedCode) SynchronizeLost();
    return;
  }
  if (!push.no_need_ack) SendAck(command, push.session_data);
  for (auto& message : messages) {
    if (message->is_message_sender) message->is_self_read = true;
  }
  if (lost) NEROVA_LOG(kLogError, "push|message decode failed|command:%s", command.c_str());
  const bool need_sync =
      lost ||
      (push.flag && !messages.empty() && !OnlyOrdinaryGroupMessages(messages));
  if (messages.empty()) {
    if (need_sync) SynchronizeLost();
    return;
  }
  const uint64_t number = ++last_push_;
  asking_ = number;
  convert_.Run(messages,
               base::BindOnce(&MessageReceiver::OnConvertMessages, weak_factory_.GetWeakPtr(), need_sync, number));
  asking_ = 0;
  if (answered_ == number) return;
  // The conversion waits for a look-up: the messages take their places in
  // their lines now, before any later push.
  std::vector<DeliveryOrder::Place>& places = converting_[number];
  places.reserve(messages.size());
  for (const auto& message : messages) places.push_back(order_.Enter(PushLine(*message)));
}

void MessageReceiver::SendAck(const std::string& command, const std::string& session_data) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = codec_.EncodeAck(session_data);
  if (!body) return;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(*body);
  LongConnection::GetInstance()->Send(std::move(packet), {});
}

void MessageReceiver::OnUndecodablePacket() {
  NEROVA_LOG(kLogWarn, "push|undecodable packet|synchronize");
  SynchronizeLost();
}

void MessageReceiver::SynchronizeLost() {
  if (delegate_ != nullptr) delegate_->OnReceiveS2CMessage(true, {});
}

void MessageReceiver::OnConvertMessages(bool need_sync, uint64_t number,
                                        const std::vector<std::shared_ptr<im::Message>>& messages) {
  if (number == asking_) answered_ = number;
  std::vector<std::shared_ptr<im::Message>> converted;
  auto waited = converting_.find(number);
  if (waited == converting_.end() && order_.empty()) {
    // Converted at once, and no push waits for a look-up: the usual road.
    converted = messages;
  } else {
    // Each message goes on once those before it in its line have: now, or
    // at the end of the look-up it waits behind. Those whose turn comes
    // now, of this push and of the later ones that waited for it, go on
    // together. A line runs the gathering from Ready, or drops it at Clear.
    std::vector<DeliveryOrder::Place> places;
    if (waited != converting_.end()) {
      places = std::move(waited->second);
      converting_.erase(waited);
    } else {
      for (const auto& message : messages) places.push_back(order_.Enter(PushLine(*message)));
    }
    for (size_t i = 0; i < messages.size() && i < places.size(); ++i) {
      order_.Ready(places[i], base::BindOnce(&MessageReceiver::Gather, base::Unretained(this), messages[i]));
    }
    converted = std::move(converted_);
    converted_.clear();
  }
  // The synchronisation a push asks for does not wait for held messages.
  std::vector<std::shared_ptr<im::Message>> known;
  std::vector<std::shared_ptr<im::Message>> unknown;
  for (const auto& message : converted) (SenderHold::SenderUnknown(*message) ? unknown : known).push_back(message);
  if (delegate_ != nullptr && (!known.empty() || need_sync)) delegate_->OnReceiveS2CMessage(need_sync, known);
  if (!unknown.empty()) hold_.Take(unknown);
}

void MessageReceiver::Gather(std::shared_ptr<im::Message> message) { converted_.push_back(std::move(message)); }

void MessageReceiver::PassHeld(const std::vector<std::shared_ptr<im::Message>>& messages) {
  if (delegate_ != nullptr) delegate_->OnReceiveS2CMessage(false, messages);
}
