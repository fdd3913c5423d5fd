/*
 * Converts a message list to and from the relay buffer, and wraps that buffer and its key in the
 * upload and download bodies. Going out, EncodeMessageList makes the buffer and
 * EncodeMessageUploadRequest carries it as plain bytes. Coming back, the key goes into
 * EncodeMessageDownloadRequest, and the buffer in the answer is for DecodeMessageList.
 */
#include "core/message/codec/message_relay_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/wire/message_encoder.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRelayCodec::EncodeMessageList(
    const std::vector<std::unique_ptr<im::Message>>& messages) const {
  if (messages.empty()) return nullptr;
  MessageEncoder encoder;
  PbFieldWriter writer;
  for (const std::unique_ptr<im::Message>& message : messages) {
    // Skipped before AddMessage, so a null message leaves no empty entry in the buffer.
    if (message == nullptr) continue;
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(1);
    // Unlike a null entry, one message that fails to encode gives up the whole buffer. The last
    // argument picks the relay form; MessageSenderCodec passes false for the send form.
    if (!encoder.EncodeWholeMessage(entry.get(), *message, true)) return nullptr;
  }
  return IPbCodec::Encode(&writer);
}

std::vector<std::shared_ptr<im::Message>> MessageRelayCodec::DecodeMessageList(
    const im::basic::NQCopyOnWriteBuffer& buffer) const {
  std::vector<std::shared_ptr<im::Message>> messages;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(buffer);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode relay buffer failed, invalid buffer");
    return messages;
  }
  MessageEncoder encoder;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    // Entries that do not decode are dropped, so with 5 entries and one failure the result has 4,
    // and a position in it need not match the entry's index in the buffer.
    if (std::shared_ptr<im::Message> message = encoder.DecodeWholeMessage(entry.get())) messages.push_back(message);
  }
  return messages;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRelayCodec::EncodeMessageUploadRequest(
    const im::basic::NQCopyOnWriteBuffer& buffer) const {
  if (buffer.size() == 0) {
    NEROVA_LOG(kLogError, "invalid buffer");
    return nullptr;
  }
  PbFieldWriter writer;
  writer.AddBytes(1, buffer.cdata(), static_cast<uint32_t>(buffer.size()));
  return IPbCodec::Encode(&writer);
}

base::Value MessageRelayCodec::DecodeMessageUploadResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  base::Value dict(base::Value::Type::DICTIONARY);
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    // Only these two keys exist on this path, so callers check the code before they read the
    // message keys.
    dict.SetUint32Key("uint32_code", kDecodeFailedCode);
    dict.SetStringKey("bytes_err_msg", "decode response failed");
    return dict;
  }
  dict.SetUint32Key("uint32_code", reader->GetUint32(1));
  dict.SetStringKey("bytes_err_msg", reader->GetString(2));
  dict.SetStringKey("bytes_pb_msg_key", reader->GetString(3));
  dict.SetStringKey("bytes_json_msg_key", reader->GetString(4));
  return dict;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRelayCodec::EncodeMessageDownloadRequest(
    const std::string& key) const {
  if (key.empty()) {
    NEROVA_LOG(kLogError, "invalid relay key");
    return nullptr;
  }
  PbFieldWriter writer;
  writer.AddString(1, key);
  return IPbCodec::Encode(&writer);
}

base::Value MessageRelayCodec::DecodeMessageDownloadResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  base::Value dict(base::Value::Type::DICTIONARY);
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    dict.SetUint32Key("uint32_code", kDecodeFailedCode);
    dict.SetStringKey("bytes_err_msg", "decode response failed");
    return dict;
  }
  dict.SetUint32Key("uint32_code", reader->GetUint32(1));
  dict.SetStringKey("bytes_err_msg", reader->GetString(2));
  // These are the raw bytes of a relay buffer, not text; they have to go back into a buffer before
  // DecodeMessageList can read them.
  dict.SetStringKey("bytes_msg_list", reader->GetString(3));
  return dict;
}
