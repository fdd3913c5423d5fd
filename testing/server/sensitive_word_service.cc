/*
 * Serves a word list from memory, one page per request. The constructor registers a handler that
 * hands each request body to Answer, which picks an error, an empty page or a slice of words_. The
 * setters and Answer take the same mutex, so one answer never mixes two lists.
 */
#include "testing/server/sensitive_word_service.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "testing/server/test_service.h"

namespace nerova::testing {

SensitiveWordService::SensitiveWordService(TestService* service) : service_(service) {
  service_->RegisterHandler(kCommand, [this](const SsoRequest& request) {
    return std::optional<SsoAnswer>(SsoAnswer{0, "", Answer(request.body)});
  });
}

SensitiveWordService::~SensitiveWordService() { service_->UnregisterHandler(kCommand); }

void SensitiveWordService::SetList(uint64_t version, std::string key, uint32_t scene_bits,
                                   std::vector<TestSensitiveWord> words) {
  std::lock_guard<std::mutex> lock(mutex_);
  version_ = version;
  key_ = std::move(key);
  scene_bits_ = scene_bits;
  words_ = std::move(words);
}

void SensitiveWordService::SetPageSize(size_t words_per_page) {
  std::lock_guard<std::mutex> lock(mutex_);
  // With 0 words per page, end would equal begin and the next cursor would never move forward.
  page_size_ = std::max<size_t>(words_per_page, 1);
}

void SensitiveWordService::SetError(uint32_t code, std::string message) {
  std::lock_guard<std::mutex> lock(mutex_);
  error_code_ = code;
  error_message_ = std::move(message);
}

std::vector<SensitiveWordRequest> SensitiveWordService::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::string SensitiveWordService::Answer(const std::string& request_body) {
  SensitiveWordRequest request;
  // Parsing comes before the lock, the recording and the error check, so an unparsable body gets
  // this answer even while an error is set.
  if (!SensitiveWordBodies::ReadRequest(request_body, &request)) {
    return SensitiveWordBodies::Error(kBadRequestCode, "bad request");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (error_code_ != 0) return SensitiveWordBodies::Error(error_code_, error_message_);
  // Version 0 never counts as a match, so a request with version 0 is given words even when the
  // list's version is 0.
  if (version_ != 0 && request.version == version_) {
    return SensitiveWordBodies::Page(key_, scene_bits_, {}, true, 0, version_);
  }
  // A cursor past the end is clamped and yields an empty last page. With 250 words and pages of
  // 100, cursor 200 gives begin 200 and end 250: fifty words, next cursor 250, last page.
  const size_t begin = std::min<uint64_t>(request.cursor, words_.size());
  const size_t end = std::min(begin + page_size_, words_.size());
  std::vector<TestSensitiveWord> page(words_.begin() + static_cast<std::ptrdiff_t>(begin),
                                      words_.begin() + static_cast<std::ptrdiff_t>(end));
  return SensitiveWordBodies::Page(key_, scene_bits_, page, end == words_.size(), end, version_);
}

}  // namespace nerova::testing
