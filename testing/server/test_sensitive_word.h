// TestSensitiveWord: one word of the test service's sensitive-word list, as
// an answer page carries it. Plain value.
#ifndef NEROVA_TESTING_SERVER_TEST_SENSITIVE_WORD_H_
#define NEROVA_TESTING_SERVER_TEST_SENSITIVE_WORD_H_

#include <cstdint>
#include <string>

namespace nerova::testing {

struct TestSensitiveWord {
  uint64_t id = 0;
  int32_t match_type = 1;  // 1 precise, 2 fuzzy
  std::string word;
  int32_t action = 1;  // 1 block, 2 replace
  std::string replacement;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_SENSITIVE_WORD_H_
