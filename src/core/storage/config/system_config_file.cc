// The persisted part of SystemConfig as the configuration file's dictionary
// (the keys of SystemConfigCodec), and back.
#include "core/foundation/log/logger.h"
#include "core/foundation/ticket/login_ticket_sealer.h"
#include "core/storage/config/system_config.h"

namespace {

// A ticket entry's secrets: sealed (LoginTicketSealer) in one field, or, in
// files from before the sealing, in the clear in three.
constexpr char kSealedSecretsKey[] = "string_sealed_secrets";
// The order must match the secrets array in ReadTicketEntries, which pairs the two by index: a2,
// d2, d2_key.
constexpr const char* kClearSecretKeys[] = {"string_a2", "string_d2", "string_d2_key"};

// What became of a sealed entry: kOpened means the ticket holds its secrets, kWaiting that the key
// is not known yet and the entry is worth keeping, kRefused that the entry is given up. Callers
// use the ticket's secrets after kOpened alone.
enum class SealedState { kOpened, kWaiting, kRefused };

// Opens |sealed| into |ticket| with the key that sealed it, when that key is
// known.
SealedState OpenSealedSecrets(const TicketKeyring& keyring, const std::string& sealed,
                              LoginUserTicket* ticket) {
  // Without a source there is no key to look up, now or later, so the entry is refused instead of
  // kept waiting.
  std::optional<LoginTicketSealer::KeySource> source = LoginTicketSealer::SourceOf(sealed);
  if (!source) return SealedState::kRefused;
  const std::string& key = keyring.KeyFor(*source);
  // An empty key stands for one the keyring does not have yet. OpenWaitingTickets tries such an
  // entry again.
  if (key.empty()) return SealedState::kWaiting;
  return LoginTicketSealer::Open(key, sealed, ticket) ? SealedState::kOpened : SealedState::kRefused;
}

// Reads the identity fields, which are stored unsealed, and leaves the secrets as MakeEmptyTicket
// made them. This lets BuildFileDictionary and OpenWaitingTickets compare the account of a waiting
// entry without having its key.
SystemConfig::TicketPtr TicketOfEntry(const base::Value& entry) {
  SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
  if (std::optional<uint32_t> v = entry.FindUint32Key("uint32_sdk_app_id")) ticket->sdk_app_id = *v;
  if (const std::string* v = entry.FindStringKey("string_user_id")) ticket->user_id = *v;
  if (std::optional<uint64_t> v = entry.FindUint64Key("uint64_tiny_id")) ticket->tiny_id = *v;
  return ticket;
}

using Addresses = std::map<std::string, std::vector<im::ServerAddress>>;

// Flattens the map into one list in which each entry repeats its network key, so that
// ReadAddresses can group them again: two addresses under "a" and one under "b" give three
// entries. A network whose list is empty writes none and is gone after a reload.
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

// Appends to the lists already in the map, so the order within a network is that of the file. Run
// on a map that is not empty, it would add the addresses a second time; ResetFileFields clears
// both maps. A null list means the file had none.
void ReadAddresses(const base::Value* list, Addresses* lists) {
  if (list == nullptr) return;
  for (const base::Value& entry : list->GetList()) {
    if (!entry.is_dict()) continue;
    const std::string* ip = entry.FindStringKey("string_ip");
    const std::string* key = entry.FindStringKey("string_net_type");
    std::optional<uint32_t> port = entry.FindUint32Key("uint32_port");
    std::optional<uint32_t> channel = entry.FindUint32Key("uint32_channel_type");
    // A missing member does not drop the entry: the address falls back to an empty ip, port 0 and
    // channel type false, and a missing network key files it under the empty one.
    im::ServerAddress address(ip != nullptr ? *ip : std::string(),
                              static_cast<uint16_t>(port.value_or(0)),
                              /*channel_type=*/channel.value_or(0) != 0, /*is_ipv6=*/false);
    (*lists)[key != nullptr ? *key : std::string()].push_back(std::move(address));
  }
}

// An absent value leaves the target as it is, so the default set earlier survives a file that
// lacks the key.
template <typename T>
void CopyIfPresent(const std::optional<T>& value, T* out) {
  if (value.has_value()) *out = *value;
}

}  // namespace

// Builds the dictionary that SystemConfigCodec::Encode takes, or a NONE value when a ticket cannot
// be sealed. Keys and value types must match the codec's tables, since EncodeFields leaves out
// what does not, and ApplyFileDictionary has to read the same keys back.
base::Value SystemConfig::BuildFileDictionary() const {
  base::Value dict(base::Value::Type::DICTIONARY);

  base::Value push(base::Value::Type::LIST);
  AppendAddresses(default_server_.push_iplist_map, &push);
  dict.SetKey("rpt_tcp_sso_addr", std::move(push));

  base::Value tickets(base::Value::Type::LIST);
  // Waiting entries go back as they were read, oldest first, within the
  // limit of stored tickets; a newer ticket of the same account replaces one.
  std::vector<const base::Value*> waiting;
  for (const base::Value& entry : waiting_tickets_) {
    TicketPtr account = TicketOfEntry(entry);
    if (!HasTicketOf(account->sdk_app_id, account->user_id)) waiting.push_back(&entry);
  }
  // Stored tickets take their places first and the waiting ones share the rest; the test keeps the
  // unsigned subtraction from wrapping. With a limit of 5, three stored and four waiting tickets,
  // room is 2 and the loop starts at index 2, so the two newest waiting entries are kept.
  const size_t room = tickets_.size() < kMaxStoredTickets ? kMaxStoredTickets - tickets_.size() : 0;
  for (size_t i = waiting.size() > room ? waiting.size() - room : 0; i < waiting.size(); ++i) {
    // Added ahead of the stored tickets because the front of the list counts as oldest:
    // ReadTicketEntries drops from there when there are too many.
    tickets.Append(waiting[i]->Clone());
  }
  // The sealing key is asked for when there is a ticket to seal, so a configuration without stored
  // tickets can be built while no key is known.
  if (!tickets_.empty()) {
    std::optional<LoginTicketSealer::KeySource> source = ticket_keyring_.SealingSource();
    for (const TicketPtr& ticket : tickets_) {
      std::string sealed;
      if (source) sealed = LoginTicketSealer::Seal(ticket_keyring_.KeyFor(*source), *source, *ticket);
      // Covers both causes, no sealing source and a failed Seal; has_key in the log tells them
      // apart. The whole dictionary is given up, so the result is not a file that silently lacks
      // this ticket.
      if (sealed.empty()) {
        NEROVA_LOG(kLogError, "seal ticket failed|user_id:%s|has_key:%d", ticket->user_id.c_str(),
                   source ? 1 : 0);
        return base::Value();
      }
      base::Value entry(base::Value::Type::DICTIONARY);
      entry.SetUint32Key("uint32_sdk_app_id", ticket->sdk_app_id);
      entry.SetStringKey("string_user_id", ticket->user_id);
      entry.SetUint64Key("uint64_tiny_id", ticket->tiny_id);
      entry.SetStringKey(kSealedSecretsKey, std::move(sealed));
      tickets.Append(std::move(entry));
    }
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
  // The codec's row is a 32-bit one, and EncodeFields leaves out an entry of type UINT64, hence
  // the cast and the 32-bit setter.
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
  // The map key is written as a member of the entry, and ApplyFileDictionary uses it to rebuild
  // the map.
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

// Sorts the file's entries into tickets_ (usable now) and waiting_tickets_ (key not known yet),
// and returns whether a clear secret field was seen. It adds to both lists, which ResetFileFields
// empties.
bool SystemConfig::ReadTicketEntries(const base::Value& list) {
  bool clear_secrets = false;
  for (const base::Value& entry : list.GetList()) {
    if (!entry.is_dict()) continue;
    TicketPtr ticket = TicketOfEntry(entry);
    // Any clear secret field gets the file rewritten, also one beside sealed
    // secrets (which win).
    for (const char* key : kClearSecretKeys) {
      if (entry.FindKey(key) != nullptr) clear_secrets = true;
    }
    if (const std::string* sealed = entry.FindStringKey(kSealedSecretsKey)) {
      switch (OpenSealedSecrets(ticket_keyring_, *sealed, ticket.get())) {
        // Leaves the switch and goes on to the push_back below; the other two cases use continue,
        // which moves to the next entry without storing a ticket.
        case SealedState::kOpened:
          break;
        case SealedState::kWaiting:
          // A copy, because the list belongs to the caller's dictionary. It keeps the sealed text
          // as read, so BuildFileDictionary can write it back without the key.
          waiting_tickets_.push_back(entry.Clone());
          continue;
        case SealedState::kRefused:
          // Another key, or changed bytes: this account logs in again.
          NEROVA_LOG(kLogError, "open sealed ticket failed|user_id:%s|sealed_size:%zu", ticket->user_id.c_str(),
                     sealed->size());
          continue;
      }
    } else {
      // Pointers into the ticket, in the order of kClearSecretKeys. A secret that is missing from
      // the entry keeps the value MakeEmptyTicket gave it.
      std::string* secrets[] = {&ticket->a2, &ticket->d2, &ticket->d2_key};
      for (size_t i = 0; i < std::size(kClearSecretKeys); ++i) {
        if (const std::string* v = entry.FindStringKey(kClearSecretKeys[i])) *secrets[i] = *v;
      }
    }
    tickets_.push_back(std::move(ticket));
  }
  // A file written elsewhere may hold more than we keep.
  while (tickets_.size() > kMaxStoredTickets) tickets_.erase(tickets_.begin());
  // Opened tickets have priority, and waiting ones lose their oldest until both fit together. With
  // a limit of 5, four opened and three waiting tickets, two waiting entries go and one stays.
  while (waiting_tickets_.size() + tickets_.size() > kMaxStoredTickets && !waiting_tickets_.empty()) {
    waiting_tickets_.erase(waiting_tickets_.begin());
  }
  return clear_secrets;
}

// Tries the waiting entries again with the keys the keyring holds now. An entry whose key is still
// missing goes on waiting, in the same order, so calling this too early loses nothing. Opened
// tickets go in front of tickets_ and trimming starts at the front: with a limit of 5, four stored
// and two opened tickets make six, and the older of the opened ones is dropped.
void SystemConfig::OpenWaitingTickets() {
  std::vector<TicketPtr> opened;
  std::vector<base::Value> still_waiting;
  // Taken by non-const reference so that an entry can be moved to still_waiting; the emptied
  // originals disappear when the vector is replaced after the loop.
  for (base::Value& entry : waiting_tickets_) {
    TicketPtr ticket = TicketOfEntry(entry);
    // The entry goes into neither list, so the assignment after the loop removes it.
    if (HasTicketOf(ticket->sdk_app_id, ticket->user_id)) continue;  // a newer one is stored
    const std::string* sealed = entry.FindStringKey(kSealedSecretsKey);
    switch (OpenSealedSecrets(ticket_keyring_, sealed ? *sealed : std::string(), ticket.get())) {
      case SealedState::kOpened:
        opened.push_back(std::move(ticket));
        break;
      case SealedState::kWaiting:
        still_waiting.push_back(std::move(entry));
        break;
      case SealedState::kRefused:
        NEROVA_LOG(kLogError, "open sealed ticket failed|user_id:%s|sealed_size:%zu", ticket->user_id.c_str(),
                   sealed ? sealed->size() : 0);
        break;
    }
  }
  // Must wait until the loop over this vector has ended, and must come before the early return:
  // refused and outdated entries have to go even when nothing was opened.
  waiting_tickets_ = std::move(still_waiting);
  if (opened.empty()) return;
  NEROVA_LOG(kLogInfo, "open waiting tickets|ticket_count:%zu", opened.size());
  // Read from the file, so older than every ticket set since.
  tickets_.insert(tickets_.begin(), opened.begin(), opened.end());
  while (tickets_.size() > kMaxStoredTickets) tickets_.erase(tickets_.begin());
}

// An account is the pair of app id and user id, so the same user id under another app id does not
// match. Waiting entries are not searched.
bool SystemConfig::HasTicketOf(uint32_t sdk_app_id, const std::string& user_id) const {
  for (const TicketPtr& ticket : tickets_) {
    if (ticket->sdk_app_id == sdk_app_id && ticket->user_id == user_id) return true;
  }
  return false;
}

// Gives each field that BuildFileDictionary stores its default, so that ApplyFileDictionary can
// then overlay what a file contains. The server type, request URLs and public key set by
// AdjustDefaultServerInfo are left alone.
void SystemConfig::ResetFileFields() {
  tickets_.clear();
  waiting_tickets_.clear();
  log_last_upload_time_ = 0;
  sdk_log_auto_upload_ = false;
  net_quality_first_report_delay_ = 60;
  net_quality_report_interval_ = 120;
  // Supplies the defaults from the type itself. The anycast default below also reads server_type,
  // so AdjustDefaultServerInfo has to run first for a region's default to come out right.
  const im::ServerInfoSetting fresh;
  // Anycast is on by default in the regions that have it
  // (AdjustDefaultServerInfo).
  default_server_.is_anycast_enabled = fresh.is_anycast_enabled || default_server_.server_type != 0;
  default_server_.anycast_cache_timeout = fresh.anycast_cache_timeout;
  default_server_.is_first_ip_prior = fresh.is_first_ip_prior;
  default_server_.is_force_use_push_iplist = fresh.is_force_use_push_iplist;
  default_server_.push_iplist_timeout = fresh.push_iplist_timeout;
  default_server_.push_iplist_map.clear();
  default_server_.anycast_iplist_map.clear();
  qul_app_id_ = 0;
  server_config_.Clear();
  PublishFileLogLevel();
  quality_detection_timeout_ = 0;
  cloud_search_enabled_ = false;
  quic_channel_enabled_ = false;
  dual_socket_control_bits_ = 0;
  device_info_.device_id.clear();
  accounts_.clear();
}

// Overlays a decoded file on the current values: a missing key changes nothing, while addresses
// and tickets are appended. Without ResetFileFields beforehand, old entries would therefore stay
// beside the new ones. Returns what ReadTicketEntries reports about clear secrets.
bool SystemConfig::ApplyFileDictionary(const base::Value& dict) {
  bool clear_secrets = false;
  if (const base::Value* tickets = dict.FindListKey("rpt_ticket_info")) {
    clear_secrets = ReadTicketEntries(*tickets);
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
  // Written out instead of using CopyIfPresent so that the log line appears just when the file
  // supplied the value.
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
  // Comes after the setters above so that it works on their final values, and runs as well when
  // the file has no server_config.
  server_config_.RebuildDerived();
  PublishFileLogLevel();

  CopyIfPresent(dict.FindUint32Key("uint32_quality_detection_timeout"),
                &quality_detection_timeout_);
  CopyIfPresent(dict.FindBoolKey("bool_is_cloud_search_enabled"), &cloud_search_enabled_);
  CopyIfPresent(dict.FindBoolKey("bool_is_quic_channel_enabled"), &quic_channel_enabled_);
  CopyIfPresent(dict.FindUint32Key("uint32_dual_socket_control_bits"), &dual_socket_control_bits_);
  if (const std::string* device_id = dict.FindStringKey("string_device_id")) {
    // BuildFileDictionary sets this key even while there is no device id, so an empty string
    // counts as none and does not replace the current id.
    if (!device_id->empty()) device_info_.device_id = *device_id;
  }

  if (const base::Value* accounts = dict.FindListKey("rpt_account_info")) {
    for (const base::Value& entry : accounts->GetList()) {
      if (!entry.is_dict()) continue;
      const std::string* user_id = entry.FindStringKey("string_user_id");
      std::optional<uint64_t> im = entry.FindUint64Key("uint64_im_db_file_corrupt_count");
      std::optional<uint64_t> msg = entry.FindUint64Key("uint64_msg_db_file_corrupt_count");
      std::optional<uint64_t> reg = entry.FindUint64Key("uint64_account_register_timestamp");
      // All four members are required. The tests on the numbers ask whether a value is present,
      // not whether it is zero, so a count of 0 passes.
      if (user_id == nullptr || !im || !msg || !reg) continue;
      // The values are matched to the members of AccountInfo by position, so the order matters. If
      // a user id occurs twice, the later entry wins.
      accounts_[*user_id] = AccountInfo{*im, *msg, *reg};
    }
  }
  return clear_secrets;
}
