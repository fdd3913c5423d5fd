/*
 * Answers the chat-room commands from the group table and message store that the other group
 * services share. Each command goes through the handler made by Register, which counts the
 * request, resolves the user by D2 and calls the matching On method. Those methods check access
 * first, then build their payload as raw fields that AnswerWith appends to the result message. The
 * class itself keeps just the settings, the echo counter and the request counts, so a poll's
 * position travels in the request and answer.
 */
#include "testing/server/group_chatroom_service.h"

#include <algorithm>
#include <optional>

#include "testing/server/group_service.h"
#include "testing/server/message_bodies.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The result message followed by |rest| (fields already written).
SsoAnswer AnswerWith(uint32_t code, const std::string& text, const PbWireWriter& rest = PbWireWriter()) {
  // The code travels inside the body, in field 1, while the SsoAnswer's own leading value stays 0
  // even for a refusal. The bytes of |rest| can simply be appended because protobuf fields may
  // follow each other in a message without any outer framing.
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter body;
  body.Message(1, result);
  return SsoAnswer{0, "", body.Take() + rest.bytes()};
}

// Unwraps the request held in field 2. A body that can't be parsed and one without field 2 both
// give nullopt, and the callers answer both as a bad request.
std::optional<PbWireReader> Inner(const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return std::nullopt;
  return outer.Message(2);
}

}  // namespace

GroupChatRoomService::GroupChatRoomService(TestService* service, MessageService* messages, GroupService* groups)
    : service_(service), messages_(messages), groups_(groups) {
  Register(kLongPollCommand, &GroupChatRoomService::OnPoll);
  Register("group_open_svc.get_online_member_num", &GroupChatRoomService::OnOnlineCount);
  Register("group_open_svc_extension.get_avchatroom_recent_join_member", &GroupChatRoomService::OnRecentMembers);
  Register("group_open_avchatroom_svc.get_members", &GroupChatRoomService::OnMembers);
  Register("group_open_avchatroom_svc.modify_user_info", &GroupChatRoomService::OnMark);
}

// The handlers capture this, so they must be gone before the object is.
GroupChatRoomService::~GroupChatRoomService() {
  for (const std::string& command : commands_) service_->UnregisterHandler(command.c_str());
}

// OnPoll takes this format apart again, so the two must change together. User "ann" and room "r1"
// give "lp|ann|r1".
std::string GroupChatRoomService::LongPollingKey(const std::string& user_id, const std::string& group_id) {
  return "lp|" + user_id + "|" + group_id;
}

std::string GroupChatRoomService::RecentMemberKey(const std::string& group_id) { return "rm|" + group_id; }

size_t GroupChatRoomService::Requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = requests_.find(command);
  return found == requests_.end() ? 0 : found->second;
}

// Requests are counted before the user is looked up, so those of unknown users count too. The lock
// is dropped before the answer is made.
void GroupChatRoomService::Register(const char* command, Answer answer) {
  commands_.push_back(command);
  // The handler keeps its own copy of the name, so it doesn't depend on how long |command| stays
  // valid.
  const std::string name = command;
  service_->RegisterHandler(command, [this, name, answer](SsoRequest& request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[name];
    }
    std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
    if (user == nullptr) return std::optional<SsoAnswer>(AnswerWith(kPermissionCode, "unknown user"));
    return std::optional<SsoAnswer>((this->*answer)(user->user_id, request.body));
  });
}

// Being in a group isn't enough: a member of another type of group is refused here too.
bool GroupChatRoomService::IsRoomMember(const std::string& group_id, const std::string& user) const {
  const TestGroupTable& groups = messages_->groups();
  return groups.Type(group_id) == kChatRoomType && groups.IsMember(group_id, user);
}

SsoAnswer GroupChatRoomService::OnPoll(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return AnswerWith(kBadRequestCode, "bad request");
  const std::string key = request.Text(1);
  // The prefix is built from the user who sent the request, so a key made for somebody else fails
  // the comparison. What follows it is the room: for user "ann", "lp|ann|r1" leaves "r1".
  const std::string prefix = "lp|" + user + "|";
  if (key.rfind(prefix, 0) != 0) return AnswerWith(kGroupNotFoundCode, "group not found");
  const std::string group_id = key.substr(prefix.size());
  if (!IsRoomMember(group_id, user)) return AnswerWith(kGroupNotFoundCode, "group not found");
  // A requested sequence of 0 is raised to 1, which also keeps the page arithmetic below from
  // counting a message 0.
  const uint64_t wanted = std::max<uint64_t>(request.Number(2), 1);
  const uint64_t latest = messages_->store().GroupLatestSequence(group_id);
  PbWireWriter rest;
  uint64_t next = wanted;
  if (latest >= wanted) {
    // Wanted 5 and latest 100 give last 24 and a count of 20, a full page. With latest 10, last is
    // 10 and the count 6.
    const uint64_t last = std::min<uint64_t>(latest, wanted + kPageSize - 1);
    std::vector<TestMessage> page = messages_->store().GroupBySequence(group_id, last, last - wanted + 1);
    // The store is asked for messages from |last| backwards, so the page is turned round to list
    // the oldest first. Its back is then the newest one, from which the next sequence is taken.
    std::reverse(page.begin(), page.end());
    for (const TestMessage& message : page) rest.Bytes(2, MessageBodies::WholeMessage(message));
    if (!page.empty()) next = page.back().sequence + 1;
  }
  // When nothing new is stored, |next| still equals |wanted|, so the client repeats the same
  // position on its next poll.
  rest.Bytes(3, key);
  rest.Varint(4, interval_);
  rest.Varint(5, next);
  // One counter serves all users and rooms, so an answer differs from the one before it even when
  // it lists no messages. The first value is 1.
  rest.Varint(12, ++echo_);
  return AnswerWith(0, "", rest);
}

SsoAnswer GroupChatRoomService::OnOnlineCount(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return AnswerWith(kBadRequestCode, "bad request");
  const std::string group_id = request.Text(1);
  if (!IsRoomMember(group_id, user)) return AnswerWith(kNotMemberCode, "not a member");
  PbWireWriter count;
  count.Varint(1, messages_->groups().Members(group_id).size());
  count.Varint(2, 0);
  PbWireWriter rest;
  rest.Message(2, count);
  return AnswerWith(0, "", rest);
}

SsoAnswer GroupChatRoomService::OnRecentMembers(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> request = Inner(body);
  if (!request) return AnswerWith(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(2);
  if (!IsRoomMember(group_id, user)) return AnswerWith(kNotMemberCode, "not a member");
  // The key depends on the room alone, so all its members hold the same one.
  if (request->Text(3) != RecentMemberKey(group_id)) return AnswerWith(kPermissionCode, "bad member key");
  const std::vector<std::string> members = messages_->groups().Members(group_id);
  // With 5 members and a page size of 2, start 0 lists indexes 0 and 1 and reports 2 as the next
  // start. Start 4 gives end 5, so the page is marked last and the next start is 0. A start beyond
  // the list is cut to its size and yields an empty page.
  const size_t start = std::min<size_t>(request->Number(4), members.size());
  const size_t limit = recent_page_size_ == 0 ? members.size() : recent_page_size_.load();
  const size_t end = std::min(members.size(), start + limit);
  PbWireWriter page;
  // In endless mode the final page isn't marked as last, yet its next start is still 0, so a
  // client that trusts the mark alone begins again from the top.
  const bool last = end == members.size() && !recent_pages_endless_;
  page.Varint(2, last ? 1 : 0);
  page.Varint(3, end == members.size() ? 0 : end);
  for (size_t i = start; i < end; ++i) {
    const std::string& member = members[i];
    std::shared_ptr<const TestUser> found = service_->users().FindByUserId(member);
    // Members without a user record are left out but still use up their place, so a page can list
    // fewer than |limit|.
    if (found == nullptr) continue;
    PbWireWriter item;
    item.Varint(1, found->tiny_id);
    item.Bytes(4, member);
    page.Message(5, item);
  }
  PbWireWriter rest;
  rest.Message(3, page);
  return AnswerWith(0, "", rest);
}

SsoAnswer GroupChatRoomService::OnMembers(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> request = Inner(body);
  if (!request) return AnswerWith(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(1);
  if (!IsRoomMember(group_id, user)) return AnswerWith(kNotMemberCode, "not a member");
  PbWireWriter page;
  for (const std::string& member : messages_->groups().Members(group_id)) {
    std::shared_ptr<const TestUser> found = service_->users().FindByUserId(member);
    if (found == nullptr) continue;
    PbWireWriter item;
    item.Varint(1, found->tiny_id);
    item.Bytes(3, member);
    page.Message(1, item);
  }
  page.Varint(2, 0);
  PbWireWriter rest;
  rest.Message(3, page);
  return AnswerWith(0, "", rest);
}

// The room type is checked before ownership, so the owner of another type of group is told that
// the group wasn't found. An accepted request changes no state here.
SsoAnswer GroupChatRoomService::OnMark(const std::string& user, const std::string& body) {
  std::optional<PbWireReader> request = Inner(body);
  if (!request) return AnswerWith(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(2);
  if (messages_->groups().Type(group_id) != kChatRoomType) return AnswerWith(kGroupNotFoundCode, "group not found");
  if (groups_->OwnerOf(group_id) != user) return AnswerWith(kPermissionCode, "only the owner may mark members");
  PbWireWriter rest;
  rest.Message(3, PbWireWriter());
  return AnswerWith(0, "", rest);
}

}  // namespace nerova::testing
