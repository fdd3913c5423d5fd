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
  // Pushes waiting for their turn, conversions still in flight and held
  // messages belong to the session that ends.
  incoming_.clear();
  handing_.clear();
  budget_.Reset();
  order_.Clear();
  converting_.clear();
  converted_.clear();
  hold_.Clear();
  weak_factory_.InvalidateWeakPtrs();
}

void MessageReceiver::OnReceiveS2CPacket(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body) {
  if (command != kMessagePushCommand && command != kMultiMessagePushCommand) return;
  IncomingPush push;
  push.multiple = command == kMultiMessagePushCommand;
  const MessageReceiverCodec::PushHead head = codec_.ReadPush(body, push.multiple, &push.reader, &push.count);
  if (head.code != 0) {
    NEROVA_LOG(kLogError, "error code:%u|error message:%s", head.code, head.error.c_str());
    if (head.code == MessageReceiverCodec::kDecodeFailedCode) SynchronizeLost();
    return;
  }
  if (!head.no_need_ack) SendAck(command, head.session_data);
  push.flag = head.flag;
  // A single push without its message lost it.
  push.lost = !push.multiple && push.count == 0;
  incoming_.push_back(std::move(push));
  Work();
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
  IncomingPush push;
  push.unreadable = true;
  incoming_.push_back(std::move(push));
  Work();
}

void MessageReceiver::Work() {
  if (working_) return;
  working_ = true;
  bool more = true;
  while (more && (!handing_.empty() || !incoming_.empty())) {
    // What is converted goes on first: it came before what waits to be
    // decoded.
    more = !handing_.empty() ? HandOverSome() : DecodeSome();
  }
  working_ = false;
  if (handing_.empty() && incoming_.empty()) return budget_.Idle();
  budget_.Yield(base::BindOnce(&MessageReceiver::Work, weak_factory_.GetWeakPtr()));
}

bool MessageReceiver::DecodeSome() {
  IncomingPush& push = incoming_.front();
  const uint32_t left = push.count - push.decoded;
  const size_t taken = budget_.Take(std::max<size_t>(left, 1));
  if (taken == 0) return false;
  Messages messages;
  const uint32_t slice = std::min<uint32_t>(left, static_cast<uint32_t>(taken));
  codec_.DecodePushedMessages(push.reader.get(), push.multiple, push.decoded, slice, &messages);
  push.decoded += slice;
  const size_t decoded = messages.size();
  messages.erase(std::remove(messages.begin(), messages.end(), nullptr), messages.end());
  push.lost = push.lost || messages.size() != decoded;
  for (auto& message : messages) {
    if (message->is_message_sender) message->is_self_read = true;
    push.any_message = true;
    if (message->message_type != kReceiverGroupMessageType || message->message_sub_type != kReceiverOrdinarySubType) {
      push.only_ordinary_group = false;
    }
  }
  bool need_sync = false;
  if (push.decoded == push.count) {
    if (push.lost) {
      NEROVA_LOG(kLogError, "push|message decode failed|command:%s",
                 push.multiple ? kMultiMessagePushCommand : kMessagePushCommand);
    }
    need_sync = push.unreadable || push.lost || (push.flag && push.any_message && !push.only_ordinary_group);
    incoming_.pop_front();
  }
  if (messages.empty()) {
    if (need_sync) HandOver(true, {});
    return true;
  }
  Convert(messages, need_sync);
  return true;
}

void MessageReceiver::Convert(const Messages& messages, bool need_sync) {
  const uint64_t number = ++last_push_;
  asking_ = number;
  convert_.Run(messages,
               base::BindOnce(&MessageReceiver::OnConvertMessages, weak_factory_.GetWeakPtr(), need_sync, number));
  asking_ = 0;
  if (answered_ == number) return;
  // The conversion waits for a look-up: the messages take their places in
  // their lines now, before any later slice.
  std::vector<DeliveryOrder::Place>& places = converting_[number];
  places.reserve(messages.size());
  for (const auto& message : messages) places.push_back(order_.Enter(PushLine(*message)));
}

void MessageReceiver::OnConvertMessages(bool need_sync, uint64_t number,
                                        const std::vector<std::shared_ptr<im::Message>>& messages) {
  if (number == asking_) answered_ = number;
  std::vector<std::shared_ptr<im::Message>> converted;
  auto waited = converting_.find(number);
  if (waited == converting_.end() && order_.empty()) {
    // Converted at once, and no slice waits for a look-up: the usual road.
    converted = messages;
  } else {
    // Each message goes on once those before it in its line have: now, or
    // at the end of the look-up it waits behind. Those whose turn comes
    // now, of this slice and of the later ones that waited for it, go on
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
  if (!known.empty() || need_sync) HandOver(need_sync, std::move(known));
  if (!unknown.empty()) hold_.Take(unknown);
}

void MessageReceiver::HandOver(bool need_sync, Messages messages) {
  handing_.push_back(Handover{need_sync, std::move(messages), 0});
  Work();
}

bool MessageReceiver::HandOverSome() {
  Handover& handover = handing_.front();
  const size_t left = handover.messages.size() - handover.next;
  const size_t taken = budget_.Take(std::max<size_t>(left, 1));
  if (taken == 0) return false;
  bool need_sync = false;
  Messages slice;
  if (taken >= left && handover.next == 0) {
    need_sync = handover.need_sync;
    slice = std::move(handover.messages);
    handing_.pop_front();
  } else {
    const auto first = handover.messages.begin() + static_cast<std::ptrdiff_t>(handover.next);
    const size_t count = std::min(left, taken);
    slice.assign(first, first + static_cast<std::ptrdiff_t>(count));
    handover.next += count;
    if (handover.next == handover.messages.size()) {
      need_sync = handover.need_sync;
      handing_.pop_front();
    }
  }
  if (delegate_ != nullptr) delegate_->OnReceiveS2CMessage(need_sync, slice);
  return true;
}

void MessageReceiver::Gather(std::shared_ptr<im::Message> message) { converted_.push_back(std::move(message)); }

void MessageReceiver::PassHeld(const std::vector<std::shared_ptr<im::Message>>& messages) {
  HandOver(false, messages);
}
