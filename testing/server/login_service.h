// LoginService: the login side of the test service. It registers handlers
// on a TestService for the ticket exchange "velrun64.trans_emp_reg_online"
// (with a key pair of its own), the online and offline request
// "im_open_status.stat_reg", the heartbeat "im_open_status.stat_hello" and
// the acknowledgement of the kick-out push "im_open_status.stat_forceoffline",
// and it keeps the world's login state: which user is online on which
// device over which connection.
//
//   TestService service;
//   LoginService login(&service);
//   TestUser alice = login.AddUser("alice", "alice-sig");
//   ... give the client login.public_key_hex() as its custom server key ...
//
// Users live in the service's table (TestService::users()); the primary user
// of SetUser is in it too, with the signature "test_user_sig" unless set.
// A ticket exchange hands out the user's A2, D2, D2 key, tiny ID and encrypt
// type as the table holds them.
//
// Handlers run on the service's thread and share their state with this
// object; every public method may be called from any thread. Destroying the
// object unregisters its handlers (a handler already running finishes on the
// shared state). The service must outlive it.
#ifndef NEROVA_TESTING_SERVER_LOGIN_SERVICE_H_
#define NEROVA_TESTING_SERVER_LOGIN_SERVICE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testing/server/test_service.h"

namespace nerova::testing {

class LoginService {
 public:
  static constexpr char kTicketExchangeCommand[] = "velrun64.trans_emp_reg_online";
  static constexpr char kOnlineCommand[] = "im_open_status.stat_reg";
  static constexpr char kHeartbeatCommand[] = "im_open_status.stat_hello";
  static constexpr char kKickoutCommand[] = "im_open_status.stat_forceoffline";

  // SSO code of a transport package the service cannot read.
  static constexpr int32_t kBadPackageCode = 4001;
  // Ticket-answer head code of an unknown user, a wrong signature or app.
  static constexpr uint32_t kUserSigMismatchCode = 70003;
  // Answers to an expired user signature: SSO code (the transport reports
  // the signature expired) or the ticket answer's head code.
  static constexpr int32_t kUserSigExpiredSsoCode = -10003;
  static constexpr uint32_t kUserSigExpiredTicketCode = 70001;
  // Online and heartbeat result codes.
  static constexpr uint32_t kNoSessionCode = 1001;
  static constexpr uint32_t kReplacedCode = 1002;
  static constexpr uint32_t kBadRequestCode = 1;

  enum class ExpiredAnswer { kSsoCode, kTicketCode };

  struct Session {
    std::string user_id;
    std::string device_id;
    uint64_t connection_id = 0;
    // The device code the online request named.
    uint32_t device_code = 0;
  };
  struct KickoutAck {
    std::string user_id;  // empty when the packet named no known user
    uint32_t value = 0;
    uint32_t field_2 = 0;
  };
  struct OfflineRecord {
    std::string user_id;
    std::string device_id;
    bool kick_flag = false;
  };

  // A fresh key pair of the service's own.
  explicit LoginService(TestService* service);
  // The key pair of |private_key_hex| (e.g. kTestServerPrivateKeyHex, the
  // half of the built-in server key).
  LoginService(TestService* service, const std::string& private_key_hex);
  LoginService(const LoginService&) = delete;
  LoginService& operator=(const LoginService&) = delete;
  ~LoginService();

  // The public key as the client's server public key setting (98 hex
  // digits, uncompressed point).
  std::string public_key_hex() const;

  // Users: a new account (see TestUserTable::Add) of the primary user's app.
  TestUser AddUser(const std::string& user_id, const std::string& user_sig);
  // The next ticket exchanges of |user_id| are answered as expired.
  void SetUserSigExpired(const std::string& user_id, bool expired);
  void SetExpiredAnswer(ExpiredAnswer answer);

  // Ask every key-agreement login for the back-signature (reply 0xB4) first.
  void SetRequireBacksig(bool on);
  // Heartbeat interval (s) of online and heartbeat answers; 120 at start.
  void SetHeartbeatInterval(uint32_t seconds);
  void SetCustomStatus(const std::string& status);
  // Seconds added to the wall clock in online answers.
  void SetServerTimeOffset(int64_t seconds);
  // When on, online answers carry no server time (field 3 left out).
  void SetOmitServerTime(bool on);
  // When on, a user going online on one device kicks out (push) the user's
  // other devices, whose next online request is answered 1002.
  void SetSingleDevice(bool on);

  // Kicks |user_id| out of |device_id| (every device when empty): pushes
  // the kick-out to each of its sessions' connections and ends them.
  // Returns the push's field-1 value, which the acknowledgement echoes; 0
  // when the user had no matching session.
  uint32_t KickOut(const std::string& user_id, const std::string& device_id, uint32_t kick_type, uint32_t platform);

  std::vector<Session> Sessions() const;
  bool IsOnline(const std::string& user_id, const std::string& device_id) const;
  std::vector<KickoutAck> acks() const;
  std::vector<OfflineRecord> offlines() const;
  size_t ticket_exchanges() const;
  size_t heartbeats() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  TestService* const service_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_LOGIN_SERVICE_H_
