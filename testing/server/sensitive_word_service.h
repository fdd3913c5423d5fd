// SensitiveWordService: the test service's side of the sensitive-word list
// command "im_msg_audit_mgr.get_local_wordsv2". It holds one list (version,
// cache key, scene bits, words) and answers:
//  - a request for the list's own version (not 0) with one last page that
//    carries the key, the scenes and the version but no words;
//  - any other request with the page of words that starts at the request's
//    cursor (an index into the list), page_size words at most, the next
//    cursor and the last-page flag;
//  - every request, while an error is set, with that error (field 1000);
//  - a body that does not parse with the error 1 "bad request".
// Every request is recorded.
//
//   nerova::testing::SensitiveWordService words(&service);  // registers
//   words.SetList(3, "0123456789abcdef", 0x5, {{1, 1, "bad", 1, ""}});
//
// The handler runs on the service's thread; every public method may be
// called from any thread. Unregisters its handler when destroyed: destroy
// it after TestService::Stop, or while no request is in flight.
#ifndef NEROVA_TESTING_SERVER_SENSITIVE_WORD_SERVICE_H_
#define NEROVA_TESTING_SERVER_SENSITIVE_WORD_SERVICE_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/sensitive_word_bodies.h"

namespace nerova::testing {

class TestService;

class SensitiveWordService {
 public:
  static constexpr char kCommand[] = "im_msg_audit_mgr.get_local_wordsv2";
  static constexpr uint32_t kBadRequestCode = 1;

  explicit SensitiveWordService(TestService* service);
  SensitiveWordService(const SensitiveWordService&) = delete;
  SensitiveWordService& operator=(const SensitiveWordService&) = delete;
  ~SensitiveWordService();

  void SetList(uint64_t version, std::string key, uint32_t scene_bits, std::vector<TestSensitiveWord> words);
  // Words per page (at least 1; 100 by default).
  void SetPageSize(size_t words_per_page);
  // Answers every request with |code| and |message|; code 0 stops that.
  void SetError(uint32_t code, std::string message);

  std::vector<SensitiveWordRequest> requests() const;
  // The answer to one request body, as the handler sends it.
  std::string Answer(const std::string& request_body);

 private:
  TestService* const service_;
  mutable std::mutex mutex_;
  uint64_t version_ = 0;                          // guarded by mutex_
  std::string key_;                               // guarded by mutex_
  uint32_t scene_bits_ = 0;                       // guarded by mutex_
  std::vector<TestSensitiveWord> words_;          // guarded by mutex_
  size_t page_size_ = 100;                        // guarded by mutex_
  uint32_t error_code_ = 0;                       // guarded by mutex_
  std::string error_message_;                     // guarded by mutex_
  std::vector<SensitiveWordRequest> requests_;    // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SENSITIVE_WORD_SERVICE_H_
