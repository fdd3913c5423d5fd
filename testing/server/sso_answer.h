// SsoAnswer: what a handler of the test service answers to one request:
// the error code and message of the response inner head and the body, with
// switches for the two shapes of the response that clients must read.
#ifndef NEROVA_TESTING_SERVER_SSO_ANSWER_H_
#define NEROVA_TESTING_SERVER_SSO_ANSWER_H_

#include <cstdint>
#include <string>

namespace nerova::testing {

struct SsoAnswer {
  int32_t code = 0;
  std::string message;
  std::string body;
  // zlib-compress the body and set bit 0 of response_flags.
  bool compress = false;
  // Write the optional response_flags field of the inner head (when false
  // the inner head ends after the session cookie and the body is plain).
  bool response_flags_field = true;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SSO_ANSWER_H_
