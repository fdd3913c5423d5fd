/*
 * Builds the request bodies for the two ID lookups and turns their common answer into a
 * dictionary. An encoder writes the head first and then one field 2 for each ID. Decoding works
 * through early returns, so the list is set only when the answer parsed, carried no error code and
 * had items.
 */
#include "core/engine/id/id_convertor_codec.h"

#include <algorithm>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

// Field 1 of both requests: the head with the app ID.
void AddHead(PbFieldWriter* writer, uint32_t app_id) {
  writer->AddMessage(1)->AddUint32(1, app_id);
}

}  // namespace

std::unique_ptr<NQCopyOnWriteBuffer> IDConvertorCodec::EncodeTinyIDToUserIDRequest(
    uint32_t app_id, const std::vector<uint64_t>& tiny_ids) const {
  if (tiny_ids.empty()) return nullptr;
  PbFieldWriter writer;
  AddHead(&writer, app_id);
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<NQCopyOnWriteBuffer> IDConvertorCodec::EncodeUserIDToTinyIDRequest(
    uint32_t app_id, const std::vector<std::string>& user_ids) const {
  if (user_ids.empty()) return nullptr;
  PbFieldWriter writer;
  AddHead(&writer, app_id);
  // Each user ID gets a message of its own in field 2, where the tiny ID request puts the bare
  // number.
  for (const std::string& user_id : user_ids) writer.AddMessage(2)->AddString(3, user_id);
  return IPbCodec::Encode(&writer);
}

base::Value IDConvertorCodec::DecodeResponse(const NQCopyOnWriteBuffer& body) const {
  base::Value dict(base::Value::Type::DICTIONARY);
  // Set before the first return, so both keys exist on every path.
  dict.SetUint32Key("uint32_code", 0);
  dict.SetStringKey("bytes_err_msg", "");
  if (body.empty()) return dict;

  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    dict.SetUint32Key("uint32_code", static_cast<uint32_t>(kDecodeFailedCode));
    dict.SetStringKey("bytes_err_msg", kDecodeFailedMessage);
    return dict;
  }
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    const uint32_t code = head->GetUint32(1);
    if (code != 0) {
      dict.SetUint32Key("uint32_code", code);
      dict.SetStringKey("bytes_err_msg", head->GetString(2));
      return dict;
    }
  }

  const int count = reader->GetRepeatedMessageSize(2);
  if (count <= 0) return dict;
  // The count is above 0 here, so the cast keeps its value. With 1200 items, 1000 are read and 200
  // dropped.
  const uint32_t taken = std::min<uint32_t>(static_cast<uint32_t>(count), kMaxAnswerItems);
  if (taken < static_cast<uint32_t>(count)) {
    NEROVA_LOG(kLogWarn, "too many ids in response|count:%d|taken:%u", count, taken);
  }
  base::Value list(base::Value::Type::LIST);
  for (uint32_t i = 0; i < taken; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(2, i);
    base::Value entry(base::Value::Type::DICTIONARY);
    if (item != nullptr) {
      IPbCodec::DecodeString(item.get(), 3, &entry, "bytes_open_id");
      IPbCodec::DecodeUint64(item.get(), 4, &entry, "uint64_tiny_id");
    }
    // An unreadable item still adds an empty dictionary, so readers must check that each key
    // exists.
    list.Append(std::move(entry));
  }
  dict.SetKey("rpt_msg_kev_user_id", std::move(list));
  return dict;
}
