// SensitiveWordBodies: the bodies the test service reads and writes for the
// sensitive-word list command "im_msg_audit_mgr.get_local_wordsv2", written
// from the command's layout apart from the client's codec:
//   request: 1 uint64 cached version, 2 string device ID, 3 uint64 cursor;
//   answer page: 1 string key, 2 scenes {fields 1 to 8: 0 or 1}, 3 repeated
//   word {1 uint64 ID, 2 match type, 3 string word, 4 action, 5 string
//   replacement}, 4 uint64 1 on the last page, 5 uint64 next cursor,
//   7 uint64 list version; an error answer carries only 1000 {1 uint32
//   code, 2 string message}.
// Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_SENSITIVE_WORD_BODIES_H_
#define NEROVA_TESTING_SERVER_SENSITIVE_WORD_BODIES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/server/sensitive_word_request.h"
#include "testing/server/test_sensitive_word.h"

namespace nerova::testing {

class SensitiveWordBodies {
 public:
  SensitiveWordBodies() = delete;

  // |scene_bits|: bit n - 1 is written as field n of the scenes.
  static std::string Page(const std::string& key, uint32_t scene_bits, const std::vector<TestSensitiveWord>& words,
                          bool last_page, uint64_t next_cursor, uint64_t version);
  static std::string Error(uint32_t code, const std::string& message);
  // False when the body does not parse (an empty body reads as zeros).
  static bool ReadRequest(std::string_view body, SensitiveWordRequest* request);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SENSITIVE_WORD_BODIES_H_
