/*
 * Keeps a list of conversations for each user and answers the commands that page through it, pin,
 * delete and mark its entries, and sort them into named groups. Changes stamp an entry with the
 * next value of version_, and AnswerPageGet hands that counter out as a time stamp, so a later
 * request can ask for just the newer normal entries. New messages are not pushed in: Refresh pulls
 * them from the message store whenever the list is read. Handlers work under mutex_ and only queue
 * their notices; the wrapper made by Register sends them once the handler has let go of the lock.
 */
#include "testing/server/recent_contact_service.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "testing/server/message_bodies.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/sso_answer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Compares by server time, then by sequence: at equal times, sequence 7 is newer than 5. A message
// is not newer than itself, so Refresh can meet the same one again without raising the entry's
// version.
bool IsNewer(const TestMessage& a, const TestMessage& b) {
  if (a.server_time != b.server_time) return a.server_time > b.server_time;
  return a.sequence > b.sequence;
}

// Puts the code and text at the top level of the body, in 1001 and 1002. AnswerTop also uses it
// with code 0 as its plain success answer.
std::string ErrorAnswer(uint32_t code, const std::string& text) {
  PbWireWriter answer;
  answer.Varint(1001, code);
  answer.Bytes(1002, text);
  return answer.Take();
}

}  // namespace

RecentContactService::RecentContactService(TestService* service, MessageService* messages)
    : service_(service), messages_(messages) {
  Register(kPageGetCommand, &RecentContactService::AnswerPageGet);
  Register(kTopCommand, &RecentContactService::AnswerTop);
  Register(kBatchDeleteCommand, &RecentContactService::AnswerBatchDelete);
  Register(kMarkCommand, &RecentContactService::AnswerMark);
  Register(kCreateGroupCommand, &RecentContactService::AnswerCreateGroup);
  Register(kDeleteGroupCommand, &RecentContactService::AnswerDeleteGroup);
  Register(kUpdateGroupCommand, &RecentContactService::AnswerUpdateGroup);
  Register(kSetOrderDataCommand, &RecentContactService::AnswerSetOrderData);
  Register(kGetOrderDataCommand, &RecentContactService::AnswerGetOrderData);
}

// The handlers hold a pointer to this object, so a command added to the constructor must be added
// here as well.
RecentContactService::~RecentContactService() {
  for (const char* command : {kPageGetCommand, kTopCommand, kBatchDeleteCommand, kMarkCommand, kCreateGroupCommand,
                              kDeleteGroupCommand, kUpdateGroupCommand, kSetOrderDataCommand,
                              kGetOrderDataCommand}) {
    service_->UnregisterHandler(command);
  }
}

// Wraps an answer method as a handler: logs the body, resolves the user, answers, then sends the
// notices the method queued.
void RecentContactService::Register(const char* command,
                                    std::string (RecentContactService::*answer)(const std::string&,
                                                                                const std::string&)) {
  service_->RegisterHandler(command, [this, answer, command](SsoRequest& request) {
    {
      // This scope must end before the answer method runs, because the method locks mutex_ itself
      // and std::mutex is not recursive. Bodies are logged before they are handled, so seeing one
      // in requests(command) doesn't mean its change has been made yet.
      std::lock_guard<std::mutex> lock(mutex_);
      requests_by_command_[command].push_back(request.body);
    }
    SsoAnswer answered{0, "", (this->*answer)(UserOf(request), request.body)};
    SendNotices(request.connection_id);
    return std::optional<SsoAnswer>(std::move(answered));
  });
}

// Turns the wire form of an item into the key used in the lists: type 1 names a user by tiny ID
// and is stored under the user ID, any other type uses the group ID as it came. An unknown tiny ID
// gives an empty peer.
std::string RecentContactService::PeerOf(uint32_t type, uint64_t tiny_id, const std::string& group_id) const {
  if (type != 1) return group_id;
  std::shared_ptr<const TestUser> user = service_->users().FindByTinyId(tiny_id);
  return user ? user->user_id : std::string();
}

// Reads refusals_ without locking, so the caller must hold mutex_. 0 means the item is not
// refused.
uint32_t RecentContactService::RefusalOf(const std::string& user_id, uint32_t type, const std::string& peer) const {
  auto it = refusals_.find({user_id, {type, peer}});
  return it == refusals_.end() ? 0 : it->second;
}

// Makes later commands on this item fail with the code; passing 0 lifts that again. Type 0 with a
// conversation group's name as the peer refuses the deletion of that group, see AnswerDeleteGroup.
void RecentContactService::RefuseItem(const std::string& user_id, uint32_t type, const std::string& peer,
                                      uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusals_[{user_id, {type, peer}}] = code;
}

std::vector<std::string> RecentContactService::requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_by_command_.find(command);
  return it == requests_by_command_.end() ? std::vector<std::string>() : it->second;
}

std::string RecentContactService::AnswerTop(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  std::optional<PbWireReader> item;
  if (user_id.empty() || !request.Parse(body) || !(item = request.Message(3))) {
    return ErrorAnswer(kBadRequestCode, "bad request");
  }
  const uint32_t type = static_cast<uint32_t>(item->Number(1));
  const std::string peer = PeerOf(type, item->Number(2), item->Text(3));
  // Checked before EntryOf, which creates what it doesn't find; a refused command thus leaves no
  // new entry behind.
  if (uint32_t refusal = RefusalOf(user_id, type, peer)) return ErrorAnswer(refusal, "refused");
  Entry& entry = EntryOf(user_id, type, peer);
  // Only the value 1 pins; anything else, including an absent field, is taken as unpinning.
  entry.pinned = request.Number(2) == 1;
  entry.version = ++version_;
  QueueNotice(user_id, ListContent(entry.pinned ? 2 : 3, {ItemOf(*item)}));
  return ErrorAnswer(0, "");
}

// Answers each item with its own code while the overall code stays 0, so the client has to look at
// the single results.
std::string RecentContactService::AnswerBatchDelete(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  if (user_id.empty() || !request.Parse(body)) return ErrorAnswer(kBadRequestCode, "bad request");
  PbWireWriter answer;
  answer.Varint(1001, 0);
  std::vector<std::string> deleted;
  for (const PbWireReader& item : request.Messages(1000)) {
    const uint32_t type = static_cast<uint32_t>(item.Number(1));
    const std::string peer = PeerOf(type, item.Number(2), item.Text(3));
    uint32_t code = RefusalOf(user_id, type, peer);
    auto& entries = lists_[user_id].entries;
    auto it = entries.find({type, peer});
    // A set refusal wins over this code. An item named twice in one request succeeds the first
    // time and gets 10007 the second time, since the first pass has already marked it deleted.
    if (code == 0 && (it == entries.end() || it->second.deleted)) code = 10007;  // already gone
    if (code == 0) {
      // The entry is only flagged, not erased. It keeps its last_message, against which Refresh
      // compares, so old messages in the store don't bring the conversation back but a newer one
      // does.
      it->second.deleted = true;
      it->second.version = ++version_;
      deleted.push_back(ItemOf(item));
    }
    PbWireWriter result;
    result.Varint(1, type);
    if (type == 1) {
      result.Varint(2, item.Number(2));
    } else {
      result.Bytes(3, peer);
    }
    result.Varint(1000, code);
    result.Bytes(1001, code == 0 ? "" : "refused");
    answer.Message(1, result);
  }
  // One notice covers all items deleted by the request; with nothing deleted there is none.
  if (!deleted.empty()) QueueNotice(user_id, ListContent(1, deleted));
  return answer.Take();
}

std::string RecentContactService::AnswerMark(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  if (user_id.empty() || !request.Parse(body)) return ErrorAnswer(kBadRequestCode, "bad request");
  PbWireWriter answer;
  answer.Varint(1001, 0);
  for (const PbWireReader& entry_body : request.Messages(2)) {
    std::optional<PbWireReader> item = entry_body.Message(2);
    if (!item) return ErrorAnswer(kBadRequestCode, "bad request");
    const uint32_t type = static_cast<uint32_t>(item->Number(1));
    const std::string peer = PeerOf(type, item->Number(2), item->Text(3));
    const uint32_t code = RefusalOf(user_id, type, peer);
    if (code == 0) {
      Entry& entry = EntryOf(user_id, type, peer);
      // Kind 2 replaces the custom data and leaves the mark alone; any other kind changes mark
      // bits and leaves the custom data alone.
      const bool custom = entry_body.Number(1) == 2;
      if (custom) {
        entry.custom_data = entry_body.Text(5);
      } else {
        // Bits are set first and cleared second, so a bit named in both lists ends up clear. From
        // mark 0, setting bits 1 and 3 gives 10, and clearing bit 1 leaves 8. Masking with 63
        // keeps the shift below the width of the type, beyond which it would be undefined; bit 65
        // therefore acts as bit 1.
        for (uint64_t bit : entry_body.Numbers(3)) entry.mark |= uint64_t{1} << (bit & 63);
        for (uint64_t bit : entry_body.Numbers(4)) entry.mark &= ~(uint64_t{1} << (bit & 63));
      }
      entry.version = ++version_;
      // Queued per entry, unlike the single notice of AnswerBatchDelete, as each carries the
      // entry's own mark and custom data.
      QueueNotice(user_id, MarkContent(ItemOf(*item), custom ? 2 : 1, entry.mark, entry.custom_data));
    }
    PbWireWriter result;
    PbWireWriter result_item;
    result_item.Varint(1, type);
    if (type == 1) {
      result_item.Varint(2, item->Number(2));
    } else {
      result_item.Bytes(3, peer);
    }
    result.Message(2, result_item);
    result.Varint(3, code);
    result.Bytes(4, code == 0 ? "" : "refused");
    answer.Message(1, result);
  }
  return answer.Take();
}

std::string RecentContactService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

void RecentContactService::SetPageSize(size_t page_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A page of 0 items would never move the index in AnswerPageGet, so a client would ask for the
  // same page forever; hence at least 1.
  page_size_ = std::max<size_t>(page_size, 1);
}

// Finds or creates an entry; the caller must hold mutex_. Creating already uses up a version, and
// callers that then change the entry take another, so gaps in the numbers are normal.
RecentContactService::Entry& RecentContactService::EntryOf(const std::string& user_id, uint32_t type,
                                                           const std::string& peer) {
  Entry& entry = lists_[user_id].entries[{type, peer}];
  // Version 0 marks an entry that operator[] has just created, as existing ones got a version
  // here. Type and peer are filled in at that point because Refresh and EncodeItem read them from
  // the entry rather than from the key.
  if (entry.version == 0) {
    entry.type = type;
    entry.peer = peer;
    entry.version = ++version_;
  }
  return entry;
}

// Puts the group on the user's list even before it has a message. Refresh only updates group
// entries that exist, so a group's messages stay out of the list until an entry has been made.
void RecentContactService::JoinGroup(const std::string& user_id, const std::string& group_id,
                                     const std::string& group_type) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = EntryOf(user_id, 2, group_id);
  entry.group_type = group_type;
  entry.version = ++version_;
}

// Changes the list as AnswerTop does, but queues no notice; a client learns of it with its next
// page request.
void RecentContactService::SetPinned(const std::string& user_id, uint32_t type, const std::string& peer,
                                     bool pinned) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = EntryOf(user_id, type, peer);
  entry.pinned = pinned;
  entry.version = ++version_;
}

void RecentContactService::SetReadSequence(const std::string& user_id, const std::string& group_id,
                                           uint64_t sequence) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = EntryOf(user_id, 2, group_id);
  // The read position only moves forward. A lower or equal sequence leaves the version alone, so
  // the entry isn't reported as changed.
  if (sequence <= entry.read_sequence) return;
  entry.read_sequence = sequence;
  entry.version = ++version_;
}

// Uses find so that asking about an unknown user or group creates nothing; the reported position
// then counts as 0.
uint64_t RecentContactService::GroupReadSequence(const std::string& user_id, const std::string& group_id) const {
  uint64_t reported = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto list = lists_.find(user_id);
    if (list != lists_.end()) {
      auto entry = list->second.entries.find({2, group_id});
      if (entry != list->second.entries.end()) reported = entry->second.read_sequence;
    }
  }
  return ReadUpTo(user_id, group_id, reported);
}

TestMessageStore& RecentContactService::store() { return messages_->store(); }

// Takes the larger of the two positions: reported up to 4 with an own message at 9 gives 9.
uint64_t RecentContactService::ReadUpTo(const std::string& user_id, const std::string& group_id,
                                        uint64_t reported) const {
  // Sending to a group reads it up to one's own message, as a real server
  // keeps it.
  return std::max(reported, messages_->store().GroupLatestSequenceSentBy(group_id, user_id));
}

// Replaces the user's whole map of group IDs and names. The group IDs stored in the entries are
// not touched.
void RecentContactService::SetConversationGroups(const std::string& user_id,
                                                 const std::map<uint64_t, std::string>& groups) {
  std::lock_guard<std::mutex> lock(mutex_);
  lists_[user_id].groups = groups;
}

// Brings the list up to date with the store; the caller must hold mutex_. It scans from the start
// each time and changes only entries whose latest message differs, so repeated calls without new
// messages raise no versions.
void RecentContactService::Refresh(const std::string& user_id) {
  TestMessageStore& store = messages_->store();
  size_t next = 0;
  // The inverted zero is the largest size_t, so the scan is not cut off by a limit.
  for (const TestMessage& message : store.C2CMessagesAfter(user_id, 0, ~size_t{0}, &next)) {
    // The peer is the other side of the conversation: the receiver of what the user sent, the
    // sender of what the user got.
    const std::string& peer = message.sender_user_id == user_id ? message.receiver_user_id : message.sender_user_id;
    if (peer.empty()) continue;
    Entry& entry = EntryOf(user_id, 1, peer);
    if (!entry.last_message || IsNewer(message, *entry.last_message)) {
      entry.last_message = message;
      entry.deleted = false;
      entry.version = ++version_;
    }
  }
  for (auto& [key, entry] : lists_[user_id].entries) {
    if (entry.type != 2) continue;
    std::vector<TestMessage> latest = store.GroupBySequence(entry.peer, 0, 1);
    if (latest.empty()) continue;
    // Any change of the latest sequence counts, and it also brings a deleted conversation back, as
    // a newer message does for the C2C entries above.
    if (!entry.last_message || entry.last_message->sequence != latest.front().sequence) {
      entry.last_message = latest.front();
      entry.deleted = false;
      entry.version = ++version_;
    }
  }
}

// Returns copies, in the order of the map rather than by time, with deleted entries left out.
std::vector<RecentContactService::Entry> RecentContactService::List(const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh(user_id);
  std::vector<Entry> list;
  for (const auto& [key, entry] : lists_[user_id].entries) {
    if (!entry.deleted) list.push_back(entry);
  }
  return list;
}

// Holds the bodies of page requests only, while the overload with a command covers each registered
// one.
std::vector<std::string> RecentContactService::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::string RecentContactService::EncodeItem(const std::string& user_id, const Entry& entry) const {
  PbWireWriter item;
  item.Varint(2, entry.type);
  if (entry.type == 1) {
    std::shared_ptr<const TestUser> peer = service_->users().FindByUserId(entry.peer);
    // A peer that is no longer a known user is sent with tiny ID 0, not dropped, so the page
    // indexes still match the number of items.
    item.Varint(1, peer ? peer->tiny_id : 0);
  } else {
    item.Bytes(4, entry.peer);
    const std::string name = messages_->groups().Name(entry.peer);
    if (!name.empty()) item.Bytes(7, name);
    // Sends the larger of the stored position and the user's own last message, so what the user
    // sent doesn't count as unread.
    item.Varint(17, ReadUpTo(user_id, entry.peer, entry.read_sequence));
    item.Bytes(27, entry.group_type);
    // One past the latest sequence: 13 when the latest message has 12.
    item.Varint(28, messages_->store().GroupLatestSequence(entry.peer) + 1);
  }
  if (entry.last_message) item.Bytes(3, MessageBodies::WholeMessage(*entry.last_message));
  item.Varint(21, entry.pinned ? 1 : 0);
  item.Varint(22, entry.mark);
  if (!entry.custom_data.empty()) item.Bytes(23, entry.custom_data);
  for (uint64_t id : entry.group_ids) item.Varint(24, id);
  return item.Take();
}

// Serves one page per request, first through the normal entries and then through the pinned ones,
// with an index for each carried back and forth by the client. The lists are rebuilt and sorted
// for every request, so a change between two pages can shift what an index points at.
std::string RecentContactService::AnswerPageGet(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(body);
  PbWireReader request;
  if (user_id.empty() || !request.Parse(body)) return ErrorAnswer(kBadRequestCode, "bad request");
  const uint64_t since = request.Number(2);
  const uint64_t normal_index = request.Number(6);
  const uint64_t pin_index = request.Number(8);
  Refresh(user_id);
  const UserList& list = lists_[user_id];

  // The pointers refer into the user's entries. They stay good because mutex_ is held to the end
  // and nothing below adds or removes an entry.
  std::vector<const Entry*> normal, pinned;
  for (const auto& [key, entry] : list.entries) {
    if (entry.deleted) continue;
    // Pinned entries are sent in full whatever time stamp the client gives; only normal ones are
    // filtered by it.
    if (entry.pinned) {
      pinned.push_back(&entry);
    } else if (entry.version > since) {
      normal.push_back(&entry);
    }
  }
  // Oldest first: the client ranks later items higher.
  auto oldest_first = [](const Entry* a, const Entry* b) {
    const uint32_t ta = a->last_message ? a->last_message->server_time : 0;
    const uint32_t tb = b->last_message ? b->last_message->server_time : 0;
    if (ta != tb) return ta < tb;
    // Entries with the same time, such as groups without a message, are ordered by version, so the
    // order is the same on each page request.
    return a->version < b->version;
  };
  std::sort(normal.begin(), normal.end(), oldest_first);
  std::sort(pinned.begin(), pinned.end(), oldest_first);

  PbWireWriter answer;
  answer.Varint(1001, 0);
  uint64_t next_normal = normal_index;
  uint64_t next_pin = pin_index;
  // With 5 normal entries, 1 pinned and a page size of 3, the first page holds normal 0 to 2 and
  // returns index 3, the second holds 3 and 4 and returns 5. The third finds no normal entry left,
  // sends the pinned one and completes. A page never mixes the two kinds.
  if (normal_index < normal.size()) {
    const size_t end = std::min<size_t>(normal.size(), normal_index + page_size_);
    for (size_t i = normal_index; i < end; ++i) answer.Bytes(1, EncodeItem(user_id, *normal[i]));
    next_normal = end;
  } else if (pin_index < pinned.size()) {
    const size_t end = std::min<size_t>(pinned.size(), pin_index + page_size_);
    for (size_t i = pin_index; i < end; ++i) answer.Bytes(1, EncodeItem(user_id, *pinned[i]));
    next_pin = end;
  }
  // Both lists must be used up. With nothing to send at all this is true at once, and the first
  // answer is also the last.
  const bool complete = next_normal >= normal.size() && next_pin >= pinned.size();
  // The time stamp moves only with the last page; the indexes always.
  if (complete) answer.Varint(2, version_);
  answer.Varint(3, complete ? 1 : 0);
  answer.Varint(4, complete ? 0 : next_normal);
  // A non-zero pin time stamp marks the pinned pages as started.
  if (next_pin != 0) answer.Varint(5, 1);
  answer.Varint(6, complete ? 0 : next_pin);
  // The group names go out with the first page only, when both indexes are still 0.
  if (normal_index == 0 && pin_index == 0) {
    for (const auto& [id, name] : list.groups) {
      PbWireWriter group;
      group.Bytes(1, name);
      group.Varint(2, id);
      answer.Message(7, group);
    }
  }
  return answer.Take();
}

std::map<uint64_t, std::string> RecentContactService::Groups(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = lists_.find(user_id);
  return it == lists_.end() ? std::map<uint64_t, std::string>() : it->second.groups;
}

// Adds one item to a conversation group or takes it out, and writes the item's result to the given
// writer. Creating and updating groups use different field numbers for the same three values,
// which is why they are parameters. The caller must hold mutex_; the returned code tells it
// whether to name the item in its notice.
uint32_t RecentContactService::ApplyMember(const std::string& user_id, const PbWireReader& item, uint64_t group_id,
                                       bool add, uint32_t item_field, uint32_t code_field, uint32_t text_field,
                                       PbWireWriter* out) {
  const uint32_t type = static_cast<uint32_t>(item.Number(1));
  const std::string peer = PeerOf(type, item.Number(2), item.Text(3));
  const uint32_t code = RefusalOf(user_id, type, peer);
  if (code == 0) {
    Entry& entry = EntryOf(user_id, type, peer);
    if (add) {
      entry.group_ids.insert(group_id);
    } else {
      entry.group_ids.erase(group_id);
    }
    entry.version = ++version_;
  }
  PbWireWriter result_item;
  result_item.Varint(1, type);
  if (type == 1) {
    result_item.Varint(2, item.Number(2));
  } else {
    result_item.Bytes(3, peer);
  }
  out->Message(item_field, result_item);
  out->Varint(code_field, code);
  out->Bytes(text_field, code == 0 ? "" : "refused");
  return code;
}

std::string RecentContactService::AnswerCreateGroup(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  std::optional<PbWireReader> group;
  if (user_id.empty() || !request.Parse(body) || !(group = request.Message(2))) {
    return ErrorAnswer(kBadRequestCode, "bad request");
  }
  const std::string name = group->Text(1);
  // The counter is shared by all users, so IDs handed out here don't repeat between them.
  const uint64_t id = next_group_id_++;
  lists_[user_id].groups[id] = name;
  PbWireWriter entry;
  PbWireWriter created;
  created.Bytes(1, name);
  created.Varint(2, id);
  entry.Message(1, created);
  std::vector<std::string> members;
  for (const PbWireReader& item : group->Messages(2)) {
    PbWireWriter result;
    // Refused items appear in the answer with their code but are left out of the notice, which
    // names only those that joined.
    if (ApplyMember(user_id, item, id, true, 1, 2, 3, &result) == 0) members.push_back(ItemOf(item));
    entry.Message(2, result);
  }
  QueueNotice(user_id, GroupCreatedContent(name, id, members));
  PbWireWriter answer;
  answer.Varint(1001, 0);
  answer.Message(1, entry);
  return answer.Take();
}

std::string RecentContactService::AnswerDeleteGroup(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  if (user_id.empty() || !request.Parse(body)) return ErrorAnswer(kBadRequestCode, "bad request");
  const std::string name = request.Text(2);
  // Conversation groups have no item type of their own, so refusals for them are looked up under
  // type 0 with the name as the peer.
  if (uint32_t refusal = RefusalOf(user_id, 0, name)) return ErrorAnswer(refusal, "refused");
  UserList& list = lists_[user_id];
  uint64_t id = 0;
  // The loop runs through the whole map, so if two groups share a name, the one with the highest
  // ID is taken. ID 0 stands for not found.
  for (const auto& [group_id, group_name] : list.groups) {
    if (group_name == name) id = group_id;
  }
  if (id == 0) return ErrorAnswer(kNoSuchGroupCode, "no such group");
  list.groups.erase(id);
  for (auto& [key, entry] : list.entries) {
    // Only entries that were in the group get a new version; the others are not reported as
    // changed.
    if (entry.group_ids.erase(id) != 0) entry.version = ++version_;
  }
  QueueNotice(user_id, GroupDeletedContent(name, id));
  PbWireWriter deleted;
  deleted.Varint(2, id);
  PbWireWriter answer;
  answer.Varint(1001, 0);
  answer.Message(1, deleted);
  return answer.Take();
}

// Kind 1 renames the group, kind 2 adds or removes members, and any other kind is refused as a bad
// request.
std::string RecentContactService::AnswerUpdateGroup(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  std::optional<PbWireReader> update;
  if (user_id.empty() || !request.Parse(body) || !(update = request.Message(3))) {
    return ErrorAnswer(kBadRequestCode, "bad request");
  }
  // Called with mutex_ held, so the rename must not lock it again.
  if (update->Number(1) == 1) return AnswerRenameGroup(user_id, *update);
  if (update->Number(1) != 2) return ErrorAnswer(kBadRequestCode, "bad request");
  const std::string name = update->Text(2);
  uint64_t id = 0;
  for (const auto& [group_id, group_name] : lists_[user_id].groups) {
    if (group_name == name) id = group_id;
  }
  if (id == 0) return ErrorAnswer(kNoSuchGroupCode, "no such group");
  PbWireWriter group;
  group.Varint(3, id);
  std::vector<std::pair<std::string, uint64_t>> changes;
  for (const PbWireReader& member : update->Messages(4)) {
    std::optional<PbWireReader> item = member.Message(1);
    // A member without an item is passed over and gets no result in the answer.
    if (!item) continue;
    PbWireWriter result;
    // Only 1 adds; any other value removes. The notice names the two as 1 and 2.
    const bool add = member.Number(2) == 1;
    if (ApplyMember(user_id, *item, id, add, 2, 3, 4, &result) == 0) changes.emplace_back(ItemOf(*item), add ? 1 : 2);
    group.Message(5, result);
  }
  // When all members were refused, nothing changed and no notice is queued.
  if (!changes.empty()) QueueNotice(user_id, GroupMembersContent(name, id, changes));
  PbWireWriter answer;
  answer.Varint(1001, 0);
  answer.Message(2, group);
  return answer.Take();
}

}  // namespace nerova::testing
