/*
 * Converts single im::UserInfoItem values to and from numbered message fields, and holds the
 * parse, serialize and status steps that the codecs share. When writing, the item's value type
 * picks the field; when reading, the fields that are present pick the value type. ReadAnswer
 * builds on ParseBody and hands out a reader only after the status code turned out to be 0.
 */
#include "core/relationship/wire/profile_item_wire.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"

namespace relationship_wire {

void WriteFriendItem(PbFieldWriter* writer, const im::UserInfoItem& item) {
  writer->AddString(1, item.tag);
  switch (item.value_type) {
    case im::UserInfoItem::kValueTypeStringList:
      // Each string becomes its own field 4, in list order. An empty list writes the tag alone,
      // and ReadItem then finds no value field and leaves the value type at its default.
      for (const std::string& text : item.string_list_value) writer->AddString(4, text);
      break;
    case im::UserInfoItem::kValueTypeString:
      writer->AddString(3, item.string_value);
      break;
    case im::UserInfoItem::kValueTypeNumber:
      writer->AddUint64(2, item.number_value);
      break;
    default:
      break;
  }
}

void WriteProfileItem(PbFieldWriter* writer, const im::UserInfoItem& item) {
  writer->AddString(1, item.tag);
  if (item.value_type == im::UserInfoItem::kValueTypeNumber) {
    writer->AddUint64(2, item.number_value);
  } else if (item.value_type == im::UserInfoItem::kValueTypeString) {
    writer->AddString(3, item.string_value);
  }
}

im::UserInfoItem ReadItem(PbFieldReader* reader) {
  im::UserInfoItem item;
  item.tag = reader->GetString(1);
  // The three tests are independent, not a chain: an item with fields 2 and 3 keeps both its
  // number and its string, and ends up with the string type because the later test overwrites the
  // earlier one.
  if (reader->HasField(2)) {
    item.number_value = reader->GetUint64(2);
    item.value_type = im::UserInfoItem::kValueTypeNumber;
  }
  if (reader->HasField(3)) {
    item.string_value = reader->GetString(3);
    item.value_type = im::UserInfoItem::kValueTypeString;
  }
  if (reader->HasField(4)) {
    const uint32_t count = reader->GetRepeatedStringSize(4);
    for (uint32_t i = 0; i < count; ++i) item.string_list_value.push_back(reader->GetRepeatedString(4, i));
    item.value_type = im::UserInfoItem::kValueTypeStringList;
  }
  return item;
}

std::unique_ptr<PbFieldReader> ParseBody(const im::basic::NQCopyOnWriteBuffer& body) {
  return IPbCodec::Decode(body);
}

std::unique_ptr<PbFieldReader> ReadAnswer(const im::basic::NQCopyOnWriteBuffer& body, Status* status) {
  *status = {0, "OK"};
  // A null reader is not in itself a failure: here it comes with code 0. Callers have to look at
  // |status| to tell an empty answer from a failed one.
  if (body.size() == 0) return nullptr;
  std::unique_ptr<PbFieldReader> reader = ParseBody(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    *status = {kDecodeFailedCode, "decode response failed"};
    return nullptr;
  }
  // Read as 64 bits and then narrowed, so a negative code that was sign-extended on the wire comes
  // back intact: 0xFFFFFFFFFFFFFFFF gives -1.
  const int32_t code = static_cast<int32_t>(reader->GetUint64(kStatusCodeField));
  if (code != 0) {
    *status = {code, reader->GetString(kStatusMessageField)};
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status->code, status->message.c_str());
    return nullptr;
  }
  return reader;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Serialize(const PbFieldWriter& writer) {
  return IPbCodec::Encode(&writer);
}

}  // namespace relationship_wire
