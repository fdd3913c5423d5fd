// SensitiveWordRequest: a sensitive-word list request as the test service
// read it. Plain value.
#ifndef NEROVA_TESTING_SERVER_SENSITIVE_WORD_REQUEST_H_
#define NEROVA_TESTING_SERVER_SENSITIVE_WORD_REQUEST_H_

#include <cstdint>
#include <string>

namespace nerova::testing {

struct SensitiveWordRequest {
  uint64_t version = 0;
  std::string device_id;
  uint64_t cursor = 0;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SENSITIVE_WORD_REQUEST_H_
