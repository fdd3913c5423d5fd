// RelationshipService: the user-status commands (see the header).
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/relationship_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Puts result code 0 in field 1 and appends the fields of |body| as they are, so callers number
// theirs from elsewhere. OnGetStatus uses 3 and 4; the other commands pass an empty writer.
SsoAnswer ServiceStatusOk(PbWireWriter* body) {
  PbWireWriter out;
  out.Varint(1, 0);
  return SsoAnswer{0, "", out.Take() + body->Take()};
}

SsoAnswer ServiceStatusBadRequest() {
  PbWireWriter answer;
  answer.Varint(1, 1);
  answer.Bytes(2, "bad request");
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

void RelationshipService::RegisterStatusCommands() {
  Register(kGetStatusCommand, &RelationshipService::OnGetStatus);
  Register(kSetCustomStatusCommand, &RelationshipService::OnSetCustomStatus);
  Register(kSubscribeStatusCommand, &RelationshipService::OnSubscribeStatus);
  Register(kUnsubscribeStatusCommand, &RelationshipService::OnUnsubscribeStatus);
}

// Setting the same state twice leaves the set unchanged, but the notice still goes out each time.
void RelationshipService::SetOnline(const std::string& user_id, bool online) {
  const uint64_t tiny_id = TinyOf(user_id);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (online) {
      online_.insert(tiny_id);
    } else {
      online_.erase(tiny_id);
    }
  }
  // The lock is released first, and the set already holds the new state when the notice is made.
  NoticeStatusChanged(tiny_id);
}

// A user without a custom status yields an empty string, which cannot be told apart from a status
// set to empty text.
std::string RelationshipService::CustomStatus(const std::string& user_id) const {
  const uint64_t tiny_id = TinyOf(user_id);
  std::lock_guard<std::mutex> lock(mu_);
  auto found = custom_statuses_.find(tiny_id);
  return found == custom_statuses_.end() ? std::string() : found->second;
}

// Copies the tiny IDs under the lock, then resolves them to user IDs after releasing it. An ID
// that belongs to no user is dropped, so the result can be smaller than the stored set.
std::set<std::string> RelationshipService::StatusSubscriptions(const std::string& owner) const {
  const uint64_t tiny_owner = TinyOf(owner);
  std::set<uint64_t> tiny_ids;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto found = status_subscriptions_.find(tiny_owner);
    if (found != status_subscriptions_.end()) tiny_ids = found->second;
  }
  std::set<std::string> out;
  for (uint64_t tiny_id : tiny_ids) {
    std::shared_ptr<const TestUser> user = service_->users().FindByTinyId(tiny_id);
    if (user != nullptr) out.insert(user->user_id);
  }
  return out;
}

std::vector<std::vector<uint64_t>> RelationshipService::status_requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return status_requests_;
}

SsoAnswer RelationshipService::OnGetStatus(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceStatusBadRequest();
  const std::vector<uint64_t> tiny_ids = body.Numbers(2);
  PbWireWriter answer;
  std::lock_guard<std::mutex> lock(mu_);
  // Records the IDs as asked, with unknown ones and repeats, before any lookup. A body that does
  // not parse never gets this far.
  status_requests_.push_back(tiny_ids);
  for (uint64_t tiny_id : tiny_ids) {
    // An unknown ID fails alone, not the whole request. Asking for one known and one unknown user
    // gives one status in field 3, one failure in field 4 and an overall code of 0.
    if (service_->users().FindByTinyId(tiny_id) == nullptr) {
      PbWireWriter failure;
      failure.Varint(1, tiny_id);
      failure.Varint(2, kNoSuchUserCode);
      failure.Bytes(3, "no such user");
      answer.Message(4, failure);
      continue;
    }
    PbWireWriter status;
    status.Varint(1, tiny_id);
    // Online is written as 1 and offline as 2. A user that was never passed to SetOnline is not in
    // the set and so counts as offline.
    status.Varint(2, online_.count(tiny_id) ? 1 : 2);
    status.Varint(3, 1700000000);
    // operator[] stores an empty status for a user that had none, which is why the lock has to
    // cover this loop too.
    status.Bytes(4, custom_statuses_[tiny_id]);
    answer.Message(3, status);
  }
  return ServiceStatusOk(&answer);
}

SsoAnswer RelationshipService::OnSetCustomStatus(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceStatusBadRequest();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Replaces the earlier status; nothing is merged.
    custom_statuses_[requester] = body.Text(2);
  }
  // Called with mu_ released, after the new text is stored.
  NoticeStatusChanged(requester);
  PbWireWriter answer;
  return ServiceStatusOk(&answer);
}

SsoAnswer RelationshipService::OnSubscribeStatus(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceStatusBadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  // The set ignores repeats, and IDs are stored without checking that a user exists;
  // StatusSubscriptions filters those out when read. With no IDs the loop does not run and no
  // entry is created.
  for (uint64_t tiny_id : body.Numbers(2)) status_subscriptions_[requester].insert(tiny_id);
  PbWireWriter answer;
  return ServiceStatusOk(&answer);
}

SsoAnswer RelationshipService::OnUnsubscribeStatus(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceStatusBadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  // A 1 in field 3 drops the requester's whole set and ignores the IDs in field 2. Any other value
  // removes just the listed IDs, and one that was not subscribed is passed over without an error.
  if (body.Number(3) == 1) {
    status_subscriptions_.erase(requester);
  } else {
    for (uint64_t tiny_id : body.Numbers(2)) status_subscriptions_[requester].erase(tiny_id);
  }
  PbWireWriter answer;
  return ServiceStatusOk(&answer);
}

}  // namespace nerova::testing
