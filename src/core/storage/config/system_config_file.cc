// The persisted part of SystemConfig as the configuration file's dictionary
// (the keys of SystemConfigCodec), and back.
#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"

namespace {

using Addresses = std::map<std::string, std::vector<im::ServerAddress>>;

void AppendAddresses(const Addresses& lists, base::Value* out) {
  for (const auto& [key, list] : lists) {
    for (const im::ServerAddress& address : list) {
      base::Value entry(base::Value::Type::DICTIONARY);
      entry.SetStringKey("string_ip", address.ip);
      entry.SetUint32Key("uint32_port", address.port);
      entry.SetStringKey("string_net_type", key);
      entry.SetUint32Key("uint32_channel_type", address.channel_type ? 1u : 0u);
      out->Append(std::move(entry));
    }
  }
}

void ReadAddresses(const base::Value* list, Addresses* lists) {
  if (list == nullptr) return;
  for (const base::Value& entry : list->GetList()) {
    if (!entry.is_dict()) continue;
    const std::string* ip = entry.FindStringKey("string_ip");
    const std::string* key = entry.FindStringKey("string_net_type");
    std::optional<uint32_t> port = entry.FindUint32Key("uint32_port");
    std::optional<uint32_t> channel = entry.FindUint32Key("uint32_channel_type");
    im::ServerAddress address(ip != nullptr ? *ip : std::string(),
                              static_cast<uint16_t>(port.value_or(0)),
                              /*channel_type=*/channel.value_or(0) != 0, /*is_ipv6=*/false);
    (*lists)[key != nullptr ? *key : std::string()].push_back(std::move(address));
  }
}

template <typename T>
void CopyIfPresent(const std::optional<T>& value, T* out) {
  if (value.has_value()) *out = *value;
}

}  // namespace

base::Value SystemConfig::BuildFileDictionary() const {
  base::Value dict(base::Value::Type::DICTIONARY);

  base::Value push(base::Value::Type::LIST);
  AppendAddresses(default_server_.push_iplist_map, &push);
  dict.SetKey("rpt_tcp_sso_addr", std::move(push));

  base::Value tickets(base::Value::Type::LIST);
  for (const TicketPtr& ticket : tickets_) {
    base::Value entry(base::Value::Type::DICTIONARY);
    entry.SetUint32Key("uint32_sdk_app_id", ticket->sdk_app_id);
    entry.SetStringKey("string_user_id", ticket->user_id);
    entry.SetUint64Key("uint64_tiny_id", ticket->tiny_id);
    entry.SetStringKey("string_a2", ticket->a2);
    entry.SetStringKey("string_d2", ticket->d2);
    entry.SetStringKey("string_d2_key", ticket->d2_key);
    tickets.Append(std::move(entry));
  }
  dict.SetKey("rpt_ticket_info", std::move(tickets));

  dict.SetUint32Key("uint32_log_last_upload_time", log_last_upload_time_);
  dict.SetBoolKey("bool_sdk_log_auto_upload", sdk_log_auto_upload_);
  dict.SetUint32Key("uint32_net_quality_first_report_delay", net_quality_first_report_delay_);
  dict.SetUint32Key("uint32_net_quality_report_interval", net_quality_report_interval_);

  base::Value anycast(base::Value::Type::LIST);
  AppendAddresses(default_server_.anycast_iplist_map, &anycast);
  dict.SetKey("rpt_anycast_sso_addr", std::move(anycast));
  dict.SetBoolKey("bool_is_anycast_enabled", default_server_.is_anycast_enabled);
  dict.SetUint32Key("uint32_anycast_cache_timeout", default_server_.anycast_cache_timeout);
  dict.SetBoolKey("bool_first_ip_prior", default_server_.is_first_ip_prior);

  base::Value server(base::Value::Type::DICTIONARY);
  server.SetUint64Key("uint64_version", server_config_.version());
  server.SetStringKey("string_json_config", server_config_.json_text());
  server.SetUint32Key("uint32_last_request_time",
                      static_cast<uint32_t>(server_config_.last_request_time()));
  server.SetUint32Key("uint32_expired_interval", server_config_.expired_interval());
  dict.SetKey("server_config", std::move(server));

  dict.SetUint32Key("uint32_qul_appid", qul_app_id_);
  dict.SetBoolKey("bool_force_use_push_iplist", default_server_.is_force_use_push_iplist);
  dict.SetUint32Key("uint32_push_cache_timeout", default_server_.push_iplist_timeout);
  dict.SetUint32Key("uint32_quality_detection_timeout", quality_detection_timeout_);
  dict.SetBoolKey("bool_is_quic_channel_enabled", quic_channel_enabled_);
  dict.SetUint32Key("uint32_dual_socket_control_bits", dual_socket_control_bits_);
  dict.SetBoolKey("bool_is_cloud_search_enabled", cloud_search_enabled_);
  dict.SetStringKey("string_device_id", device_info_.device_id);

  base::Value accounts(base::Value::Type::LIST);
  for (const auto& [user_id, account] : accounts_) {
    base::Value entry(base::Value::Type::DICTIONARY);
    entry.SetStringKey("string_user_id", user_id);
    entry.SetUint64Key("uint64_im_db_file_corrupt_count", account.im_db_file_corrupt_count);
    entry.SetUint64Key("uint64_msg_db_file_corrupt_count", account.msg_db_file_corrupt_count);
    entry.SetUint64Key("uint64_account_register_timestamp", account.account_register_timestamp);
    accounts.Append(std::move(entry));
  }
  dict.SetKey("rpt_account_info", std::move(accounts));
  return dict;
}

void SystemConfig::ApplyFileDictionary(const base::Value& dict) {
  if (const base::Value* tickets = dict.FindListKey("rpt_ticket_info")) {
    for (const base::Value& entry : tickets->GetList()) {
      if (!entry.is_dict()) continue;
      TicketPtr ticket = MakeEmptyTicket();
      CopyIfPresent(entry.FindUint32Key("uint32_sdk_app_id"), &ticket->sdk_app_id);
      if (const std::string* v = entry.FindStringKey("string_user_id")) ticket->user_id = *v;
      CopyIfPresent(entry.FindUint64Key("uint64_tiny_id"), &ticket->tiny_id);
      if (const std::string* v = entry.FindStringKey("string_a2")) ticket->a2 = *v;
      if (const std::string* v = entry.FindStringKey("string_d2")) ticket->d2 = *v;
      if (const std::string* v = entry.FindStringKey("string_d2_key")) ticket->d2_key = *v;
      tickets_.push_back(std::move(ticket));
    }
    // A file written elsewhere may hold more than we keep.
    while (tickets_.size() > kMaxStoredTickets) tickets_.erase(tickets_.begin());
  }

  CopyIfPresent(dict.FindUint32Key("uint32_log_last_upload_time"), &log_last_upload_time_);
  CopyIfPresent(dict.FindBoolKey("bool_sdk_log_auto_upload"), &sdk_log_auto_upload_);
  CopyIfPresent(dict.FindUint32Key("uint32_net_quality_first_report_delay"),
                &net_quality_first_report_delay_);
  CopyIfPresent(dict.FindUint32Key("uint32_net_quality_report_interval"),
                &net_quality_report_interval_);
  CopyIfPresent(dict.FindBoolKey("bool_is_anycast_enabled"), &default_server_.is_anycast_enabled);
  CopyIfPresent(dict.FindUint32Key("uint32_anycast_cache_timeout"),
                &default_server_.anycast_cache_timeout);
  CopyIfPresent(dict.FindBoolKey("bool_first_ip_prior"), &default_server_.is_first_ip_prior);
  CopyIfPresent(dict.FindBoolKey("bool_force_use_push_iplist"),
                &default_server_.is_force_use_push_iplist);
  CopyIfPresent(dict.FindUint32Key("uint32_push_cache_timeout"),
                &default_server_.push_iplist_timeout);
  if (std::optional<uint32_t> qul = dict.FindUint32Key("uint32_qul_appid")) {
    qul_app_id_ = *qul;
    NEROVA_LOG(kLogInfo, "load qul appid from local|qul_appid:%u", qul_app_id_);
  }

  ReadAddresses(dict.FindListKey("rpt_tcp_sso_addr"), &default_server_.push_iplist_map);
  ReadAddresses(dict.FindListKey("rpt_anycast_sso_addr"), &default_server_.anycast_iplist_map);

  if (const base::Value* server = dict.FindDictKey("server_config")) {
    if (std::optional<uint64_t> version = server->FindUint64Key("uint64_version")) {
      server_config_.set_version(*version);
    }
    if (const std::string* json = server->FindStringKey("string_json_config")) {
      server_config_.SetJsonText(*json);
    }
    if (std::optional<uint32_t> interval = server->FindUint32Key("uint32_expired_interval")) {
      server_config_.set_expired_interval(*interval);
    }
    if (std::optional<uint32_t> last = server->FindUint32Key("uint32_last_request_time")) {
      server_config_.set_last_request_time(*last);
    }
  }
  server_config_.RebuildDerived();
  PublishFileLogLevel();

  CopyIfPresent(dict.FindUint32Key("uint32_quality_detection_timeout"),
                &quality_detection_timeout_);
  CopyIfPresent(dict.FindBoolKey("bool_is_cloud_search_enabled"), &cloud_search_enabled_);
  CopyIfPresent(dict.FindBoolKey("bool_is_quic_channel_enabled"), &quic_channel_enabled_);
  CopyIfPresent(dict.FindUint32Key("uint32_dual_socket_control_bits"), &dual_socket_control_bits_);
  if (const std::string* device_id = dict.FindStringKey("string_device_id")) {
    if (!device_id->empty()) device_info_.device_id = *device_id;
  }

  accounts_.clear();
  if (const base::Value* accounts = dict.FindListKey("rpt_account_info")) {
    for (const base::Value& entry : accounts->GetList()) {
      if (!entry.is_dict()) continue;
      const std::string* user_id = entry.FindStringKey("string_user_id");
      std::optional<uint64_t> im = entry.FindUint64Key("uint64_im_db_file_corrupt_count");
      std::optional<uint64_t> msg = entry.FindUint64Key("uint64_msg_db_file_corrupt_count");
      std::optional<uint64_t> reg = entry.FindUint64Key("uint64_account_register_timestamp");
      if (user_id == nullptr || !im || !msg || !reg) continue;
      accounts_[*user_id] = AccountInfo{*im, *msg, *reg};
    }
  }
}
