// im::SDKConfig: everything the app passes at initialisation. The engine
// copies its parts into the system configuration and the logger. A plain
// value type; its text form (the "InitSDK|%s" line) leaves out the packet
// functions and the database settings, and shows the proxy credentials only
// as lengths.
#ifndef NEROVA_CORE_MODEL_SETTINGS_SDK_CONFIG_H_
#define NEROVA_CORE_MODEL_SETTINGS_SDK_CONFIG_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/settings/device_info.h"
#include "core/model/settings/log_setting.h"
#include "core/model/settings/network_info.h"
#include "core/model/settings/proxy_info.h"

namespace im {

// Replacements of the packet cipher of encrypt type 5; same contract as the
// built-in SM4-GCM short-IV functions (0 on success, a negative code on
// failure; |out_len| is in-out).
using PacketEncryptFunction = int (*)(const uint8_t* in, size_t len, uint8_t* out,
                                      size_t* out_len, uint8_t* tag, size_t* tag_len,
                                      const uint8_t* key, const uint8_t* iv, const uint8_t* aad,
                                      size_t aad_len);
using PacketDecryptFunction = int (*)(const uint8_t* in, size_t len, uint8_t* out,
                                      size_t* out_len, const uint8_t* tag, size_t tag_len,
                                      const uint8_t* key, const uint8_t* iv, const uint8_t* aad,
                                      size_t aad_len);

class NEROVA_CORE_API SDKConfig {
 public:
  SDKConfig();
  SDKConfig(const SDKConfig&);
  SDKConfig(SDKConfig&&) noexcept;
  SDKConfig& operator=(const SDKConfig&);
  SDKConfig& operator=(SDKConfig&&) noexcept;
  virtual ~SDKConfig();

  std::string ToString() const;

  uint32_t sdk_app_id = 0;
  // Folder of the configuration, databases and reports.
  std::string sdk_init_path;
  // Instance type code: 1000 iOS, 1001 macOS, 2000..2005 Android makers,
  // 3000 Windows, 4000 Linux.
  uint32_t sdk_instance_type = 0;
  bool enable_test_environment = false;
  bool enable_ipv6_prior = false;
  // Interface language: 1 Java, 2 Objective-C, 3 Swift, 4 C, 5 C++, 6 ArkTS.
  int32_t api_type = 0;
  std::string ui_platform_string;
  uint32_t ui_platform_number = 0;
  DeviceInfo device_info;
  NetworkInfo network_info;
  ProxyInfo proxy_info;
  LogSetting log_setting;
  PacketEncryptFunction packet_encrypt_function = nullptr;
  PacketDecryptFunction packet_decrypt_function = nullptr;
  // 0 keeps the built-in 3 retries.
  uint32_t max_retry_count = 0;
  // Seconds; 0 keeps the built-in 5.
  int64_t packet_request_timeout = 0;
  // Group message fetches ("group_msg_get"): the deadline of one request,
  // and the wait before a failed fetch is tried again the first time (the
  // later waits double it, up to 30 times it); milliseconds, 0 keeps the
  // built-in 15 s and 1 s. Not in the text form.
  int64_t group_fetch_timeout_ms = 0;
  int64_t group_fetch_retry_delay_ms = 0;
  bool force_use_quic_channel = false;
  // Page cipher of the databases; 0 plain.
  uint32_t database_encrypt_type = 0;
  // Database key as hex text. A secret: never logged.
  std::string database_encrypt_key;
  std::string package_name;
  std::string app_name;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SETTINGS_SDK_CONFIG_H_
