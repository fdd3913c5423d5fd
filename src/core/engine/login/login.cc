/*
 * Runs the login module's life cycle and key agreement, admits its requests and ends its sessions.
 * Init subscribes to the events and posts the agreement to the worker; the keys come back through
 * OnKeyAgreed, and ResumeWaitingExchange then restarts a ticket exchange that was held up. A
 * generation number, raised whenever an agreement is started, replaced or abandoned, tells a
 * current result from an outdated one. The methods that add requests only fill in a LoginRequest
 * and pass it to AddRequest, while Uninit and the destructor collect the unfinished ones with
 * TakeAllRequests and answer them.
 */
#include "core/engine/login/login.h"

#include <utility>

#include "core/engine/login/codec/heartbeat_codec.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/engine/login/codec/open_a2d2_online_codec.h"
#include "core/engine/login/codec/open_a2d2_packer.h"
#include "core/engine/login/login_observer.h"
#include "core/engine/login/login_request_type.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/thread/worker_thread.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

constexpr int32_t kNetworkChangedEvent = 10001;
constexpr int32_t kServerPushEvent = 10002;
constexpr int32_t kNotInitCode = 6013;

// A user ID is used in the paths of the user's folder and files.
bool LeavesItsFolder(const std::string& user_id) {
  // Two dots are refused anywhere, so "a..b" fails too, while "a.b" passes. A lone "." would name
  // the folder itself.
  if (user_id == "." || user_id.find("..") != std::string::npos) return true;
  for (char c : user_id) {
    // A NUL inside the string would cut the path short once it is used as a C string; the loop
    // sees it because std::string carries its own length.
    if (c == '/' || c == '\\' || c == '\0') return true;
  }
  return false;
}

// The key agreement, on the worker; the outcome goes back to |reply|.
void AgreeOnWorker(const std::string& server_key, base::scoped_refptr<base::SingleThreadTaskRunner> reply,
                   base::OnceCallback<void(std::optional<OpenA2D2Packer::AgreedKeys>)> done) {
  // Agree is evaluated here, before PostTask, so the slow work stays on the worker. A failed
  // agreement is posted too, as an empty optional; otherwise the module would go on waiting for
  // it.
  reply->PostTask(FROM_HERE, base::BindOnce(std::move(done), OpenA2D2Packer::Agree(server_key)));
}

}  // namespace

// Nothing is subscribed or agreed yet: until Init the packer has no keys.
Login::Login(LoginObserver* observer, LongConnection* connection, Database* database,
             base::scoped_refptr<base::SingleThreadTaskRunner> worker)
    : observer_(observer),
      connection_(connection != nullptr ? connection : LongConnection::GetInstance()),
      database_(database != nullptr ? database : Database::GetInstance()),
      worker_(worker ? std::move(worker) : GetWorkerThread()->task_runner()),
      packer_(std::make_unique<OpenA2D2Packer>()),
      ticket_codec_(std::make_unique<OpenA2D2OnlineCodec>()),
      online_codec_(std::make_unique<OnlineCodec>()),
      heartbeat_codec_(std::make_unique<HeartbeatCodec>()),
      ticket_(SystemConfig::MakeEmptyTicket()) {}

Login::~Login() {
  // The module's own callbacks (re-online, kick-out logout) must not run
  // into a module that is going away; the callers' callbacks are answered.
  weak_factory_.InvalidateWeakPtrs();
  std::list<std::unique_ptr<LoginRequest>> requests = TakeAllRequests();
  for (auto& request : requests) request->Finish(kNotInitCode, request->TypeText() + " interrupted by uninit");
  // After an Uninit the flag is already false and the subscriptions are gone, so they are not
  // ended twice.
  if (initialized_) {
    NotifyCenter::GetInstance()->Unregister(kServerPushEvent, this);
    NotifyCenter::GetInstance()->Unregister(kNetworkChangedEvent, this);
  }
}

void Login::Init() {
  if (initialized_) {
    NEROVA_LOG(kLogWarn, "login module already initialized");
    return;
  }
  initialized_ = true;
  // Taken as connected until a network event says otherwise.
  network_connected_ = true;
  NotifyCenter* center = NotifyCenter::GetInstance();
  center->Register(kNetworkChangedEvent, this,
                   base::BindRepeating(&Login::OnNetworkChanged, weak_factory_.GetWeakPtr()));
  center->Register(kServerPushEvent, this, base::BindRepeating(&Login::OnServerPush, weak_factory_.GetWeakPtr()));
  StartKeyAgreement();
}

void Login::StartKeyAgreement() {
  // Raised before the new agreement starts, so a result still on its way from an earlier one no
  // longer matches.
  const uint64_t generation = ++agreement_generation_;
  const std::string server_key = SystemConfig::GetInstance()->GetServerPublicKey();
  // Without a task runner on this thread the worker would have nowhere to post its result, so the
  // agreement is made in place.
  if (!base::ThreadTaskRunnerHandle::IsSet()) {
    packer_->Init();
    return;
  }
  agreement_pending_ = true;
  worker_->PostTask(FROM_HERE, base::BindOnce(&AgreeOnWorker, server_key, base::ThreadTaskRunnerHandle::Get(),
                                              base::BindOnce(&Login::OnKeyAgreed, weak_factory_.GetWeakPtr(),
                                                             generation)));
}

void Login::OnKeyAgreed(uint64_t generation, std::optional<OpenA2D2Packer::AgreedKeys> keys) {
  // If Init starts generation 1, Uninit raises it to 2 and the next Init to 3, a late result of 1
  // is dropped here and leaves the pending state of 3 alone.
  if (generation != agreement_generation_) return;
  agreement_pending_ = false;
  agreement_wait_timer_.Stop();
  // A failed agreement (logged by the packer) leaves the packer without
  // keys: the waiting ticket exchange then fails as "pack failed".
  if (keys) packer_->SetAgreedKeys(std::move(*keys));
  ResumeWaitingExchange();
}

void Login::OnKeyAgreementLate() {
  if (!agreement_pending_) return;
  NEROVA_LOG(kLogWarn, "key agreement late|wait_ms:%lld", static_cast<long long>(kKeyAgreementWaitMs));
  // Without this the worker's late keys would replace those made below, and the answer to a
  // package already sent under them could no longer be deciphered.
  ++agreement_generation_;
  agreement_pending_ = false;
  packer_->Init();
  ResumeWaitingExchange();
}

void Login::ResumeWaitingExchange() {
  // Set to zero before the call below, so that a task id stored during the call is not erased
  // afterwards.
  const uint64_t waiting = std::exchange(waiting_task_id_, 0);
  // The request that waited may have ended meanwhile; comparing task ids keeps its exchange from
  // being run for a newer one.
  if (waiting != 0 && current_request_ && current_request_->task_id == waiting) RequestA2D2Online(waiting);
}

void Login::Uninit() {
  packer_->Reset();
  // An agreement still on the worker belongs to the module's last Init.
  ++agreement_generation_;
  agreement_pending_ = false;
  waiting_task_id_ = 0;
  agreement_wait_timer_.Stop();
  status_ = kStatusUnLogined;
  ticket_->Clear();
  // Closed without telling the observer, unlike in EndSession.
  session_open_ = false;
  // Moved into a local list first, so that the callbacks run when the module no longer holds any
  // of these requests.
  std::list<std::unique_ptr<LoginRequest>> requests = TakeAllRequests();
  heartbeat_timer_.Stop();
  reonline_retry_timer_.Stop();
  reonline_retries_ = 0;
  if (initialized_) {
    NotifyCenter::GetInstance()->Unregister(kServerPushEvent, this);
    NotifyCenter::GetInstance()->Unregister(kNetworkChangedEvent, this);
  }
  // Cleared before the callbacks run, so that one calling Init is not turned away as already
  // initialized.
  initialized_ = false;
  // Answered last, with the module settled: a callback may call in again.
  for (auto& request : requests) request->Finish(kNotInitCode, request->TypeText() + " interrupted by uninit");
}

std::string Login::GetLoginUserID() const { return session_open_ ? ticket_->user_id : std::string(); }

void Login::AddLoginRequest(const std::string& user_id, const std::string& user_sig, LoginCallback callback) {
  if (LeavesItsFolder(user_id)) {
    NEROVA_LOG(kLogError, "invalid userid|size:%zu", user_id.size());
    // Answered inside this call, before it returns, and without entering the queue.
    if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid userid");
    return;
  }
  auto request = std::make_unique<LoginRequest>(kLoginRequestLogin);
  request->user_id = user_id;
  request->user_sig = user_sig;
  request->callback = std::move(callback);
  AddRequest(std::move(request));
}

void Login::AddLogoutRequest(LoginCallback callback) {
  auto request = std::make_unique<LoginRequest>(kLoginRequestLogout);
  // The user and signature are those of the ticket at the time of the call, not when the request
  // gets its turn.
  request->user_id = ticket_->user_id;
  request->user_sig = ticket_->user_sig;
  request->callback = std::move(callback);
  AddRequest(std::move(request));
}

void Login::AddReOnlineRequest() {
  auto request = std::make_unique<LoginRequest>(kLoginRequestReOnline);
  request->user_id = GetLoginUserID();
  // The task id is read while |request| is still owned here; after the move below the pointer is
  // null.
  request->callback = base::BindOnce(&Login::OnReOnlineDone, weak_factory_.GetWeakPtr(), request->task_id);
  AddRequest(std::move(request));
}

void Login::EndSession() {
  // The timers stop first, so neither a heartbeat nor a retry is left running for the ended
  // session.
  StopHeartbeat();
  reonline_retry_timer_.Stop();
  reonline_retries_ = 0;
  ClearTicket();
  if (session_open_) {
    // Set before the observer is told, so a further EndSession from within OnLogout does not
    // report the same logout again.
    session_open_ = false;
    if (observer_ != nullptr) observer_->OnLogout();
  }
}

// The connection is told last, when both the module's ticket and the one in the system
// configuration are already cleared.
void Login::ClearTicket() {
  ticket_->Clear();
  // The transport reads the ticket from the system configuration: without
  // this it would keep speaking for the user who is gone.
  SystemConfig::GetInstance()->ClearLoginUserTicket();
  // What is still pending was asked for the session that ended; it is not
  // cut by a new login, and its callers hear so.
  connection_->NotifyTicketCleared();
}

std::list<std::unique_ptr<LoginRequest>> Login::TakeAllRequests() {
  std::list<std::unique_ptr<LoginRequest>> requests;
  // The running request goes in front of the waiting ones, so it is the first to be answered.
  if (current_request_) requests.push_back(std::move(current_request_));
  requests.splice(requests.end(), queue_.TakeAll());
  // Otherwise the timer could still start the driver after its requests were taken away.
  next_request_timer_.Stop();
  return requests;
}

// Takes |body| and |callback| over from the caller: the packet receives the body, and the
// connection receives the packet and the callback.
void Login::Send(const char* command, im::basic::NQCopyOnWriteBuffer body, SsoResponseCallback callback) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(std::move(body));
  connection_->Send(std::move(packet), std::move(callback));
}
