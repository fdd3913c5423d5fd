// Helpers of the message wire tests: the client's encoder turned into byte
// strings, the test service's writer for hand-written fixtures, and the
// client information block the encoder writes from SystemConfig.
#ifndef NEROVA_TESTS_MESSAGE_WIRE_TEST_UTIL_H_
#define NEROVA_TESTS_MESSAGE_WIRE_TEST_UTIL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/wire/message_encoder.h"
#include "core/storage/config/system_config.h"
#include "testing/server/pb_wire_writer.h"

namespace wire_test {

using nerova::testing::PbWireWriter;

// Turns messages into wire bytes and back through the client's encoder, and builds matching bytes
// by hand with PbWireWriter, so that a test can compare the two as plain strings. Each encoding or
// decoding helper makes its own encoder, so nothing carries over between calls. The helpers assert
// nothing: a failure comes back as a marker string, an empty string or a null pointer, and the
// caller's comparison has to catch it.
inline constexpr uint64_t kSelfTinyID = 10001;
inline uint64_t SelfTinyID() { return kSelfTinyID; }

inline std::unique_ptr<MessageEncoder> NewEncoder() { return std::make_unique<MessageEncoder>(&SelfTinyID); }

// The string is sized by ByteSize before the writer fills it. A writer with no fields and a failed
// write both give an empty string, so the result alone can't tell them apart.
inline std::string Serialize(const PbFieldWriter& writer) {
  std::string out(writer.ByteSize(), '\0');
  if (out.empty() || !writer.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()))) return std::string();
  return out;
}

inline std::string Bytes(const im::basic::NQCopyOnWriteBuffer* buffer) {
  if (buffer == nullptr) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
}

inline im::basic::NQCopyOnWriteBuffer Buffer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

// The whole message as the client encodes it.
inline std::string EncodeWhole(im::Message& message, bool full_form) {
  PbFieldWriter writer;
  if (!NewEncoder()->EncodeWholeMessage(&writer, message, full_form)) return "<failed>";
  return Serialize(writer);
}

// Null also when the bytes don't parse, in which case no encoder is involved.
inline std::shared_ptr<im::Message> DecodeWhole(const std::string& bytes) {
  PbFieldReader reader;
  if (!reader.ParseFromArray(bytes.data(), bytes.size())) return nullptr;
  return NewEncoder()->DecodeWholeMessage(&reader);
}

inline std::string EncodeBody(im::Message& message) {
  PbFieldWriter writer;
  NewEncoder()->EncodeMessageBody(&writer, message);
  return Serialize(writer);
}

// Decodes |body| into a message of |type| (and |sub_type|).
inline std::unique_ptr<im::Message> DecodeBody(const std::string& body, int32_t type = 1, uint32_t sub_type = 6) {
  // The types are set before decoding because the body is decoded into a message that already
  // carries them. Bytes that don't parse become a null reader, and the message is still returned.
  auto message = std::make_unique<im::Message>();
  message->message_type = type;
  message->message_sub_type = sub_type;
  PbFieldReader reader;
  const bool parsed = reader.ParseFromArray(body.data(), body.size());
  NewEncoder()->DecodeMessageBody(parsed ? &reader : nullptr, message.get());
  return message;
}

// Routing field 1: {3 client information} as SystemConfig gives it.
inline PbWireWriter ClientInformation() {
  SystemConfig* config = SystemConfig::GetInstance();
  const uint32_t qul = config->GetQulAppID();
  const int32_t platform = config->GetPlatform();
  PbWireWriter info;
  info.Varint(1, 1023);
  info.Varint(2, qul);
  // Field 3 is written only for platforms 1 to 5 and 13: platform 5 gives the field, platform 6
  // leaves it out altogether.
  if ((platform >= 1 && platform <= 5) || platform == 13) info.Varint(3, static_cast<uint32_t>(platform));
  info.Varint(5, config->GetSDKAppID());
  info.Varint(6, qul);
  PbWireWriter holder;
  holder.Message(3, info);
  return holder;
}

// {1 envelope, 2 body}.
inline std::string Whole(const PbWireWriter& head, const PbWireWriter& routing, const PbWireWriter& options,
                         const std::string& body) {
  PbWireWriter envelope;
  envelope.Message(1, head);
  envelope.Message(2, routing);
  envelope.Message(4, options);
  PbWireWriter whole;
  whole.Message(1, envelope);
  // An empty body leaves field 2 out instead of writing it with length zero.
  if (!body.empty()) whole.Bytes(2, body);
  return whole.Take();
}

}  // namespace wire_test

#endif  // NEROVA_TESTS_MESSAGE_WIRE_TEST_UTIL_H_
