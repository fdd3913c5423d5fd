#include "core/engine/core/im_engine_impl.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/module/engine_module_factory.h"
#include "core/engine/observer/im_observer_proxy.h"
#include "core/engine/sync/server_info_synchronizer.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/random_generator.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/network/config/server_config.h"
#include "core/network/connection/long_connection.h"
#include "core/network/proxy/proxy_config.h"
#include "core/quic/channel/quic_channel.h"
#include "core/services/install_services.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
#include "platform/base/message_pump_type.h"

namespace {

constexpr uint32_t kReportLevel = 4;
constexpr uint32_t kInitEventType = 1;
constexpr uint32_t kUninitEventType = 2;

}  // namespace

IMEngineImpl::IMEngineImpl(EngineModuleFactory* factory)
    : logic_thread_(kLogicThreadName), observer_proxy_(std::make_shared<IMObserverProxy>()) {
  if (factory == nullptr) factory = EngineModuleFactory::ForProcess();
  login_ = factory->CreateLogin();
  relationship_ = factory->CreateRelationship();
  group_ = factory->CreateGroup();
  conversation_ = factory->CreateConversation();
  message_ = factory->CreateMessage();
  offline_push_ = factory->CreateOfflinePush();
  signaling_ = factory->CreateSignaling();
  misc_ = factory->CreateMisc();
  server_config_ = std::make_unique<ServerConfig>();
  session_services_ = factory->CreateSessionServices();
  synchronizer_ = std::make_unique<ServerInfoSynchronizer>(observer_proxy_.get(), relationship_.get(), group_.get(),
                                                           conversation_.get(), message_.get());
  next_message_random_.Reset(RandomGenerator::GetInstance()->NextUint32());
  weak_this_ = weak_factory_.GetWeakPtr();

  logic_thread_.StartWithOptions(base::Thread::Options(base::MessagePumpType::IO, 0));
  logic_runner_ = logic_thread_.task_runner();

  login_->SetObserver(this);
  relationship_->SetObserver(observer_proxy_);
  group_->SetObserver(observer_proxy_);
  group_->SetBriefUserInfoProvider(this);
  group_->SetConversationProvider(this);
  conversation_->SetConversationObserver(observer_proxy_);
  conversation_->SetBriefUserInfoProvider(this);
  conversation_->SetBriefGroupInfoProvider(this);
  conversation_->SetMessageProvider(this);
  message_->SetMessageObserver(observer_proxy_);
  message_->SetBriefUserInfoProvider(this);
  message_->SetBriefGroupInfoProvider(this);
  message_->SetBriefGroupMemberInfoProvider(this);
  message_->SetConversationProvider(this);
  signaling_->SetSignalingObserver(observer_proxy_);
  signaling_->SetMessageObserver(observer_proxy_);
  signaling_->SetMessageProvider(this);
  // A control message of the server may turn the automatic log upload on.
  server_config_->SetLogUploadStarter(
      base::BindRepeating(&Logger::StartUploadLogFileTimer, base::Unretained(Logger::GetInstance())));
}

IMEngineImpl::~IMEngineImpl() {
  login_->SetObserver(nullptr);
  group_->SetBriefUserInfoProvider(nullptr);
  group_->SetConversationProvider(nullptr);
  conversation_->SetBriefUserInfoProvider(nullptr);
  conversation_->SetBriefGroupInfoProvider(nullptr);
  conversation_->SetMessageProvider(nullptr);
  message_->SetBriefUserInfoProvider(nullptr);
  message_->SetBriefGroupInfoProvider(nullptr);
  message_->SetBriefGroupMemberInfoProvider(nullptr);
  message_->SetConversationProvider(nullptr);
  signaling_->SetMessageProvider(nullptr);
  logic_thread_.Stop();
  // An engine that was not shut down must not stay the logger's observer:
  // the proxy goes with it.
  if (inited_.load()) Logger::GetInstance()->SetLogObserver(nullptr);
  reported_ui_components_.clear();
  {
    std::lock_guard<std::mutex> lock(ticket_mutex_);
    current_login_ticket_ = nullptr;
  }
  synchronizer_.reset();
  session_services_.reset();
  server_config_.reset();
  misc_.reset();
  signaling_.reset();
  offline_push_.reset();
  message_.reset();
  conversation_.reset();
  group_.reset();
  relationship_.reset();
  login_.reset();
  observer_proxy_.reset();
}

void IMEngineImpl::Init(const im::SDKConfig& config) {
  started_ = true;
  if (!OnLogicThread()) {
    PostToLogicThread("Init", &IMEngineImpl::Init, config);
    return;
  }
  if (inited_.load()) return;
  InternalInit(config);
}

void IMEngineImpl::InternalInit(const im::SDKConfig& config) {
  const uint64_t start_ms = GetSteadyClockMs();
  // The lower layers' reports, HTTP requests and log upload go through the
  // support services from here on. Logs are uploaded for the user of the
  // running session only, not for an account whose ticket is merely stored.
  InstallServices(logic_runner_, []() -> std::optional<uint64_t> {
    if (!IsSelfLoginActive()) return std::nullopt;
    const uint64_t tiny_id = GetSelfTinyID();
    if (tiny_id == 0) return std::nullopt;
    return tiny_id;
  });
  // Address entries marked QUIC (from the address lists the server sends)
  // are connected with the QUIC channel.
  QuicChannel::Install();
  SystemConfig* system_config = SystemConfig::GetInstance();
  system_config->Init(config.sdk_app_id, config.sdk_init_path, config.enable_test_environment);
  // Stored tickets wait for their user's login: until then the transport
  // would otherwise take up the newest one and speak for that account.
  if (system_config->PeekLoginUserTicket() == nullptr) system_config->ClearLoginUserTicket();
  system_config->SetDeviceInfo(config.device_info);
  system_config->SetNetworkInfo(config.network_info);
  ProxyConfig::GetInstance()->SetProxyInfo(config.proxy_info);
  system_config->SetAPIType(static_cast<uint32_t>(config.api_type));

  std::string ui_platform = config.ui_platform_string;
  if (ui_platform.empty()) ui_platform = FrameworkTypeToString(static_cast<int>(config.ui_platform_number));

  system_config->SetUIPlatformNumber(config.ui_platform_number);
  system_config->SetPacketEncryptFunction(config.packet_encrypt_function);
  system_config->SetPacketDecryptFunction(config.packet_decrypt_function);
  if (config.max_retry_count != 0) system_config->SetMaxRetryCount(config.max_retry_count);
  if (config.packet_request_timeout > 0) system_config->SetPacketRequestTimeout(config.packet_request_timeout);
  if (config.group_fetch_timeout_ms > 0) system_config->SetGroupFetchTimeout(config.group_fetch_timeout_ms);
  if (config.group_fetch_retry_delay_ms > 0) system_config->SetGroupFetchRetryDelay(config.group_fetch_retry_delay_ms);
  if (config.force_use_quic_channel) system_config->SetForceUseQuicChannel(true);

  system_config->SetDBEncryptType(config.database_encrypt_type);
  if (!config.database_encrypt_key.empty()) {
    std::vector<uint8_t> key(config.database_encrypt_key.size());
    const size_t decoded = CommonUtil::HexDecode(config.database_encrypt_key, key.data(), key.size());
    system_config->SetDBEncryptKey(std::string(reinterpret_cast<const char*>(key.data()), decoded));
    // A secret: the copy here does not outlive its use.
    std::fill(key.begin(), key.end(), uint8_t{0});
  }
  system_config->SetIPv6Prior(config.enable_ipv6_prior);
  UserConfig::GetInstance()->Init();

  Logger* logger = Logger::GetInstance();
  // The log file's banner shows the configuration in force; it is written
  // when the folder opens, on this thread.
  logger->SetBannerInfoSource([] {
    const SystemConfig* in_force = SystemConfig::GetInstance();
    LogBannerInfo info;
    info.sdk_app_id = in_force->GetSDKAppID();
    info.device_type = in_force->GetDeviceType();
    info.device_id = in_force->GetDeviceID();
    info.system_version = in_force->GetSystemVersion();
    info.init_path = in_force->GetSDKInitPath();
    return info;
  });
  logger->SetLogLevel(config.log_setting.log_level);
  logger->SetConsoleLogEnabled(config.log_setting.enable_console_log);
  logger->SetLogObserver(observer_proxy_.get());
  logger->SetLogDir(config.log_setting.log_file_path);

  im::SDKConfig logged = config;
  logged.device_info.device_id = system_config->GetDeviceID();
  const std::string init_line = FormatString("InitSDK|%s", logged.ToString().c_str());
  NEROVA_LOG(kLogInfo, "%s", init_line.c_str());
  DataReport::GetInstance()->ReportLogEvent(kReportLevel, init_line);

  server_config_->Init();
  offline_push_->Init();
  LongConnection* connection = LongConnection::GetInstance();
  connection->AddListener(observer_proxy_.get());
  connection->Open();
  login_->Init();
  session_services_->IDConvertorInit();

  DataReport::GetInstance()->ReportIMEvent(kInitEventType, 0, ui_platform, "API2.0", GetSteadyClockElapsedMs(start_ms),
                                           config.package_name + "|" + config.app_name, config.ui_platform_number,
                                           kReportLevel);
  reported_ui_components_.clear();
  inited_ = true;
}

void IMEngineImpl::Uninit() {
  started_ = false;
  logic_runner_->PostTask(base::Location::FromName("Uninit"),
                          base::BindOnce(&IMEngineImpl::InternalUninit, weak_this_));
}

void IMEngineImpl::InternalUninit() {
  if (!inited_.load()) return;
  const uint64_t start_ms = GetSteadyClockMs();
  // Whatever synchronisation still runs belongs to the session that ends.
  synchronizer_->Invalidate();
  session_services_->StopQualityReport();
  relationship_->OnLogout();
  group_->OnLogout();
  conversation_->Uninit();
  message_->Uninit();
  login_->Uninit();
  // Nothing may go out or be read under the user of the ended session: the
  // transport's ticket and the login status the modules read through the
  // run-time store both say that nobody is logged in.
  SystemConfig::GetInstance()->ClearLoginUserTicket();
  RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusUnLogined);
  session_services_->IDConvertorUninit();
  session_services_->ClearSensitiveWordFilter();
  // The session's database ends only now: what the modules hand it while
  // they stop (rows still batched, messages being sent marked failed) is
  // still the session's work and lands in the user's files. The engine does
  // not wait for the files to close.
  Database::GetInstance()->Uninit(DatabaseCallback());

  LongConnection* connection = LongConnection::GetInstance();
  connection->RemoveListener(observer_proxy_.get());
  connection->Close();

  server_config_->Uninit();
  signaling_->Uninit();
  offline_push_->Uninit();
  misc_->Uninit();

  UserConfig::GetInstance()->ResetUserPreference();
  // The PAC defaults come back; the proxy setting itself stays.
  ProxyConfig::GetInstance()->Reset();
  SystemConfig::GetInstance()->Reset();

  const uint64_t cost_ms = GetSteadyClockElapsedMs(start_ms);
  DataReport::GetInstance()->ReportIMEvent(kUninitEventType, 0, "", "", cost_ms, "", 0, kReportLevel);
  const std::string line = FormatString("UnInitSDK|cost_time:%llums", static_cast<unsigned long long>(cost_ms));
  NEROVA_LOG(kLogInfo, "%s", line.c_str());
  DataReport::GetInstance()->ReportLogEvent(kReportLevel, line);

  Logger* logger = Logger::GetInstance();
  logger->SetLogObserver(nullptr);
  logger->CloseAppender();

  UpdateCurrentLoginTicket(false);
  reported_ui_components_.clear();
  inited_ = false;
}

void IMEngineImpl::ReleaseInstance() { NEROVA_LOG(kLogError, "NOT REACHED"); }

void IMEngineImpl::UpdateCurrentLoginTicket(bool update) {
  base::scoped_refptr<LoginUserTicket> ticket;
  if (update) {
    ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
    if (!ticket) NEROVA_LOG(kLogError, "login success with invalid ticket");
  }
  std::lock_guard<std::mutex> lock(ticket_mutex_);
  current_login_ticket_ = std::move(ticket);
}

bool IMEngineImpl::CheckInited(const char* name) {
  if (inited_.load()) return true;
  Logger::Log(kLogError, __FILE__, name, __LINE__,
              FormatString("error code:%d|error message:not initialized", kNotInitializedCode));
  return false;
}

bool IMEngineImpl::CheckLogin(const char* name) {
  if (!login_->GetLoginUserID().empty()) return true;
  Logger::Log(kLogError, __FILE__, name, __LINE__, FormatString("error code:%d|error message:not login", kNotLoginCode));
  return false;
}
