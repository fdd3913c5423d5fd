/*
 * Builds the one-line text of the start-up settings. Nested settings supply their own text through
 * their ToString(), codes go through the enum text helpers, and the SDK type and version come from
 * global functions rather than from fields.
 */
#include "core/model/settings/sdk_config.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

SDKConfig::SDKConfig() = default;
SDKConfig::SDKConfig(const SDKConfig&) = default;
SDKConfig::SDKConfig(SDKConfig&&) noexcept = default;
SDKConfig& SDKConfig::operator=(const SDKConfig&) = default;
SDKConfig& SDKConfig::operator=(SDKConfig&&) noexcept = default;
SDKConfig::~SDKConfig() = default;

std::string SDKConfig::ToString() const {
  // The packet functions, the database cipher type and the database key are
  // left out: the key is a secret and the rest says nothing useful in a log.
  std::string proxy;
  // The separator is part of the optional text: with type 0 the string stays empty and "%s%s|"
  // prints the network part followed by a single "|", without an empty section.
  if (proxy_info.proxy_type != 0) proxy = "|" + proxy_info.ToString();
  // Arguments are matched to the format by position only, so a new field needs its specifier and
  // its argument at the same place. The temporaries behind c_str() live until the call has
  // returned.
  return internal::Format(
      "sdk_app_id:%u|sdk_type:%u|api_type:%s|sdk_version:%s|sdk_instance_type:%s|%s|%s%s|"
      "enable_test_environment:%s|enable_ipv6_prior:%s|sdk_init_path:%s|%s|ui_platform_string:%s|"
      "ui_platform_number:%u|max_retry_count:%u|packet_request_timeout:%lld|"
      "force_use_quic_channel:%s|package_name:%s|app_name:%s",
      sdk_app_id, static_cast<unsigned>(GetSDKType()), ApiLanguageToString(api_type).c_str(),
      GetSDKVersionString().c_str(),
      DeviceVendorToString(static_cast<int>(sdk_instance_type)).c_str(),
      device_info.ToString().c_str(), network_info.ToString().c_str(), proxy.c_str(),
      BoolToString(enable_test_environment).c_str(), BoolToString(enable_ipv6_prior).c_str(),
      sdk_init_path.c_str(), log_setting.ToString().c_str(), ui_platform_string.c_str(),
      ui_platform_number, max_retry_count, internal::Ll(packet_request_timeout),
      BoolToString(force_use_quic_channel).c_str(), package_name.c_str(), app_name.c_str());
}

}  // namespace im
