// Login: the login module. It logs a user in with the ticket exchange, keeps
// the session online with the heartbeat at the server's interval, goes
// online again when the network returns, logs out (offline request first),
// obeys the server's kick-out push, and tells its observer (the engine)
// what happened.
//
// Every change of the login state is a LoginRequest run strictly one at a
// time: the current request runs, later ones wait in the RequestQueue. The
// app's login and logout callbacks are answered exactly once, also when a
// request is dropped from the full queue (7009) or by Uninit (6013).
//
// Facts it keeps in the RuntimeInfoStore: 2001 heartbeat interval, 2002 the
// last login or logout result, 2003 login status, 2004 server time of the
// last online answer, 1005/1006 the client address the server saw, 3001
// custom status. The ticket of a successful login goes to SystemConfig,
// which the transport reads; it is cleared there again when the session
// ends, so nothing goes out under a user who is gone.
//
// Logic thread ("im_logic_thread") only, except GetLoginStatus (any
// thread): the engine posts the app's calls there, and the event bus, the
// long connection, the timers and the database answer there. Only the key
// agreement of Init runs on the worker thread, on copies; its keys come
// back to the logic thread by a posted task. Every callback the module hands out is bound to a weak
// reference and dropped once the module is gone. Owned by the engine.
#ifndef NEROVA_CORE_ENGINE_LOGIN_LOGIN_H_
#define NEROVA_CORE_ENGINE_LOGIN_LOGIN_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "core/engine/login/codec/open_a2d2_packer.h"
#include "core/engine/login/login_request.h"
#include "core/engine/login/request_queue.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/ticket/login_user_ticket.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/repeating_timer.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"

class Database;
class HeartbeatCodec;
class LoginObserver;
class LongConnection;
class OnlineCodec;
class OpenA2D2OnlineCodec;

class Login {
 public:
  // Login status, also kept in the RuntimeInfoStore under kStatusKey.
  static constexpr uint32_t kStatusLogined = 1;
  static constexpr uint32_t kStatusLogining = 2;
  static constexpr uint32_t kStatusUnLogined = 3;
  static constexpr uint32_t kStatusLogouting = 4;

  static constexpr uint32_t kHeartbeatIntervalKey = 2001;
  static constexpr uint32_t kLoginResultKey = 2002;
  static constexpr uint32_t kStatusKey = 2003;
  static constexpr uint32_t kServerTimeKey = 2004;
  static constexpr uint32_t kClientIPKey = 1005;
  static constexpr uint32_t kClientPortKey = 1006;
  static constexpr uint32_t kCustomStatusKey = 3001;

  static constexpr char kTicketExchangeCommand[] = "velrun64.trans_emp_reg_online";
  static constexpr char kOnlineCommand[] = "im_open_status.stat_reg";
  static constexpr char kHeartbeatCommand[] = "im_open_status.stat_hello";
  static constexpr char kKickoutCommand[] = "im_open_status.stat_forceoffline";

  static constexpr uint32_t kDefaultHeartbeatIntervalS = 120;
  // The server's heartbeat interval is kept within these. Above the
  // maximum the heartbeat would hardly ever go out, and the connection's
  // silence detector, which waits as long as the interval, would not notice
  // a dead link for as long; ten minutes is five times the usual interval.
  static constexpr uint32_t kMinHeartbeatIntervalS = 30;
  static constexpr uint32_t kMaxHeartbeatIntervalS = 600;
  // A failed re-online is tried again after 2, 4, 8, 16 and 32 seconds
  // while the connection stands; when the last try fails too, the session
  // is given up (see OnReOnlineDone).
  static constexpr uint32_t kMaxReOnlineRetries = 5;
  static constexpr uint32_t kReOnlineRetryFirstDelayS = 2;
  // How long a ticket exchange waits for the worker's key agreement before
  // the logic thread makes the agreement itself (the worker may be busy
  // with a long job, such as hashing a large file for an upload).
  static constexpr int64_t kKeyAgreementWaitMs = 1000;

  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kServerLoginFailureCode = 6206;
  static constexpr int32_t kKickedByOtherCode = 6208;

  // |observer| may be null (SetObserver later). |connection| and |database|
  // null: the process-wide instances. |worker| runs the key agreement; null:
  // "im_worker_thread".
  explicit Login(LoginObserver* observer = nullptr, LongConnection* connection = nullptr,
                 Database* database = nullptr, base::scoped_refptr<base::SingleThreadTaskRunner> worker = nullptr);
  Login(const Login&) = delete;
  Login& operator=(const Login&) = delete;
  // Answers every request still waiting or running, as Uninit does.
  ~Login();

  void SetObserver(LoginObserver* observer) { observer_ = observer; }
  // Subscribes to the network (10001) and server-push (10002) events and
  // starts the ticket-exchange key agreement on the worker, so the logic
  // thread goes on (connecting, opening the database) meanwhile. A ticket
  // exchange that starts before the keys are back waits for them. Without
  // a task runner on the calling thread the agreement runs at once.
  void Init();
  // Forgets the keys, the ticket and every request (each waiting or running
  // request is answered 6013), stops the timers and ends the subscriptions.
  // The status becomes UnLogined; the RuntimeInfoStore is left alone.
  void Uninit();

  // Any thread.
  uint32_t GetLoginStatus() const { return status_.load(); }
  // The logged-in user's ID; empty when nobody is logged in, also while a
  // first login is under way: its ticket settles only with the server's
  // answer, and a request sent before would go out under no ticket (the
  // server refuses it, or the answer's ticket change cuts it with 7009). A
  // new login of a user whose session goes on keeps the user's ID.
  std::string GetLoginUserID() const;

  // The app's login. A user ID that could leave its folder in a path (a
  // separator, "..", NUL) is refused at once with 6017, before anything
  // touches the disk; anything else is queued.
  void AddLoginRequest(const std::string& user_id, const std::string& user_sig, LoginCallback callback);
  // The app's logout (also admitted when nobody is logged in).
  void AddLogoutRequest(LoginCallback callback);
  // Going online again after the network returned.
  void AddReOnlineRequest();

  // For tests and diagnostics.
  bool IsHeartbeatRunning() const { return heartbeat_timer_.IsRunning(); }
  uint32_t heartbeat_interval_s() const { return heartbeat_interval_s_; }
  uint64_t WaitingRequestCount() const { return queue_.Size(); }
  bool HasCurrentRequest() const { return current_request_ != nullptr; }
  bool IsReOnlineRetryPending() const { return reonline_retry_timer_.IsRunning(); }
  bool IsKeyAgreementPending() const { return agreement_pending_; }

 private:
  // Queue and driver (login_request_driver.cc).
  void AddRequest(std::unique_ptr<LoginRequest> request);
  void RunRequest(LoginRequest* request);
  void DoNextRequest();
  void RunNextRequest();
  void LogRequestBegin(const LoginRequest& request);
  void LogRequestEnd(int32_t code, const std::string& message, const LoginRequest& request);
  void OnExecutionDone(int32_t code, const std::string& message);
  void FinishLogin(LoginRequest* request, int32_t code, const std::string& message);
  void FinishLogout(LoginRequest* request, int32_t code, const std::string& message);
  void SaveLoginResult(uint32_t status, int32_t code, const std::string& message);
  void SetStatus(uint32_t status);
  // The current request when its task id is |task_id|; null (after an error
  // line) otherwise, so a late answer never touches a newer request.
  LoginRequest* CurrentRequestFor(uint64_t task_id);

  // The key agreement (login.cc): started at Init, its keys taken on the
  // logic thread; an answer of an agreement that Uninit or a later Init
  // replaced is dropped.
  void StartKeyAgreement();
  void OnKeyAgreed(uint64_t generation, std::optional<OpenA2D2Packer::AgreedKeys> keys);
  // The worker's keys are late: the agreement is made here, the worker's
  // dropped when it comes.
  void OnKeyAgreementLate();
  void ResumeWaitingExchange();

  // Login (login_sign_in.cc).
  void OpenUserDatabase(LoginRequest* request);
  void OnDatabaseOpened(uint64_t task_id, int code, const std::string& message);
  void CheckRequestComplete();
  void LoginInternal(LoginRequest* request);
  bool CheckLoginParam(const LoginRequest& request, std::string* message) const;
  void LoginWithUserSig(LoginRequest* request);
  void LoginSameUser(LoginRequest* request);
  void LoginOtherUser(LoginRequest* request);
  void RequestA2D2Online(uint64_t task_id);
  void HandleA2D2OnlineResponse(uint64_t task_id, uint64_t send_time_ms, int32_t code, const std::string& message,
                                im::basic::NQCopyOnWriteBuffer body);
  static int32_t MapLoginErrorCode(int32_t code);

  // Online and heartbeat (login_keep_alive.cc).
  void RequestOnline(uint64_t task_id);
  void HandleOnlineResponse(uint64_t task_id, int32_t code, const std::string& message,
                            im::basic::NQCopyOnWriteBuffer body);
  void StartHeartbeat(uint32_t interval_s);
  void StopHeartbeat();
  void RequestHeartbeat();
  void HandleHeartbeatResponse(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnNetworkChanged(bool connected);
  void OnReOnlineDone(uint64_t task_id, int32_t code, const std::string& message);
  void OnReOnlineRetryTimer();

  // Logout and kick-out (login_sign_out.cc).
  void LogoutInternal(LoginRequest* request);
  void RequestOffline(bool switch_user);
  void HandleOfflineResponse(uint64_t task_id, bool switch_user, int32_t code, const std::string& message,
                             im::basic::NQCopyOnWriteBuffer body);
  void OnServerPush(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body);
  void HandleKickoutNotify(uint32_t field_1, uint32_t kick_offline_type, uint32_t platform);
  // Admits a logout of the logged-in user caused by the server (its
  // kick-out push, or a session it would not take back); its end tells the
  // observer OnKickout. |kick_flag| goes into the offline request.
  void AddServerLogoutRequest(bool kick_flag, uint32_t kick_offline_type, uint32_t platform);
  void OnKickoutLogoutDone(uint32_t kick_offline_type, uint32_t platform, int32_t code, const std::string& message);
  // The session of the logged-in user is over: the heartbeat and any
  // re-online retry stop, the module's and the transport's ticket are
  // cleared, and the observer hears OnLogout when it had a session.
  void EndSession();
  void ClearTicket();
  // Takes every request out of the module (current and waiting) and resets
  // the driver, so the caller can answer them afterwards.
  std::list<std::unique_ptr<LoginRequest>> TakeAllRequests();

  // Sends |body| under |command| on the long connection; |callback| may be
  // null (then no answer is awaited).
  void Send(const char* command, im::basic::NQCopyOnWriteBuffer body, SsoResponseCallback callback);

  LoginObserver* observer_;
  LongConnection* const connection_;
  Database* const database_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> worker_;
  std::unique_ptr<OpenA2D2Packer> packer_;
  // The agreement in flight (its generation), and the ticket exchange that
  // waits for it (task id, 0: none).
  uint64_t agreement_generation_ = 0;
  bool agreement_pending_ = false;
  uint64_t waiting_task_id_ = 0;
  base::OneShotTimer agreement_wait_timer_;
  std::unique_ptr<OpenA2D2OnlineCodec> ticket_codec_;
  std::unique_ptr<OnlineCodec> online_codec_;
  std::unique_ptr<HeartbeatCodec> heartbeat_codec_;
  base::RepeatingTimer heartbeat_timer_;
  uint32_t heartbeat_interval_s_ = kDefaultHeartbeatIntervalS;
  RequestQueue queue_;
  std::unique_ptr<LoginRequest> current_request_;
  base::OneShotTimer next_request_timer_;
  // Written on the logic thread; read from any (GetLoginStatus).
  std::atomic<uint32_t> status_{kStatusUnLogined};
  base::scoped_refptr<LoginUserTicket> ticket_;
  bool initialized_ = false;
  // A login succeeded and no OnLogout has ended its session yet.
  bool session_open_ = false;
  // Re-online retries: the task id of the latest ReOnline that started, the
  // tries made since the network came back, and the back-off timer.
  uint64_t reonline_task_id_ = 0;
  uint32_t reonline_retries_ = 0;
  base::OneShotTimer reonline_retry_timer_;
  // The connection as the last network event (10001) told it. A re-online
  // that fails while it is down is not retried: its return starts over.
  bool network_connected_ = true;

  base::WeakPtrFactory<Login> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_LOGIN_H_
