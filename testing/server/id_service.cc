/*
 * Answers ID conversion requests from a two-way directory held in a pair of maps. The constructor
 * seeds the directory and registers one lambda per command; the lambda hands the request body to
 * its Answer method, which looks the IDs up one by one and serializes the hits. The maps are
 * touched only under mutex_, while the fault switch and the counters are atomics outside it. Both
 * lambdas capture this, so the object must outlive their registration.
 */
#include "testing/server/id_service.h"

#include <memory>
#include <vector>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/pb_field_bytes.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The answer: result head, then one item per pair.
std::string Answer(uint32_t code, const std::string& message,
                   const std::vector<std::pair<std::string, uint64_t>>& pairs) {
  // The callers put this body into an SsoAnswer of code 0, so a failure shows only in the head's
  // field 1.
  PbFieldWriter writer;
  std::shared_ptr<PbFieldWriter> head = writer.AddMessage(1);
  head->AddUint32(1, code);
  head->AddString(2, message);
  for (const auto& [user_id, tiny_id] : pairs) {
    std::shared_ptr<PbFieldWriter> item = writer.AddMessage(2);
    item->AddString(3, user_id);
    item->AddUint64(4, tiny_id);
  }
  return PbFieldBytes(writer);
}

std::string IdServiceBadRequest() {
  return Answer(IDService::kBadRequestCode, "bad request", {});
}

}  // namespace

IDService::IDService(TestService* service) : service_(service) {
  TestUser self = service_->user();
  // Seeded before the handlers are registered, so the first request can already find this user. A
  // user without an ID would otherwise be stored under "".
  if (!self.user_id.empty()) AddUser(self.user_id, self.tiny_id);
  service_->RegisterHandler(kTinyIDToUserIDCommand, [this](const SsoRequest& request) {
    // Counted before the fault check, so a request answered with the fault raises both counters.
    ++tiny_id_requests_;
    if (tiny_id_failure_) {
      ++tiny_id_failures_;
      return std::optional<SsoAnswer>(SsoAnswer{0, "", Answer(kUnavailableCode, "directory unavailable", {})});
    }
    return std::optional<SsoAnswer>(SsoAnswer{0, "", AnswerTinyIDToUserID(request.body)});
  });
  // The fault switch is not consulted here: this direction keeps answering while the other one
  // fails.
  service_->RegisterHandler(kUserIDToTinyIDCommand, [this](const SsoRequest& request) {
    return std::optional<SsoAnswer>(SsoAnswer{0, "", AnswerUserIDToTinyID(request.body)});
  });
}

IDService::~IDService() {
  service_->UnregisterHandler(kTinyIDToUserIDCommand);
  service_->UnregisterHandler(kUserIDToTinyIDCommand);
}

void IDService::AddUser(const std::string& user_id, uint64_t tiny_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto old = tiny_by_user_.find(user_id);
  // Without this a changed user would resolve from both numbers: "bob" moved from 20002 to 20005
  // would still be found under 20002.
  if (old != tiny_by_user_.end()) user_by_tiny_.erase(old->second);
  tiny_by_user_[user_id] = tiny_id;
  user_by_tiny_[tiny_id] = user_id;
}

std::optional<uint64_t> IDService::FindTinyID(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tiny_by_user_.find(user_id);
  if (it == tiny_by_user_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> IDService::FindUserID(uint64_t tiny_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = user_by_tiny_.find(tiny_id);
  if (it == user_by_tiny_.end()) return std::nullopt;
  return it->second;
}

std::string IDService::AnswerTinyIDToUserID(const std::string& request_body) const {
  PbFieldReader request;
  if (!request.ParseFromArray(request_body.data(), request_body.size())) return IdServiceBadRequest();
  std::vector<std::pair<std::string, uint64_t>> pairs;
  const uint32_t count = request.GetRepeatedUint64Size(2);
  for (uint32_t i = 0; i < count; ++i) {
    // FindUserID locks mutex_ itself, so this loop must not hold it. A concurrent AddUser may
    // therefore show up between two IDs of one request.
    const uint64_t tiny_id = request.GetRepeatedUint64(2, i);
    // Repeats are kept: 20002, 7, 20002 with only 20002 known gives two items.
    if (std::optional<std::string> user_id = FindUserID(tiny_id)) pairs.emplace_back(*user_id, tiny_id);
  }
  return Answer(0, "", pairs);
}

std::string IDService::AnswerUserIDToTinyID(const std::string& request_body) const {
  PbFieldReader request;
  if (!request.ParseFromArray(request_body.data(), request_body.size())) return IdServiceBadRequest();
  std::vector<std::pair<std::string, uint64_t>> pairs;
  const int count = request.GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = request.GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    const std::string& user_id = item->GetString(3);
    if (std::optional<uint64_t> tiny_id = FindTinyID(user_id)) pairs.emplace_back(user_id, *tiny_id);
  }
  return Answer(0, "", pairs);
}

}  // namespace nerova::testing
