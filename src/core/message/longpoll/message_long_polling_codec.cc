/*
 * Maps the long-polling request and its answer to numbered protobuf fields. Decoding goes in a
 * fixed order: parse the body, take the echo, check the result, then read the message lists and
 * the next request's state. Failures are returned as a status dictionary, and the caller uses the
 * response only when its code is 0.
 */
#include "core/message/longpoll/message_long_polling_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

base::Value Status(uint32_t code, const std::string& message) {
  base::Value dict(base::Value::Type::DICTIONARY);
  dict.SetUint32Key("uint32_code", code);
  dict.SetStringKey("bytes_err_msg", message);
  return dict;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageLongPollingCodec::EncodeLongPollingRequest(
    const std::string& long_polling_key, uint32_t sequence, uint32_t request_interval, const uint32_t* echo) const {
  PbFieldWriter writer;
  writer.AddString(1, long_polling_key);
  writer.AddUint32(2, sequence);
  writer.AddUint32(3, request_interval);
  if (echo != nullptr) writer.AddUint32(9, *echo);
  return IPbCodec::Encode(&writer);
}

base::Value MessageLongPollingCodec::DecodeLongPollingResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               Response* response, uint32_t* echo) const {
  // Zero bytes are a valid protobuf message with no fields, which would pass as a success without
  // a new key or sequence. An empty body is therefore treated as a decode failure.
  std::unique_ptr<PbFieldReader> reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  if (reader == nullptr) return Status(kDecodeFailedCode, "decode pb failed");
  // Must stay ahead of the result check, whose early return would skip it.
  if (reader->HasField(12)) *echo = reader->GetUint32(12);
  // An answer without field 1 counts as success.
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    const uint32_t code = result->GetUint32(1);
    if (code != 0) return Status(code, result->GetString(2));
  }
  const int count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    // An item that does not decode is left out and the order of the rest is kept: five items with
    // one unreadable give four messages. If none decodes, the caller sees an answer without
    // messages.
    if (std::shared_ptr<im::Message> message = encoder_.DecodeWholeMessage(item.get())) {
      response->messages.push_back(std::move(message));
    }
  }
  const int broadcast_count = reader->GetRepeatedMessageSize(11);
  for (int i = 0; i < broadcast_count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(11, static_cast<uint32_t>(i));
    if (std::shared_ptr<im::Message> message = encoder_.DecodeWholeMessage(item.get())) {
      response->broadcast_messages.push_back(std::move(message));
    }
  }
  response->long_polling_key = reader->GetString(3);
  response->request_interval = reader->GetUint32(4);
  response->sequence = reader->GetUint32(5);
  return Status(0, "");
}
