#include "core/message/codec/message_receiver_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"

namespace {

// The head of a push body; null reader: the parse failure.
MessageReceiverCodec::PushHead PushResult(PbFieldReader* reader) {
  MessageReceiverCodec::PushHead head;
  if (reader == nullptr) {
    head.code = MessageReceiverCodec::kDecodeFailedCode;
    head.error = "decode pb failed";
    return head;
  }
  head.session_data = reader->GetString(2);
  head.flag = reader->GetUint64(3) != 0;
  head.no_need_ack = reader->GetUint64(4) != 0;
  return head;
}

}  // namespace

MessageReceiverCodec::MessageReceiverCodec() : encoder_(std::make_unique<MessageEncoder>()) {}

MessageReceiverCodec::MessageReceiverCodec(std::unique_ptr<MessageEncoder> encoder)
    : encoder_(encoder != nullptr ? std::move(encoder) : std::make_unique<MessageEncoder>()) {}

MessageReceiverCodec::~MessageReceiverCodec() = default;

MessageReceiverCodec::PushHead MessageReceiverCodec::DecodeMessagePush(const im::basic::NQCopyOnWriteBuffer& body,
                                                                      std::shared_ptr<im::Message>* message) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader != nullptr && message != nullptr) *message = encoder_->DecodeWholeMessage(reader->GetMessage(1).get());
  return PushResult(reader.get());
}

MessageReceiverCodec::PushHead MessageReceiverCodec::DecodeMultiMessagePush(
    const im::basic::NQCopyOnWriteBuffer& body, std::vector<std::shared_ptr<im::Message>>* messages) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader != nullptr && messages != nullptr) {
    const int items = reader->GetRepeatedMessageSize(1);
    for (int i = 0; i < items; ++i) {
      messages->push_back(encoder_->DecodeWholeMessage(reader->GetRepeatedMessage(1, static_cast<uint32_t>(i)).get()));
    }
  }
  return PushResult(reader.get());
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReceiverCodec::EncodeAck(
    const std::string& session_data) const {
  PbFieldWriter writer;
  writer.AddString(2, session_data);
  return IPbCodec::Encode(&writer);
}
