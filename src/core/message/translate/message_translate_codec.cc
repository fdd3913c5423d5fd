/*
 * Writes the batch request field by field and reads the reply into a result code plus a list of
 * translations. The server's own code is examined before any translation is read, so a failed
 * decode leaves the output list as it was.
 */
#include "core/message/translate/message_translate_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageTranslateCodec::EncodeBatchTranslateRequest(
    const std::vector<std::string>& texts, const std::string& source_language, const std::string& target_language,
    uint32_t sdk_app_id, uint64_t self_tiny_id) {
  PbFieldWriter writer;
  // Empty texts are added as well, because the reply is matched to the caller's list by position.
  for (const std::string& text : texts) writer.AddString(1, text);
  if (!source_language.empty()) writer.AddString(2, source_language);
  writer.AddString(3, target_language);
  // The signed casts keep the bits: an ID above 2^31 - 1 becomes a negative int32.
  writer.AddInt32(4, static_cast<int32_t>(sdk_app_id));
  writer.AddInt64(5, static_cast<int64_t>(self_tiny_id));
  return IPbCodec::Encode(&writer);
}

TranslateResult MessageTranslateCodec::DecodeBatchTranslateResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                    std::vector<std::string>* translations) {
  // In protobuf an empty body is a valid message with no field set, so it is not a decode failure:
  // it yields no translations, which the caller's count check then turns down.
  std::unique_ptr<PbFieldReader> reader =
      body.size() == 0 ? std::make_unique<PbFieldReader>() : IPbCodec::Decode(body);
  if (reader == nullptr) return {kDecodeFailedCode, "decode response failed"};
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    // A reply without field 1 counts as success, as does code 0.
    if (result->GetUint32(1) != 0) {
      TranslateResult refused{static_cast<int32_t>(result->GetUint32(1)), result->GetString(2)};
      NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|request_id:%s", refused.code, refused.message.c_str(),
                 reader->GetString(5).c_str());
      return refused;
    }
  }
  const uint32_t count = reader->GetRepeatedStringSize(2);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& translation = reader->GetRepeatedString(2, i);
    // Leaving one out shortens the list, and the caller's count check relies on seeing that.
    if (!translation.empty()) translations->push_back(translation);
  }
  return {0, "OK"};
}
