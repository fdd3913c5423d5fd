/*
 * Builds the request that asks the server to modify a message and reads back its answer and its
 * modify notifies. Nothing is kept between calls: results leave through return values and out
 * parameters, and a parse failure becomes a code and text. The message carried by an answer or
 * notify stays an undecoded reader, so the caller can look at the code or key first.
 */
#include "core/message/modify/message_modify_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/wire/message_encoder.h"

namespace {

constexpr int32_t kC2C = 1;
constexpr int32_t kGroup = 2;

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageModifyCodec::EncodeMessageModifyRequest(
    im::Message* message) {
  if (message == nullptr) {
    NEROVA_LOG(kLogError, "invalid message");
    return nullptr;
  }
  PbFieldWriter writer;
  if (message->message_type == kC2C) {
    std::shared_ptr<PbFieldWriter> locator = writer.AddMessage(1);
    locator->AddUint64(1, message->sender_tiny_id);
    locator->AddUint64(2, message->receiver_tiny_id);
    // Server time comes before sequence and random here, but after them in the notify's C2C
    // locator, so the two layouts cannot share one helper.
    locator->AddUint32(3, static_cast<uint32_t>(message->server_time));
    locator->AddUint32(4, static_cast<uint32_t>(message->sequence));
    locator->AddUint32(5, static_cast<uint32_t>(message->random));
  } else {
    std::shared_ptr<PbFieldWriter> locator = writer.AddMessage(2);
    const bool topic = IsTopicID(message->group_id);
    locator->AddString(1, topic ? GetCommunityIDFromTopicID(message->group_id) : message->group_id);
    if (topic) locator->AddString(2, message->group_id);
    locator->AddUint32(3, static_cast<uint32_t>(message->sequence));
  }
  // Added after the locator in both branches, which keeps the top-level fields in ascending order.
  MessageEncoder().EncodeMessageBody(writer.AddMessage(3).get(), *message);
  return IPbCodec::Encode(&writer);
}

std::shared_ptr<PbFieldReader> MessageModifyCodec::DecodeMessageModifyResponse(
    const im::basic::NQCopyOnWriteBuffer& body, uint32_t* code, std::string* text) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "prase response failed");
    *code = kDecodeFailedCode;
    *text = "decode response failed";
    return nullptr;
  }
  *code = reader->GetUint32(1);
  *text = reader->GetString(2);
  return reader->GetMessage(3);
}

ModifyNotify MessageModifyCodec::DecodeModifyNotify(const std::string& content, uint64_t self_tiny_id) {
  ModifyNotify notify;
  auto reader = std::make_shared<PbFieldReader>();
  if (!reader->ParseFromArray(content.data(), content.size())) {
    // On this path the key, risk type and reader keep their defaults, so callers must check the
    // code before using them.
    notify.code = kDecodeFailedCode;
    notify.message = "decode pb failed";
    return notify;
  }
  if (std::shared_ptr<PbFieldReader> c2c = reader->GetMessage(3)) {
    notify.key.message_type = kC2C;
    notify.key.sender_tiny_id = c2c->GetUint64(1);
    notify.key.receiver_tiny_id = c2c->GetUint64(2);
    notify.key.sequence = c2c->GetUint32(3);
    notify.key.random = c2c->GetUint32(4);
    notify.key.server_time = c2c->GetUint32(5);
    notify.key.client_time = c2c->GetUint32(6);
    // Set for C2C only; a group notify leaves this flag at its default.
    notify.key.is_message_sender = notify.key.sender_tiny_id == self_tiny_id;
  }
  // Not an else: if both locators were present, the group's type, sender, sequence, random and
  // client time would win, while the receiver and server time from C2C would remain.
  if (std::shared_ptr<PbFieldReader> group = reader->GetMessage(4)) {
    notify.key.message_type = kGroup;
    const std::string& topic = group->GetString(2);
    notify.key.group_id = topic.empty() ? group->GetString(1) : topic;
    notify.key.sender_tiny_id = group->GetUint64(3);
    notify.key.sequence = group->GetUint32(4);
    notify.key.random = group->GetUint32(5);
    notify.key.client_time = group->GetUint32(6);
  }
  notify.risk_type = reader->GetUint32(5);
  notify.modified = reader->GetMessage(1);
  return notify;
}
