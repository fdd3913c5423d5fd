/*
 * Answers the four read receipt commands out of an in-memory record of who read which message, and
 * pushes a notify to the sender when a message is read. Requests reach the On... handlers through
 * the wrapper that Register installs, which can replace the answer with a set failure and counts
 * the request afterwards. The handlers look messages and members up through messages_, note
 * readers in readers_ or c2c_read_, and hand the built notify to pushes_. What the tests inspect
 * is guarded by mutex_, which is released before a notify is pushed.
 */
#include "testing/server/receipt_service.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

PbWireWriter ReceiptResult(uint32_t code, const std::string& text) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  return result;
}

// A refusal travels inside the body: the outer SsoAnswer keeps 0 and an empty text whatever the
// code is, so a client has to read field 1 of the body to see it.
SsoAnswer ResultAnswer(uint32_t code, const std::string& text) {
  PbWireWriter answer;
  answer.Message(1, ReceiptResult(code, text));
  return SsoAnswer{0, "", answer.Take()};
}

bool SameC2C(const TestMessageKey& a, const TestMessageKey& b) {
  return a.sender_tiny_id == b.sender_tiny_id && a.receiver_tiny_id == b.receiver_tiny_id &&
         a.sequence == b.sequence && a.random == b.random;
}

}  // namespace

// The three pointers are kept, not owned. The service has to outlive this object, because the
// destructor still calls it.
ReceiptService::ReceiptService(TestService* service, MessageService* messages, MessagePushService* pushes)
    : service_(service), messages_(messages), pushes_(pushes) {
  Register(kC2CReceiptCommand, &ReceiptService::OnC2CReceipt);
  Register(kGroupReceiptCommand, &ReceiptService::OnGroupReceipt);
  Register(kGetGroupReceiptCommand, &ReceiptService::OnGetGroupReceipt);
  Register(kGetReadMembersCommand, &ReceiptService::OnGetReadMembers);
}

// The registered handlers capture this, so each command registered in the constructor has to be
// listed here too; one left behind would call into a destroyed object.
ReceiptService::~ReceiptService() {
  for (const char* command :
       {kC2CReceiptCommand, kGroupReceiptCommand, kGetGroupReceiptCommand, kGetReadMembersCommand}) {
    service_->UnregisterHandler(command);
  }
}

// Wraps a member function as a handler. The lambda keeps the command pointer itself, not a copy of
// the text, so it needs a string that lives as long as the handler, as the static command
// constants do.
void ReceiptService::Register(const char* command, SsoAnswer (ReceiptService::*answer)(const SsoRequest&)) {
  service_->RegisterHandler(command, [this, answer, command](SsoRequest& request) {
    SsoAnswer result;
    // With a failure set the handler is skipped altogether: nothing is marked read, no batch is
    // recorded and no notify goes out, yet the request is still counted.
    if (!Failing(&result)) result = (this->*answer)(request);
    // Counted once handled: a test that waits for the count then finds
    // what the request changed.
    Count(command);
    return std::optional<SsoAnswer>(std::move(result));
  });
}

void ReceiptService::SetFailure(uint32_t code, const std::string& text) {
  // Code and text change under one lock, so Failing can't pair a new code with an old text. The
  // failure stays in force until a call with code 0.
  std::lock_guard<std::mutex> lock(mutex_);
  failure_code_ = code;
  failure_text_ = text;
}

// Fills the answer only when it returns true; otherwise the caller's answer is left as it was.
bool ReceiptService::Failing(SsoAnswer* answer) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_code_ == 0) return false;
  *answer = ResultAnswer(failure_code_, failure_text_);
  return true;
}

void ReceiptService::Count(const std::string& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_[command];
}

size_t ReceiptService::requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks the command up with find, since operator[] would insert an entry and can't be used in a
  // const method.
  auto it = requests_.find(command);
  return it == requests_.end() ? 0 : it->second;
}

std::vector<std::vector<uint64_t>> ReceiptService::group_receipt_batches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return group_batches_;
}

std::vector<std::vector<uint64_t>> ReceiptService::c2c_receipt_batches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return c2c_batches_;
}

// Maps the request's D2 key to a user ID. An empty result means no user has that key, which the
// handlers answer with kBadRequestCode.
std::string ReceiptService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

std::vector<std::string> ReceiptService::GroupReaders(const std::string& group_id, uint64_t sequence) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = readers_.find({group_id, sequence});
  return it == readers_.end() ? std::vector<std::string>() : it->second;
}

std::pair<uint32_t, uint32_t> ReceiptService::GroupCounts(const std::string& group_id, uint64_t sequence) const {
  TestMessage message;
  // An unknown message gives {0, 0}. The store is asked before mutex_ is taken, which keeps the
  // lock to the reader count.
  if (!messages_->store().FindGroup(group_id, sequence, &message)) return {0, 0};
  std::lock_guard<std::mutex> lock(mutex_);
  return CountsLocked(message);
}

// The caller must hold mutex_; it can't be taken again here because std::mutex is not recursive.
// In a group of five with one reader, the sender is left out of the five, so the result is {1, 3}.
std::pair<uint32_t, uint32_t> ReceiptService::CountsLocked(const TestMessage& message) const {
  auto it = readers_.find({message.group_id, message.sequence});
  const uint32_t read = it == readers_.end() ? 0 : static_cast<uint32_t>(it->second.size());
  uint32_t others = 0;
  for (const std::string& member : messages_->groups().Members(message.group_id)) {
    if (member != message.sender_user_id) ++others;
  }
  // Readers stay recorded even if they are no longer among the members, so read can exceed others.
  // With 3 readers and 2 others left, the unsigned subtraction would wrap to a huge number; this
  // gives 0.
  return {read, others > read ? others - read : 0};
}

bool ReceiptService::C2CRead(const std::string& reader, const TestMessageKey& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(c2c_read_.begin(), c2c_read_.end(),
                     [&](const auto& entry) { return entry.first == reader && SameC2C(entry.second, key); });
}

// The notify comes from the reader, while the entry inside describes the original message and its
// sender. The two tiny IDs must not be swapped.
TestMessage ReceiptService::GroupReceiptNotify(const TestMessage& message, uint32_t read, uint32_t unread,
                                               uint64_t reader_tiny_id, const std::string& reader_user_id,
                                               uint32_t random) {
  PbWireWriter entry;
  entry.Bytes(1, message.group_id);
  entry.Varint(2, message.sender_tiny_id);
  entry.Varint(3, static_cast<uint32_t>(message.sequence));
  entry.Varint(4, message.client_time);
  entry.Varint(5, message.random);
  entry.Varint(6, read);
  entry.Varint(7, unread);
  PbWireWriter content;
  content.Int32(1, kGroupReadNoticeType);
  content.Message(10, entry);
  TestMessage notify;
  notify.kind = TestMessage::kKindGroup;
  notify.sub_type = kGroupNotifySubType;
  notify.group_id = message.group_id;
  notify.group_type = message.group_type;
  notify.sender_tiny_id = reader_tiny_id;
  notify.sender_user_id = reader_user_id;
  notify.random = random;
  notify.server_time = static_cast<uint32_t>(std::time(nullptr));
  notify.client_time = notify.server_time;
  PbWireWriter body;
  body.Bytes(2, content.Take());
  notify.body = body.Take();
  return notify;
}

// Expects messages of one sender, as OnC2CReceipt groups them: the receiver is taken from the
// first message alone. With an empty list the receiver fields keep their defaults.
TestMessage ReceiptService::C2CReceiptNotify(const std::vector<TestMessage>& messages, uint64_t reader_tiny_id,
                                             const std::string& reader_user_id, uint32_t random) {
  PbWireWriter content;
  for (const TestMessage& message : messages) {
    PbWireWriter entry;
    entry.Varint(1, message.sender_tiny_id);
    entry.Varint(2, message.receiver_tiny_id);
    entry.Varint(3, static_cast<uint32_t>(message.sequence));
    entry.Varint(4, message.random);
    entry.Varint(5, message.server_time);
    entry.Varint(6, message.client_time);
    content.Message(2, entry);
  }
  TestMessage notify;
  notify.sub_type = kC2CReceiptNotifySubType;
  notify.sender_tiny_id = reader_tiny_id;
  notify.sender_user_id = reader_user_id;
  if (!messages.empty()) {
    notify.receiver_tiny_id = messages.front().sender_tiny_id;
    notify.receiver_user_id = messages.front().sender_user_id;
  }
  // One number serves as both sequence and random, so the caller has to pass a fresh one for each
  // notify to keep them apart.
  notify.sequence = random;
  notify.random = random;
  notify.server_time = static_cast<uint32_t>(std::time(nullptr));
  notify.client_time = notify.server_time;
  PbWireWriter body;
  body.Bytes(2, content.Take());
  notify.body = body.Take();
  return notify;
}

// Collects the valid entries by sender first, so that each sender gets one notify however many
// messages were read. Entries that fail a check are skipped without an error, and the answer is
// still code 0.
SsoAnswer ReceiptService::OnC2CReceipt(const SsoRequest& request) {
  const std::string reader = UserOf(request);
  PbWireReader body;
  if (reader.empty() || !body.Parse(request.body)) return ResultAnswer(kBadRequestCode, "bad request");
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(reader);
  std::vector<uint64_t> sequences;
  // The messages read, per sender.
  std::map<std::string, std::vector<TestMessage>> read;
  for (const PbWireReader& entry : body.Messages(2)) {
    TestMessageKey key;
    key.sender_tiny_id = entry.Number(1);
    key.receiver_tiny_id = entry.Number(2);
    key.sequence = static_cast<uint32_t>(entry.Number(3));
    key.random = static_cast<uint32_t>(entry.Number(4));
    // Recorded before the checks, so the batch shows what the client sent, including entries that
    // are then skipped.
    sequences.push_back(key.sequence);
    TestMessage message;
    if (user == nullptr || key.receiver_tiny_id != user->tiny_id ||
        !messages_->store().FindC2C(reader, key, &message) || !message.need_read_receipt ||
        message.sender_user_id == reader) {
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The record holds a message once per reader, but the message is still added to the map
      // below, so a repeated receipt notifies the sender again.
      if (std::none_of(c2c_read_.begin(), c2c_read_.end(),
                       [&](const auto& e) { return e.first == reader && SameC2C(e.second, key); })) {
        c2c_read_.emplace_back(reader, key);
      }
    }
    read[message.sender_user_id].push_back(message);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    c2c_batches_.push_back(sequences);
  }
  for (const auto& [sender, messages] : read) {
    // The user can't be null here, because the map gets an entry only past the null check in the
    // loop. Incrementing the atomic counter gives each notify its own random.
    pushes_->PushNotify(sender, C2CReceiptNotify(messages, user->tiny_id, reader, ++random_));
  }
  return ResultAnswer(0, "");
}

SsoAnswer ReceiptService::OnGroupReceipt(const SsoRequest& request) {
  const std::string reader = UserOf(request);
  PbWireReader body;
  if (reader.empty() || !body.Parse(request.body)) return ResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = body.Text(1);
  const std::vector<uint64_t> sequences = body.Numbers(2);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The batch is stored before the membership check, so a refused request shows up in
    // group_receipt_batches too.
    group_batches_.push_back(sequences);
  }
  if (!messages_->groups().IsMember(group_id, reader)) return ResultAnswer(kNotMemberCode, "not group member");
  for (uint64_t sequence : sequences) MarkGroupRead(group_id, sequence, reader);
  return ResultAnswer(0, "");
}

// Membership is not checked here; OnGroupReceipt does that before its loop. Returns true for a
// repeated read as well, but only the first read changes the counts and notifies the sender.
bool ReceiptService::MarkGroupRead(const std::string& group_id, uint64_t sequence, const std::string& reader) {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(reader);
  TestMessage message;
  if (user == nullptr || !messages_->store().FindGroup(group_id, sequence, &message) || !message.need_read_receipt ||
      message.sender_user_id == reader) {
    return false;
  }
  std::pair<uint32_t, uint32_t> counts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string>& readers = readers_[{group_id, message.sequence}];
    if (std::find(readers.begin(), readers.end(), reader) != readers.end()) return true;
    readers.push_back(reader);
    // Counted under the same lock as the insertion, so the numbers include this reader and no
    // other reader slips in between. The second reader in a group of four yields {2, 1}.
    counts = CountsLocked(message);
  }
  pushes_->PushNotify(message.sender_user_id,
                      GroupReceiptNotify(message, counts.first, counts.second, user->tiny_id, reader, ++random_));
  return true;
}

// Open to any member, not just the sender. Unknown sequences are left out of the answer, so it can
// hold fewer entries than were asked for and the client must match them by sequence.
SsoAnswer ReceiptService::OnGetGroupReceipt(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  if (user_id.empty() || !body.Parse(request.body)) return ResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = body.Text(1);
  if (!messages_->groups().IsMember(group_id, user_id)) return ResultAnswer(kNotMemberCode, "not group member");
  PbWireWriter answer;
  answer.Message(1, ReceiptResult(0, ""));
  for (uint64_t sequence : body.Numbers(2)) {
    TestMessage message;
    if (!messages_->store().FindGroup(group_id, sequence, &message)) continue;
    std::pair<uint32_t, uint32_t> counts;
    {
      // Locked once per message, so counts of different messages in one answer may stem from
      // slightly different moments.
      std::lock_guard<std::mutex> lock(mutex_);
      counts = CountsLocked(message);
    }
    PbWireWriter entry;
    entry.Varint(2, static_cast<uint32_t>(sequence));
    entry.Varint(3, counts.first);
    entry.Varint(4, counts.second);
    answer.Message(2, entry);
  }
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer ReceiptService::OnGetReadMembers(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  if (user_id.empty() || !body.Parse(request.body)) return ResultAnswer(kBadRequestCode, "bad request");
  const std::string group_id = body.Text(1);
  const uint64_t sequence = body.Number(2);
  const uint32_t filter = static_cast<uint32_t>(body.Number(3));
  const uint64_t cursor = body.Number(4);
  const uint64_t count = body.Number(5);
  if (!messages_->groups().IsMember(group_id, user_id)) return ResultAnswer(kNotMemberCode, "not group member");
  TestMessage message;
  // An unknown message and someone else's message get the same code.
  if (!messages_->store().FindGroup(group_id, sequence, &message) || message.sender_user_id != user_id) {
    return ResultAnswer(kNotSenderCode, "only the sender may list the readers");
  }
  std::vector<std::string> list;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = readers_.find({group_id, message.sequence});
    const std::vector<std::string> readers = it == readers_.end() ? std::vector<std::string>() : it->second;
    // A filter other than 0 or 1 leaves the list empty, which is answered as a finished page
    // without members.
    if (filter == 0) {
      list = readers;
    } else if (filter == 1) {
      for (const std::string& member : messages_->groups().Members(group_id)) {
        if (member != message.sender_user_id && std::find(readers.begin(), readers.end(), member) == readers.end()) {
          list.push_back(member);
        }
      }
    }
  }
  // A cursor past the end is cut to the list size and gives an empty, finished page.
  const size_t begin = std::min<size_t>(cursor, list.size());
  // A count of 0 asks for the rest of the list. With 5 readers, cursor 2 and count 2, the page
  // covers indexes 2 and 3 and the next cursor is 4; the page after that ends at 5 and is
  // finished.
  const size_t end = count == 0 ? list.size() : std::min<size_t>(begin + count, list.size());
  PbWireWriter answer;
  answer.Message(1, ReceiptResult(0, ""));
  for (size_t i = begin; i < end; ++i) {
    // A member no longer known as a user is left out, but still takes up a place in the page, so
    // the cursor keeps counting list positions.
    std::shared_ptr<const TestUser> member = service_->users().FindByUserId(list[i]);
    if (member != nullptr) answer.Varint(filter == 0 ? 3 : 4, member->tiny_id);
  }
  answer.Varint(5, end < list.size() ? end : 0);
  answer.Varint(6, end < list.size() ? 0 : 1);
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
