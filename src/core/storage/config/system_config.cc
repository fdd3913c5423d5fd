/*
 * Holds the library's settings, login tickets and server configuration in one record and keeps
 * part of it in a file per application ID. Init sets the ID and folder and then loads that file;
 * many setters change a field and call Save, which gathers bursts into one delayed write by
 * InternalSave. Reset writes what is still pending and then returns the record to its state before
 * Init for the next run. The self user info has a mutex and the file log level is an atomic, while
 * the other fields have no lock in the methods here.
 */
#include "core/storage/config/system_config.h"

#include <algorithm>
#include <random>
#include <utility>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/server_value.h"
#include "core/storage/config/system_config_codec.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"
#include "platform/system/clocks.h"

namespace {

constexpr char kConfigFilePrefix[] = "/nerova_config_";

// The integer member |name| of the configuration object
// "network_request_retry_config" when it is above |floor|, kept at most
// |max| (a larger one is logged under |label|); 0 otherwise.
uint64_t RetryConfigMember(const ServerConfigValues& config, const char* name, const char* label, uint64_t floor,
                           uint64_t max) {
  // The text is parsed again on each call, so a new server configuration takes effect at once with
  // nothing to refresh.
  imjson::Value retry = config.GetValue("network_request_retry_config");
  if (retry.GetType() != imjson::ObjectValue || !retry.HasKey(name)) return 0;
  const imjson::Value& member = retry.object_ref()[name];
  if (!ServerConfigValues::IsInteger(member)) return 0;
  uint64_t value = static_cast<uint32_t>(member.ToUInt64());
  // A value equal to the floor also gives 0, which the callers read as "not configured" and answer
  // with their own setting. The lower bound of floor + 1 therefore never changes a value that gets
  // this far.
  return value > floor ? ClampServerValue(label, value, floor + 1, max) : 0;
}

// Mode 0600 lets only the owner of the file read and write it, as it carries login tickets.
bool WriteConfigFileAtomically(const std::string& path, std::string_view data) {
  return base::WriteFileAtomically(path, data, 0600);
}

}  // namespace

SystemConfig* SystemConfig::GetInstance() {
  static SystemConfig* instance = new SystemConfig();  // never destroyed: used until exit
  return instance;
}

// Both hooks start with working defaults, so the time and the file writer can be used without any
// setup.
SystemConfig::SystemConfig()
    : server_time_source_(&GetServerTimeSeconds),
      file_writer_(&WriteConfigFileAtomically) {}

SystemConfig::~SystemConfig() = default;

// ---- Lifecycle and persistence ----

bool SystemConfig::Init(uint32_t sdk_app_id, const std::string& sdk_init_path,
                        bool test_environment) {
  sdk_app_id_ = sdk_app_id;
  sdk_init_path_ = sdk_init_path;
  test_environment_ = test_environment;
  AdjustDefaultServerInfo();
  // CurrentFileLogLevel reads from the shared instance, so a separately created SystemConfig must
  // not register it: the logger would follow a record other than the one being set up.
  if (this == GetInstance()) {
    Logger::GetInstance()->SetFileLevelSource(&SystemConfig::CurrentFileLogLevel);
  }
  // A failure here is only logged and Init carries on; its result is that of Load, so false also
  // covers a normal first start with no file.
  if (!sdk_init_path_.empty() && !base::CreateDirectory(sdk_init_path_)) {
    NEROVA_LOG(kLogError, "create init path failed|path:%s", sdk_init_path_.c_str());
  }
  // Done before Load, so that the keyring has its folder by the time a file with sealed tickets is
  // read.
  if (!sdk_init_path_.empty()) ticket_keyring_.OpenFolder(sdk_init_path_);
  return Load();
}

// Folder "/data/im" and ID 20000001 give "/data/im/nerova_config_20000001", so several apps can
// share one folder. The path changes with either field, which is why Init sets both before
// loading.
std::string SystemConfig::GetConfigFilePath() const {
  return sdk_init_path_ + kConfigFilePrefix + std::to_string(sdk_app_id_);
}

bool SystemConfig::Load() {
  // The record may hold another app's file (Init with another app ID): what
  // a file supplies starts from the defaults, so that a missing, unreadable
  // or partial file never leaves the previous app's values in use.
  ResetFileFields();

  std::string path = GetConfigFilePath();
  // No file is the first start of the app in this folder, not an error.
  if (!base::PathExists(path)) {
    NEROVA_LOG(kLogInfo, "no saved config yet|path:%s", path.c_str());
    return false;
  }
  std::string contents;
  // The size limit bounds what a damaged or foreign file can make the library read into memory; an
  // empty file is treated like an unreadable one.
  if (!base::ReadFileToString(path, &contents, kMaxConfigFileSize) || contents.empty()) {
    NEROVA_LOG(kLogError, "read file failed, file name: %s", path.c_str());
    return false;
  }
  base::Value dict = SystemConfigCodec::Decode(
      im::basic::NQCopyOnWriteBuffer(contents.data(), contents.size()));
  if (!dict.is_dict()) {
    NEROVA_LOG(kLogError, "decode failed");
    return false;
  }
  // True means that the file held tickets in the clear. The values are already in the record at
  // this point, so the result of the rewrite below does not affect what Load returns.
  const bool clear_secrets = ApplyFileDictionary(dict);
  NEROVA_LOG(kLogInfo, "load config|file_size:%zu|ticket_count:%zu|waiting_ticket_count:%zu", contents.size(),
             tickets_.size(), waiting_tickets_.size());
  if (clear_secrets) {
    // A file from before the tickets were sealed: seal them now rather than
    // leave them readable until the next change.
    NEROVA_LOG(kLogInfo, "rewrite config with sealed tickets|ticket_count:%zu", tickets_.size());
    // Written directly rather than through Save, so the readable tickets do not stay on disk for
    // the length of the timer.
    InternalSave();
  }
  return true;
}

// Must follow the change it is meant to store: without a task runner the record is written before
// this returns. With one, the file is built when the timer fires and so includes changes made in
// the meantime.
void SystemConfig::Save() {
  if (!base::ThreadTaskRunnerHandle::IsSet()) {
    // No loop to run a timer on this thread: write now rather than lose the
    // change.
    InternalSave();
    return;
  }
  // A burst of changes becomes one write, 3 seconds after the last change;
  // under a steady stream the write still comes 10 seconds after the first
  // change not yet written, so a kill loses at most those seconds of the
  // tickets and address lists.
  save_timer_.Trigger(FROM_HERE, base::Seconds(kSaveDelaySeconds), base::Seconds(kSaveMaxWaitSeconds),
                      base::BindOnce(&SystemConfig::InternalSaveFromTimer, base::Unretained(this)));
}

// The timer has no use for the result. A failed write is logged in InternalSave and not tried
// again until a later change calls Save.
void SystemConfig::InternalSaveFromTimer() { InternalSave(); }

// Builds the dictionary, encodes it and hands the bytes to the writer. Each stage that fails
// returns before the writer is called, so the file on disk stays as it was.
bool SystemConfig::InternalSave() {
  std::string path = GetConfigFilePath();
  if (sdk_init_path_.empty()) {
    // Before Init there is no folder to write to; never fall back to "/".
    NEROVA_LOG(kLogError, "write file failed, file name: %s", path.c_str());
    return false;
  }
  base::Value dict = BuildFileDictionary();
  if (!dict.is_dict()) {
    // A ticket could not be sealed: keep the old file rather than write the
    // secrets in the clear or drop them.
    NEROVA_LOG(kLogError, "encode failed");
    return false;
  }
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> buffer = SystemConfigCodec::Encode(dict);
  if (buffer == nullptr || buffer->size() == 0) {
    NEROVA_LOG(kLogError, "encode failed");
    return false;
  }
  // A view into the buffer, not a copy: it is valid only until this method returns, so a writer
  // that works later must copy the bytes.
  std::string_view data(reinterpret_cast<const char*>(buffer->data()), buffer->size());
  if (!file_writer_(path, data)) {
    NEROVA_LOG(kLogError, "write file failed, file name: %s", path.c_str());
    return false;
  }
  NEROVA_LOG(kLogInfo, "save config|file_size:%zu|ticket_count:%zu", data.size(), tickets_.size());
  return true;
}

void SystemConfig::Reset() {
  // The pending write has to come first: further down the tickets, the keyring, the folder and the
  // app ID are cleared, and InternalSave refuses to write without a folder. The timer is stopped
  // so that it cannot fire later on an emptied record.
  if (save_timer_.IsRunning()) {
    save_timer_.Stop();
    InternalSave();
  }
  default_server_.Reset();
  custom_server_.Reset();
  quic_channel_enabled_ = false;
  force_use_quic_channel_ = false;
  dual_socket_control_bits_ = 0;
  packet_encrypt_function_ = nullptr;
  packet_decrypt_function_ = nullptr;
  db_encrypt_type_ = 0;
  // The key goes with its type, so that a later Init without a key cannot
  // open a database with the previous one.
  db_encrypt_key_.clear();
  ticket_keyring_.Clear();
  waiting_tickets_.clear();
  max_retry_count_ = kDefaultMaxRetryCount;
  packet_request_timeout_ = kDefaultPacketRequestTimeout;
  group_fetch_timeout_ = kDefaultGroupFetchTimeout;
  group_fetch_retry_delay_ = kDefaultGroupFetchRetryDelay;
  // With the stored ID gone, the next SetDeviceInfo takes the ID it is given instead of keeping
  // this one.
  device_info_.device_id.clear();
  ipv6_prior_ = false;
  push_list_valid_ = false;
  tickets_.clear();
  sdk_init_path_.clear();
  sdk_app_id_ = 0;
  sdk_log_auto_upload_ = false;
  log_last_upload_time_ = 0;
  qul_app_id_ = 0;
  net_quality_first_report_delay_ = 60;
  net_quality_report_interval_ = 120;
  qorm_save_regions_.clear();
  download_final_ips_.clear();
  ui_platform_number_ = 0;
  quality_detection_timeout_ = 0;
  cloud_search_enabled_ = false;
  accounts_.clear();
  // A later Init starts as a new run does: with no current ticket.
  current_ticket_ = nullptr;
  previous_ticket_ = nullptr;
}

// ---- Identity ----

uint32_t SystemConfig::GetQulAppID() {
  // 0 means that no ID has been made yet, so the random part is drawn once and later calls return
  // the same number.
  if (qul_app_id_ != 0) return qul_app_id_;
  std::mt19937 generator(static_cast<uint32_t>(platform::SteadyClockMs()) ^ std::random_device{}());
  uint32_t r1 = generator();
  uint32_t r2 = generator();
  auto t = static_cast<uint32_t>(platform::WallClockSeconds() * 1000);
  // The platform goes into the top 7 bits and 25 mixed random bits fill the rest: platform 2 with
  // random bits 5 gives 67108864 + 5 = 67108869. The device info should be set before the first
  // call, because the platform is fixed into the ID here.
  qul_app_id_ = (static_cast<uint32_t>(device_info_.platform) << 25) | ((r1 ^ r2 ^ t) & 0x1FFFFFFu);
  NEROVA_LOG(kLogInfo, "create qul appid|qul_appid:%u", qul_app_id_);
  Save();
  return qul_app_id_;
}

// ---- Login ----

void SystemConfig::SetLoginUserTicket(const TicketPtr& ticket) {
  if (ticket == nullptr) return;
  for (auto it = tickets_.begin(); it != tickets_.end(); ++it) {
    // One ticket is kept per pair of app ID and user. The loop must end after the erase, which
    // invalidates the iterator.
    if ((*it)->sdk_app_id == ticket->sdk_app_id && (*it)->user_id == ticket->user_id) {
      tickets_.erase(it);
      break;
    }
  }
  // The newest login goes to the back. The size limit then drops tickets from the front, the
  // oldest logins first, and GetLoginUserTicket relies on the same order.
  tickets_.push_back(ticket);
  while (tickets_.size() > kMaxStoredTickets) tickets_.erase(tickets_.begin());
  // A copy, because the current ticket object is shared with the list and with callers; later
  // changes to it must not alter what is remembered as the previous login.
  if (current_ticket_ != nullptr) previous_ticket_ = CopyTicket(current_ticket_);
  current_ticket_ = ticket;
  // The tickets are secrets: only their lengths are logged.
  NEROVA_LOG(kLogInfo,
             "set login user ticket|user_id:%s|tiny_id:%llu|a2_size:%zu|d2_size:%zu|d2_key_size:%zu",
             ticket->user_id.c_str(), static_cast<unsigned long long>(ticket->tiny_id),
             ticket->a2.size(), ticket->d2.size(), ticket->d2_key.size());
  {
    std::lock_guard<std::mutex> lock(self_user_info_mutex_);
    // A new ticket for the same user keeps the profile already known. For another user the profile
    // starts blank with just the two IDs, so nothing of the former user shows through.
    if (self_user_info_.user_id != ticket->user_id) {
      self_user_info_ = im::UserInfo();
      self_user_info_.user_id = ticket->user_id;
      self_user_info_.tiny_id = ticket->tiny_id;
    }
  }
  Save();
}

SystemConfig::TicketPtr SystemConfig::GetLoginUserTicket() {
  // Null means that no login has been set or cleared in this run, so the most recent stored ticket
  // is used. After ClearLoginUserTicket the current ticket is an empty object rather than null,
  // and this fallback does not undo the logout.
  if (current_ticket_ == nullptr && !tickets_.empty()) {
    current_ticket_ = tickets_.back();
    NEROVA_LOG(kLogWarn, "current login user ticket is empty, use lastest ticket");
  }
  return current_ticket_;
}

void SystemConfig::ClearLoginUserTicket() {
  // An empty current ticket is not copied, so clearing twice in a row still leaves the last real
  // login as the previous one.
  if (current_ticket_ != nullptr && !current_ticket_->user_id.empty()) previous_ticket_ = CopyTicket(current_ticket_);
  // A fresh object is put in place instead of emptying the current one, which the stored list may
  // share: GetTicket can still find the user after a logout.
  TicketPtr empty = MakeEmptyTicket();
  empty->sdk_app_id = sdk_app_id_;
  current_ticket_ = empty;
  NEROVA_LOG(kLogInfo, "clear login user ticket");
}

SystemConfig::TicketPtr SystemConfig::GetTicket(const std::string& user_id) const {
  if (sdk_app_id_ == 0) NEROVA_LOG(kLogWarn, "sdk app id not set");
  for (const TicketPtr& ticket : tickets_) {
    // The app ID is compared too, since the list can hold tickets of the same user name under
    // another app. Null means that there is no match.
    if (ticket->sdk_app_id == sdk_app_id_ && ticket->user_id == user_id) return ticket;
  }
  return nullptr;
}

SystemConfig::TicketPtr SystemConfig::MakeEmptyTicket() {
  return base::MakeRefCounted<LoginUserTicket>();
}

SystemConfig::TicketPtr SystemConfig::CopyTicket(const TicketPtr& ticket) {
  if (ticket == nullptr) return nullptr;
  return base::MakeRefCounted<LoginUserTicket>(*ticket);
}

void SystemConfig::SetSelfUserInfo(const im::UserInfo& info) {
  std::lock_guard<std::mutex> lock(self_user_info_mutex_);
  self_user_info_ = info;
}

im::UserInfo SystemConfig::GetSelfUserInfo() const {
  // Returns a copy made under the lock, so the caller can use it while another thread sets a new
  // one.
  std::lock_guard<std::mutex> lock(self_user_info_mutex_);
  return self_user_info_;
}

// ---- Device and network ----

void SystemConfig::SetDeviceInfo(const im::DeviceInfo& info) {
  // Taken out before the assignment overwrites it. An ID already in the record wins over the one
  // in the new info, which keeps the device ID stable across calls; a save is requested only when
  // there was none before.
  std::string stored_id = device_info_.device_id;
  device_info_ = info;
  if (!stored_id.empty()) {
    device_info_.device_id = std::move(stored_id);
  } else {
    Save();
  }
}

float SystemConfig::GetAppMemoryUsage() const {
  // A platform that supplies no callback reads as 0, here and in the two CPU methods below.
  return device_info_.app_memory_usage ? device_info_.app_memory_usage() : 0.0f;
}

float SystemConfig::GetAppCPUUsage() const {
  return device_info_.app_cpu_usage ? device_info_.app_cpu_usage() : 0.0f;
}

float SystemConfig::GetSystemCPUUsage() const {
  return device_info_.system_cpu_usage ? device_info_.system_cpu_usage() : 0.0f;
}

void SystemConfig::SetNetworkInfo(const im::NetworkInfo& info) {
  network_info_ = info;
  // The push list and the download addresses were found on the former network, so they are dropped
  // and have to be found again.
  push_list_valid_ = false;
  download_final_ips_.clear();
}

// ---- Transport ----

uint32_t SystemConfig::GetMaxRetryCount() const {
  uint64_t configured =
      RetryConfigMember(server_config_, "retry_count", "network_request_retry_config retry_count",
                        kDefaultMaxRetryCount, kMaxServerRetryCount);
  // A server value above the default takes priority over the one the app set; without it the app's
  // value or the default applies.
  return configured != 0 ? static_cast<uint32_t>(configured) : max_retry_count_;
}

void SystemConfig::SetMaxRetryCount(uint32_t count) {
  // The default itself is refused as well, and a refused call leaves the value set earlier in
  // force.
  if (count <= kDefaultMaxRetryCount) {
    NEROVA_LOG(kLogWarn, "max_retry_count must be larger than %u", kDefaultMaxRetryCount);
    return;
  }
  max_retry_count_ = count;
}

int64_t SystemConfig::GetPacketRequestTimeout() const {
  uint64_t configured =
      RetryConfigMember(server_config_, "timeout", "network_request_retry_config timeout",
                        kDefaultPacketRequestTimeout, kMaxServerPacketRequestTimeout);
  // Same order as for the retry count: server value first, then the app's, then the default.
  return configured != 0 ? static_cast<int64_t>(configured) : packet_request_timeout_;
}

void SystemConfig::SetPacketRequestTimeout(int64_t seconds) {
  if (seconds <= kDefaultPacketRequestTimeout) {
    NEROVA_LOG(kLogWarn, "packet_request_timeout must be larger than %u",
               static_cast<unsigned>(kDefaultPacketRequestTimeout));
    return;
  }
  packet_request_timeout_ = seconds;
}

void SystemConfig::SetGroupFetchTimeout(int64_t milliseconds) {
  // Out-of-range values are moved to the nearest bound instead of being refused as in
  // SetPacketRequestTimeout. Note the unit: milliseconds here, seconds there.
  group_fetch_timeout_ = base::TimeDelta::FromMilliseconds(std::clamp(
      milliseconds, kMinGroupFetchTimeout.InMilliseconds(), kMaxGroupFetchTimeout.InMilliseconds()));
}

void SystemConfig::SetGroupFetchRetryDelay(int64_t milliseconds) {
  group_fetch_retry_delay_ = base::TimeDelta::FromMilliseconds(std::clamp(
      milliseconds, kMinGroupFetchRetryDelay.InMilliseconds(), kMaxGroupFetchRetryDelay.InMilliseconds()));
}

void SystemConfig::SetQuicChannelEnabled(bool enabled) {
  quic_channel_enabled_ = enabled;
  Save();
}

void SystemConfig::SetDualSocketControlBits(uint32_t bits) {
  dual_socket_control_bits_ = bits;
  Save();
}

void SystemConfig::SetQualityDetectionTimeout(uint32_t timeout) {
  quality_detection_timeout_ = timeout;
  Save();
}

void SystemConfig::SetCloudSearchEnabled(bool enabled) {
  cloud_search_enabled_ = enabled;
  Save();
}

CommandFrequencyLimit SystemConfig::GetCommandFrequencyLimit(const std::string& command) const {
  return server_config_.GetCommandFrequencyLimit(command);
}

// ---- Database ----

void SystemConfig::SetDBEncryptKey(std::string key) {
  db_encrypt_key_ = std::move(key);
  // The keyring must have the new key before OpenWaitingTickets runs, so that tickets still
  // waiting since the load are tried with it.
  ticket_keyring_.SetAppSecret(db_encrypt_key_);
  OpenWaitingTickets();
}

SystemConfig::AccountInfo* SystemConfig::MutableAccount(const std::string& user_id) {
  // Creates a default entry for an unknown user, so it is meant for setters; readers use
  // FindAccount, which returns null and leaves the map as it is.
  return &accounts_[user_id];
}

const SystemConfig::AccountInfo* SystemConfig::FindAccount(const std::string& user_id) const {
  auto it = accounts_.find(user_id);
  return it != accounts_.end() ? &it->second : nullptr;
}

void SystemConfig::SetIMDBFileCorruptCount(const std::string& user_id, uint64_t count) {
  MutableAccount(user_id)->im_db_file_corrupt_count = count;
  Save();
}

uint64_t SystemConfig::GetIMDBFileCorruptCount(const std::string& user_id) const {
  const AccountInfo* account = FindAccount(user_id);
  // A user without an entry reads as 0, the same as one with no corruption counted.
  return account != nullptr ? account->im_db_file_corrupt_count : 0;
}

void SystemConfig::SetMsgDBFileCorruptCount(const std::string& user_id, uint64_t count) {
  MutableAccount(user_id)->msg_db_file_corrupt_count = count;
  Save();
}

uint64_t SystemConfig::GetMsgDBFileCorruptCount(const std::string& user_id) const {
  const AccountInfo* account = FindAccount(user_id);
  return account != nullptr ? account->msg_db_file_corrupt_count : 0;
}

// ---- Logs and reports ----

void SystemConfig::SetSDKLogAutoUpload(bool enabled) {
  sdk_log_auto_upload_ = enabled;
  Save();
}

void SystemConfig::SetLogLastUploadTime(uint32_t seconds) {
  log_last_upload_time_ = seconds;
  Save();
}

void SystemConfig::SetNetQualityReportTime(uint32_t first_delay, uint32_t interval) {
  net_quality_first_report_delay_ = first_delay;
  net_quality_report_interval_ = interval;
  Save();
}

int SystemConfig::CurrentFileLogLevel() {
  // A static function without arguments, as the logger needs one to call. It reads an atomic copy
  // because the server configuration itself is not thread-safe; relaxed order is enough for a
  // single number that guards no other data.
  return GetInstance()->file_log_level_.load(std::memory_order_relaxed);
}

void SystemConfig::PublishFileLogLevel() {
  // Has to be called after each change of the server configuration, or the logger goes on using
  // the old level.
  file_log_level_.store(static_cast<int>(server_config_.file_log_level()), std::memory_order_relaxed);
}

// ---- Expiry seconds ----

void SystemConfig::SetGroupExpiredSeconds(uint32_t group_info, uint32_t group_member_info,
                                          uint32_t av_chat_room_info) {
  group_info_expired_seconds_ = group_info;
  group_member_info_expired_seconds_ = group_member_info;
  av_chat_room_info_expired_seconds_ = av_chat_room_info;
}

// ---- Server configuration ----

void SystemConfig::SetServerConfig(uint64_t version, std::string json_text,
                                   uint32_t expired_interval) {
  // When the text is not a JSON object the former configuration stays in use, so there is no new
  // level to publish and no write is requested.
  if (server_config_.Set(version, std::move(json_text), expired_interval)) {
    PublishFileLogLevel();
    Save();
  }
}

void SystemConfig::SetServerConfigExpiredInterval(uint32_t seconds) {
  server_config_.set_expired_interval(seconds);
  Save();
}

void SystemConfig::SetServerConfigLastRequestTime(uint64_t seconds) {
  // Unlike the interval setter above, this does not request a write.
  server_config_.set_last_request_time(seconds);
}

imjson::Value SystemConfig::GetServerConfigValue(const std::string& key) const {
  return server_config_.GetValue(key);
}

uint64_t SystemConfig::GetServerConfigUInt64(const std::string& key) const {
  return server_config_.GetUInt64(key);
}

std::string SystemConfig::GetServerConfigString(const std::string& key) const {
  return server_config_.GetString(key);
}

// ---- Caches ----

namespace {

// The prefix keeps a user and a group with the same ID apart: "42" is stored as "c2c_42" or
// "group_42".
std::string SaveRegionKey(int32_t conversation_type, const std::string& id) {
  if (conversation_type == 1) return "c2c_" + id;
  if (conversation_type == 2) return "group_" + id;
  return std::string();
}

}  // namespace

void SystemConfig::SetQormSaveRegionForConversation(int32_t conversation_type,
                                                    const std::string& id,
                                                    const std::string& region) {
  if (id.empty()) return;
  qorm_save_regions_[SaveRegionKey(conversation_type, id)] = region;
}

std::string SystemConfig::GetQormSaveRegionForConversation(int32_t conversation_type,
                                                           const std::string& id) const {
  auto it = qorm_save_regions_.find(SaveRegionKey(conversation_type, id));
  return it != qorm_save_regions_.end() ? it->second : std::string();
}

void SystemConfig::RemoveQormSaveRegionForGroup(const std::string& group_id) {
  if (group_id.empty()) return;
  // The prefix must match the one SaveRegionKey gives for type 2, or the entry would not be found.
  qorm_save_regions_.erase("group_" + group_id);
}

void SystemConfig::SetDownloadFinalIP(const std::string& domain, const std::string& ip) {
  // Empty addresses are never stored, so an empty result from GetDownloadFinalIP means that none
  // is known.
  if (domain.empty() || ip.empty()) return;
  download_final_ips_[domain] = ip;
}

std::string SystemConfig::GetDownloadFinalIP(const std::string& domain) const {
  auto it = download_final_ips_.find(domain);
  return it != download_final_ips_.end() ? it->second : std::string();
}

// ---- Seams ----

void SystemConfig::SetServerTimeSource(ServerTimeSource source) {
  // Stored as given, with no default put back for an empty one; NowServerSeconds calls it
  // directly, so it must be callable.
  server_time_source_ = std::move(source);
}

void SystemConfig::SetFileWriter(FileWriter writer) {
  // An empty writer restores the default one, so InternalSave can call the member without testing
  // it.
  file_writer_ = writer ? std::move(writer) : FileWriter(&WriteConfigFileAtomically);
}

uint64_t SystemConfig::NowServerSeconds() const { return server_time_source_(); }
