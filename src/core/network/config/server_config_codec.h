// ServerConfigCodec: the bodies of the server-configuration commands: the
// fetch request "nerova_config_mgr.fetch_configv2", its answer (which is also
// the body of the push "nerova_config_mgr.push_config"), and the control
// message "ConfigPushSvc.SvrControlConf". Decoded bodies are typed
// dictionaries whose keys name the message and the field
// ("RspServerConfig::uint64_version", "GroupConfig::uint32_group_info_expired_seconds", ...).
//
// Stateless; any thread (ServerConfig uses it on the logic thread).
#ifndef NEROVA_CORE_NETWORK_CONFIG_SERVER_CONFIG_CODEC_H_
#define NEROVA_CORE_NETWORK_CONFIG_SERVER_CONFIG_CODEC_H_

#include <cstdint>
#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class ServerConfigCodec {
 public:
  ServerConfigCodec() = delete;

  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr char kDecodeFailedMessage[] = "decode pb failed";

  // Field 1 the app id, field 2 the stored version (written also when 0).
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeFetchRequest(uint32_t sdk_app_id, uint64_t version);

  // "RspServerConfig::int32_error_code" (0 when absent), and each present
  // field under its key. A body that does not decode gives error code 6001
  // and the message "decode pb failed".
  static base::Value DecodeFetchResponse(const im::basic::NQCopyOnWriteBuffer& body);

  // "uint32_code" 0 and "bytes_err_msg" empty, plus each member present in
  // the message (report, login, group and relationship config). A body that
  // does not decode gives 6001 and "decode pb failed" and no member.
  static base::Value DecodeControlMessage(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_NETWORK_CONFIG_SERVER_CONFIG_CODEC_H_
