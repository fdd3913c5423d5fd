// The configuration keys of the experimental calls. They write the engine
// configuration record only; InitSDK hands it to the engine, so a key takes
// effect when it is called before InitSDK, and UnInitSDK forgets it.
#include <cstdint>

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/experimental_keys.h"
#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/value.h"
#include "nerova/V2KEVString.h"

namespace v2kev_experimental {
namespace {

// |param| must point to a V2KEVString holding the JSON text; the untyped pointer carries nothing
// that could reveal another type.
imjson::Value ParseJson(const void* param) {
  return imjson::Deserialize(ConvertToStdString(*static_cast<const V2KEVString*>(param)));
}

// Reads a single byte, so |param| must point to a bool or another one-byte value; any non-zero
// byte counts as true.
bool Flag(const void* param) { return *static_cast<const uint8_t*>(param) != 0; }

// Goes by the parsed JSON type, not the text: 1 and 1.0 pass, while the quoted "1" is a string and
// fails.
bool IsNumber(const imjson::Value& value) {
  switch (value.GetType()) {
    case imjson::IntValue:
    case imjson::Int64Value:
    case imjson::UInt64Value:
    case imjson::FloatValue:
    case imjson::DoubleValue:
      return true;
    default:
      return false;
  }
}

// All tests come before the first write, so a rejected call leaves the proxy record as it was.
// Host and port go together: with proxyHost alone, has_host is true and has_port false, and the
// call is refused. With neither, only the type changes and the host and port set earlier stay.
void SetProxyInfo(const imjson::Value& json, im::ProxyInfo* proxy, Callback* callback) {
  if (!json.HasKey("proxyType")) return Reject("proxyType must be set", callback);
  const bool has_host = json.HasKey("proxyHost");
  const bool has_port = json.HasKey("proxyPort");
  if (has_host != has_port) return Reject("proxyHost and proxyPort must be set together if need", callback);
  proxy->proxy_type = json["proxyType"].ToInt();
  if (has_host) {
    proxy->proxy_host = json["proxyHost"].ToString();
    proxy->proxy_port = static_cast<uint16_t>(json["proxyPort"].ToInt());
  }
  // User name and password are each optional and independent; a key left out keeps the value of an
  // earlier call.
  if (json.HasKey("proxyUsername")) proxy->proxy_username = json["proxyUsername"].ToString();
  if (json.HasKey("proxyPassword")) proxy->proxy_password = json["proxyPassword"].ToString();
  SucceedNow(callback);
}

// Presence and type of both values are tested before either field is written, so the encryption
// type and its key change together or not at all.
void SetDatabaseEncryptInfo(const imjson::Value& json, im::SDKConfig* config, Callback* callback) {
  if (!json.HasKey("encryptType") || !json.HasKey("encryptKey")) {
    return Reject("encryptType and encryptKey must be set", callback);
  }
  if (json["encryptKey"].GetType() != imjson::StringValue) return Reject("encryptKey must be string", callback);
  if (!IsNumber(json["encryptType"])) return Reject("encryptType must be a number", callback);
  config->database_encrypt_type = static_cast<uint32_t>(json["encryptType"].ToInt());
  config->database_encrypt_key = json["encryptKey"].ToString();
  SucceedNow(callback);
}

// Both keys are optional. {"maxRetryCount": 3} sets the count to 3 and keeps the timeout; an
// object with neither key changes nothing and still succeeds.
void SetPacketRetryInfo(const imjson::Value& json, im::SDKConfig* config, Callback* callback) {
  if (json.HasKey("maxRetryCount")) config->max_retry_count = static_cast<uint32_t>(json["maxRetryCount"].ToInt());
  if (json.HasKey("packetRequestTimeout")) {
    config->packet_request_timeout = static_cast<int64_t>(json["packetRequestTimeout"].ToUInt64());
  }
  SucceedNow(callback);
}

}  // namespace

// The result tells whether |api| is one of these keys, not whether it worked: a rejected
// setProxyInfo also returns true, because its callback has had its answer.
bool RunConfigKey(const std::string& api, const void* param, im::SDKConfig* config, Callback* callback) {
  if (api == "setQuicChannelInfo") {
    config->force_use_quic_channel = ParseJson(param)["forceUseQuicChannel"].ToBool();
    SucceedNow(callback);
  } else if (api == "setProxyInfo") {
    SetProxyInfo(ParseJson(param), &config->proxy_info, callback);
  } else if (api == "setTestEnvironment") {
    config->enable_test_environment = Flag(param);
    SucceedNow(callback);
  } else if (api == "setIPv6Prior") {
    config->enable_ipv6_prior = Flag(param);
    SucceedNow(callback);
  } else if (api == "setUIPlatform") {
    // This key takes a pointer to a 32-bit number, not JSON text.
    config->ui_platform_number = *static_cast<const uint32_t*>(param);
    SucceedNow(callback);
  } else if (api == "setDatabaseEncryptInfo") {
    SetDatabaseEncryptInfo(ParseJson(param), config, callback);
  } else if (api == "setPacketRetryInfo") {
    SetPacketRetryInfo(ParseJson(param), config, callback);
  } else {
    // The callback has not been answered here, so the caller is still free to offer the name
    // elsewhere or report it as unknown.
    return false;
  }
  return true;
}

}  // namespace v2kev_experimental
