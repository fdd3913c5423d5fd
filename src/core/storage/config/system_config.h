// SystemConfig: the process-wide configuration record of the library. It
// holds what the app gave at initialisation (application ID, init folder,
// test-environment switch, device and network facts, retry, time-out and
// database settings), the login tickets of recent accounts, the server
// environment (built-in endpoints per region, the app's custom setting, and
// the address lists learnt at run time), the configuration delivered by the
// service, switches pushed by the server, a few caches and counters.
//
// Part of the record is kept in one binary file per application ID,
// "<init path>/nerova_config_<app id>", written 3 seconds after the last
// persisting change (many changes, one write) but at most 10 seconds after
// the first change not yet written (a flapping network that keeps changing
// the address lists does not hold the file back), with mode 0600 through a
// temporary file and a rename, so a crash leaves either the old or the new
// file. The file holds the login tickets; their secrets (A2, D2, D2 key) are
// sealed with a key kept out of the file (TicketKeyring: the app's database
// key, or the installation key) and never logged (only their lengths). A file
// from before the sealing, with the secrets in the clear, still loads and is
// rewritten sealed at once.
//
// Threads: the engine's logic thread owns the record; every member but the
// self user info (guarded by the record's mutex, copies handed out) is read
// and written there without a lock. The save timer runs on the task runner of
// the thread that called Save; on a thread without a task runner the file is
// written at once.
//
// GetInstance returns the process-wide record, created on first use and never
// destroyed. Tests may construct their own records.
#ifndef NEROVA_CORE_STORAGE_CONFIG_SYSTEM_CONFIG_H_
#define NEROVA_CORE_STORAGE_CONFIG_SYSTEM_CONFIG_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/json/value.h"
#include "core/foundation/ticket/login_user_ticket.h"
#include "core/foundation/value/value.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/device_info.h"
#include "core/model/settings/network_info.h"
#include "core/model/settings/network_interface.h"
#include "core/model/settings/sdk_config.h"
#include "core/model/user/user_info.h"
#include "core/storage/config/command_frequency_limit.h"
#include "core/storage/config/server_config_values.h"
#include "core/storage/config/ticket_keyring.h"
#include "platform/base/coalescing_timer.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/time.h"

class SystemConfig {
 public:
  using TicketPtr = base::scoped_refptr<LoginUserTicket>;
  // Whole seconds of the server's clock (server-time seconds).
  using ServerTimeSource = std::function<uint64_t()>;
  // Writes the configuration file; true on success. The default writes
  // atomically with mode 0600.
  using FileWriter = std::function<bool(const std::string& path, std::string_view data)>;

  struct AccountInfo {
    uint64_t im_db_file_corrupt_count = 0;
    uint64_t msg_db_file_corrupt_count = 0;
    uint64_t account_register_timestamp = 0;
  };

  static constexpr uint32_t kMaxStoredTickets = 5;
  static constexpr uint32_t kDefaultMaxRetryCount = 3;
  static constexpr int64_t kDefaultPacketRequestTimeout = 5;
  // The most the server's "network_request_retry_config" may ask for (a
  // larger value is used as this bound): a send whose answer is lost is
  // answered within ten attempts of a minute, no later than the longest
  // heartbeat interval would notice a dead connection. The app's own
  // settings are not bounded.
  static constexpr uint32_t kMaxServerRetryCount = 10;
  static constexpr int64_t kMaxServerPacketRequestTimeout = 60;
  static constexpr base::TimeDelta kDefaultGroupFetchTimeout = base::TimeDelta::FromSeconds(15);
  static constexpr base::TimeDelta kDefaultGroupFetchRetryDelay = base::TimeDelta::FromSeconds(1);
  // What the app may set them to.
  static constexpr base::TimeDelta kMinGroupFetchTimeout = base::TimeDelta::FromMilliseconds(100);
  static constexpr base::TimeDelta kMaxGroupFetchTimeout = base::TimeDelta::FromSeconds(300);
  static constexpr base::TimeDelta kMinGroupFetchRetryDelay = base::TimeDelta::FromMilliseconds(1);
  static constexpr base::TimeDelta kMaxGroupFetchRetryDelay = base::TimeDelta::FromSeconds(60);
  static constexpr int64_t kSaveDelaySeconds = 3;
  // The longest a change waits for its write under a steady stream of
  // changes.
  static constexpr int64_t kSaveMaxWaitSeconds = 10;
  static constexpr size_t kMaxConfigFileSize = 1048576;

  static SystemConfig* GetInstance();

  SystemConfig();
  SystemConfig(const SystemConfig&) = delete;
  SystemConfig& operator=(const SystemConfig&) = delete;
  virtual ~SystemConfig();

  // ---- Lifecycle and persistence ----

  // Stores the three values, fills the default server setting for the app
  // (AdjustDefaultServerInfo), creates the init folder, opens the
  // installation key of the tickets there (made when missing) and loads the
  // file. Returns what Load returned.
  bool Init(uint32_t sdk_app_id, const std::string& sdk_init_path, bool test_environment);
  // Reads the configuration file into the record. Every value the file
  // holds first goes back to its default (also when the record held
  // another app's file). False (after an error log) when the file is
  // missing, empty, larger than 1 MiB or does not decode; the defaults then
  // stay. A stored ticket whose sealed secrets do
  // not open (another key, changed bytes) is left out; one sealed with the
  // app's database key before that key is set waits for SetDBEncryptKey and
  // is written back unchanged meanwhile.
  bool Load();
  // Writes the file 3 seconds after the last call, or 10 seconds after the
  // first call not yet written when calls keep coming.
  void Save();
  // Writes the file now. False (after an error log) when encoding or
  // writing fails; the old file then stays as it was.
  bool InternalSave();
  // Flushes a pending save and clears the record (the engine's
  // uninitialisation). The log level, the expiry seconds, the server
  // configuration, the current and previous tickets, the session cookie, the
  // login timestamp and the self user info are kept.
  void Reset();
  // "<init path>/nerova_config_<app id>".
  std::string GetConfigFilePath() const;
  bool IsSavePending() const { return save_timer_.IsRunning(); }

  // ---- Identity ----
  uint32_t GetSDKAppID() const { return sdk_app_id_; }
  const std::string& GetSDKInitPath() const { return sdk_init_path_; }
  bool IsTestEnvironment() const { return test_environment_; }
  // Created (and persisted) on first use when none is stored.
  uint32_t GetQulAppID();
  void SetAPIType(uint32_t api_type) { api_type_ = api_type; }
  uint32_t GetAPIType() const { return api_type_; }
  void SetUIPlatformNumber(uint32_t number) { ui_platform_number_ = number; }
  uint32_t GetUIPlatformNumber() const { return ui_platform_number_; }

  // ---- Login ----

  // Makes |ticket| current and stores it (at most 5 accounts, oldest
  // dropped); persists. Null is ignored.
  void SetLoginUserTicket(const TicketPtr& ticket);
  // The current ticket; without one, the newest stored ticket becomes
  // current; null when none is stored.
  TicketPtr GetLoginUserTicket();
  // Ends the current account's session: the current ticket becomes an empty
  // one of the app (so GetLoginUserTicket does not take up a stored ticket
  // again and nothing goes out under the old account); the old ticket is
  // kept as the previous one, for answers still on their way. The stored
  // tickets stay.
  void ClearLoginUserTicket();
  // A copy of the ticket that was current before the last
  // SetLoginUserTicket (null when there was none).
  TicketPtr GetCurrentTicketRef() const { return previous_ticket_; }
  // The stored ticket of |user_id| for the configured app, or null.
  TicketPtr GetTicket(const std::string& user_id) const;
  static TicketPtr MakeEmptyTicket();
  // An independent copy (null for null).
  static TicketPtr CopyTicket(const TicketPtr& ticket);
  // The stored tickets, oldest first.
  std::vector<TicketPtr> GetStoredTickets() const { return tickets_; }
  void SetSessionCookie(std::string cookie) { session_cookie_ = std::move(cookie); }
  const std::string& GetSessionCookie() const { return session_cookie_; }
  void SetLoginTimestamp(uint64_t timestamp) { login_timestamp_ = timestamp; }
  uint64_t GetLoginTimestamp() const { return login_timestamp_; }
  // The current ticket as it is, without taking up a stored one: null when
  // none was set in this run. For readers that must not speak for an account
  // that is not logged in (the self IDs of the engine's utilities).
  TicketPtr PeekLoginUserTicket() const { return current_ticket_; }
  void SetSelfUserInfo(const im::UserInfo& info);
  im::UserInfo GetSelfUserInfo() const;

  // ---- Device and network ----

  // Copies |info| in; a device ID already stored (loaded) wins over the
  // app's. Persists when the app's ID was taken.
  void SetDeviceInfo(const im::DeviceInfo& info);
  int32_t GetPlatform() const { return device_info_.platform; }
  std::string GetDeviceType() const { return device_info_.device_type; }
  uint32_t GetDeviceCode() const { return device_info_.device_code; }
  std::string GetSystemVersion() const { return device_info_.system_version; }
  std::string GetDeviceID() const { return device_info_.device_id; }
  // The app's providers; 0 when a provider is not set.
  float GetAppMemoryUsage() const;
  float GetAppCPUUsage() const;
  float GetSystemCPUUsage() const;
  // Replaces the network facts; clears the push-list-valid flag and the
  // final download IPs.
  void SetNetworkInfo(const im::NetworkInfo& info);
  const im::NetworkInfo& GetNetworkInfo() const { return network_info_; }
  int32_t GetIPType() const { return network_info_.ip_type; }
  int32_t GetNetworkType() const { return network_info_.network_type; }
  int32_t GetNetworkStatus() const { return network_info_.network_status; }
  int64_t GetNetworkInitializeCostTime() const { return network_info_.initialize_cost_time; }
  im::NetworkInterface GetWifiNetworkInterface() const { return network_info_.wifi_network_interface; }
  im::NetworkInterface GetCellularNetworkInterface() const { return network_info_.xg_network_interface; }
  void SetIPv6Prior(bool prior) { ipv6_prior_ = prior; }

  // ---- Transport ----

  // The server configuration's "network_request_retry_config" "retry_count"
  // when it is an integer above 3 (at most kMaxServerRetryCount), else the
  // stored count.
  uint32_t GetMaxRetryCount() const;
  // Refuses (with a warning) values below 4.
  void SetMaxRetryCount(uint32_t count);
  // As GetMaxRetryCount with "timeout" above 5 (seconds; at most
  // kMaxServerPacketRequestTimeout).
  int64_t GetPacketRequestTimeout() const;
  // Refuses (with a warning) values below 6.
  void SetPacketRequestTimeout(int64_t seconds);
  // The deadline of one group message request ("group_msg_get"), and the
  // wait before the first retry of a failed group message fetch. The
  // setters take the app's values (SDKConfig, milliseconds), brought within
  // [kMin..., kMax...]; neither persists.
  base::TimeDelta GetGroupFetchTimeout() const { return group_fetch_timeout_; }
  void SetGroupFetchTimeout(int64_t milliseconds);
  base::TimeDelta GetGroupFetchRetryDelay() const { return group_fetch_retry_delay_; }
  void SetGroupFetchRetryDelay(int64_t milliseconds);
  bool IsQuicChannelEnabled() const { return quic_channel_enabled_ || force_use_quic_channel_; }
  void SetQuicChannelEnabled(bool enabled);  // persists
  void SetForceUseQuicChannel(bool force) { force_use_quic_channel_ = force; }
  uint32_t GetDualSocketControlBits() const { return dual_socket_control_bits_; }
  void SetDualSocketControlBits(uint32_t bits);  // persists
  im::PacketEncryptFunction GetPacketEncryptFunction() const { return packet_encrypt_function_; }
  void SetPacketEncryptFunction(im::PacketEncryptFunction f) { packet_encrypt_function_ = f; }
  im::PacketDecryptFunction GetPacketDecryptFunction() const { return packet_decrypt_function_; }
  void SetPacketDecryptFunction(im::PacketDecryptFunction f) { packet_decrypt_function_ = f; }
  uint32_t GetQualityDetectionTimeout() const { return quality_detection_timeout_; }
  void SetQualityDetectionTimeout(uint32_t timeout);  // persists
  bool IsCloudSearchEnabled() const { return cloud_search_enabled_; }
  void SetCloudSearchEnabled(bool enabled);  // persists
  // A copy of the command's limit, or a default (invalid) one.
  CommandFrequencyLimit GetCommandFrequencyLimit(const std::string& command) const;

  // ---- Database ----
  uint32_t GetDBEncryptType() const { return db_encrypt_type_; }
  void SetDBEncryptType(uint32_t type) { db_encrypt_type_ = type; }
  // Raw key bytes. A secret: never logged.
  const std::string& GetDBEncryptKey() const { return db_encrypt_key_; }
  // Also the key that seals the stored tickets from now on (the installation
  // key when empty); stored tickets that wait for it are opened now.
  void SetDBEncryptKey(std::string key);
  // Per user; setters persist, getters give 0 for an unknown user.
  void SetIMDBFileCorruptCount(const std::string& user_id, uint64_t count);
  uint64_t GetIMDBFileCorruptCount(const std::string& user_id) const;
  void SetMsgDBFileCorruptCount(const std::string& user_id, uint64_t count);
  uint64_t GetMsgDBFileCorruptCount(const std::string& user_id) const;

  // ---- Logs and reports ----

  // The file log level (1..7) from the server configuration; 3 by default.
  uint32_t GetLogLevel() const { return server_config_.file_log_level(); }
  bool IsSDKLogAutoUpload() const { return sdk_log_auto_upload_; }
  void SetSDKLogAutoUpload(bool enabled);  // persists
  uint32_t GetLogLastUploadTime() const { return log_last_upload_time_; }
  void SetLogLastUploadTime(uint32_t seconds);  // persists
  uint32_t GetNetQualityFirstReportDelay() const { return net_quality_first_report_delay_; }
  uint32_t GetNetQualityReportInterval() const { return net_quality_report_interval_; }
  void SetNetQualityReportTime(uint32_t first_delay, uint32_t interval);  // persists

  // ---- Expiry of cached records (seconds; not persisted) ----
  void SetGroupExpiredSeconds(uint32_t group_info, uint32_t group_member_info,
                              uint32_t av_chat_room_info);
  uint32_t GetGroupInfoExpiredSeconds() const { return group_info_expired_seconds_; }
  uint32_t GetGroupMemberInfoExpiredSeconds() const { return group_member_info_expired_seconds_; }
  uint32_t GetAVChatRoomInfoExpiredSeconds() const { return av_chat_room_info_expired_seconds_; }
  void SetUserInfoExpiredSeconds(uint32_t seconds) { user_info_expired_seconds_ = seconds; }
  uint32_t GetUserInfoExpiredSeconds() const { return user_info_expired_seconds_; }
  void SetFriendInfoExpiredSeconds(uint32_t seconds) { friend_info_expired_seconds_ = seconds; }
  uint32_t GetFriendInfoExpiredSeconds() const { return friend_info_expired_seconds_; }

  // ---- Server configuration ----

  // Stores the three values; when |json_text| is a JSON object it replaces
  // the parsed configuration (limits and file log level rebuilt) and the
  // record is persisted. Otherwise the old parsed configuration stays.
  void SetServerConfig(uint64_t version, std::string json_text, uint32_t expired_interval);
  uint64_t GetServerConfigVersion() const { return server_config_.version(); }
  const std::string& GetServerConfigJson() const { return server_config_.json_text(); }
  uint32_t GetServerConfigExpiredInterval() const { return server_config_.expired_interval(); }
  void SetServerConfigExpiredInterval(uint32_t seconds);  // persists
  uint64_t GetServerConfigLastRequestTime() const { return server_config_.last_request_time(); }
  void SetServerConfigLastRequestTime(uint64_t seconds);  // persists
  // See ServerConfigValues: a null value / 0 / "" when absent or of the
  // wrong kind; numbers are decimal.
  imjson::Value GetServerConfigValue(const std::string& key) const;
  // The JSON text of the member |key|, unparsed; null when there is none.
  const std::string* FindServerConfigText(const std::string& key) const { return server_config_.FindText(key); }
  uint64_t GetServerConfigUInt64(const std::string& key) const;
  std::string GetServerConfigString(const std::string& key) const;

  // ---- Caches (not persisted) ----

  // Conversation type 1 (C2C) or 2 (group); nothing for an empty ID.
  void SetQormSaveRegionForConversation(int32_t conversation_type, const std::string& id,
                                        const std::string& region);
  std::string GetQormSaveRegionForConversation(int32_t conversation_type,
                                               const std::string& id) const;
  void RemoveQormSaveRegionForGroup(const std::string& group_id);
  // Nothing when either text is empty. Cleared on every network change.
  void SetDownloadFinalIP(const std::string& domain, const std::string& ip);
  std::string GetDownloadFinalIP(const std::string& domain) const;

  // ---- Server environment ----

  // Fills the default server setting for the configured app ID and test
  // flag: public key, anycast and HTTP-DNS URLs, the region's lists; turns
  // anycast on for regions 1 to 6.
  void AdjustDefaultServerInfo();
  void SetCustomServerInfo(const im::ServerInfoSetting& setting);
  // A custom setting counts when its long-connection list is not empty.
  bool HasCustomServerInfo() const;
  // 255 with a custom setting, else the region of the app.
  int32_t GetServerType() const;
  std::string GetServerPublicKey() const;
  std::string GetHttpDNSKey() const;
  std::string GetURLForHttpDNS() const;
  uint16_t GetPortForHttpDNS() const;
  std::string GetURLForAnycast();
  std::vector<im::ServerAddress> GetConnectionDomainAddressList(bool long_connection) const;
  bool HasShortConnectionDomain() const;
  std::vector<im::ServerAddress> GetHardcodeIPList() const;
  bool IsIPv6Preferred() const;

  // The pushed and the anycast lists are each kept for at most 32 networks;
  // setting one for a further network drops another network's list.
  void SetPushIPList(const std::string& network_identifier, std::vector<im::ServerAddress> list,
                     bool force, uint32_t timeout_seconds);
  std::vector<im::ServerAddress> GetPushIPList(const std::string& network_identifier) const;
  bool HasValidPushIPList() const;
  bool IsForceUsePushIPList() const { return default_server_.is_force_use_push_iplist; }
  void SetForceUsePushIPList(bool force);  // persists
  void SetAnycastIPList(const std::string& network_identifier, std::vector<im::ServerAddress> list,
                        uint32_t timeout_seconds);
  // Empties an expired list in place; a copy (empty when absent or expired).
  std::vector<im::ServerAddress> GetAnycastIPList(const std::string& network_identifier);
  bool IsAnycastEnabled() const { return default_server_.is_anycast_enabled; }
  void SetAnycastEnabled(bool enabled);  // persists
  bool IsFirstIPPrior() const { return default_server_.is_first_ip_prior; }
  void SetFirstIPPrior(bool prior);  // persists
  bool IsLocalIPListPrior() const;
  bool IsConcurrentRequestIPListEnabled() const;
  bool IsNetworkIdentifiable() const;
  // "%d_%s_%d": network type, network ID, IP type.
  std::string GetNetworkIdentifier() const;
  // Copies of the two settings.
  im::ServerInfoSetting GetDefaultServerInfo() const { return default_server_; }
  im::ServerInfoSetting GetCustomServerInfo() const { return custom_server_; }

  // ---- Seams ----

  // Where "now" in server-time seconds comes from (expiry of the pushed and
  // anycast lists): GetServerTimeSeconds unless a test installs a fake.
  void SetServerTimeSource(ServerTimeSource source);
  void SetFileWriter(FileWriter writer);
  // The file log level of the process-wide record, for the logger's level
  // source; safe on any thread. Init of the process-wide record installs it.
  static int CurrentFileLogLevel();

 private:
  // Persisted part of the record as the file's dictionary (a NONE value
  // when a ticket cannot be sealed), and back. ApplyFileDictionary returns
  // whether the file held ticket secrets in the clear.
  base::Value BuildFileDictionary() const;
  bool ApplyFileDictionary(const base::Value& dict);
  // Sets every value the file supplies to its default.
  void ResetFileFields();
  // The stored ticket entries of the file: opened tickets join tickets_,
  // those whose key is not known yet join waiting_tickets_. True when an
  // entry held its secrets in the clear.
  bool ReadTicketEntries(const base::Value& list);
  // Opens the waiting tickets whose key is known now; they join tickets_ as
  // its oldest entries.
  void OpenWaitingTickets();
  bool HasTicketOf(uint32_t sdk_app_id, const std::string& user_id) const;
  void InternalSaveFromTimer();
  // Publishes the file log level of the server configuration to the
  // logger's threads.
  void PublishFileLogLevel();
  uint64_t NowServerSeconds() const;
  const im::ServerInfoSetting& ActiveServerInfo() const;
  std::vector<im::ServerAddress> FilterByFamily(const std::vector<im::ServerAddress>& list) const;
  AccountInfo* MutableAccount(const std::string& user_id);
  const AccountInfo* FindAccount(const std::string& user_id) const;

  // Identity and init.
  uint32_t sdk_app_id_ = 0;
  std::string sdk_init_path_;
  bool test_environment_ = false;
  uint32_t api_type_ = 0;
  uint32_t ui_platform_number_ = 0;
  uint32_t qul_app_id_ = 0;

  // Login.
  std::vector<TicketPtr> tickets_;  // oldest first
  // Ticket entries of the file sealed with a key not known yet (the app's
  // database key before SetDBEncryptKey), as read; older than tickets_.
  std::vector<base::Value> waiting_tickets_;
  TicketKeyring ticket_keyring_;
  TicketPtr current_ticket_;
  TicketPtr previous_ticket_;
  std::string session_cookie_;
  uint64_t login_timestamp_ = 0;
  mutable std::mutex self_user_info_mutex_;
  im::UserInfo self_user_info_;  // guarded by self_user_info_mutex_

  // Server environment.
  im::ServerInfoSetting default_server_;
  im::ServerInfoSetting custom_server_;

  // Transport.
  bool quic_channel_enabled_ = false;
  bool force_use_quic_channel_ = false;
  uint32_t dual_socket_control_bits_ = 0;
  im::PacketEncryptFunction packet_encrypt_function_ = nullptr;
  im::PacketDecryptFunction packet_decrypt_function_ = nullptr;
  uint32_t max_retry_count_ = kDefaultMaxRetryCount;
  int64_t packet_request_timeout_ = kDefaultPacketRequestTimeout;
  base::TimeDelta group_fetch_timeout_ = kDefaultGroupFetchTimeout;
  base::TimeDelta group_fetch_retry_delay_ = kDefaultGroupFetchRetryDelay;
  bool ipv6_prior_ = false;
  bool push_list_valid_ = false;
  uint32_t quality_detection_timeout_ = 0;
  bool cloud_search_enabled_ = false;

  // Database.
  uint32_t db_encrypt_type_ = 0;
  std::string db_encrypt_key_;

  im::DeviceInfo device_info_;
  im::NetworkInfo network_info_;

  // Logs and reports.
  bool sdk_log_auto_upload_ = false;
  uint32_t log_last_upload_time_ = 0;
  uint32_t net_quality_first_report_delay_ = 60;
  uint32_t net_quality_report_interval_ = 120;

  // Expiry seconds.
  uint32_t group_info_expired_seconds_ = 3600;
  uint32_t group_member_info_expired_seconds_ = 3600;
  uint32_t av_chat_room_info_expired_seconds_ = 30;
  uint32_t user_info_expired_seconds_ = 180;
  uint32_t friend_info_expired_seconds_ = 3600;

  ServerConfigValues server_config_;
  // Mirror of the file log level, read by the logger on any thread.
  std::atomic<int> file_log_level_{ServerConfigValues::kDefaultFileLogLevel};

  // Caches.
  std::map<std::string, std::string> qorm_save_regions_;
  std::map<std::string, std::string> download_final_ips_;
  std::map<std::string, AccountInfo> accounts_;


  ServerTimeSource server_time_source_;
  FileWriter file_writer_;

  // Runs InternalSave 3 seconds after the last Save (at most 10 after the
  // first unwritten one), on the thread that called Save. Last, so that it
  // stops before the rest goes.
  base::CoalescingTimer save_timer_;
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_SYSTEM_CONFIG_H_
