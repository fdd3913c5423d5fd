/*
 * Builds the heartbeat request body from the system configuration and turns the answer into a
 * result dictionary plus three out values. The configuration is read on every encode, so nothing
 * is cached between heartbeats. Decoding parses first, then checks the result code, and reads the
 * remaining fields only on success.
 */
#include "core/engine/login/codec/heartbeat_codec.h"

#include "core/engine/login/codec/login_answer_result.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/storage/config/system_config.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> HeartbeatCodec::EncodeRequest() const {
  SystemConfig* config = SystemConfig::GetInstance();
  PbFieldWriter writer;
  writer.AddString(2, config->GetDeviceID());
  writer.AddUint32(11, config->GetDeviceCode());
  writer.AddString(13, GetSDKVersionString());
  auto body = IPbCodec::Encode(&writer);
  // The null is logged but still returned, so the caller has to test for it before sending.
  if (!body) NEROVA_LOG(kLogError, "encode request failed");
  return body;
}

base::Value HeartbeatCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* heartbeat_interval,
                                   std::string* client_ip, uint32_t* client_port) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) {
    NEROVA_LOG(kLogError, "decode response failed");
    return LoginAnswerResult::Make(LoginAnswerResult::kDecodeFailedCode, "decode response failed");
  }
  const uint32_t code = LoginAnswerResult::ResultCode(reader.get());
  // Leaves the out values untouched, so check the error code before reading them.
  if (code != 0) return LoginAnswerResult::Make(code, reader->GetString(2));
  *heartbeat_interval = reader->GetUint32(3);
  *client_ip = reader->GetString(4);
  *client_port = reader->GetUint32(5);
  return LoginAnswerResult::Make(0, "OK");
}
