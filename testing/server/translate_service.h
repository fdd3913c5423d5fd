// TranslateService: the test service's side of translation and speech to
// text.
//
//   "im_open_translate.batch_trans_text": 1 repeated texts, 2 source
//     language (optional), 3 target language. Each text translates to
//     "<target>:<text>" unless it was named by DropText, whose translation
//     is left empty. Answer: 1 {1 code, 2 text}; 2 repeated translations;
//     5 request ID. No target language answers kBadRequestCode.
//   "im_open_speech.sentence_recognition": 1 language, 3 format, 4 URL.
//     A URL given to SetRecognition answers its text (2) and request ID
//     (3); another answers kNoSoundCode.
//
// The last request body of each command is kept for tests. Handlers run on
// the service's thread; every method may be called from any thread.
// Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_TRANSLATE_SERVICE_H_
#define NEROVA_TESTING_SERVER_TRANSLATE_SERVICE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class TestService;

class TranslateService {
 public:
  static constexpr char kTranslateCommand[] = "im_open_translate.batch_trans_text";
  static constexpr char kRecognitionCommand[] = "im_open_speech.sentence_recognition";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNoSoundCode = 30002;

  explicit TranslateService(TestService* service);
  TranslateService(const TranslateService&) = delete;
  TranslateService& operator=(const TranslateService&) = delete;
  ~TranslateService();

  void DropText(const std::string& text);
  void SetRecognition(const std::string& url, const std::string& text);
  // The body of the last request of |command| ("" before the first).
  std::string last_body(const std::string& command) const;

 private:
  SsoAnswer OnTranslate(const SsoRequest& request);
  SsoAnswer OnRecognition(const SsoRequest& request);

  TestService* const service_;
  mutable std::mutex mutex_;
  std::set<std::string> dropped_;                  // guarded by mutex_
  std::map<std::string, std::string> sounds_;      // guarded by mutex_
  std::map<std::string, std::string> last_bodies_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TRANSLATE_SERVICE_H_
