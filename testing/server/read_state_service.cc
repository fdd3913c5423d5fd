/*
 * Answers read reports, notify removals and mark-list queries for the test service. A registered
 * handler first keeps the raw request body under the mutex, then runs the member function with the
 * mutex released. Read positions go to the contact service and its store; this class itself holds
 * only the test settings, the kept bodies and the counter for notify numbers. Once a position is
 * stored, the report handlers push a notify naming the reporting connection, so that the user's
 * other devices learn of it. The static builders make those notifies and can also be used without
 * an instance.
 */
#include "testing/server/read_state_service.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

#include "testing/server/message_push_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_message_store.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Sent as a result code within the answer body, not as a transport error.
constexpr uint32_t kBadRequestCode = 1;

uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

// Wraps a body with transport code 0; any refusal is then told by the body's own fields.
SsoAnswer ReadStateBody(std::string body) { return SsoAnswer{0, "", std::move(body)}; }

// The answer of both read reports: 1 {1 code, 2 text}.
SsoAnswer ReportAnswer(uint32_t code, const std::string& text) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(1, result);
  return ReadStateBody(answer.Take());
}

// Common shape of the notifies built here: the content goes into field 2 of the message body,
// |random| also serves as the sequence, and |time| as both server and client time.
TestMessage Notify(uint32_t kind, uint32_t sub_type, uint64_t sender, uint64_t receiver, const std::string& content,
                   uint32_t time, uint32_t random) {
  TestMessage m;
  m.kind = kind;
  m.sub_type = sub_type;
  m.sender_tiny_id = sender;
  m.receiver_tiny_id = receiver;
  m.sequence = random;
  m.random = random;
  m.server_time = time;
  m.client_time = time;
  PbWireWriter body;
  body.Bytes(2, content);
  m.body = body.Take();
  return m;
}

}  // namespace

ReadStateService::ReadStateService(TestService* service, RecentContactService* contacts, MessagePushService* pushes)
    : service_(service), contacts_(contacts), pushes_(pushes) {
  Register(kC2CReportCommand, &ReadStateService::OnC2CReport);
  Register(kGroupReportCommand, &ReadStateService::OnGroupReport);
  // Community reports share the group handler, which tells a topic from a plain group by field 3.
  Register(kCommunityReportCommand, &ReadStateService::OnGroupReport);
  Register(kReadAllCommand, &ReadStateService::OnReadAll);
  Register(kRemoveCommand, &ReadStateService::OnRemove);
  Register(kMarkListCommand, &ReadStateService::OnMarkList);
}

ReadStateService::~ReadStateService() {
  // Every command registered in the constructor must be listed here, since its handler captures
  // this object.
  for (const char* command : {kC2CReportCommand, kGroupReportCommand, kCommunityReportCommand, kReadAllCommand,
                              kRemoveCommand, kMarkListCommand}) {
    service_->UnregisterHandler(command);
  }
}

void ReadStateService::Register(const char* command, SsoAnswer (ReadStateService::*answer)(const SsoRequest&)) {
  // |command| is captured as a pointer, which stays valid because the names are static constants.
  service_->RegisterHandler(command, [this, answer, command](SsoRequest& request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Kept before any parsing, so malformed requests show up in requests() too. The lock ends
      // with this block because OnRemove, NextRandom and others lock mutex_ again.
      requests_[command].push_back(request.body);
    }
    return std::optional<SsoAnswer>((this->*answer)(request));
  });
}

// An unknown D2 gives an empty ID, which the handlers that call this answer as a bad request.
std::string ReadStateService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

uint64_t ReadStateService::TinyIdOf(const std::string& user_id) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  return user != nullptr ? user->tiny_id : 0;
}

// Takes mutex_ itself, so it must not be called with the mutex held. The first value handed out is
// 1001.
uint32_t ReadStateService::NextRandom() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++random_;
}

uint32_t ReadStateService::C2CReadTime(const std::string& user_id, const std::string& peer) const {
  return contacts_->store().C2CReadTime(user_id, peer);
}

void ReadStateService::RefuseGroup(const std::string& group_id, uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A code of 0 lifts an earlier refusal, because OnReadAll treats 0 as accepted.
  refused_groups_[group_id] = code;
}

void ReadStateService::SetRemoveFailure(int32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  remove_failure_ = code;
}

void ReadStateService::SetMarkListPageSize(size_t page_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At least 1: with a page size of 0 the end of a page would equal its cursor and paging would
  // never advance.
  mark_page_size_ = std::max<size_t>(page_size, 1);
}

std::vector<std::string> ReadStateService::requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(command);
  return it == requests_.end() ? std::vector<std::string>() : it->second;
}

SsoAnswer ReadStateService::OnC2CReport(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  std::optional<PbWireReader> report;
  // The order matters: |report| is assigned only after the body has parsed, and a missing field 2
  // is refused here, so the reads through |report| below have a value.
  if (user_id.empty() || !body.Parse(request.body) || !(report = body.Message(2))) {
    return ReportAnswer(kBadRequestCode, "bad request");
  }
  const uint64_t peer_tiny_id = report->Number(1);
  const uint32_t time = static_cast<uint32_t>(report->Number(2));
  std::shared_ptr<const TestUser> peer = service_->users().FindByTinyId(peer_tiny_id);
  if (peer == nullptr) return ReportAnswer(kBadRequestCode, "no such peer");
  contacts_->store().ReadC2C(user_id, peer->user_id, time);
  const uint64_t self = TinyIdOf(user_id);
  // The user is both sender and receiver of this notify; it carries just the one peer and the time
  // read up to.
  pushes_->PushNotify(user_id, ReadNotify(self, {{peer_tiny_id, time}}, {}, Now(), NextRandom()),
                      request.connection_id);
  // Only a field 3 of 1 asks for a receipt. It goes to the peer with the roles turned round: the
  // peer receives, the user is the reader. No connection is named, as the report came from none of
  // the peer's.
  if (report->Number(3) == 1) pushes_->PushNotify(peer->user_id, ReceiptNotify(peer_tiny_id, self, time, NextRandom()));
  return ReportAnswer(0, "");
}

SsoAnswer ReadStateService::OnGroupReport(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  if (user_id.empty() || !body.Parse(request.body)) return ReportAnswer(kBadRequestCode, "bad request");
  const std::string topic = body.Text(3);
  // A topic takes the group's place as the key of the stored position. With group "g" and topic
  // "t" the sequence is kept under "t", while the notify below carries both names.
  const std::string group_id = topic.empty() ? body.Text(1) : topic;
  const uint64_t sequence = body.Number(2);
  contacts_->SetReadSequence(user_id, group_id, sequence);
  const uint64_t self = TinyIdOf(user_id);
  PbWireWriter position;
  position.Bytes(1, body.Text(1));
  position.Varint(2, sequence);
  if (!topic.empty()) position.Bytes(3, topic);
  // Built here and not through ReadNotify, whose group positions have no field for a topic.
  PbWireWriter read_notify;
  read_notify.Message(5, position);
  pushes_->PushNotify(user_id, Notify(TestMessage::kKindC2C, 92, self, self, read_notify.Take(), Now(), NextRandom()),
                      request.connection_id);
  return ReportAnswer(0, "");
}

SsoAnswer ReadStateService::OnReadAll(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  PbWireWriter answer;
  if (user_id.empty() || !body.Parse(request.body)) {
    answer.Varint(1, kBadRequestCode);
    answer.Bytes(2, "bad request");
    return ReadStateBody(answer.Take());
  }
  answer.Varint(1, 0);
  const bool clear_c2c = body.Number(1) == 1;
  // Only accepted groups are put here, so the notify never tells other devices that a refused
  // group was read.
  std::map<std::string, uint64_t> cleared;
  for (const PbWireReader& group : body.Messages(2)) {
    const std::string group_id = group.Text(1);
    const uint64_t sequence = group.Number(2);
    uint32_t code = 0;
    {
      // Held just for the lookup, so the contact service is called without this lock.
      std::lock_guard<std::mutex> lock(mutex_);
      auto refused = refused_groups_.find(group_id);
      if (refused != refused_groups_.end()) code = refused->second;
    }
    if (code == 0) {
      contacts_->SetReadSequence(user_id, group_id, sequence);
      cleared[group_id] = sequence;
    }
    PbWireWriter result;
    result.Bytes(1, group_id);
    result.Varint(2, sequence);
    // Refused groups get a result as well: the requested sequence is repeated next to the nonzero
    // code.
    result.Varint(3, code);
    answer.Message(3, result);
  }
  if (clear_c2c) contacts_->store().ReadAllC2C(user_id, Now());
  const uint64_t self = TinyIdOf(user_id);
  // Pushed even when no group was accepted and the C2C flag is off; the notify then has no groups
  // and a flag of 0.
  pushes_->PushNotify(user_id, ClearUnreadNotify(self, clear_c2c, cleared, Now()), request.connection_id);
  return ReadStateBody(answer.Take());
}

SsoAnswer ReadStateService::OnRemove(const SsoRequest& request) {
  // Held to the end so that the code tested and the code returned are the same value. The request
  // body is already kept by the registered handler, so nothing is read from it here.
  std::lock_guard<std::mutex> lock(mutex_);
  if (remove_failure_ != 0) return SsoAnswer{remove_failure_, "remove refused", ""};
  (void)request;
  return ReadStateBody(std::string());
}

SsoAnswer ReadStateService::OnMarkList(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  PbWireWriter answer;
  if (user_id.empty() || !body.Parse(request.body)) {
    // This answer has its result code and text in fields 1001 and 1002; the low field numbers
    // carry the page.
    answer.Varint(1001, kBadRequestCode);
    answer.Bytes(1002, "bad request");
    return ReadStateBody(answer.Take());
  }
  const uint64_t since = body.Number(2);
  const uint64_t cursor = body.Number(3);
  size_t page_size = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read once, so a change of the setting during the request cannot affect this page.
    page_size = mark_page_size_;
  }
  std::vector<RecentContactService::Entry> changed;
  // Starts at the client's own time stamp, so the one returned never goes back, even when the list
  // is empty.
  uint64_t newest = since;
  for (const RecentContactService::Entry& entry : contacts_->List(user_id)) {
    newest = std::max(newest, entry.version);
    // Strictly newer: an entry whose version equals the time stamp counts as already delivered.
    if (entry.version > since) changed.push_back(entry);
  }
  answer.Varint(1001, 0);
  // The cursor indexes the filtered list, so a client must repeat the same time stamp for every
  // page. With 250 changed entries and pages of 100, cursor 0 ends at 100 and returns 100; cursor
  // 200 ends at 250 and is the last page.
  const size_t end = std::min<size_t>(changed.size(), cursor + page_size);
  for (size_t i = cursor; i < end; ++i) {
    const RecentContactService::Entry& entry = changed[i];
    PbWireWriter item;
    item.Varint(1, entry.type);
    // Entries of type 1 name the peer by tiny ID in field 2; the others give the peer string as it
    // is in field 3.
    if (entry.type == 1) {
      item.Varint(2, TinyIdOf(entry.peer));
    } else {
      item.Bytes(3, entry.peer);
    }
    item.Varint(4, entry.mark);
    if (!entry.custom_data.empty()) item.Bytes(5, entry.custom_data);
    for (uint64_t id : entry.group_ids) item.Varint(6, id);
    answer.Message(1, item);
  }
  const bool last = end >= changed.size();
  answer.Varint(2, last ? 1 : 0);
  // The new time stamp waits for the last page: a client that took it earlier would filter out the
  // entries it had not fetched yet.
  if (last) answer.Varint(3, newest);
  answer.Varint(4, last ? 0 : end);
  return ReadStateBody(answer.Take());
}

// Takes no random: |time| fills that role too, so two of these built for the same second share
// sequence and random.
TestMessage ReadStateService::ClearUnreadNotify(uint64_t receiver_tiny_id, bool clear_c2c,
                                                const std::map<std::string, uint64_t>& groups, uint32_t time) {
  PbWireWriter content;
  content.Varint(1, clear_c2c ? 1 : 0);
  for (const auto& [group_id, sequence] : groups) {
    PbWireWriter group;
    group.Bytes(1, group_id);
    group.Varint(2, sequence);
    content.Message(2, group);
  }
  return Notify(TestMessage::kKindC2C, 99, receiver_tiny_id, receiver_tiny_id, content.Take(), time, time);
}

// Sent as a group message from the mentioning user, unlike the other notifies here, which are of
// the C2C kind.
TestMessage ReadStateService::GroupMentionNotify(const std::string& group_id, uint64_t receiver_tiny_id,
                                                 uint64_t from_tiny_id, uint32_t at_sequence,
                                                 const std::vector<uint32_t>& at_types, uint32_t time,
                                                 uint32_t random) {
  PbWireWriter content;
  content.Bytes(1, group_id);
  content.Varint(2, at_sequence);
  content.Varint(3, from_tiny_id);
  for (uint32_t type : at_types) content.Varint(4, type);
  TestMessage m = Notify(TestMessage::kKindGroup, 97, from_tiny_id, receiver_tiny_id, content.Take(), time, random);
  // Set after the fact because Notify fills in no group fields.
  m.group_id = group_id;
  m.group_type = "Public";
  return m;
}

// C2C positions are times in field 4, group positions are sequences in field 5. Either map may be
// empty and then adds nothing; OnC2CReport passes no groups.
TestMessage ReadStateService::ReadNotify(uint64_t receiver_tiny_id, const std::map<uint64_t, uint32_t>& c2c_read_times,
                                         const std::map<std::string, uint64_t>& group_read_sequences, uint32_t time,
                                         uint32_t random) {
  PbWireWriter content;
  for (const auto& [peer_tiny_id, read_time] : c2c_read_times) {
    PbWireWriter position;
    position.Varint(1, peer_tiny_id);
    position.Varint(2, read_time);
    content.Message(4, position);
  }
  for (const auto& [group_id, sequence] : group_read_sequences) {
    PbWireWriter position;
    position.Bytes(1, group_id);
    position.Varint(2, sequence);
    content.Message(5, position);
  }
  return Notify(TestMessage::kKindC2C, 92, receiver_tiny_id, receiver_tiny_id, content.Take(), time, random);
}

// |receipt_time| is how far the reader has read, while the message itself is stamped with the
// current time. A report up to time 500 thus yields a receipt of 500 whatever the clock says.
TestMessage ReadStateService::ReceiptNotify(uint64_t receiver_tiny_id, uint64_t reader_tiny_id, uint32_t receipt_time,
                                            uint32_t random) {
  PbWireWriter receipt;
  receipt.Varint(2, receipt_time);
  PbWireWriter content;
  content.Varint(1, reader_tiny_id);
  content.Message(4, receipt);
  return Notify(TestMessage::kKindC2C, 93, reader_tiny_id, receiver_tiny_id, content.Take(), Now(), random);
}

}  // namespace nerova::testing
