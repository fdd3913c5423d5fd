/*
 * Decides when to ask the service for configuration and turns answers and pushes into writes to
 * SystemConfig. A login leads to RequestServerConfig, whose answer goes to
 * HandleServerConfigResponse; a pushed configuration takes the same path, while control messages
 * go through ProcessServerConfigPushed. The codec first turns a body into a dictionary, and a
 * non-zero code in it ends the handling before anything is written. Pushes need Init, fetching
 * does not.
 */
#include "core/network/config/server_config.h"

#include <limits>
#include <memory>
#include <utility>

#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/network/config/server_config_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

using im::basic::NQCopyOnWriteBuffer;

ServerConfig::ServerConfig() = default;

ServerConfig::~ServerConfig() {
  if (subscribed_) Uninit();
}

void ServerConfig::Init() {
  if (subscribed_) return;
  subscribed_ = true;
  // The raw pointer is the key that Uninit passes to Unregister, while the callback holds a weak
  // pointer and does nothing once this object is destroyed.
  NotifyCenter::GetInstance()->Register(
      kEventServerPush, this,
      base::BindRepeating(&ServerConfig::OnServerPush, weak_factory_.GetWeakPtr()));
}

void ServerConfig::Uninit() {
  NotifyCenter::GetInstance()->Unregister(kEventServerPush, this);
  subscribed_ = false;
}

void ServerConfig::OnServerPush(const std::string& command, const NQCopyOnWriteBuffer& body) {
  // The two pushes have different body formats, so the command picks the decoder; a command that
  // matches neither is ignored. The pushed configuration is handed on with code 0 to pass the
  // transport check.
  if (command == kControlCommand) {
    ProcessServerConfigPushed(body);
  } else if (command == kPushCommand) {
    HandleServerConfigResponse(0, "OK", body);
  }
}

void ServerConfig::RequestServerConfig() {
  SystemConfig* config = SystemConfig::GetInstance();
  const uint64_t last = config->GetServerConfigLastRequestTime();
  const uint64_t interval = config->GetServerConfigExpiredInterval();
  // A stored time near the top of the range must not wrap into "due".
  const uint64_t due = last > std::numeric_limits<uint64_t>::max() - interval
                           ? std::numeric_limits<uint64_t>::max()
                           : last + interval;
  // With a last time of 1000 and an interval of 300, a call at 1299 returns here and one at 1300
  // fetches.
  if (GetServerTimeSeconds() < due) return;

  const uint64_t version = config->GetServerConfigVersion();
  // The version packs two 32-bit numbers, split here for the log: 0x0000000200000005 prints as 2
  // and 5. The request carries the whole value.
  NEROVA_LOG(kLogInfo, "sdk_app_id:%u|common_version:%u|specified_version:%u", config->GetSDKAppID(),
             static_cast<uint32_t>(version >> 32), static_cast<uint32_t>(version));
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kFetchCommand);
  std::unique_ptr<NQCopyOnWriteBuffer> body = ServerConfigCodec::EncodeFetchRequest(config->GetSDKAppID(), version);
  if (body != nullptr) packet->SetBody(std::move(*body));
  LongConnection::GetInstance()->Send(
      std::move(packet),
      base::BindOnce(&ServerConfig::HandleServerConfigResponse, weak_factory_.GetWeakPtr()));
}

void ServerConfig::HandleServerConfigResponse(int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG_LIMITED(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  // A body that cannot be decoded comes back with error code 6001 under the usual key, so the
  // check below covers it along with errors the server reports.
  base::Value response = ServerConfigCodec::DecodeFetchResponse(body);
  const int32_t error_code = response.FindIntKey("RspServerConfig::int32_error_code").value_or(0);
  if (error_code != 0) {
    const std::string* error_message = response.FindStringKey("RspServerConfig::string_error_message");
    NEROVA_LOG_LIMITED(kLogError, "error_code:%d|error_message:%s", error_code,
                       error_message != nullptr ? error_message->c_str() : "");
    return;
  }
  const uint64_t version = response.FindUint64Key("RspServerConfig::uint64_version").value_or(0);
  const std::string* json = response.FindStringKey("RspServerConfig::string_json_config");
  std::string json_text = json != nullptr ? *json : std::string();
  const uint32_t expired = response.FindUint32Key("RspServerConfig::uint32_expired_time").value_or(0);

  SystemConfig* config = SystemConfig::GetInstance();
  // Any difference counts, not just a higher number: with 5 stored, an answer with 4 replaces the
  // configuration, so the server can return to an earlier one.
  if (version != config->GetServerConfigVersion()) {
    NEROVA_LOG(kLogInfo, "common_version:%u|specified_version:%u|expired_interval:%u|json_config:%s",
               static_cast<uint32_t>(version >> 32), static_cast<uint32_t>(version), expired, json_text.c_str());
    // Stored before the event is posted, so listeners that re-read SystemConfig find the new
    // values. The log above must stay ahead of this call, which moves json_text away. The request
    // time is set in this branch alone, so an unchanged version does not move the start of the
    // interval.
    config->SetServerConfig(version, std::move(json_text), expired);
    config->SetServerConfigLastRequestTime(GetServerTimeSeconds());
    NotifyCenter::GetInstance()->Post(kEventServerConfigUpdated);
  } else if (expired != config->GetServerConfigExpiredInterval()) {
    NEROVA_LOG(kLogInfo, "expired time change to:%u", expired);
    config->SetServerConfigExpiredInterval(expired);
  } else {
    NEROVA_LOG(kLogInfo, "local config is already the newest");
  }
}

void ServerConfig::ProcessServerConfigPushed(const NQCopyOnWriteBuffer& body) {
  base::Value pushed = ServerConfigCodec::DecodeControlMessage(body);
  const uint32_t code = pushed.FindUint32Key("uint32_code").value_or(0);
  if (code != 0) {
    const std::string* message = pushed.FindStringKey("bytes_err_msg");
    NEROVA_LOG_LIMITED(kLogError, "error code:%d|error message:%s", static_cast<int32_t>(code),
                       message != nullptr ? message->c_str() : "");
    return;
  }
  SystemConfig* config = SystemConfig::GetInstance();

  // The condition tests whether the key is present, not its value: a pushed false is stored, an
  // absent key keeps the present setting.
  if (std::optional<bool> upload = pushed.FindBoolKey("ReportConfig::bool_sdk_log_auto_upload")) {
    config->SetSDKLogAutoUpload(*upload);
    // The earlier setting is not compared, so a repeated true runs the starter again while the
    // getter answers true.
    if (config->IsSDKLogAutoUpload() && log_upload_starter_) log_upload_starter_.Run();
  }
  std::optional<uint32_t> first_report = pushed.FindUint32Key("ReportConfig::uint32_net_quality_first_report_time");
  std::optional<uint32_t> report_interval = pushed.FindUint32Key("ReportConfig::uint32_net_quality_report_interval");
  // The setter takes both times together, so a message with just one of them changes neither. The
  // three group expiry times below follow the same rule.
  if (first_report && report_interval) config->SetNetQualityReportTime(*first_report, *report_interval);

  if (std::optional<bool> anycast = pushed.FindBoolKey("LoginConfig::bool_use_anycast_interface")) {
    config->SetAnycastEnabled(*anycast);
  }
  if (std::optional<bool> first_ip = pushed.FindBoolKey("LoginConfig::bool_first_ip_prior")) {
    config->SetFirstIPPrior(*first_ip);
  }

  std::optional<uint32_t> group = pushed.FindUint32Key("GroupConfig::uint32_group_info_expired_seconds");
  std::optional<uint32_t> member = pushed.FindUint32Key("GroupConfig::uint32_group_member_info_expired_seconds");
  std::optional<uint32_t> room = pushed.FindUint32Key("GroupConfig::uint32_avchatroom_info_expired_seconds");
  if (group && member && room) config->SetGroupExpiredSeconds(*group, *member, *room);

  if (std::optional<uint32_t> user = pushed.FindUint32Key("RelationshipConfig::uint32_user_info_expired_seconds")) {
    config->SetUserInfoExpiredSeconds(*user);
  }
  if (std::optional<uint32_t> friends =
          pushed.FindUint32Key("RelationshipConfig::uint32_friend_info_expired_seconds")) {
    config->SetFriendInfoExpiredSeconds(*friends);
  }
}
