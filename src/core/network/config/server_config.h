// ServerConfig: receives the service's remote configuration.
//  - The versioned JSON configuration: fetched after login with
//    "nerova_config_mgr.fetch_configv2" once its expiry interval has passed,
//    and also pushed as "nerova_config_mgr.push_config". A new version is
//    stored in SystemConfig and announced as event 10023, on which every
//    component re-reads its server-tunable values.
//  - The control message "ConfigPushSvc.SvrControlConf", which sets report
//    timings, address-selection switches and cache expiry times directly.
//
// Pushes arrive as event 10002 of NotifyCenter, whose arguments are the
// command (std::string) and the body (im::basic::NQCopyOnWriteBuffer).
//
// A member of the engine, driven on the logic thread: Init at engine
// initialisation, OnLogin in the post-login chain, Uninit at shutdown. It
// keeps no configuration of its own; fetch answers and pushes are bound to a
// weak pointer and dropped once it is gone.
#ifndef NEROVA_CORE_NETWORK_CONFIG_SERVER_CONFIG_H_
#define NEROVA_CORE_NETWORK_CONFIG_SERVER_CONFIG_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ServerConfig {
 public:
  static constexpr int32_t kEventServerPush = 10002;
  static constexpr int32_t kEventServerConfigUpdated = 10023;
  static constexpr char kFetchCommand[] = "nerova_config_mgr.fetch_configv2";
  static constexpr char kPushCommand[] = "nerova_config_mgr.push_config";
  static constexpr char kControlCommand[] = "ConfigPushSvc.SvrControlConf";

  ServerConfig();
  ServerConfig(const ServerConfig&) = delete;
  ServerConfig& operator=(const ServerConfig&) = delete;
  virtual ~ServerConfig();

  // Subscribes to server pushes (event 10002). Calling it twice subscribes
  // once.
  void Init();
  // Ends the subscription.
  void Uninit();
  void OnLogin() { RequestServerConfig(); }

  // Fetches the configuration when the stored interval has passed since the
  // last stored version (always when the interval is 0).
  void RequestServerConfig();
  // The fetch answer, also used for "nerova_config_mgr.push_config" with
  // (0, "OK", body). Failures leave everything stored unchanged.
  void HandleServerConfigResponse(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  // Applies a control message; one that does not decode changes nothing.
  void ProcessServerConfigPushed(const im::basic::NQCopyOnWriteBuffer& body);

  // Run when a control message turns automatic log upload on (the engine
  // passes the logger's upload-timer start). None by default.
  void SetLogUploadStarter(base::RepeatingClosure starter) { log_upload_starter_ = std::move(starter); }

 private:
  void OnServerPush(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body);

  bool subscribed_ = false;
  base::RepeatingClosure log_upload_starter_;
  base::WeakPtrFactory<ServerConfig> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_CONFIG_SERVER_CONFIG_H_
