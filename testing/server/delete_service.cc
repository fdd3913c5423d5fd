/*
 * Answers delete and clear requests in a test messaging service, changing only what the requesting
 * user sees of a conversation. The constructor binds the command names to three handlers. Each
 * handler first gives way to a configured failure, then finds the user by the request's D2, parses
 * the body and checks ownership before it changes anything. C2C removals go to the message store,
 * while group removals are recorded here per user and group for callers to read back. The mutex
 * guards the failure and those group records; Failing releases it before a handler locks it again.
 */
#include "testing/server/delete_service.h"

#include <memory>
#include <optional>
#include <vector>

#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

constexpr uint64_t kC2C = 1;
constexpr char kTopicMark[] = "@TOPIC#_";

// The code of a refusal travels in the head inside the body; the outer SsoAnswer is built the same
// way for refusals and for success.
SsoAnswer HeadAnswer(uint32_t code, const std::string& text) {
  PbWireWriter head;
  head.Varint(1, code);
  head.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(1, head);
  return SsoAnswer{0, "", answer.Take()};
}

// The clear commands answer with a flat body instead of a nested head, so OnClear cannot share
// HeadAnswer.
SsoAnswer ClearAnswer(uint32_t code, const std::string& text) {
  PbWireWriter answer;
  answer.Varint(1001, code);
  answer.Bytes(1002, text);
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

DeleteService::DeleteService(TestService* service, MessageService* messages)
    : service_(service), messages_(messages) {
  Register(kC2CDeleteCommand, &DeleteService::OnC2CDelete);
  Register(kGroupDeleteCommand, &DeleteService::OnGroupDelete);
  Register(kCommunityDeleteCommand, &DeleteService::OnGroupDelete);
  Register(kClearCommand, &DeleteService::OnClear);
  Register(kTopicClearCommand, &DeleteService::OnClear);
}

DeleteService::~DeleteService() {
  // The registered callbacks capture this, so every command registered in the constructor must be
  // listed here too, or its callback would outlive the object.
  for (const char* command :
       {kC2CDeleteCommand, kGroupDeleteCommand, kCommunityDeleteCommand, kClearCommand, kTopicClearCommand}) {
    service_->UnregisterHandler(command);
  }
}

void DeleteService::Register(const char* command, SsoAnswer (DeleteService::*answer)(const SsoRequest&)) {
  service_->RegisterHandler(command, [this, answer](SsoRequest& request) {
    ++requests_;
    return std::optional<SsoAnswer>((this->*answer)(request));
  });
}

void DeleteService::SetFailure(uint32_t code, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  failure_ = {code, text};
}

// Copies the failure out under the lock, so the caller can build its answer without holding it. A
// code of 0 means that none is set, and |answer| is then left untouched.
bool DeleteService::Failing(Answer* answer) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.first == 0) return false;
  *answer = failure_;
  return true;
}

std::set<uint64_t> DeleteService::DeletedGroupSequences(const std::string& user_id,
                                                        const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = group_deleted_.find({user_id, group_id});
  return it == group_deleted_.end() ? std::set<uint64_t>() : it->second;
}

uint64_t DeleteService::GroupClearedAt(const std::string& user_id, const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = group_cleared_.find({user_id, group_id});
  return it == group_cleared_.end() ? 0 : it->second;
}

// An unknown D2 gives an empty ID; the handlers refuse with kBadRequestCode when looking that ID
// up finds no user.
std::string DeleteService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

SsoAnswer DeleteService::OnC2CDelete(const SsoRequest& request) {
  Answer failure;
  if (Failing(&failure)) return HeadAnswer(failure.first, failure.second);
  const std::string user_id = UserOf(request);
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  PbWireReader body;
  if (user == nullptr || !body.Parse(request.body)) return HeadAnswer(kBadRequestCode, "bad request");
  // Keys are collected first and deleted only once the whole list has passed, so a foreign entry
  // in the middle cannot leave the delete half done.
  std::vector<TestMessageKey> keys;
  for (const PbWireReader& entry : body.Messages(1)) {
    TestMessageKey key;
    key.sender_tiny_id = entry.Number(1);
    key.receiver_tiny_id = entry.Number(2);
    key.sequence = static_cast<uint32_t>(entry.Number(3));
    key.random = static_cast<uint32_t>(entry.Number(4));
    // Only the user's own conversations: a message between two others is
    // not the user's to delete.
    if (key.sender_tiny_id != user->tiny_id && key.receiver_tiny_id != user->tiny_id) {
      return HeadAnswer(kNotOwnCode, "not a message of this user");
    }
    keys.push_back(key);
  }
  if (keys.empty()) return HeadAnswer(kBadRequestCode, "bad request");
  for (const TestMessageKey& key : keys) messages_->store().DeleteC2CFor(user_id, key);
  return HeadAnswer(0, "");
}

SsoAnswer DeleteService::OnGroupDelete(const SsoRequest& request) {
  Answer failure;
  if (Failing(&failure)) return HeadAnswer(failure.first, failure.second);
  const std::string user_id = UserOf(request);
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  PbWireReader body;
  if (user == nullptr || !body.Parse(request.body) || body.Number(1) != 2) {
    return HeadAnswer(kBadRequestCode, "bad request");
  }
  std::optional<PbWireReader> group = body.Message(3);
  if (!group) return HeadAnswer(kBadRequestCode, "bad request");
  // A topic has its own record: when a topic ID is present, both the membership check and the
  // deleted set use it in place of the group ID.
  const std::string topic = group->Text(4);
  const std::string group_id = topic.empty() ? group->Text(1) : topic;
  if (group->Number(3) != user->tiny_id || !messages_->groups().IsMember(group_id, user_id)) {
    return HeadAnswer(kNotOwnCode, "not a group of this user");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<uint64_t>& deleted = group_deleted_[{user_id, group_id}];
  // Sequences are recorded without being looked up in the store. The set absorbs repeats, and an
  // empty list still succeeds.
  for (uint64_t sequence : group->Numbers(2)) deleted.insert(sequence);
  return HeadAnswer(0, "");
}

SsoAnswer DeleteService::OnClear(const SsoRequest& request) {
  Answer failure;
  if (Failing(&failure)) return ClearAnswer(failure.first, failure.second);
  const Answer answer = Clear(UserOf(request), request.body);
  return ClearAnswer(answer.first, answer.second);
}

// Decides the code and text only and leaves the encoding to OnClear; {0, ""} means success.
DeleteService::Answer DeleteService::Clear(const std::string& user_id, const std::string& bytes) {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  PbWireReader body;
  if (user == nullptr || !body.Parse(bytes)) return {kBadRequestCode, "bad request"};
  if (body.Number(1) != user->tiny_id) return {kNotOwnCode, "not this user's history"};
  if (body.Number(2) == kC2C) {
    // The two kinds of clear must not be mixed: a C2C clear needs a nonzero peer and no group or
    // topic field, and a group clear below refuses a peer field.
    if (body.Has(4) || body.Has(5) || body.Number(3) == 0) return {kBadRequestCode, "bad request"};
    messages_->store().ClearC2CFor(user_id, body.Number(3));
    return {0, ""};
  }
  if (body.Has(3)) return {kBadRequestCode, "bad request"};
  const std::string topic = body.Text(5);
  const std::string group_id = topic.empty() ? body.Text(4) : topic;
  // Searching backwards from position 0 makes this a prefix test. With group "g1", topic
  // "g1@TOPIC#_5" passes and "g2@TOPIC#_5" is refused.
  if (!topic.empty() && topic.rfind(body.Text(4) + kTopicMark, 0) != 0) return {kBadRequestCode, "bad request"};
  if (!messages_->groups().IsMember(group_id, user_id)) return {kNotOwnCode, "not a group of this user"};
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a mark is kept and no message is removed: if the latest sequence is 42, GroupClearedAt
  // returns 42 until another clear overwrites it.
  group_cleared_[{user_id, group_id}] = messages_->store().GroupLatestSequence(group_id);
  return {0, ""};
}

}  // namespace nerova::testing
