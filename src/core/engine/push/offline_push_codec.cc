/*
 * Builds the push requests as protocol-buffer bodies and turns the server's answers into a code
 * and a text. The encoders fill a PbFieldWriter and let IPbCodec make the buffer from it. The
 * decoders share DecodeHead, which parses the body and judges its head; only the configuration
 * read goes on with the reader left behind, to fetch its payload. No state is kept between calls,
 * so they need no order. Field numbers belong to one command: the same value can sit under another
 * number in the next.
 */
#include "core/engine/push/offline_push_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

constexpr int32_t kAndroid = 2;
constexpr int32_t kIOS = 3;
constexpr int32_t kIPad = 13;

// Reads the head of |body| into a result; |reader| gets the parsed message
// (null for an empty body).
OfflinePushResult DecodeHead(const im::basic::NQCopyOnWriteBuffer& body, std::unique_ptr<PbFieldReader>* reader) {
  // Starts as (0, "OK"), so the early returns for an empty body or a missing head report success.
  // After an empty body |reader| stays null, which a caller must check before it reads on.
  OfflinePushResult result;
  if (body.size() == 0) return result;
  *reader = IPbCodec::Decode(body);
  if (*reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    return {OfflinePushCodec::kDecodeFailedCode, "decode response failed"};
  }
  std::shared_ptr<PbFieldReader> head = (*reader)->GetMessage(1);
  // The reader is already set here, so a configuration answer without a head still has its field 3
  // read.
  if (head == nullptr) return result;
  // The code travels unsigned and is kept signed: 4294967295 on the wire becomes -1 here, and
  // still counts as a failure because the test is for not 0.
  const int32_t code = static_cast<int32_t>(head->GetUint32(1));
  if (code != 0) {
    result = {code, head->GetString(2)};
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", result.code, result.message.c_str());
  }
  return result;
}

// For answers that carry nothing beyond the head; the parsed message is dropped on return.
OfflinePushResult DecodePlain(const im::basic::NQCopyOnWriteBuffer& body) {
  std::unique_ptr<PbFieldReader> reader;
  return DecodeHead(body, &reader);
}

}  // namespace

std::optional<uint32_t> OfflinePushCodec::PlatformKind(int32_t platform) {
  if (platform == kAndroid) return 2;
  if (platform == kIOS || platform == kIPad) return 1;
  return std::nullopt;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OfflinePushCodec::EncodeSetTokenRequest(
    const im::OfflinePushToken& token, uint32_t sdk_app_id) {
  PbFieldWriter writer;
  writer.AddString(1, "");
  // An empty device token still makes a full request: field 3 is then 0 and field 14 empty. With a
  // token such as "abc" field 3 is 1.
  writer.AddUint32(3, token.device_token.empty() ? 0 : 1);
  writer.AddUint32(6, sdk_app_id);
  writer.AddUint32(12, token.business_id);
  writer.AddUint32(13, token.device_brand);
  writer.AddString(14, token.device_token);
  // Fields 15 and 16 are two flags made from one type: type 1 gives 1 and 0, type 2 gives 0 and 1,
  // any other type gives 0 and 0.
  writer.AddUint32(15, token.token_type == 1 ? 1 : 0);
  writer.AddUint32(16, token.token_type == 2 ? 1 : 0);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OfflinePushCodec::EncodeSetConfigRequest(
    const im::OfflinePushConfig& config, int32_t platform) {
  PbFieldWriter writer;
  if (std::optional<uint32_t> kind = PlatformKind(platform)) writer.AddUint32(1, *kind);
  const bool nothing_set = config.open_offline_push == 0 && config.sound_setting_1.empty() &&
                           config.sound_setting_2.empty() && config.sound_setting_3.empty();
  // Must be tested before AddMessage(2), since a nested message without fields would vanish from
  // the body. For Android with nothing set the bytes are 08 02 12 00: field 1 with 2, then field 2
  // with length 0.
  if (nothing_set) {
    // The field writer leaves out embedded messages that encode to nothing;
    // the server expects the configuration field all the same: as an empty
    // length-delimited value it is the same bytes.
    writer.AddString(2, std::string());
    return IPbCodec::Encode(&writer);
  }
  std::shared_ptr<PbFieldWriter> body = writer.AddMessage(2);
  // At least one of these four values is set here, so the nested message cannot come out empty. A
  // switch of 0 beside a set text is simply left out.
  if (config.open_offline_push != 0) body->AddUint32(1, static_cast<uint32_t>(config.open_offline_push));
  if (!config.sound_setting_1.empty()) body->AddString(2, config.sound_setting_1);
  if (!config.sound_setting_2.empty()) body->AddString(3, config.sound_setting_2);
  if (!config.sound_setting_3.empty()) body->AddString(4, config.sound_setting_3);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OfflinePushCodec::EncodeGetConfigRequest(uint64_t tiny_id,
                                                                                         int32_t platform) {
  PbFieldWriter writer;
  if (tiny_id != 0) writer.AddUint64(1, tiny_id);
  // The platform kind is field 2 in this request but field 1 in EncodeSetConfigRequest, so the two
  // encoders cannot share that line.
  if (std::optional<uint32_t> kind = PlatformKind(platform)) writer.AddUint32(2, *kind);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OfflinePushCodec::EncodeEnterBackgroundRequest(
    const im::EnterBackgroundParam& param) {
  PbFieldWriter writer;
  writer.AddUint32(1, param.unread_message_count);
  writer.AddUint32(2, param.other_unread_message_count);
  writer.AddUint32(5, param.device_brand);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OfflinePushCodec::EncodeEnterForegroundRequest(
    const im::EnterForegroundParam& param) {
  PbFieldWriter writer;
  writer.AddUint32(1, param.device_brand);
  return IPbCodec::Encode(&writer);
}

OfflinePushResult OfflinePushCodec::DecodeSetTokenResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodePlain(body);
}

OfflinePushResult OfflinePushCodec::DecodeGetConfigResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                            im::OfflinePushConfig* config) {
  std::unique_ptr<PbFieldReader> reader;
  OfflinePushResult result = DecodeHead(body, &reader);
  // Code 0 alone does not prove there is a message to read: an empty body succeeds with a null
  // reader. Both cases leave |config| as the caller passed it.
  if (result.code != 0 || reader == nullptr) return result;
  std::shared_ptr<PbFieldReader> fields = reader->GetMessage(3);
  if (fields == nullptr) return result;
  // Reverses the unsigned cast of EncodeSetConfigRequest, so a negative switch value survives the
  // round trip.
  config->open_offline_push = static_cast<int32_t>(fields->GetUint32(1));
  config->sound_setting_1 = fields->GetString(2);
  config->sound_setting_2 = fields->GetString(3);
  config->sound_setting_3 = fields->GetString(4);
  return result;
}

OfflinePushResult OfflinePushCodec::DecodeEnterBackgroundResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodePlain(body);
}

OfflinePushResult OfflinePushCodec::DecodeEnterForegroundResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodePlain(body);
}
