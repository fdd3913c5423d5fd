/*
 * Encodes the online or offline request and decodes its answer into a result dictionary and five
 * out values. The field list lives in one static method, so a request sent alone and one embedded
 * in the ticket exchange stay identical. Decoding checks the result code before it touches any out
 * value.
 */
#include "core/engine/login/codec/online_codec.h"

#include "core/engine/login/codec/login_answer_result.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/storage/config/system_config.h"

namespace {
// Fixed values of the request, sent exactly so.
constexpr uint32_t kField3Value = 11;
}  // namespace

void OnlineCodec::FillRequest(PbFieldWriter* writer, uint64_t tiny_id, bool online, bool kick_flag) {
  SystemConfig* config = SystemConfig::GetInstance();
  // This flag is written as a uint64 while the other flag, field 25, is a uint32; keep each writer
  // call matched to its field's type.
  writer->AddUint64(1, online ? 1 : 0);
  writer->AddUint32(2, 0);
  writer->AddUint32(3, kField3Value);
  writer->AddUint32(4, 0);
  writer->AddUint32(5, 0);
  writer->AddUint32(6, 0);
  writer->AddString(7, config->GetDeviceID());
  // Zero stands for no id yet, as in the ticket exchange, and the field is then left out instead
  // of being sent as 0.
  if (tiny_id != 0) writer->AddUint64(20, tiny_id);
  writer->AddUint32(22, config->GetDeviceCode());
  writer->AddString(24, GetSDKVersionString());
  writer->AddUint32(25, kick_flag ? 1 : 0);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> OnlineCodec::EncodeRequest(uint64_t tiny_id, bool online,
                                                                           bool kick_flag) const {
  PbFieldWriter writer;
  FillRequest(&writer, tiny_id, online, kick_flag);
  auto body = IPbCodec::Encode(&writer);
  if (!body) NEROVA_LOG(kLogError, "encode request failed");
  return body;
}

base::Value OnlineCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t* server_time,
                                uint32_t* heartbeat_interval, std::string* client_ip, uint32_t* client_port,
                                std::string* custom_status) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) {
    NEROVA_LOG(kLogError, "decode response failed");
    return LoginAnswerResult::Make(LoginAnswerResult::kDecodeFailedCode, "decode response failed");
  }
  uint32_t code = LoginAnswerResult::ResultCode(reader.get());
  if (code != 0) {
    // One server code is translated so that callers see the client's own code: 1002 comes out as
    // 6208 with a fixed text, while 1003, for example, passes through with the server's message.
    if (code == kServerKickedCode) return LoginAnswerResult::Make(kKickedOffByOtherCode, "kicked off by other");
    return LoginAnswerResult::Make(code, reader->GetString(2));
  }
  *server_time = reader->GetUint32(3);
  *heartbeat_interval = reader->GetUint32(8);
  *client_ip = reader->GetString(6);
  *client_port = reader->GetUint32(7);
  *custom_status = reader->GetString(9);
  return LoginAnswerResult::Make(0, "OK");
}
