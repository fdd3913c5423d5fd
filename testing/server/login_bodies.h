// LoginBodies: the protocol-buffer bodies of the login commands as the
// test service reads and writes them: the framed ticket exchange, the online
// and offline request ("im_open_status.stat_reg"), the heartbeat
// ("im_open_status.stat_hello"), and the kick-out push with its
// acknowledgement ("im_open_status.stat_forceoffline"). Frames are written
// with the service's own wire writer, fields by number.
//
// Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_LOGIN_BODIES_H_
#define NEROVA_TESTING_SERVER_LOGIN_BODIES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace nerova::testing {

// Frame head {2 command, 3 version} and body {1 {1 app id, 3 user id,
// 4 user signature, 6}, 2 online request}.
struct TicketRequest {
  uint32_t head_command = 0;
  uint32_t head_version = 0;
  uint32_t app_id = 0;
  std::string user_id;
  std::string user_sig;
  uint64_t field_6 = 0;
  std::string online_request;
};

// {1 online, 2..6, 7 device ID, 20 tiny ID, 22 device code, 24 version,
// 25 kick flag}.
struct OnlineRequest {
  bool online = false;
  uint32_t field_3 = 0;
  std::string device_id;
  bool has_tiny_id = false;
  uint64_t tiny_id = 0;
  uint32_t device_code = 0;
  std::string version;
  bool kick_flag = false;
};

// {1 {1 result}, 2 message, 3 server time, 6 client IP, 7 client port,
// 8 heartbeat interval, 9 custom status}.
struct OnlineAnswer {
  uint32_t result = 0;
  std::string message;
  uint32_t server_time = 0;
  // False: field 3 is left out (a server that sends no time).
  bool has_server_time = true;
  std::string client_ip;
  uint32_t client_port = 0;
  uint32_t heartbeat_interval = 0;
  std::string custom_status;
};

class LoginBodies {
 public:
  LoginBodies() = delete;

  // False when the frame or its head or body does not read.
  static bool ReadTicketRequest(std::string_view frame, TicketRequest* out);
  // The framed ticket answer: head {7 code, 8 message}; body {1 tiny ID,
  // 2 A2, 3 D2, 4 D2 key, 13 encrypt-type index}, written only for code 0.
  static std::string TicketAnswer(uint32_t code, const std::string& message, uint64_t tiny_id, const std::string& a2,
                                  const std::string& d2, const std::string& d2_key, uint32_t encrypt_index);
  // The network answer {1 transport package, 2 online answer}.
  static std::string TicketExchangeAnswer(const std::string& package, const std::string& online_answer);
  // The encrypt-type index of a packet encrypt type (1 TEA 0, 6 AES 1,
  // 4 SM4 ECB 2, 5 SM4 GCM 3).
  static uint32_t EncryptIndexOf(uint32_t encrypt_type);

  static bool ReadOnlineRequest(std::string_view body, OnlineRequest* out);
  static std::string WriteOnlineAnswer(const OnlineAnswer& answer);

  // Heartbeat {2 device ID, 11 device code, 13 version}.
  static bool ReadHeartbeat(std::string_view body, std::string* device_id, uint32_t* device_code);
  // {1 {1 result}, 2 message, 3 interval, 4 client IP, 5 client port}.
  static std::string HeartbeatAnswer(uint32_t result, const std::string& message, uint32_t interval,
                                     const std::string& client_ip, uint32_t client_port);

  // Push {1 value, 7 kick type, 8 {1 platform}}; acknowledgement {1 value,
  // 2 = 1}.
  static std::string KickoutPush(uint32_t value, uint32_t kick_type, uint32_t platform);
  static bool ReadKickoutAck(std::string_view body, uint32_t* value, uint32_t* field_2);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_LOGIN_BODIES_H_
