// TestService: the local service that plays the servers for tests and for
// the demo. It listens on ephemeral 127.0.0.1 ports only: an SSO port (long
// connections with their "OS.Hello" ping, and one-shot short connections)
// and an HTTP port (anycast address lists and HTTP DNS).
//
//   nerova::testing::TestService service;
//   ASSERT_TRUE(service.Start());
//   SystemConfig::GetInstance()->SetLoginUserTicket(service.MakeLoginTicket());
//   service.RegisterHandler("im_open_msg.msg_send", [](const SsoRequest& r) {
//     return SsoAnswer{0, "", "reply body"};
//   });
//   ... connect the client to 127.0.0.1:service.sso_port() ...
//
// The service runs on its own thread (one asio::io_context); handlers run
// there. Every public method may be called from any thread. The world holds
// a table of users (users()); the primary one (user(), SetUser) is the one
// the single-user helpers and Push speak for. A packet is known by its D2
// ticket, so each user of the table may talk on connections of its own.
//
// The login commands (ticket exchange, online, heartbeat, kick-out) are
// served by a LoginService (login_service.h) that registers its handlers
// here.
//
// A request of a command without a handler gets an error answer
// (kUnknownCommandCode), never silence. Requests that do not decode (bad
// frame, unknown D2 ticket, wrong key, tiny id mismatch) are counted and
// dropped. Faults are switched on and off at any time and apply to what
// arrives afterwards.
#ifndef NEROVA_TESTING_SERVER_TEST_SERVICE_H_
#define NEROVA_TESTING_SERVER_TEST_SERVICE_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/foundation/ticket/login_user_ticket.h"
#include "platform/base/scoped_refptr.h"
#include "testing/server/address_list_answer.h"
#include "testing/server/sso_answer.h"
#include "testing/server/sso_connection.h"
#include "testing/server/sso_request.h"
#include "testing/server/sso_stream_host.h"
#include "testing/server/test_user.h"
#include "testing/server/test_user_table.h"

namespace nerova::testing {

class QormSignatureHandlers;
class TestHttpService;
class TestObjectStore;
class TestQuicServer;

class TestService : private SsoConnectionHost, private SsoStreamHost {
 public:
  // The answer to a command without a handler.
  static constexpr int32_t kUnknownCommandCode = 1004;
  // The answer of every request while the overload fault is on.
  static constexpr int32_t kOverloadCode = -10114;
  // Body size of an answer under the oversize fault: above the 3 MiB a
  // client reads in one packet.
  static constexpr size_t kOversizeBodySize = (3u << 20) + 1024;

  static constexpr char kHelloCommand[] = "OS.Hello";
  static constexpr char kHelloPushCommand[] = "SSO.HelloPush";
  static constexpr char kOverloadPushCommand[] = "OverLoadPush.notify2";
  static constexpr char kIPListPushCommand[] = "ConfigPushSvc.PushReq";
  static constexpr char kConfigFetchCommand[] = "nerova_config_mgr.fetch_configv2";
  static constexpr char kConfigPushCommand[] = "nerova_config_mgr.push_config";
  static constexpr char kKickOutCommand[] = "im_open_status.stat_forceoffline";

  // Answers now (return the answer) or later (return nullopt and keep a
  // copy of request.responder). Runs on the service's thread. The request is
  // the handler's to take from (an echo may move its body into the answer).
  using SsoHandler = std::function<std::optional<SsoAnswer>(SsoRequest& request)>;

  // A world of one user with fresh random tickets and key.
  TestService();
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;
  ~TestService() override;

  // Binds the ports and starts the thread; false when a port cannot be
  // bound. Stop closes every connection and joins the thread (also done by
  // the destructor).
  bool Start();
  void Stop();

  uint16_t sso_port() const { return sso_port_; }
  // The QUIC side: a loopback UDP port whose streams carry the same packets
  // as the SSO port (its certificate is TestQuicCertificates::Default()'s).
  // It runs on the service's thread; each stream is one SSO connection of
  // the service (counted as accepted), fed without a socket.
  uint16_t quic_port() const;
  TestQuicServer& quic() { return *quic_; }
  // The anycast address list names the QUIC side alone, which tells clients
  // to use QUIC; false: the SSO port alone.
  // REQUIRES: started.
  void SetAddressListUsesQuic(bool use_quic);
  uint16_t http_port() const;
  // "http://127.0.0.1:<port>/anycast".
  std::string anycast_url() const;
  // "http://127.0.0.1:<port>/d?id=1": the client appends "&dn=<hex>".
  std::string http_dns_url() const;
  // The HTTP side, for its answers, status codes and counters.
  TestHttpService& http() { return *http_; }
  // The object store (its own HTTP port) and the object-storage signature
  // commands, registered at construction.
  TestObjectStore& object_store() { return *object_store_; }
  QormSignatureHandlers& qorm() { return *qorm_; }

  // The world. SetUser before Start (or while no request is in flight):
  // |user| replaces the primary user, in the table as well.
  TestUser user() const;
  void SetUser(TestUser user);
  // Every user the service knows, the primary one included.
  TestUserTable& users() { return users_table_; }
  // A ticket that the client's SystemConfig must hold to talk to the
  // service as the user.
  base::scoped_refptr<LoginUserTicket> MakeLoginTicket() const;
  // Session cookie written into every full answer (empty by default).
  void SetSessionCookie(std::string cookie);

  // Handler table keyed by the exact command text; registering again
  // replaces the handler. Built in: the configuration fetch, and
  // "SSO.HelloPush" (a client's echo of a HelloPush: recorded, unanswered).
  void RegisterHandler(const std::string& command, SsoHandler handler);
  void UnregisterHandler(const std::string& command);

  // Server configuration answered to "nerova_config_mgr.fetch_configv2".
  void SetServerConfig(uint64_t version, std::string json, uint32_t expired_seconds);

  // Pushes to every open connection, enciphered for the user with the
  // user's encrypt type and a sequence of the service's own, which is
  // returned.
  uint32_t Push(const std::string& command, std::string body);
  // Pushes to one connection, enciphered for the table's user |user_id|
  // (nothing is sent when the user or the connection is gone).
  uint32_t PushTo(uint64_t connection_id, const std::string& user_id, const std::string& command, std::string body);
  uint32_t PushHello(std::string body);
  uint32_t PushOverload(const std::string& command, int32_t frozen_seconds, int32_t error_code,
                        const std::string& error_message);
  uint32_t PushIPList(const AddressListAnswer& list);
  // The configuration set by SetServerConfig as "nerova_config_mgr.push_config".
  uint32_t PushServerConfig();
  // Pushes the kick-out command with |body|, then closes every connection
  // once that push is written.
  void KickOut(std::string body);

  // Faults.
  // Accept connections but read and answer nothing.
  void SetStall(bool on) { stall_ = on; }
  // Do not answer "OS.Hello".
  void SetDropPingReply(bool on) { drop_ping_reply_ = on; }
  // Reset (RST) every connection as soon as it is accepted.
  void SetResetOnAccept(bool on) { reset_on_accept_ = on; }
  // Reset every open connection now.
  void ResetConnections();
  // Answers (and ping replies) wait this long before they are written.
  void SetAnswerDelay(std::chrono::milliseconds delay) { answer_delay_ms_ = delay.count(); }
  // On: answers to |command| are kept unwritten (the request is handled as
  // ever, so what an answer says is fixed when it is made). Off: those kept
  // are written now, in the order they were made.
  void HoldAnswers(const std::string& command, bool on);
  // The answers to |command| kept unwritten now.
  size_t held_answers(const std::string& command) const;
  // Every answer's body is zlib-compressed (flag bit 0).
  void SetCompressAnswers(bool on) { compress_answers_ = on; }
  // Every answer's body is padded to kOversizeBodySize bytes.
  void SetOversizeAnswers(bool on) { oversize_answers_ = on; }
  // Every full request is answered kOverloadCode.
  void SetOverload(bool on) { overload_ = on; }
  // Keep the decoded requests for ReceivedRequests (on by default; at most
  // kMaxRecordedRequests are kept). A benchmark turns it off.
  void SetRecordRequests(bool on) { record_requests_ = on; }

  // Counters.
  size_t connections_accepted() const { return connections_accepted_; }
  size_t open_connections() const { return open_connections_; }
  // Frames received, light and full, decoded or not.
  size_t requests_seen() const { return requests_seen_; }
  size_t pings_seen() const { return pings_seen_; }
  size_t decode_failures() const { return decode_failures_; }
  size_t answers_sent() const { return answers_sent_; }
  size_t requests_for(const std::string& command) const;
  // The last kMaxRecordedRequests requests decoded, oldest first.
  static constexpr size_t kMaxRecordedRequests = 1000;
  std::vector<SsoRequest> ReceivedRequests() const;
  // The configuration version the last fetch sent (0 when none yet).
  uint64_t last_fetched_config_version() const { return last_fetched_config_version_; }

 private:
  struct AnswerContext;

  // SsoConnectionHost:
  void OnFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame) override;
  void OnConnectionClosed(const std::shared_ptr<SsoConnection>& connection) override;
  size_t BodyOffset(std::string_view frame_start, size_t frame_length) override;
  void OnFrameWithBody(const std::shared_ptr<SsoConnection>& connection, std::string_view heads, size_t frame_length,
                       std::string body) override;

  // SsoStreamHost:
  std::shared_ptr<SsoConnection> OpenStreamConnection(SsoConnection::Sink sink) override;

  void Accept();
  void OnLightFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame);
  // Counts a request frame; false when the service stalls (it then answers
  // nothing).
  bool CountFrame();
  void OnFullFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame);
  // A decoded full request: recorded, given its responder and dispatched.
  void Accept(const std::shared_ptr<SsoConnection>& connection, SsoRequest request, std::string key,
              const std::string& tiny_id_text);
  void Dispatch(SsoRequest request);
  SsoResponder MakeResponder(const std::shared_ptr<SsoConnection>& connection, const SsoRequest& request,
                             std::string key, std::string tiny_id_text);
  void SendAnswer(const std::shared_ptr<AnswerContext>& context, SsoAnswer answer);
  void WriteAnswer(const std::shared_ptr<AnswerContext>& context, SsoAnswer answer);
  // Runs |write| now or after the answer delay, on the service's thread.
  void AfterDelay(std::function<void()> write);
  void Record(const SsoRequest& request);
  std::shared_ptr<const TestUser> shared_user() const;
  std::optional<SsoAnswer> HandleConfigFetch(const SsoRequest& request);
  uint32_t NextPushSequence() { return push_sequence_.fetch_add(1) + 1; }

  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<uint16_t> sso_port_{0};
  bool started_ = false;
  std::unique_ptr<TestHttpService> http_;
  std::unique_ptr<TestObjectStore> object_store_;
  std::unique_ptr<QormSignatureHandlers> qorm_;
  std::unique_ptr<TestQuicServer> quic_;

  // Service thread only.
  std::map<uint64_t, std::shared_ptr<SsoConnection>> connections_;
  uint64_t next_connection_id_ = 0;

  mutable std::mutex mutex_;
  // Replaced whole by SetUser, so a request holds its user without a copy.
  std::shared_ptr<const TestUser> user_;            // guarded by mutex_
  TestUserTable users_table_;
  std::string session_cookie_;                      // guarded by mutex_
  std::map<std::string, SsoHandler> handlers_;      // guarded by mutex_
  std::map<std::string, size_t> command_counts_;    // guarded by mutex_
  // Commands whose answers are held, with the answers kept so far.
  std::map<std::string, std::vector<std::pair<std::shared_ptr<AnswerContext>, SsoAnswer>>>
      held_answers_;                                // guarded by mutex_
  std::vector<SsoRequest> recorded_;                // guarded by mutex_ (ring)
  size_t recorded_next_ = 0;                        // guarded by mutex_
  uint64_t config_version_ = 0;                     // guarded by mutex_
  std::string config_json_;                         // guarded by mutex_
  uint32_t config_expired_seconds_ = 0;             // guarded by mutex_

  std::atomic<bool> stall_{false};
  std::atomic<bool> drop_ping_reply_{false};
  std::atomic<bool> reset_on_accept_{false};
  std::atomic<int64_t> answer_delay_ms_{0};
  std::atomic<bool> compress_answers_{false};
  std::atomic<bool> oversize_answers_{false};
  std::atomic<bool> overload_{false};
  std::atomic<bool> record_requests_{true};

  std::atomic<size_t> connections_accepted_{0};
  std::atomic<size_t> open_connections_{0};
  std::atomic<size_t> requests_seen_{0};
  std::atomic<size_t> pings_seen_{0};
  std::atomic<size_t> decode_failures_{0};
  std::atomic<size_t> answers_sent_{0};
  std::atomic<uint64_t> last_fetched_config_version_{0};
  std::atomic<uint32_t> push_sequence_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_SERVICE_H_
