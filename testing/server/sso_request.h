// SsoRequest: one request as the test service decoded it from the wire
// (full packet: outer head, inner head and body; light packet: the light
// head), with the responder that answers it. Handlers receive it on the
// service's thread; copies may go anywhere.
#ifndef NEROVA_TESTING_SERVER_SSO_REQUEST_H_
#define NEROVA_TESTING_SERVER_SSO_REQUEST_H_

#include <array>
#include <cstdint>
#include <string>

#include "testing/server/sso_responder.h"

namespace nerova::testing {

struct SsoRequest {
  // Which accepted connection it came on (1 for the first).
  uint64_t connection_id = 0;
  // The client's address as the service saw it (IPv4 in host order; 0 for
  // another family).
  uint32_t peer_ipv4 = 0;
  uint16_t peer_port = 0;
  bool is_light = false;
  uint32_t sequence = 0;
  std::string command;
  std::string body;

  // Outer head (full packets).
  uint32_t leading = 0;
  uint8_t encrypt_type = 0;
  std::string d2;
  uint8_t fixed_20 = 0;
  std::string tiny_id_text;
  std::string outer_reserved_text;
  uint32_t head_flags = 0;
  std::string sdk_version;
  std::array<uint8_t, 16> tag{};

  // Inner head (full packets).
  uint32_t qul_app_id = 0;
  uint32_t sdk_app_id = 0;
  uint8_t network_type = 0;
  std::string a2;
  std::string session_cookie;
  std::string device_id;
  std::string inner_reserved_text;
  std::string trailer;

  // Light head (light packets).
  uint32_t light_version = 0;
  std::string extra_text;
  uint32_t client_ip = 0;

  // Answers this request; see SsoResponder.
  SsoResponder responder;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SSO_REQUEST_H_
