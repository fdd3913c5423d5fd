/*
 * Builds the request that sends one message and reads the server's answer into a dictionary. Both
 * directions depend on the message type, 1 for C2C and 2 for a group, and the caller must decode
 * with the type it encoded, because the answers use the same field numbers differently.
 */
#include "core/message/codec/message_sender_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"

MessageSenderCodec::MessageSenderCodec() : encoder_(std::make_unique<MessageEncoder>()) {}

MessageSenderCodec::MessageSenderCodec(std::unique_ptr<MessageEncoder> encoder)
    : encoder_(encoder != nullptr ? std::move(encoder) : std::make_unique<MessageEncoder>()) {}

MessageSenderCodec::~MessageSenderCodec() = default;

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageSenderCodec::Encode(im::Message& message) const {
  if (message.message_type != 1 && message.message_type != 2) {
    NEROVA_LOG(kLogError, "encode message failed, invalid message_type:%d", message.message_type);
    return nullptr;
  }
  PbFieldWriter writer;
  // The nested writer for field 1 is opened first but filled last, once the group fields are in;
  // |writer| is complete only after EncodeWholeMessage has succeeded.
  std::shared_ptr<PbFieldWriter> whole = writer.AddMessage(1);
  if (message.message_type == 2) {
    // An empty target list writes no field 4 at all.
    for (uint64_t tiny_id : message.target_group_member_tiny_id_list) writer.AddUint64(4, tiny_id);
    writer.AddUint32(5, message.need_read_receipt ? 1 : 0);
  }
  if (!encoder_->EncodeWholeMessage(whole.get(), message, false)) return nullptr;
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<base::Value> MessageSenderCodec::Decode(uint32_t message_type,
                                                        const im::basic::NQCopyOnWriteBuffer& body) const {
  if (message_type == 0 || message_type > 2) {
    NEROVA_LOG(kLogError, "decode message failed, invalid message_type:%d", static_cast<int>(message_type));
    return nullptr;
  }
  auto dict = std::make_unique<base::Value>(base::Value::Type::DICTIONARY);
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  // A body that does not parse still gives a dictionary; null is kept for a wrong message type.
  if (reader == nullptr) {
    dict->SetUint32Key("uint32_code", kDecodeFailedCode);
    dict->SetStringKey("bytes_err_msg", "decode pb failed");
    return dict;
  }
  std::shared_ptr<PbFieldReader> head = reader->GetMessage(1);
  // An answer without a head counts as code 0 with an empty text.
  dict->SetUint32Key("uint32_code", head != nullptr ? head->GetUint32(1) : 0);
  dict->SetStringKey("bytes_err_msg", head != nullptr ? head->GetString(2) : std::string());
  if (message_type == 2) {
    dict->SetUint32Key("Group::RspBody::uint32_server_time", reader->GetUint32(3));
    dict->SetUint32Key("Group::RspBody::uint32_msg_seq", reader->GetUint32(2));
    const uint32_t rejected = reader->GetRepeatedUint64Size(4);
    // The key is set only when at least one target was rejected, so readers must allow for its
    // absence.
    if (rejected > 0) {
      base::Value list(base::Value::Type::LIST);
      for (uint32_t i = 0; i < rejected; ++i) list.Append(reader->GetRepeatedUint64(4, i));
      dict->SetKey("Group::RspBody::rpt_uint64_invalid_group_member", std::move(list));
    }
    // Field 5 is the read-receipt code here but the server time in a C2C answer below.
    dict->SetUint32Key("read_receipt_code", reader->GetUint32(5));
  } else {
    dict->SetUint32Key("C2C::RspBody::uint32_server_time", reader->GetUint32(5));
  }
  return dict;
}
