// AddressListAnswer: what the test service answers to an anycast address-
// list request, and what its recommended-address push carries. Unset
// optional fields are left out of the body, so a client's defaults apply.
#ifndef NEROVA_TESTING_SERVER_ADDRESS_LIST_ANSWER_H_
#define NEROVA_TESTING_SERVER_ADDRESS_LIST_ANSWER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/server/server_address.h"

namespace nerova::testing {

struct AddressListAnswer {
  std::vector<im::ServerAddress> tcp;   // field 2
  std::vector<im::ServerAddress> quic;  // field 7
  std::optional<uint32_t> cache_seconds;             // field 5
  std::optional<bool> force_use;                     // field 6
  std::optional<uint32_t> dual_socket_control_bits;  // field 8
};

// The fields of an anycast request frame as the service read them.
struct AddressListRequest {
  uint32_t version = 0;       // field 1 (20)
  std::string number;         // field 2
  uint32_t network_type = 0;  // field 4
  uint32_t app_id = 0;        // field 5
  uint32_t server_type = 0;   // field 7
  bool want_quic = false;     // field 8
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_ADDRESS_LIST_ANSWER_H_
