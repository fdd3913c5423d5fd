/*
 * Turns the body of a push into its head and its decoded messages, and builds the acknowledgement
 * from the head's session data. The two Decode methods are both ReadPush followed by
 * DecodePushedMessages over the whole range. A caller that wants to decode in slices runs those
 * two itself, keeping the reader alive between slices and passing the same |multiple| to both.
 */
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

// A null encoder is replaced by a default one, so |encoder_| can be used without a check.
MessageReceiverCodec::MessageReceiverCodec(std::unique_ptr<MessageEncoder> encoder)
    : encoder_(encoder != nullptr ? std::move(encoder) : std::make_unique<MessageEncoder>()) {}

MessageReceiverCodec::~MessageReceiverCodec() = default;

MessageReceiverCodec::PushHead MessageReceiverCodec::DecodeMessagePush(const im::basic::NQCopyOnWriteBuffer& body,
                                                                      std::shared_ptr<im::Message>* message) const {
  std::unique_ptr<PbFieldReader> reader;
  uint32_t count = 0;
  const PushHead head = ReadPush(body, false, &reader, &count);
  std::vector<std::shared_ptr<im::Message>> messages;
  // After a failed parse the reader is null and the count 0; this call then adds nothing and
  // |message| is set to null below.
  DecodePushedMessages(reader.get(), false, 0, count, &messages);
  if (message != nullptr) *message = messages.empty() ? nullptr : messages.front();
  return head;
}

MessageReceiverCodec::PushHead MessageReceiverCodec::DecodeMultiMessagePush(
    const im::basic::NQCopyOnWriteBuffer& body, std::vector<std::shared_ptr<im::Message>>* messages) const {
  std::unique_ptr<PbFieldReader> reader;
  uint32_t count = 0;
  const PushHead head = ReadPush(body, true, &reader, &count);
  // Without a list to fill, the head is still read and returned.
  if (messages != nullptr) DecodePushedMessages(reader.get(), true, 0, count, messages);
  return head;
}

MessageReceiverCodec::PushHead MessageReceiverCodec::ReadPush(const im::basic::NQCopyOnWriteBuffer& body,
                                                             bool multiple, std::unique_ptr<PbFieldReader>* reader,
                                                             uint32_t* count) const {
  *reader = IPbCodec::Decode(body);
  *count = 0;
  if (*reader != nullptr) {
    *count = multiple ? static_cast<uint32_t>((*reader)->GetRepeatedMessageSize(1)) : ((*reader)->HasField(1) ? 1 : 0);
  }
  return PushResult(reader->get());
}

void MessageReceiverCodec::DecodePushedMessages(PbFieldReader* reader, bool multiple, uint32_t first, uint32_t count,
                                                std::vector<std::shared_ptr<im::Message>>* messages) const {
  if (reader == nullptr) return;
  // With |first| 20 and |count| 10 this reads indexes 20 to 29. The range has to stay within the
  // count that ReadPush gave.
  for (uint32_t i = first; i < first + count; ++i) {
    // A single push has no index to go by: each turn would read the same field 1, so its only
    // useful range is 0, 1.
    std::shared_ptr<PbFieldReader> item = multiple ? reader->GetRepeatedMessage(1, i) : reader->GetMessage(1);
    // One entry is added per index even when it is null, which keeps list positions in step with
    // the push.
    messages->push_back(encoder_->DecodeWholeMessage(item.get()));
  }
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReceiverCodec::EncodeAck(
    const std::string& session_data) const {
  PbFieldWriter writer;
  writer.AddString(2, session_data);
  return IPbCodec::Encode(&writer);
}
