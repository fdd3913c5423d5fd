// ServerBodies: the protocol-buffer bodies the test service writes and
// reads for the transport's own commands and pushes: the server
// configuration answer (also its push), the overload push, and the framed
// address lists of the anycast service and the recommended-address push.
// Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_SERVER_BODIES_H_
#define NEROVA_TESTING_SERVER_SERVER_BODIES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "testing/server/address_list_answer.h"

namespace nerova::testing {

class ServerBodies {
 public:
  ServerBodies() = delete;

  // Configuration answer: 1 int32 code, 2 string message, 3 uint32 app id,
  // 4 uint64 version, 5 string JSON text, 6 uint32 seconds until the next
  // fetch.
  static std::string ServerConfig(int32_t code, const std::string& message, uint32_t app_id, uint64_t version,
                                  const std::string& json, uint32_t expired_seconds);
  // Configuration fetch request: 1 uint32 app id, 2 uint64 stored version.
  // False when the body does not parse (an empty body reads as zeros).
  static bool ReadServerConfigRequest(std::string_view body, uint32_t* app_id, uint64_t* version);

  // Overload push: 1 string command, 2 int32 frozen seconds, 3 int32 error
  // code, 4 string error message.
  static std::string OverloadPush(const std::string& command, int32_t frozen_seconds, int32_t error_code,
                                  const std::string& error_message);

  // Address-list frame: 0x02, u32 frame length, 8 zero bytes, body, 0x03.
  static std::string AddressListFrame(const AddressListAnswer& answer);
  // Reads an anycast request frame; false when the frame or body is bad.
  static bool ReadAddressListRequest(std::string_view frame, AddressListRequest* out);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SERVER_BODIES_H_
