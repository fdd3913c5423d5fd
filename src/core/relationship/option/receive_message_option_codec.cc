/*
 * Turns receive-option requests into protobuf fields and reads the replies and the stored list
 * back. Every reply decoder takes the same path: Parse opens the body, then NestedResult or
 * FlatResult turns the server's code into a dictionary. The two get decoders read their payload
 * only when that code is 0, so their output arguments stay untouched on failure. Options pass
 * through the server conversion on the wire, while the stored list keeps the plain enum numbers;
 * the two forms must not be mixed.
 */
#include "core/relationship/option/receive_message_option_codec.h"

#include <vector>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/relationship/wire/profile_item_wire.h"

namespace {

constexpr int32_t kDecodeFailedCode = 6001;

base::Value Result(uint32_t code, const std::string& message) {
  base::Value dict(base::Value::Type::DICTIONARY);
  dict.SetUint32Key("uint32_code", code);
  dict.SetStringKey("bytes_err_msg", message);
  return dict;
}

// Parses |body| (an empty one is a message without fields). Null and
// |*result| set to 6001 when it does not parse.
std::unique_ptr<PbFieldReader> Parse(const im::basic::NQCopyOnWriteBuffer& body, base::Value* result) {
  // An empty body skips ParseBody and gets a reader with no fields, so the result helpers see no
  // error code and answer 0 "OK".
  auto reader = body.size() == 0 ? std::make_unique<PbFieldReader>() : relationship_wire::ParseBody(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    *result = Result(kDecodeFailedCode, "decode response failed");
  }
  return reader;
}

// The result message of the per-peer commands (field 1: 1 code, 2 text).
base::Value NestedResult(PbFieldReader* reader) {
  // A reply without field 1 counts as success, as does one whose code is 0. The server's text is
  // copied only for a nonzero code.
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    const uint32_t code = head->GetUint32(1);
    if (code != 0) return Result(code, head->GetString(2));
  }
  return Result(0, "OK");
}

// The result of the global-option commands (fields 1 code and 2 text).
base::Value FlatResult(PbFieldReader* reader) {
  const uint32_t code = reader->GetUint32(1);
  if (code != 0) return Result(code, reader->GetString(2));
  return Result(0, "OK");
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ReceiveMessageOptionCodec::EncodeGetMessageReceiveOptionRequest(
    uint64_t self_tiny_id, uint64_t sequence) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, sequence);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ReceiveMessageOptionCodec::EncodeSetUserReceiveMessageOptionRequest(
    uint64_t self_tiny_id, const std::set<uint64_t>& tiny_ids, int32_t option) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  // Field 2 is repeated, one value per peer, so a single option in field 3 applies to the whole
  // set.
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  writer.AddUint32(3, MessageReceiveOptionToServer(option));
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ReceiveMessageOptionCodec::EncodeSetAllReceiveMessageOptionRequest(
    const AllOption& option) {
  PbFieldWriter writer;
  writer.AddUint32(1, option.start_time);
  writer.AddUint32(2, option.end_time);
  writer.AddUint32(3, option.is_repeated ? 1 : 0);
  writer.AddUint32(4, MessageReceiveOptionToServer(option.receive_option));
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ReceiveMessageOptionCodec::EncodeGetAllReceiveMessageOptionRequest(
    uint64_t self_tiny_id) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  return relationship_wire::Serialize(writer);
}

base::Value ReceiveMessageOptionCodec::DecodeGetMessageReceiveOptionResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                            uint32_t* sequence,
                                                                            std::map<uint64_t, int32_t>* options) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &result);
  if (reader == nullptr) return result;
  result = NestedResult(reader.get());
  // NestedResult sets this key on both of its paths, which is what allows the direct dereference.
  if (*result.FindInt64Key("uint32_code") != 0) return result;
  *sequence = reader->GetUint32(2);
  const int count = reader->GetRepeatedMessageSize(3);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(3, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    // The map is added to, not cleared, and emplace leaves an existing key alone. An entry already
    // in the caller's map therefore also wins over the reply.
    options->emplace(entry->GetUint64(1), MessageReceiveOptionFromServer(entry->GetUint32(2)));
  }
  return result;
}

base::Value ReceiveMessageOptionCodec::DecodeSetUserReceiveMessageOptionResponse(
    const im::basic::NQCopyOnWriteBuffer& body) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &result);
  if (reader == nullptr) return result;
  return NestedResult(reader.get());
}

base::Value ReceiveMessageOptionCodec::DecodeSetAllReceiveMessageOptionResponse(
    const im::basic::NQCopyOnWriteBuffer& body) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &result);
  if (reader == nullptr) return result;
  return FlatResult(reader.get());
}

base::Value ReceiveMessageOptionCodec::DecodeGetAllReceiveMessageOptionResponse(
    const im::basic::NQCopyOnWriteBuffer& body, AllOption* option) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &result);
  if (reader == nullptr) return result;
  result = FlatResult(reader.get());
  if (*result.FindInt64Key("uint32_code") != 0) return result;
  // The reply numbers its fields differently from the set request: 1 and 2 hold the result here,
  // so the start time is field 3, though it is field 1 in the request.
  option->start_time = reader->GetUint32(3);
  option->end_time = reader->GetUint32(4);
  // Only exactly 1 means repeated; 0 or 2 gives false.
  option->is_repeated = reader->GetUint32(5) == 1;
  option->receive_option = MessageReceiveOptionFromServer(reader->GetUint32(6));
  return result;
}

std::string ReceiveMessageOptionCodec::EncodeMessageReceiveOption(
    const std::map<std::string, im::MessageReceiveOption>& options) {
  if (options.empty()) return std::string();
  PbFieldWriter writer;
  for (const auto& [user_id, option] : options) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(1);
    entry->AddString(1, user_id);
    // Written without MessageReceiveOptionToServer, since DecodeMessageReceiveOption casts the
    // number straight back.
    entry->AddUint32(2, static_cast<uint32_t>(option));
  }
  const uint32_t size = writer.ByteSize();
  // The limit is inclusive: 10240 bytes are kept, 10241 are refused. A refusal returns the same
  // empty string as an empty map, so a caller can tell them apart only by checking whether its map
  // had entries.
  if (size < 1 || size > kMaxStoredSize) {
    NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
    return std::string();
  }
  // The string is sized before writing because SerializeToArray gets only a pointer, with no
  // length; the size must come from the same unchanged writer.
  std::string text(size, '\0');
  if (!writer.SerializeToArray(reinterpret_cast<uint8_t*>(text.data()))) {
    NEROVA_LOG(kLogError, "encode buffer failed");
    return std::string();
  }
  return text;
}

std::map<std::string, im::MessageReceiveOption> ReceiveMessageOptionCodec::DecodeMessageReceiveOption(
    const std::string& text) {
  std::map<std::string, im::MessageReceiveOption> options;
  // Empty text is what an empty map encodes to, so it gives an empty map without logging an error.
  if (text.empty()) return options;
  PbFieldReader reader;
  // The length is passed explicitly because the text is binary and may contain zero bytes.
  if (!reader.ParseFromArray(text.data(), text.size())) {
    NEROVA_LOG(kLogError, "decode buffer failed");
    return options;
  }
  const int count = reader.GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader.GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    options.emplace(entry->GetString(1), static_cast<im::MessageReceiveOption>(entry->GetUint32(2)));
  }
  return options;
}
