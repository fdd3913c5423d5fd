/*
 * Converts between base::Value dictionaries and protobuf messages, one field at a time. The
 * encoding helpers look up a dictionary entry of the expected type and add it to a PbFieldWriter;
 * the decoding helpers read a field from a PbFieldReader and set a dictionary key. Nested messages
 * and lists call an encoder or decoder given by the caller. Encode turns a filled writer into a
 * buffer, and Decode turns a buffer into the reader that the field helpers use.
 */
#include "core/foundation/pb/i_pb_codec.h"

#include <string>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"

// Null stands for a missing writer, a failed write and also a message of size 0, so the result
// alone does not tell an empty message from a failure.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> IPbCodec::Encode(const PbFieldWriter* writer) {
  if (writer == nullptr) return nullptr;
  uint32_t size = writer->ByteSize();
  if (size == 0) return nullptr;
  // Zero-filled storage of exactly the encoded size, then written in place.
  auto buffer = std::make_unique<im::basic::NQCopyOnWriteBuffer>(size, size);
  if (!writer->SerializeToArray(buffer->data())) return nullptr;
  return buffer;
}

std::unique_ptr<PbFieldReader> IPbCodec::Decode(const im::basic::NQCopyOnWriteBuffer& buffer) {
  auto reader = std::make_unique<PbFieldReader>();
  if (!reader->ParseFromArray(buffer.cdata(), buffer.size())) return nullptr;
  return reader;
}

namespace {

using Type = base::Value::Type;

bool IsDict(const base::Value* value) { return value != nullptr && value->type() == Type::DICTIONARY; }

// The entry of |key| when it has exactly |type|.
const base::Value* Entry(const base::Value* dict, const char* key, Type type) {
  if (!IsDict(dict) || key == nullptr) return nullptr;
  return dict->FindKeyOfType(key, type);
}

// __LINE__ is the line in this helper, so the function argument is what shows where a warning came
// from.
void Warn(const char* function, const char* format, const char* key) {
  Logger::Log(kLogWarn, "i_pb_codec", function, __LINE__, FormatString(format, key));
}

}  // namespace

// False means that nothing was written: no writer, no such key, or an entry of another type. A
// stored 0 is passed to the writer like other values.
bool IPbCodec::EncodeUint32(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field) {
  const base::Value* entry = writer ? Entry(dict, key, Type::UINT32) : nullptr;
  if (!entry) return false;
  writer->AddUint32(field, entry->GetUint32());
  return true;
}

bool IPbCodec::EncodeUint64(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field) {
  const base::Value* entry = writer ? Entry(dict, key, Type::UINT64) : nullptr;
  if (!entry) return false;
  writer->AddUint64(field, entry->GetUint64());
  return true;
}

// The result tells whether the entry was there, not its value: a stored false returns true.
bool IPbCodec::EncodeBool(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field) {
  const base::Value* entry = writer ? Entry(dict, key, Type::BOOLEAN) : nullptr;
  if (!entry) return false;
  writer->AddBool(field, entry->GetBool());
  return true;
}

bool IPbCodec::EncodeString(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field) {
  const base::Value* entry = writer ? Entry(dict, key, Type::STRING) : nullptr;
  if (!entry) return false;
  writer->AddString(field, entry->GetString());
  return true;
}

bool IPbCodec::EncodeMessage(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field,
                             const Encoder& encoder) {
  if (!writer || encoder.is_null()) return false;
  const base::Value* entry = Entry(dict, key, Type::DICTIONARY);
  if (!entry) return false;
  // Added after the entry's type is known, so a missing key leaves no submessage. A failing
  // encoder is just logged: the child has already been added, and the method still returns true.
  std::shared_ptr<PbFieldWriter> child = writer->AddMessage(field);
  if (!encoder.Run(*entry, child.get())) Warn("EncodeMessage", "Encode failure!Field:%s", key);
  return true;
}

bool IPbCodec::EncodeList(const base::Value* dict, const char* key, PbFieldWriter* writer, uint32_t field,
                          const Encoder& encoder) {
  if (!writer || encoder.is_null()) return false;
  const base::Value* entry = Entry(dict, key, Type::LIST);
  if (!entry) return false;
  for (const base::Value& item : entry->GetList()) {
    // Adds a child for each item even when its encoder fails: 3 items with a failing second still
    // give 3 children. An empty list adds none and returns true.
    std::shared_ptr<PbFieldWriter> child = writer->AddMessage(field);
    if (!encoder.Run(item, child.get())) Warn("EncodeList", "Encode failure!Field:%s", key);
  }
  return true;
}

namespace {

// Stores |value| under |key| when the field is present.
template <typename Make>
bool DecodeScalar(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key, Make make) {
  // An absent field leaves the dictionary untouched, so a value set earlier under the key
  // survives.
  if (!reader || !IsDict(dict) || key == nullptr || !reader->HasField(field)) return false;
  dict->SetKey(key, make(reader));
  return true;
}

}  // namespace

bool IPbCodec::DecodeUint32(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key) {
  return DecodeScalar(reader, field, dict, key, [field](PbFieldReader* r) { return base::Value(r->GetUint32(field)); });
}

bool IPbCodec::DecodeUint64(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key) {
  return DecodeScalar(reader, field, dict, key, [field](PbFieldReader* r) { return base::Value(r->GetUint64(field)); });
}

bool IPbCodec::DecodeBool(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key) {
  return DecodeScalar(reader, field, dict, key, [field](PbFieldReader* r) { return base::Value(r->GetBool(field)); });
}

bool IPbCodec::DecodeString(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key) {
  return DecodeScalar(reader, field, dict, key,
                      [field](PbFieldReader* r) { return base::Value(std::string(r->GetString(field))); });
}

bool IPbCodec::DecodeMessage(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key,
                             const Decoder& decoder) {
  if (decoder.is_null()) return false;
  // The submessage is held here just for the call, so the decoder must not keep the pointer. Its
  // result is stored as it is, even when it is NONE, unlike in DecodeList.
  return DecodeScalar(reader, field, dict, key,
                      [&](PbFieldReader* r) { return decoder.Run(r->GetMessage(field).get()); });
}

bool IPbCodec::DecodeList(PbFieldReader* reader, uint32_t field, base::Value* dict, const char* key,
                          const Decoder& decoder) {
  if (!reader || !IsDict(dict) || key == nullptr || decoder.is_null()) return false;
  int count = reader->GetRepeatedMessageSize(field);
  base::Value list(Type::LIST);
  for (int i = 0; i < count; ++i) {
    // Of 3 messages whose second decodes to NONE, 2 items are kept, so later items move up and
    // list positions need not match the message.
    base::Value item = decoder.Run(reader->GetRepeatedMessage(field, static_cast<uint32_t>(i)).get());
    if (item.type() == Type::NONE) {
      Warn("DecodeList", "Decode Failure!field:%s", key);
      continue;
    }
    list.Append(std::move(item));
  }
  // With no item decoded the key is not touched, yet the method returns true, so a caller must
  // look in the dictionary to learn whether a list came.
  if (!list.GetList().empty()) dict->SetKey(key, std::move(list));
  return true;
}
