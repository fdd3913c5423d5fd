// OfflinePushManager: tells the server how to reach the user while the app
// is not connected: registers the device's push token, writes and reads the
// user's offline-push configuration, and reports the app's moves to the
// background (with its unread count) and back to the foreground. Each
// operation is one request on the long connection (OfflinePushCodec writes
// the bodies). After a reconnection (event 10029) the background report is
// sent again while the app is still in the background and a token was set.
//
// The flags follow the requests sent, whatever their answers: a token
// request sets "token set" to whether its token was not empty, a background
// report sets "in background", a foreground report clears it. Init and
// Uninit follow engine initialisation and shutdown only (not logout);
// Uninit clears only "token set".
//
// Tokens are never logged: their text form gives the size only.
//
// Logic thread only; answers are bound to a weak reference. Built by the
// engine's module factory and owned by the engine.
#ifndef NEROVA_CORE_ENGINE_PUSH_OFFLINE_PUSH_MANAGER_H_
#define NEROVA_CORE_ENGINE_PUSH_OFFLINE_PUSH_MANAGER_H_

#include <cstdint>
#include <string>

#include "core/engine/module/offline_push_module.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/weak_ptr.h"

class NotifyCenter;

class OfflinePushManager : public OfflinePushModule {
 public:
  static constexpr char kSetTokenCommand[] = "im_open_status.stat_settoken";
  static constexpr char kSetConfigCommand[] = "im_open_status.stat_set_pushsound";
  static constexpr char kGetConfigCommand[] = "im_open_status.stat_get_pushsound";
  static constexpr char kBackgroundCommand[] = "im_open_status.stat_background";
  static constexpr char kForegroundCommand[] = "im_open_status.stat_foreground";
  static constexpr int32_t kReconnectedEvent = 10029;

  // |notify_center| null: the process-wide one.
  explicit OfflinePushManager(NotifyCenter* notify_center = nullptr);
  ~OfflinePushManager() override;
  OfflinePushManager(const OfflinePushManager&) = delete;
  OfflinePushManager& operator=(const OfflinePushManager&) = delete;

  // Listens to event 10029 (once).
  void Init() override;
  // Stops listening and clears "token set".
  void Uninit() override;

  // Each answers once: the transport's code and text, 6001 for an answer
  // that does not decode, the server's code and text, or (0, "OK").
  void SetToken(const im::OfflinePushToken& token, ResultCallback callback) override;
  void SetConfig(const im::OfflinePushConfig& config, ResultCallback callback) override;
  // The configuration read (defaults on any failure).
  void GetConfig(OfflinePushConfigCallback callback) override;
  void EnterBackground(const im::EnterBackgroundParam& param, ResultCallback callback) override;
  void EnterForeground(const im::EnterForegroundParam& param, ResultCallback callback) override;

  // Event 10029: repeats the last background report when a token is set
  // and the app is in the background.
  void OnReconnect();

  bool token_set() const { return token_set_; }
  bool in_background() const { return in_background_; }

 private:
  void HandleSetTokenResponse(im::OfflinePushToken token, ResultCallback callback, int32_t code,
                              const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void HandleSetConfigResponse(ResultCallback callback, int32_t code, const std::string& message,
                               im::basic::NQCopyOnWriteBuffer body);
  void HandleGetConfigResponse(OfflinePushConfigCallback callback, int32_t code, const std::string& message,
                               im::basic::NQCopyOnWriteBuffer body);
  void HandleEnterBackgroundResponse(ResultCallback callback, int32_t code, const std::string& message,
                                     im::basic::NQCopyOnWriteBuffer body);
  void HandleEnterForegroundResponse(ResultCallback callback, int32_t code, const std::string& message,
                                     im::basic::NQCopyOnWriteBuffer body);

  NotifyCenter* const notify_center_;
  bool listening_ = false;
  bool token_set_ = false;
  bool in_background_ = false;
  im::EnterBackgroundParam last_background_;
  base::WeakPtrFactory<OfflinePushManager> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_PUSH_OFFLINE_PUSH_MANAGER_H_
