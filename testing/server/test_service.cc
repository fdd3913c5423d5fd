/*
 * Runs a complete SSO service inside the process: a TCP acceptor and a QUIC server share one io_
 * thread, with an HTTP service and an object store beside them. A frame is decoded, recorded and
 * dispatched to the handler of its command; the answer returns through a responder to SendAnswer,
 * which may hold it, then AfterDelay and WriteAnswer. Connections are touched on the io_ thread,
 * so calls from outside post their work there. The user, handlers, configuration, records and held
 * answers are shared between threads under mutex_. The fault switches are read as each frame or
 * answer passes.
 */
#include "testing/server/test_service.h"

#include <random>
#include <utility>

#include "platform/base/ref_counted.h"
#include "testing/server/server_bodies.h"
#include "testing/server/server_sso_codec.h"
#include "testing/server/qorm_signature_handlers.h"
#include "testing/server/test_http_service.h"
#include "testing/server/test_object_store.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_quic_server.h"

namespace nerova::testing {
namespace {

// Recorded request bodies are cut to this size, so a long run stays small.
constexpr size_t kMaxRecordedBodySize = 64 * 1024;
// Plain answer bodies from this size on are written apart from their heads.
constexpr size_t kBodyApartSize = 64 * 1024;

// Takes the low byte of one draw per output byte; the result is binary and may contain zero bytes.
std::string RandomBytes(std::mt19937_64& random, size_t n) {
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// The app id, user id and signature are fixed, so tests can name them, while the tiny id, tickets
// and key differ from one service to the next.
TestUser MakeDefaultUser() {
  std::random_device seed;
  std::mt19937_64 random((uint64_t{seed()} << 32) | seed());
  TestUser user;
  user.sdk_app_id = 1400000001;
  user.user_id = "test_user";
  user.user_sig = "test_user_sig";
  // Gives a value from 10000 to 1000009999.
  user.tiny_id = 10000 + random() % 1000000000;
  user.a2 = RandomBytes(random, 64);
  user.d2 = RandomBytes(random, 32);
  user.d2_key = RandomBytes(random, 16);
  user.encrypt_type = 1;
  return user;
}

}  // namespace

// Where and how an answer goes: the connection, the sequence to echo, and
// the cipher of the request.
struct TestService::AnswerContext {
  // Weak, because an answer may be held or delayed long after its connection has gone; WriteAnswer
  // then drops it.
  std::weak_ptr<SsoConnection> connection;
  bool light = false;
  uint8_t encrypt_type = 0;
  std::string key;
  std::string tiny_id_text;
  uint32_t sequence = 0;
  std::string command;
};

// The built-in handlers go in without the lock, as the io_ thread starts only in Start. The object
// store is made before the signature handlers, which receive a plain pointer to it.
TestService::TestService()
    : acceptor_(io_), http_(std::make_unique<TestHttpService>()), user_(std::make_shared<const TestUser>(MakeDefaultUser())) {
  users_table_.Put(*user_);
  handlers_[kConfigFetchCommand] = [this](const SsoRequest& request) { return HandleConfigFetch(request); };
  object_store_ = std::make_unique<TestObjectStore>();
  qorm_ = std::make_unique<QormSignatureHandlers>(object_store_.get());
  qorm_->Register(this);
  // A client echoes a HelloPush with a request of the same command and no
  // callback: answering it would come back as a push again.
  handlers_[kHelloPushCommand] = [](const SsoRequest&) { return std::optional<SsoAnswer>(); };
}

TestService::~TestService() { Stop(); }

// Each socket step runs only if the one before succeeded, and port 0 lets the system choose. The
// HTTP service, object store and QUIC server must all start before the service counts as started.
// Calling it again while running returns true without doing anything.
bool TestService::Start() {
  if (started_) return true;
  asio::error_code error;
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) return false;
  sso_port_ = acceptor_.local_endpoint(error).port();
  if (error || !http_->Start() || !object_store_->Start()) return false;
  // The QUIC side serves its streams on this thread, each as one SSO
  // connection without a socket.
  quic_ = std::make_unique<TestQuicServer>(io_, static_cast<SsoStreamHost*>(this), TestQuicCertificates::Default());
  if (!quic_->Start()) return false;
  started_ = true;
  // The first accept and the work guard are in place before the thread starts, so run() has
  // something to wait for and does not return when idle.
  Accept();
  work_.emplace(io_.get_executor());
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

// Clearing started_ first makes a repeated call, such as the destructor's after an explicit Stop,
// do nothing.
void TestService::Stop() {
  if (!started_) return;
  started_ = false;
  asio::post(io_, [this] {
    asio::error_code ignored;
    acceptor_.close(ignored);
    // A copy is walked, since a connection that reports its end through OnConnectionClosed is
    // erased from connections_, which would break the iteration.
    auto connections = connections_;
    for (auto& [id, connection] : connections) connection->Close(false);
    // Makes run() return even with reads and delay timers pending, so answers still waiting for
    // their delay are not sent.
    io_.stop();
  });
  work_.reset();
  thread_.join();
  // The QUIC side shares the thread: it stops once the thread is done.
  if (quic_) quic_->Stop();
  // Stopped after the join, so no handler is running on the io_ thread when the object store goes
  // down.
  http_->Stop();
  object_store_->Stop();
}

// Zero until Start has made the QUIC server.
uint16_t TestService::quic_port() const { return quic_ ? quic_->port() : 0; }

// Fills only one of the two lists, so a client that asks is offered a single transport. The port
// is read now, so call this after Start; a QUIC list made earlier would carry port 0.
void TestService::SetAddressListUsesQuic(bool use_quic) {
  AddressListAnswer answer;
  if (use_quic) {
    answer.quic = {im::ServerAddress("127.0.0.1", quic_port(), /*channel_type=*/true, false)};
  } else {
    answer.tcp = {im::ServerAddress("127.0.0.1", sso_port_)};
  }
  http_->SetAnycastAnswer(std::move(answer));
}

uint16_t TestService::http_port() const { return http_->port(); }

std::string TestService::anycast_url() const {
  return "http://127.0.0.1:" + std::to_string(http_port()) + "/anycast";
}

std::string TestService::http_dns_url() const {
  return "http://127.0.0.1:" + std::to_string(http_port()) + "/d?id=1";
}

TestUser TestService::user() const {
  return *shared_user();
}

// The lock covers just the pointer copy. The user behind it is const and is replaced rather than
// changed, so a caller can go on reading its snapshot while SetUser installs another.
std::shared_ptr<const TestUser> TestService::shared_user() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return user_;
}

// The old entry is removed before the new one is added: with the same user id, the reverse order
// would delete the new entry. The table is filled before the move empties the argument.
void TestService::SetUser(TestUser user) {
  std::lock_guard<std::mutex> lock(mutex_);
  users_table_.Remove(user_->user_id);
  users_table_.Put(user);
  user_ = std::make_shared<const TestUser>(std::move(user));
}

// All fields come from one snapshot, so a SetUser at the same time cannot mix the keys of two
// users.
base::scoped_refptr<LoginUserTicket> TestService::MakeLoginTicket() const {
  TestUser u = user();
  auto ticket = base::MakeRefCounted<LoginUserTicket>();
  ticket->sdk_app_id = u.sdk_app_id;
  ticket->user_id = u.user_id;
  ticket->tiny_id = u.tiny_id;
  ticket->a2 = u.a2;
  ticket->d2 = u.d2;
  ticket->d2_key = u.d2_key;
  ticket->encrypt_type = u.encrypt_type;
  return ticket;
}

void TestService::SetSessionCookie(std::string cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_cookie_ = std::move(cookie);
}

// Replaces any handler the command already has, the built-in ones included. A call already under
// way keeps its own copy.
void TestService::RegisterHandler(const std::string& command, SsoHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[command] = std::move(handler);
}

// Full requests for the command get the unknown-command answer from now on, but a handler call
// already under way may still finish after this returns.
void TestService::UnregisterHandler(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_.erase(command);
}

// Stores the values only; a client sees them at its next fetch or when PushServerConfig is called.
void TestService::SetServerConfig(uint64_t version, std::string json, uint32_t expired_seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  config_version_ = version;
  config_json_ = std::move(json);
  config_expired_seconds_ = expired_seconds;
}

// Counts go on when recording is switched off, and they are not limited by the size of the record.
size_t TestService::requests_for(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = command_counts_.find(command);
  return it == command_counts_.end() ? 0 : it->second;
}

// Returns requests in arrival order. Once the record is full it is a ring in which recorded_next_
// marks the oldest entry. With room for 4 and 6 requests received, the slots hold 5, 6, 3, 4 and
// recorded_next_ is 2, so the two ranges give 3, 4 and then 5, 6.
std::vector<SsoRequest> TestService::ReceivedRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (recorded_.size() < kMaxRecordedRequests) return recorded_;
  std::vector<SsoRequest> out(recorded_.begin() + recorded_next_, recorded_.end());
  out.insert(out.end(), recorded_.begin(), recorded_.begin() + recorded_next_);
  return out;
}

void TestService::Record(const SsoRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++command_counts_[request.command];
  if (!record_requests_) return;
  SsoRequest copy = request;
  // Only the recorded copy is cut; the handler still gets the whole body.
  if (copy.body.size() > kMaxRecordedBodySize) copy.body.resize(kMaxRecordedBodySize);
  if (recorded_.size() < kMaxRecordedRequests) {
    recorded_.push_back(std::move(copy));
  } else {
    recorded_[recorded_next_] = std::move(copy);
    // The slot after the newest entry is the oldest one, and the next to be overwritten.
    recorded_next_ = (recorded_next_ + 1) % kMaxRecordedRequests;
  }
}

// Accepting -----------------------------------------------------------------

void TestService::Accept() {
  // One accept is pending at a time and is armed again even after an error, so a single failed
  // accept does not end the service; a closed acceptor does.
  acceptor_.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
    if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (!error) {
      const uint64_t id = ++next_connection_id_;
      ++connections_accepted_;
      ++open_connections_;
      auto connection = std::make_shared<SsoConnection>(std::move(socket), id, static_cast<SsoConnectionHost*>(this));
      // Registered before Start or Close, so that OnConnectionClosed finds the entry and the open
      // count is balanced even for a connection reset at once.
      connections_[id] = connection;
      if (reset_on_accept_) {
        connection->Close(true);
      } else {
        connection->Start();
      }
    }
    Accept();
  });
}

// Gives a QUIC stream the same connection object as a TCP client, with outgoing bytes going to the
// sink instead of a socket. It changes connections_ without a lock, so it belongs on the io_
// thread. With reset_on_accept_ the caller gets a connection on which Close has already been
// called.
std::shared_ptr<SsoConnection> TestService::OpenStreamConnection(SsoConnection::Sink sink) {
  const uint64_t id = ++next_connection_id_;
  ++connections_accepted_;
  ++open_connections_;
  auto connection =
      std::make_shared<SsoConnection>(io_.get_executor(), id, static_cast<SsoConnectionHost*>(this), std::move(sink));
  connections_[id] = connection;
  if (reset_on_accept_) connection->Close(true);
  return connection;
}

// The count follows the erase, so a connection reported twice is subtracted once.
void TestService::OnConnectionClosed(const std::shared_ptr<SsoConnection>& connection) {
  if (connections_.erase(connection->id()) > 0) --open_connections_;
}

// Returns before the connections are reset, as the work is posted to the io_ thread.
void TestService::ResetConnections() {
  asio::post(io_, [this] {
    auto connections = connections_;
    for (auto& [id, connection] : connections) connection->Close(true);
  });
}

// Requests --------------------------------------------------------------------

bool TestService::CountFrame() {
  // Read the switch before counting, so a test that saw the count knows
  // which way this frame went.
  const bool stalled = stall_;
  ++requests_seen_;
  return !stalled;
}

// A frame that meets a stall is counted in requests_seen_ but goes no further: it is neither
// decoded nor recorded.
void TestService::OnFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame) {
  if (!CountFrame()) return;
  if (ServerSsoCodec::IsLightFrame(frame)) {
    OnLightFrame(connection, frame);
  } else {
    OnFullFrame(connection, frame);
  }
}

// Light packets are answered right here. They do not pass through the handlers, the overload
// switch or HoldAnswers, though delay and stall still apply.
void TestService::OnLightFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame) {
  SsoRequest request;
  request.connection_id = connection->id();
  if (!ServerSsoCodec::DecodeLight(frame, &request)) {
    ++decode_failures_;
    return;
  }
  Record(request);
  const bool hello = request.command == kHelloCommand;
  if (hello) {
    ++pings_seen_;
    // The ping has been counted and recorded by now; only its reply is withheld.
    if (drop_ping_reply_) return;
  }
  // A light packet has no error field: an unknown light command is echoed
  // with the reason in the extra text.
  std::string reply = ServerSsoCodec::EncodeLight(request.sequence, request.command,
                                                  hello ? "" : "unknown command", connection->peer_ipv4());
  std::weak_ptr<SsoConnection> weak = connection;
  AfterDelay([this, weak, reply = std::move(reply)]() mutable {
    auto target = weak.lock();
    // Looked at again, because the connection may have closed or a stall begun during the delay.
    if (!target || stall_) return;
    target->Write(std::move(reply));
    ++answers_sent_;
  });
}

// Decoding takes two steps: the outer part gives the encryption type and the D2 ticket, these
// select the key, and the key opens the inner part. Any failure on the way is counted in
// decode_failures_ and the client gets no answer.
void TestService::OnFullFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame) {
  SsoRequest request;
  request.connection_id = connection->id();
  std::string_view enciphered;
  if (!ServerSsoCodec::DecodeRequestOuter(frame, &request, &enciphered)) {
    ++decode_failures_;
    return;
  }
  const std::shared_ptr<const TestUser> found = users_table_.FindByD2(request.d2);
  const bool known_user = found != nullptr;
  const std::string tiny_id_text = known_user ? std::to_string(found->tiny_id) : "0";
  std::string key;
  // Type 0 leaves the key empty, type 2 uses a key that depends on no user, and the other accepted
  // types derive theirs from the D2 key of the user.
  switch (request.encrypt_type) {
    case 0:
      break;
    case 2:
      key = ServerSsoCodec::KeyFor(2, "");
      break;
    case 1:
    case 4:
    case 5:
    case 6:
      // The D2 ticket names the user whose key enciphered the packet; a
      // client without a ticket sends none and uses the empty key.
      if (!request.d2.empty() && (!known_user || request.tiny_id_text != tiny_id_text)) {
        // A ticket must belong to a known user and agree with the tiny id sent beside it: for a
        // user with tiny id 10007 the request has to say "10007".
        ++decode_failures_;
        return;
      }
      key = ServerSsoCodec::KeyFor(request.encrypt_type, known_user ? found->d2_key : "");
      break;
    default:
      ++decode_failures_;
      return;
  }
  if (!ServerSsoCodec::DecodeRequestInner(enciphered, key, &request)) {
    ++decode_failures_;
    return;
  }
  Accept(connection, std::move(request), std::move(key), tiny_id_text);
}

// Tells where the body of a plain frame begins, so that heads and body can be delivered apart, as
// OnFrameWithBody takes them.
size_t TestService::BodyOffset(std::string_view frame_start, size_t frame_length) {
  return ServerSsoCodec::PlainBodyOffset(frame_start, frame_length);
}

// The counterpart of OnFullFrame for plain frames whose body was read into a string of its own.
// The body is moved along rather than copied, and frame_length counts the whole frame although
// only its heads are passed.
void TestService::OnFrameWithBody(const std::shared_ptr<SsoConnection>& connection, std::string_view heads,
                                  size_t frame_length, std::string body) {
  if (!CountFrame()) return;
  SsoRequest request;
  request.connection_id = connection->id();
  if (!ServerSsoCodec::DecodePlainRequest(heads, frame_length, std::move(body), &request)) {
    ++decode_failures_;
    return;
  }
  // A plain request carries no key; its D2 ticket, when it has one, only
  // names the user in the answer.
  const std::shared_ptr<const TestUser> found = users_table_.FindByD2(request.d2);
  Accept(connection, std::move(request), std::string(), found ? std::to_string(found->tiny_id) : "0");
}

// Both full-frame paths meet here, and the order matters: the peer address is filled in before
// Record so the record shows it, and the responder is attached afterwards so the recorded copy
// does not hold one.
void TestService::Accept(const std::shared_ptr<SsoConnection>& connection, SsoRequest request, std::string key,
                         const std::string& tiny_id_text) {
  request.peer_ipv4 = connection->peer_ipv4();
  request.peer_port = connection->peer_port();
  Record(request);
  request.responder = MakeResponder(connection, request, std::move(key), tiny_id_text);
  Dispatch(std::move(request));
}

// Copies what the answer needs out of the request, which may be gone when a handler answers late.
// The responder may be used from any thread: dispatch runs SendAnswer at once on the io_ thread
// and queues it from elsewhere. It holds a plain pointer to the service, so it must not be used
// after the service is destroyed.
SsoResponder TestService::MakeResponder(const std::shared_ptr<SsoConnection>& connection,
                                        const SsoRequest& request, std::string key, std::string tiny_id_text) {
  auto context = std::make_shared<AnswerContext>();
  context->connection = connection;
  context->encrypt_type = request.encrypt_type;
  context->key = std::move(key);
  context->tiny_id_text = std::move(tiny_id_text);
  context->sequence = request.sequence;
  context->command = request.command;
  return SsoResponder([this, context](SsoAnswer answer) {
    asio::dispatch(io_, [this, context, answer = std::move(answer)]() mutable {
      SendAnswer(context, std::move(answer));
    });
  });
}

void TestService::Dispatch(SsoRequest request) {
  // A HelloPush echo is exempt, since an overload answer to it would reach the client as another
  // push.
  if (overload_ && request.command != kHelloPushCommand) {
    request.responder.Answer(SsoAnswer{kOverloadCode, "server overload", {}});
    return;
  }
  SsoHandler handler;
  {
    // The handler is copied out and called without the lock. HandleConfigFetch, for one, takes
    // mutex_ itself and would deadlock if it were still held.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(request.command);
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) {
    request.responder.Answer(SsoAnswer{kUnknownCommandCode, "unknown command:" + request.command, {}});
    return;
  }
  std::optional<SsoAnswer> answer = handler(request);
  // No value means the handler has kept the responder to answer later, or that no answer is
  // wanted, as for a HelloPush.
  if (answer) request.responder.Answer(std::move(*answer));
}

// The delay is read once per answer, so a change does not touch timers already running. Answers
// can overtake each other that way: one waiting 50 ms is passed by the next if the delay is set to
// 0 meanwhile.
void TestService::AfterDelay(std::function<void()> write) {
  const int64_t delay = answer_delay_ms_;
  if (delay <= 0) {
    write();
    return;
  }
  auto timer = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(delay));
  // The handler holds the timer. Without that reference the timer would be destroyed on return,
  // which cancels the wait, and the answer would be lost.
  timer->async_wait([timer, write = std::move(write)](const asio::error_code& error) {
    if (!error) write();
  });
}

// An entry in held_answers_ is itself the switch, even while its list is empty. Turning it on
// twice keeps what was collected; turning it off sends the collected answers in the order they
// came.
void TestService::HoldAnswers(const std::string& command, bool on) {
  std::vector<std::pair<std::shared_ptr<AnswerContext>, SsoAnswer>> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = held_answers_.find(command);
    if (on) {
      if (found == held_answers_.end()) held_answers_[command];
      return;
    }
    if (found == held_answers_.end()) return;
    held = std::move(found->second);
    // Erased before sending, or SendAnswer would put the answers back on hold. The lock is
    // released before the dispatch as well, because that may run at once on this thread and
    // SendAnswer takes mutex_.
    held_answers_.erase(found);
  }
  asio::dispatch(io_, [this, held = std::move(held)]() mutable {
    for (auto& [context, answer] : held) SendAnswer(context, std::move(answer));
  });
}

// Zero means either that the command is not held or that no answer has come yet.
size_t TestService::held_answers(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = held_answers_.find(command);
  return found != held_answers_.end() ? found->second.size() : 0;
}

// Holding comes before the delay, so an answer that is released still waits out the delay set at
// that time.
void TestService::SendAnswer(const std::shared_ptr<AnswerContext>& context, SsoAnswer answer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto held = held_answers_.find(context->command);
    if (held != held_answers_.end()) {
      held->second.emplace_back(context, std::move(answer));
      return;
    }
  }
  AfterDelay([this, context, answer = std::move(answer)]() mutable { WriteAnswer(context, std::move(answer)); });
}

// The last step, on the io_ thread. Connection and stall are checked only now, so a fault set
// while the answer was held or delayed still takes effect. An answer dropped here is not counted
// in answers_sent_.
void TestService::WriteAnswer(const std::shared_ptr<AnswerContext>& context, SsoAnswer answer) {
  auto connection = context->connection.lock();
  if (!connection || !connection->open() || stall_) return;
  SsoResponseHead head;
  head.encrypt_type = context->encrypt_type;
  head.tiny_id_text = context->tiny_id_text;
  head.sequence = context->sequence;
  head.code = answer.code;
  head.message = answer.message;
  head.command = context->command;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    head.session_cookie = session_cookie_;
  }
  head.has_response_flags = answer.response_flags_field;
  // Sets the body to exactly kOversizeBodySize, padding or cutting it, and takes precedence over
  // compression. Compression needs the flags field in the head, as the client could not tell a
  // compressed body without it.
  if (oversize_answers_) {
    answer.body.resize(kOversizeBodySize, 'x');
  } else if ((answer.compress || compress_answers_) && head.has_response_flags) {
    answer.body = ServerSsoCodec::Compress(answer.body);
    head.response_flags |= ServerSsoCodec::kCompressedFlag;
  }
  std::string bytes;
  // Only a plain body can go apart, since an enciphered one is part of the ciphertext. The size is
  // taken after padding or compression: 65536 bytes go apart, 65535 go in one piece.
  if (head.encrypt_type == 0 && answer.body.size() >= kBodyApartSize) {
    // A large plain body goes out after its heads as it is, without copy.
    if (!ServerSsoCodec::EncodeResponseHead(head, answer.body.size(), &bytes)) return;
    // Both writes are made in the same turn of the io_ thread, so no other answer or push can come
    // between heads and body.
    connection->Write(std::move(bytes));
    connection->Write(std::move(answer.body));
  } else {
    if (!ServerSsoCodec::EncodeResponse(head, context->key, answer.body, &bytes)) return;
    connection->Write(std::move(bytes));
  }
  ++answers_sent_;
}

// A request that cannot be read is reported inside the body with code 6001, while the SSO code
// stays 0. Otherwise the full configuration is sent, whatever version the client says it has
// stored.
std::optional<SsoAnswer> TestService::HandleConfigFetch(const SsoRequest& request) {
  uint32_t app_id = 0;
  uint64_t stored_version = 0;
  if (!ServerBodies::ReadServerConfigRequest(request.body, &app_id, &stored_version)) {
    return SsoAnswer{0, "", ServerBodies::ServerConfig(6001, "decode pb failed", 0, 0, "", 0)};
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Lets a test see which version was handed out last; set under the same lock as the values sent.
  last_fetched_config_version_ = config_version_;
  return SsoAnswer{0, "",
                   ServerBodies::ServerConfig(0, "", app_id, config_version_, config_json_, config_expired_seconds_)};
}

// Pushes ----------------------------------------------------------------------

uint32_t TestService::Push(const std::string& command, std::string body) {
  const uint32_t sequence = NextPushSequence();
  asio::post(io_, [this, command, body = std::move(body), sequence] {
    const std::shared_ptr<const TestUser> shared = shared_user();
    const TestUser& u = *shared;
    SsoResponseHead head;
    head.encrypt_type = static_cast<uint8_t>(u.encrypt_type);
    head.tiny_id_text = std::to_string(u.tiny_id);
    head.sequence = sequence;
    head.command = command;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      head.session_cookie = session_cookie_;
    }
    std::string bytes;
    if (!ServerSsoCodec::EncodeResponse(head, ServerSsoCodec::KeyFor(head.encrypt_type, u.d2_key), body, &bytes)) {
      return;
    }
    for (auto& [id, connection] : connections_) connection->Write(bytes);
  });
  return sequence;
}

// Like Push, but for one connection and with the key of the named user. Both are looked up when
// the posted work runs; if either is missing the push is dropped, so a returned sequence does not
// prove that anything was sent.
uint32_t TestService::PushTo(uint64_t connection_id, const std::string& user_id, const std::string& command,
                             std::string body) {
  const uint32_t sequence = NextPushSequence();
  asio::post(io_, [this, connection_id, user_id, command, body = std::move(body), sequence] {
    const std::shared_ptr<const TestUser> user = users_table_.FindByUserId(user_id);
    auto it = connections_.find(connection_id);
    if (!user || it == connections_.end()) return;
    SsoResponseHead head;
    head.encrypt_type = static_cast<uint8_t>(user->encrypt_type);
    head.tiny_id_text = std::to_string(user->tiny_id);
    head.sequence = sequence;
    head.command = command;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      head.session_cookie = session_cookie_;
    }
    std::string bytes;
    if (ServerSsoCodec::EncodeResponse(head, ServerSsoCodec::KeyFor(head.encrypt_type, user->d2_key), body, &bytes)) {
      it->second->Write(std::move(bytes));
    }
  });
  return sequence;
}

uint32_t TestService::PushHello(std::string body) { return Push(kHelloPushCommand, std::move(body)); }

uint32_t TestService::PushOverload(const std::string& command, int32_t frozen_seconds, int32_t error_code,
                                   const std::string& error_message) {
  return Push(kOverloadPushCommand, ServerBodies::OverloadPush(command, frozen_seconds, error_code, error_message));
}

uint32_t TestService::PushIPList(const AddressListAnswer& list) {
  return Push(kIPListPushCommand, ServerBodies::AddressListFrame(list));
}

uint32_t TestService::PushServerConfig() {
  std::string body;
  {
    // Version, JSON and lifetime are read under one lock, so a SetServerConfig at the same time
    // cannot mix old and new values.
    std::lock_guard<std::mutex> lock(mutex_);
    body = ServerBodies::ServerConfig(0, "", user_->sdk_app_id, config_version_, config_json_,
                                      config_expired_seconds_);
  }
  return Push(kConfigPushCommand, std::move(body));
}

// The push is posted before the closing, and the io_ thread runs posted work in order, so each
// connection has the kick-out queued when it is told to close after writing.
void TestService::KickOut(std::string body) {
  Push(kKickOutCommand, std::move(body));
  asio::post(io_, [this] {
    auto connections = connections_;
    for (auto& [id, connection] : connections) connection->CloseWhenWritten();
  });
}

}  // namespace nerova::testing
