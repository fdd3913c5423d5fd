/*
 * Serves four message-reaction commands from an in-memory table keyed by message identity. A
 * registered handler counts the request under the mutex, releases it and then runs the matching
 * member function. Changes are checked against the user and the message first, applied under the
 * mutex, and pushed from a copy once the lock is gone. Statistics and user pages work on copies
 * taken through Reactions(), so answers are built without holding the lock.
 */
#include "testing/server/reaction_service.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "testing/server/ext_message_target.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Heads both a whole answer and each per-message entry of the statistics. The text is empty only
// for code 0.
PbWireWriter ReactionHead(uint32_t code) {
  PbWireWriter head;
  head.Varint(1, code);
  head.Bytes(2, code == 0 ? "" : "refused");
  return head;
}

// A refusal travels inside the body; the transport code stays 0 even when the reaction code is
// not.
SsoAnswer Answer(uint32_t code) {
  PbWireWriter answer;
  answer.Message(1, ReactionHead(code));
  return SsoAnswer{0, "", answer.Take()};
}

// Field 2 is the full total, while field 3 repeats for at most |shown| users: with 12 users and
// |shown| 10, the total says 12 and ten IDs follow.
PbWireWriter ReactionMessage(const std::string& id, const std::vector<uint64_t>& users, size_t shown) {
  PbWireWriter out;
  out.Bytes(1, id);
  out.Varint(2, users.size());
  for (size_t i = 0; i < users.size() && i < shown; ++i) out.Varint(3, users[i]);
  return out;
}

}  // namespace

ReactionService::ReactionService(TestService* service, MessageService* messages, MessagePushService* pushes)
    : service_(service), messages_(messages), pushes_(pushes) {
  Register(kAddCommand, &ReactionService::OnAdd);
  Register(kRemoveCommand, &ReactionService::OnRemove);
  Register(kStatisticsCommand, &ReactionService::OnStatistics);
  Register(kUsersCommand, &ReactionService::OnUsers);
}

ReactionService::~ReactionService() {
  // The handlers capture this object, so they must be gone before its members are.
  for (const char* command : {kAddCommand, kRemoveCommand, kStatisticsCommand, kUsersCommand}) {
    service_->UnregisterHandler(command);
  }
}

void ReactionService::Register(const char* command, SsoAnswer (ReactionService::*answer)(const SsoRequest&)) {
  service_->RegisterHandler(command, [this, answer](SsoRequest& request) {
    {
      // The lock must end before the member function runs: OnChange and Reactions() take mutex_
      // themselves, and a std::mutex cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[request.command];
    }
    return std::optional<SsoAnswer>((this->*answer)(request));
  });
}

size_t ReactionService::requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks up with find so that asking about a command never received gives 0 without adding an
  // entry.
  auto it = requests_.find(command);
  return it != requests_.end() ? it->second : 0;
}

std::vector<ReactionService::Reaction> ReactionService::Reactions(const std::string& identity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = reactions_.find(identity);
  return it != reactions_.end() ? it->second : std::vector<Reaction>();
}

// Replaces the whole list and pushes no notify.
void ReactionService::SetReactions(const std::string& identity, std::vector<Reaction> reactions) {
  std::lock_guard<std::mutex> lock(mutex_);
  reactions_[identity] = std::move(reactions);
}

std::string ReactionService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

// All refusals happen before the lock is taken, so a refused request leaves the table unchanged.
// What follows is an edit under the lock, then a push without it.
SsoAnswer ReactionService::OnChange(const SsoRequest& request, bool add) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  ExtWireKey key;
  if (!body.Parse(request.body) || !ExtMessageTarget::ReadKey(body, 1, 2, &key)) return Answer(kBadRequestCode);
  const std::string reaction_id = body.Text(3);
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  // The null test has to precede the tiny ID comparison, which reads the user.
  if (reaction_id.empty() || user == nullptr || body.Number(4) != user->tiny_id) return Answer(kBadRequestCode);
  TestMessage message;
  if (!ExtMessageTarget::Find(messages_, service_, user_id, key, &message)) return Answer(kNotFoundCode);
  // Copy of the reaction's users after the change; it outlives the lock so the notify can be built
  // outside it.
  std::vector<uint64_t> users;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Reaction>& list = reactions_[key.Identity()];
    auto reaction = std::find_if(list.begin(), list.end(), [&](const Reaction& r) { return r.first == reaction_id; });
    if (add) {
      // insert may move the list's storage, so the iterator it returns replaces the old one.
      // Appending keeps the order in which reactions were first given.
      if (reaction == list.end()) reaction = list.insert(list.end(), Reaction{reaction_id, {}});
      std::vector<uint64_t>& ids = reaction->second;
      // A repeated add returns here, before the push, so no notify goes out and no counter value
      // is used.
      if (std::find(ids.begin(), ids.end(), user->tiny_id) != ids.end()) return Answer(0);
      ids.push_back(user->tiny_id);
      users = ids;
    } else {
      if (reaction == list.end()) return Answer(0);
      std::vector<uint64_t>& ids = reaction->second;
      auto it = std::find(ids.begin(), ids.end(), user->tiny_id);
      if (it == ids.end()) return Answer(0);
      ids.erase(it);
      // Must be copied before the erase below, because |ids| lives inside the reaction being
      // erased. When the last user leaves, the copy is empty and the notify reports a total of 0.
      users = ids;
      if (ids.empty()) list.erase(reaction);
    }
  }
  PbWireWriter entry;
  ExtMessageTarget::WriteKey(&entry, 1, 2, key);
  entry.Message(3, ReactionMessage(reaction_id, users, kNotifiedUsers));
  PbWireWriter notify;
  notify.Message(1, entry);
  // The counter is atomic because it is raised outside the mutex; the first push uses 80001.
  ExtMessageTarget::Push(pushes_, messages_, service_, user_id, request.connection_id, message, kNotifySubType,
                         notify.Take(), ++counter_);
  return Answer(0);
}

SsoAnswer ReactionService::OnStatistics(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  if (!body.Parse(request.body)) return Answer(kBadRequestCode);
  const size_t shown = static_cast<size_t>(body.Number(3));
  std::vector<ExtWireKey> keys;
  // C2C keys are collected before group keys, and the entries come out in that order. Each entry
  // repeats its key, so it can be matched to the request.
  for (const PbWireReader& raw : body.Messages(1)) keys.push_back(ExtMessageTarget::ReadC2CKey(raw));
  for (const PbWireReader& raw : body.Messages(2)) keys.push_back(ExtMessageTarget::ReadGroupKey(raw));
  PbWireWriter answer;
  answer.Message(1, ReactionHead(0));
  for (const ExtWireKey& key : keys) {
    TestMessage message;
    const bool found = ExtMessageTarget::Find(messages_, service_, user_id, key, &message);
    PbWireWriter entry;
    // A message that is not found fails only its own entry; the head of the whole answer stays 0.
    entry.Message(1, ReactionHead(found ? 0 : kNotFoundCode));
    ExtMessageTarget::WriteKey(&entry, 2, 3, key);
    if (found) {
      for (const Reaction& reaction : Reactions(key.Identity())) {
        entry.Message(4, ReactionMessage(reaction.first, reaction.second, shown));
      }
    }
    answer.Message(2, entry);
  }
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer ReactionService::OnUsers(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  ExtWireKey key;
  if (!body.Parse(request.body) || !ExtMessageTarget::ReadKey(body, 1, 2, &key)) return Answer(kBadRequestCode);
  TestMessage message;
  if (!ExtMessageTarget::Find(messages_, service_, user_id, key, &message)) return Answer(kNotFoundCode);
  const std::string reaction_id = body.Text(3);
  const size_t cursor = static_cast<size_t>(body.Number(4));
  const size_t count = static_cast<size_t>(body.Number(5));
  std::vector<uint64_t> users;
  // An unknown reaction ID leaves |users| empty, which gives an empty page with next cursor 0, not
  // an error.
  for (const Reaction& reaction : Reactions(key.Identity())) {
    if (reaction.first == reaction_id) users = reaction.second;
  }
  PbWireWriter answer;
  answer.Message(1, ReactionHead(0));
  // The cursor is an index into the user list. With 25 users and a count of 10, cursor 0 ends at
  // 10 and returns 10 as the next cursor; cursor 20 ends at 25 and returns 0.
  const size_t end = std::min(users.size(), cursor + count);
  answer.Varint(2, end < users.size() ? end : 0);
  for (size_t i = cursor; i < end; ++i) answer.Varint(3, users[i]);
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
