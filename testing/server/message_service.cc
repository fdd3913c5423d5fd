/*
 * Answers the clients' message commands: sends, synchronisation, history fetches, removals and
 * relay buffers. Each handler reads the request body and writes an answer body, and refusals
 * travel as codes inside that body while the SSO code stays 0. AnswerSend is the path that writes
 * client messages to store_ and then calls stored_listener_, from which deliveries start; the sync
 * and history answers read the same store. The mutex covers injected failures, send counts, relay
 * buffers and first group answers, and is not held during store or listener calls.
 */
#include "testing/server/message_service.h"

#include <algorithm>
#include <cstddef>
#include <charconv>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Used both ways: in a request it means the client wants no further page, in an answer that no
// page follows this one.
constexpr int32_t kFlagFinished = 2;
// The synchronisation mode of a request: 0 full (after login), 1 incremental.
constexpr uint32_t kModeFull = 0;
// AnswerC2CCloud takes a direction other than these three as newer from a point.
constexpr int32_t kDirectionOlderFromPoint = 2;
constexpr int32_t kDirectionOlderInRange = 6;
constexpr int32_t kDirectionNewerInRange = 7;
constexpr uint32_t kGroupAllFetched = 2;

// The cookie is the decimal position that AnswerSync wrote as next, so "40" gives 40. An empty
// cookie, one that does not start with a digit, or one too large for size_t leaves 0, which starts
// from the beginning.
size_t ParseCookie(const std::string& cookie) {
  size_t value = 0;
  std::from_chars(cookie.data(), cookie.data() + cookie.size(), value);
  return value;
}

bool SamePosition(const TestMessage& m, const TestCloudRequest& request) {
  return static_cast<uint32_t>(m.sequence) == request.position_sequence && m.random == request.position_random &&
         m.server_time == request.position_time;
}

}  // namespace

MessageService::MessageService(TestService* service) : service_(service) {
  Register(kC2CSendCommand, &MessageService::OnSend);
  Register(kGroupSendCommand, &MessageService::OnGroupSend);
  Register(kCommunitySendCommand, &MessageService::OnGroupSend);
  Register(kSyncCommand, &MessageService::OnSync);
  Register(kRelayUploadCommand, &MessageService::OnRelayUpload);
  Register(kC2CCloudCommand, &MessageService::OnC2CCloud);
  Register(kGroupGetCommand, &MessageService::OnGroupGet);
  Register(kCommunityGetCommand, &MessageService::OnGroupGet);
  Register(kRemoveCommand, &MessageService::OnRemove);
  Register(kRelayDownloadCommand, &MessageService::OnRelayDownload);
}

MessageService::~MessageService() {
  for (const char* command : {kC2CSendCommand, kGroupSendCommand, kCommunitySendCommand, kSyncCommand, kRelayUploadCommand,
                              kC2CCloudCommand, kGroupGetCommand, kCommunityGetCommand, kRemoveCommand,
                              kRelayDownloadCommand}) {
    service_->UnregisterHandler(command);
  }
}

void MessageService::Register(const char* command, std::string (MessageService::*answer)(const SsoRequest&)) {
  const bool send = answer == &MessageService::OnSend || answer == &MessageService::OnGroupSend;
  service_->RegisterHandler(command, [this, answer, send](SsoRequest& request) {
    std::string body = (this->*answer)(request);
    // A lost answer: the send took effect, its sender never hears.
    size_t drops = drop_send_answers_.load();
    // Claims one drop per send without a lock. A failed exchange reloads drops, and the loop ends
    // either on a claim, with drops still above 0, or when none are left. With one drop and two
    // sends at once, one takes 1 to 0 and loses its answer; the other reloads 0 and answers.
    while (send && drops > 0 && !drop_send_answers_.compare_exchange_weak(drops, drops - 1)) {
    }
    if (send && drops > 0) return std::optional<SsoAnswer>();
    return std::optional<SsoAnswer>(SsoAnswer{0, "", std::move(body)});
  });
}

MessageService::SendCounts MessageService::SendCountsOf(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = send_counts_.find(user_id);
  return it != send_counts_.end() ? it->second : SendCounts();
}

// The user comes from the request's D2 ticket, not from its body; an unknown ticket gives an empty
// ID.
std::string MessageService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

std::string MessageService::OnSend(const SsoRequest& request) { return AnswerSend(UserOf(request), request.body, false); }

std::string MessageService::OnGroupSend(const SsoRequest& request) {
  return AnswerSend(UserOf(request), request.body, true);
}

std::string MessageService::OnSync(const SsoRequest& request) { return AnswerSync(UserOf(request), request.body); }

std::string MessageService::OnC2CCloud(const SsoRequest& request) {
  return AnswerC2CCloud(UserOf(request), request.body);
}

std::string MessageService::OnGroupGet(const SsoRequest& request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (group_get_failure_code_ != 0) {
      return MessageBodies::GroupAnswer(group_get_failure_code_, group_get_failure_text_, {}, 0, 0, 0, {});
    }
  }
  // A known group's messages are for its members only.
  TestGroupRequest asked;
  // Only a group in the table is checked for membership. A group it does not hold goes on to the
  // store lookup, and a body that does not parse goes on to AnswerGroupGet, which writes the
  // error.
  if (MessageBodies::ReadGroupRequest(request.body, &asked) && groups_.HasGroup(asked.group_id) &&
      !groups_.IsMember(asked.group_id, UserOf(request))) {
    return MessageBodies::GroupAnswer(kNotMemberCode, "not group member", {}, 0, 0, 0, {});
  }
  return AnswerGroupGet(request.body);
}

std::string MessageService::OnRemove(const SsoRequest& request) { return AnswerRemove(UserOf(request), request.body); }

std::string MessageService::AnswerRemove(const std::string& user_id, const std::string& body) {
  // Counted before the checks, so refused requests are included.
  ++remove_requests_;
  PbWireReader request;
  PbWireWriter head;
  if (user_id.empty() || !request.Parse(body) || !request.Has(1)) {
    head.Varint(1, kBadRequestCode);
    head.Bytes(2, "bad request");
  } else {
    std::vector<TestMessageKey> keys;
    for (const PbWireReader& entry : request.Messages(1)) {
      TestMessageKey key;
      key.sender_tiny_id = entry.Number(1);
      key.receiver_tiny_id = entry.Number(2);
      key.sequence = static_cast<uint32_t>(entry.Number(3));
      key.random = static_cast<uint32_t>(entry.Number(4));
      key.group_id = entry.Text(5);
      keys.push_back(std::move(key));
    }
    store_.RemoveFromSync(user_id, keys);
    head.Varint(1, 0);
  }
  PbWireWriter answer;
  answer.Message(1, head);
  return answer.Take();
}

uint32_t MessageService::Now() const {
  // Read once, so the test and the returned value agree even if the setting changes in between. 0
  // means the system clock.
  const uint32_t fixed = server_time_;
  return fixed != 0 ? fixed : static_cast<uint32_t>(std::time(nullptr));
}

// A code other than 0 refuses sends of both kinds before they are parsed, stored or delivered; 0
// lifts the failure.
void MessageService::SetSendFailure(uint32_t code, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  failure_code_ = code;
  failure_text_ = text;
}

void MessageService::SetGroupGetFailure(uint32_t code, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  group_get_failure_code_ = code;
  group_get_failure_text_ = text;
}

// An empty result stands for an unknown key as well as for a buffer kept empty; OnRelayDownload
// tells the two apart.
std::string MessageService::RelayBuffer(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = relay_buffers_.find(key);
  return it != relay_buffers_.end() ? it->second : std::string();
}

void MessageService::KeepRelayBuffer(const std::string& key, const std::string& buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  relay_buffers_[key] = buffer;
}

size_t MessageService::relay_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return relay_buffers_.size();
}

std::string MessageService::OnRelayUpload(const SsoRequest& request) {
  PbWireReader reader;
  PbWireWriter answer;
  if (!reader.Parse(request.body) || reader.Text(1).empty()) {
    answer.Varint(1, kBadRequestCode);
    answer.Bytes(2, "bad request");
    return answer.Take();
  }
  std::string key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered by the buffers already kept, those from KeepRelayBuffer included: with two kept,
    // the next key is "relay-3". Counting and inserting under one lock keeps two simultaneous
    // uploads from taking the same number.
    key = "relay-" + std::to_string(relay_buffers_.size() + 1);
    relay_buffers_[key] = reader.Text(1);
  }
  answer.Varint(1, 0);
  answer.Bytes(3, key);
  answer.Bytes(4, "json-" + key);
  return answer.Take();
}

std::string MessageService::OnRelayDownload(const SsoRequest& request) {
  PbWireReader reader;
  PbWireWriter answer;
  std::string buffer;
  bool found = false;
  if (reader.Parse(request.body)) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = relay_buffers_.find(reader.Text(1));
    found = it != relay_buffers_.end();
    if (found) buffer = it->second;
  }
  // A key kept with an empty list answers that empty list; an unknown key is
  // an error.
  if (!found) {
    answer.Varint(1, kBadRequestCode);
    answer.Bytes(2, "no such relay key");
    return answer.Take();
  }
  answer.Varint(1, 0);
  answer.Bytes(3, buffer);
  return answer.Take();
}

// The order of the steps matters. An injected failure comes first, then parsing, then the search
// for an earlier copy, and only then the group, membership and receiver checks. A retry therefore
// gets its original result even if the sender has left the group since, and nothing is stored
// until the checks have passed.
std::string MessageService::AnswerSend(const std::string& user_id, const std::string& body, bool group) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_code_ != 0) {
      return group ? MessageBodies::GroupSendAnswer(failure_code_, failure_text_, 0, 0, {}, 0)
                   : MessageBodies::C2CSendAnswer(failure_code_, failure_text_, 0);
    }
  }
  PbWireReader request;
  TestMessage message;
  if (!request.Parse(body) || !MessageBodies::ReadSentMessage(request.Text(1), &message) ||
      message.is_group() != group) {
    return group ? MessageBodies::GroupSendAnswer(kBadRequestCode, "bad request", 0, 0, {}, 0)
                 : MessageBodies::C2CSendAnswer(kBadRequestCode, "bad request", 0);
  }
  // The sender is who the ticket says, whatever the message claims.
  std::shared_ptr<const TestUser> sender = service_->users().FindByUserId(user_id);
  message.sender_user_id = user_id;
  // Must precede the search below, whose C2C key contains the sender's tiny ID.
  if (sender != nullptr) message.sender_tiny_id = sender->tiny_id;
  // A retried send (its answer was lost; the same sender sends the same
  // message again) is answered with the original's result: no second copy,
  // no second delivery. A C2C send is named by the sender's sequence and
  // random, a group send by the random and the client time.
  TestMessage original;
  const bool retried =
      !message.online_only &&
      (group ? store_.FindGroupSend(message.group_id, user_id, message.random, message.client_time, &original)
             : store_.FindC2C(user_id,
                              TestMessageKey{message.sender_tiny_id, message.receiver_tiny_id,
                                             static_cast<uint32_t>(message.sequence), message.random, ""},
                              &original));
  // Takes mutex_ itself, so it must not be called with the lock held. The member pointer selects
  // which counter goes up.
  auto count = [this, &user_id](size_t SendCounts::*field) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++(send_counts_[user_id].*field);
  };
  if (retried) {
    count(&SendCounts::retried);
    if (!group) return MessageBodies::C2CSendAnswer(0, "", original.server_time);
    // The first answer whole, with the members it was refused for then,
    // whatever the group became since. A message the store held before any
    // send (put there by a test) has no first answer: it is made from the
    // stored copy.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto first = group_send_answers_.find({original.group_id, original.sequence});
      if (first != group_send_answers_.end()) return first->second;
    }
    return MessageBodies::GroupSendAnswer(0, "", static_cast<uint32_t>(original.sequence), original.server_time, {}, 0);
  }
  // Stamped once, so the stored copy, the delivery and the answer carry the same time.
  message.server_time = Now();
  if (group) {
    // A group the service does not hold takes no message, as a real
    // server refuses it.
    if (!groups_.HasGroup(message.group_id)) {
      return MessageBodies::GroupSendAnswer(kGroupNotFoundCode, "group not found", 0, 0, {}, 0);
    }
    if (!groups_.IsMember(message.group_id, user_id)) {
      return MessageBodies::GroupSendAnswer(kNotMemberCode, "not group member", 0, 0, {}, 0);
    }
    std::vector<uint64_t> rejected;
    // Field 4 names single targets by tiny ID. Those that are no user or not in the group are
    // reported back, but the message still goes through: for 11, 12, 13 with 12 outside the group,
    // rejected is {12}.
    for (uint64_t tiny_id : request.Numbers(4)) {
      std::shared_ptr<const TestUser> target = service_->users().FindByTinyId(tiny_id);
      if (target == nullptr || !groups_.IsMember(message.group_id, target->user_id)) rejected.push_back(tiny_id);
    }
    message.need_read_receipt = request.Number(5) == 1;
    // The client's own number is discarded, since the store assigns the group's next one. An
    // online-only message is not stored and keeps 0.
    message.sequence = 0;
    const uint64_t sequence = message.online_only ? 0 : store_.AddGroupMessage(message);
    if (!message.online_only) count(&SendCounts::stored);
    message.sequence = sequence;
    // Called for online-only messages too, which is how they are delivered without being stored.
    // The sequence is set by now, and mutex_ is free for a listener that calls back into this
    // service.
    if (stored_listener_) stored_listener_(message);
    std::string answer =
        MessageBodies::GroupSendAnswer(0, "", static_cast<uint32_t>(sequence), message.server_time, rejected, 0);
    if (!message.online_only) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Keyed as the retry branch looks it up, by group and assigned sequence.
      group_send_answers_[{message.group_id, sequence}] = answer;
    }
    return answer;
  }
  // A receiver no user is: nothing is stored, as a real server refuses it.
  std::shared_ptr<const TestUser> receiver = service_->users().FindByTinyId(message.receiver_tiny_id);
  if (receiver == nullptr) return MessageBodies::C2CSendAnswer(kReceiverNotFoundCode, "receiver not found", 0);
  // The push service addresses a C2C message by this ID and sends nothing when it is empty.
  message.receiver_user_id = receiver->user_id;
  if (!message.online_only) {
    store_.AddC2CMessage(message);
    count(&SendCounts::stored);
  }
  if (stored_listener_) stored_listener_(message);
  return MessageBodies::C2CSendAnswer(0, "", message.server_time);
}

// Answers one page of the user's C2C messages, grouped by peer. If the store returns next as 20
// out of 50 messages, the answer has cookie "20" and flag 0; once next reaches 50, the flag is
// kFlagFinished.
std::string MessageService::AnswerSync(const std::string& user_id, const std::string& body) const {
  std::string cookie;
  int32_t flag = 0;
  uint32_t mode = 0;
  if (!MessageBodies::ReadSyncRequest(body, &cookie, &flag, &mode)) {
    return MessageBodies::SyncAnswer(kBadRequestCode, "bad request", "", 0, {});
  }
  if (flag == kFlagFinished) return MessageBodies::SyncAnswer(0, "", cookie, kFlagFinished, {});

  size_t next = 0;
  std::vector<TestMessageStore::C2CPageMessage> page =
      store_.C2CPageAfter(user_id, ParseCookie(cookie), sync_page_size_, &next);
  const bool more = next < store_.C2CMessageCount(user_id);
  // A peer's unread count and read time are the server's whole record of
  // the conversation, not a count of this page's messages: what was read
  // before the cookie and what arrived after it both count.
  const std::map<uint64_t, TestMessageStore::C2CUnread> unread = store_.C2CUnreadByPeer(user_id);
  std::vector<TestSyncPeer> peers;
  // Finds a peer's entry or appends one, so peers stay in order of first appearance and none is
  // listed twice. The returned iterator holds only until the next call, which may grow the vector.
  auto peer_of = [&](uint64_t peer_tiny_id) {
    auto peer = std::find_if(peers.begin(), peers.end(), [&](const TestSyncPeer& p) { return p.tiny_id == peer_tiny_id; });
    if (peer != peers.end()) return peer;
    peers.emplace_back();
    peers.back().tiny_id = peer_tiny_id;
    auto record = unread.find(peer_tiny_id);
    if (record != unread.end()) {
      peers.back().unread_count = record->second.count;
      peers.back().read_timestamp = record->second.read_time;
    }
    return peers.end() - 1;
  };
  for (TestMessageStore::C2CPageMessage& message : page) {
    // The peer is the other side: the receiver of a sent message, the sender of a received one.
    // The last_ fields are overwritten each time, so the final message in page order sets them.
    auto peer = peer_of(message.sent ? message.receiver_tiny_id : message.sender_tiny_id);
    peer->last_server_time = message.server_time;
    peer->last_sequence = static_cast<uint32_t>(message.sequence);
    peer->last_random = message.random;
    peer->whole_messages.push_back(std::move(message.whole));
  }
  if (const size_t limit = sync_messages_per_peer_; limit > 0) {
    for (TestSyncPeer& peer : peers) {
      std::vector<std::string>& messages = peer.whole_messages;
      if (messages.size() <= limit) continue;
      // Trims from the front of the page: with a limit of 3 and 5 messages, the first 2 go and
      // abstract_count is 2. The cookie still moves past the dropped messages, so later pages do
      // not bring them. A limit of 0 trims nothing.
      const size_t dropped = messages.size() - limit;
      peer.abstract_count = static_cast<uint32_t>(dropped);
      messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
  }
  // A full synchronisation's list is complete: the last page also names
  // every peer with unread messages that sent nothing since the cookie.
  if (mode == kModeFull && !more) {
    // Peers already on the page are found again and left as they are; the others are added with
    // counts but no messages.
    for (const auto& [peer_tiny_id, record] : unread) {
      if (record.count != 0) peer_of(peer_tiny_id);
    }
  }
  return MessageBodies::SyncAnswer(0, "", std::to_string(next), more ? 0 : kFlagFinished, peers);
}

std::string MessageService::AnswerC2CCloud(const std::string& user_id, const std::string& body) const {
  TestCloudRequest request;
  if (!MessageBodies::ReadCloudRequest(body, &request)) {
    PbWireWriter head;
    head.Varint(1, kBadRequestCode);
    head.Bytes(2, "bad request");
    PbWireWriter answer;
    answer.Message(1, head);
    return answer.Take();
  }
  const std::vector<TestMessage> conversation = store_.C2CConversation(user_id, request.peer_tiny_id);
  const bool older = request.direction == kDirectionOlderFromPoint || request.direction == kDirectionOlderInRange;
  const bool in_range = request.direction == kDirectionOlderInRange || request.direction == kDirectionNewerInRange;
  // Where the position lies in the conversation, when it names a message.
  std::optional<size_t> anchor;
  // Without a position the loop does not run. If several messages match, the last one becomes the
  // anchor.
  for (size_t i = 0; request.has_position && i < conversation.size(); ++i) {
    if (SamePosition(conversation[i], request)) anchor = i;
  }
  std::vector<TestMessage> candidates;
  for (size_t i = 0; i < conversation.size(); ++i) {
    const TestMessage& m = conversation[i];
    // The anchor itself is left out, so a page does not repeat the message it continues from. With
    // the anchor at index 4, older keeps 0 to 3 and newer starts at 5.
    if (anchor && (older ? i >= *anchor : i <= *anchor)) continue;
    // Both ends of a range are inclusive, and the range applies on top of an anchor. Outside range
    // mode, first_time is the starting point only when no anchor was found.
    if (in_range) {
      if (m.server_time < request.first_time || m.server_time > request.second_time) continue;
    } else if (!anchor && (older ? m.server_time > request.first_time : m.server_time < request.first_time)) {
      continue;
    }
    candidates.push_back(m);
  }
  // Older pages run from the newest candidate down, newer ones up.
  if (older) std::reverse(candidates.begin(), candidates.end());
  const bool complete = candidates.size() <= request.count;
  // Cuts the end farthest from the starting point. Older candidates 0 to 4 now stand as 4, 3, 2,
  // 1, 0, so a count of 2 keeps 4 and 3 and the answer is incomplete. Exactly as many as asked for
  // is still complete.
  if (!complete) candidates.resize(request.count);
  return MessageBodies::CloudAnswer(complete, candidates);
}

std::string MessageService::AnswerGroupGet(const std::string& body) const {
  TestGroupRequest request;
  if (!MessageBodies::ReadGroupRequest(body, &request)) {
    return MessageBodies::GroupAnswer(kBadRequestCode, "bad request", {}, 0, 0, 0, {});
  }
  std::vector<TestMessage> page;
  std::vector<uint32_t> invisible;
  uint32_t complete = 0;
  switch (request.kind) {
    case 0:
      page = store_.GroupBySequence(request.group_id, request.last_sequence, request.count, &invisible);
      // Fewer than asked for: the walk reached the oldest message kept.
      if (page.size() < request.count || page.back().sequence <= 1) complete = kGroupAllFetched;
      break;
    case 2:
      page = store_.GroupByTime(request.group_id, request.begin_time, request.end_time, request.newer, request.count,
                                request.from_sequence);
      // A page exactly as long as asked for is not marked complete, even if nothing lies beyond
      // it.
      if (page.size() < request.count) complete = kGroupAllFetched;
      break;
    case 3:
      page = store_.GroupBySequences(request.group_id, request.sequences, &invisible);
      break;
    default:
      return MessageBodies::GroupAnswer(kBadRequestCode, "bad request", {}, 0, 0, 0, {});
  }
  // Both values describe the last message in page order, and are 0 for an empty page.
  const uint64_t last_sequence = page.empty() ? 0 : page.back().sequence;
  const uint32_t last_time = page.empty() ? 0 : page.back().server_time;
  return MessageBodies::GroupAnswer(0, "", page, complete, last_sequence, last_time, invisible);
}

}  // namespace nerova::testing
