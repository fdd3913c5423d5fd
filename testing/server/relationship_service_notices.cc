// RelationshipService: the notices of blacklist, application, friend item
// and profile changes (see the header).
#include <ctime>

#include "testing/server/pb_wire_writer.h"
#include "testing/server/relationship_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// These values go out in field 1 of the notice content, so changing one changes what receivers
// read.
enum FriendshipChange : uint32_t { kApplicationRead = 7, kFriendDataUpdate = 8 };
// The sub type goes to the system sink beside the content, not inside it.
enum SubType : uint32_t { kFriendProfileSubType = 33, kStatusSubType = 102, kUserProfileSubType = 113 };

}  // namespace

// The field number varies with the kind, and both come from the caller. Deleting an application
// from user 7 passes 4 and 5, giving field 1 = 4 and a message in field 5 whose field 1 is 7.
std::string RelationshipService::ListChangeContent(uint32_t kind, uint32_t field, uint64_t tiny_id) {
  PbWireWriter ids;
  ids.Varint(1, tiny_id);
  PbWireWriter content;
  content.Varint(1, kind);
  content.Message(field, ids);
  return content.Take();
}

std::string RelationshipService::ApplicationsReadContent() {
  PbWireWriter content;
  content.Varint(1, kApplicationRead);
  return content.Take();
}

// Nests three levels: the friend id and the changed item names form an entry, the entry sits in a
// list, and the list is field 9 of the content.
std::string RelationshipService::FriendDataContent(uint64_t friend_id, const std::vector<std::string>& items) {
  PbWireWriter entry;
  entry.Varint(1, friend_id);
  for (const std::string& item : items) entry.Bytes(2, item);
  PbWireWriter list;
  list.Message(1, entry);
  PbWireWriter content;
  content.Varint(1, kFriendDataUpdate);
  content.Message(9, list);
  return content.Take();
}

std::string RelationshipService::ProfileChangeContent(uint64_t user, const std::vector<std::string>& items) {
  PbWireWriter content;
  content.Varint(1, 1);
  content.Varint(2, user);
  for (const std::string& item : items) content.Bytes(3, item);
  return content.Take();
}

// Turns both tiny ids into user ids and calls the sink directly, on the caller's thread. The
// notice is silently dropped when no sink is set, notices are off, or either user is not found.
// Call it without holding mu_, so that a sink may use the service again.
void RelationshipService::Tell(const NoticeSink& sink, uint64_t to, uint64_t from, std::string content) const {
  if (!sink || !notices_on_.load()) return;
  std::shared_ptr<const TestUser> receiver = service_->users().FindByTinyId(to);
  std::shared_ptr<const TestUser> sender = service_->users().FindByTinyId(from);
  if (receiver == nullptr || sender == nullptr) return;
  sink(receiver->user_id, sender->user_id, content);
}

void RelationshipService::NoticeListChange(uint64_t owner, uint32_t kind, uint32_t field,
                                           const std::vector<uint64_t>& tiny_ids) {
  // Sends one notice per id, with that user as the sender, so an empty list sends none.
  for (uint64_t tiny_id : tiny_ids) Tell(notice_sink_, owner, tiny_id, ListChangeContent(kind, field, tiny_id));
}

void RelationshipService::NoticeApplicationsRead(uint64_t owner) {
  // The owner is both receiver and sender, since reading applications concerns only that user.
  Tell(notice_sink_, owner, owner, ApplicationsReadContent());
}

void RelationshipService::NoticeFriendDataUpdated(uint64_t owner, uint64_t friend_id,
                                                  const std::vector<std::string>& items) {
  Tell(notice_sink_, owner, friend_id, FriendDataContent(friend_id, items));
}

// Works like Tell but for the system sink, which also receives the sub type and except_connection,
// passed on unchanged.
void RelationshipService::TellSystem(uint32_t sub_type, uint64_t to, uint64_t from, const std::string& content,
                                     uint64_t except_connection) const {
  if (!system_notice_sink_ || !notices_on_.load()) return;
  std::shared_ptr<const TestUser> receiver = service_->users().FindByTinyId(to);
  std::shared_ptr<const TestUser> sender = service_->users().FindByTinyId(from);
  if (receiver == nullptr || sender == nullptr) return;
  system_notice_sink_(receiver->user_id, sender->user_id, sub_type, content, except_connection);
}

std::string RelationshipService::PeerOptionContent(const std::vector<uint64_t>& peers, uint32_t value) {
  PbWireWriter content;
  // Field 1 repeats once per peer, and the single value in field 2 applies to all of them.
  for (uint64_t peer : peers) content.Varint(1, peer);
  content.Varint(2, value);
  return content.Take();
}

std::string RelationshipService::AllOptionContent(uint32_t start, uint32_t end, uint32_t repeated, uint32_t value) {
  PbWireWriter content;
  content.Varint(1, start);
  content.Varint(2, end);
  content.Varint(3, repeated);
  content.Varint(4, value);
  return content.Take();
}

std::string RelationshipService::StatusContent(uint64_t tiny_id, uint32_t type, uint32_t time,
                                               const std::string& custom) {
  PbWireWriter status;
  status.Varint(1, tiny_id);
  status.Varint(2, type);
  status.Varint(3, time);
  status.Bytes(4, custom);
  PbWireWriter content;
  content.Message(1, status);
  return content.Take();
}

void RelationshipService::NoticeProfileChanged(uint64_t user, const std::vector<std::string>& items) {
  // The list starts with the user, who is told of the change too. The owner != user test below
  // keeps a second copy from being added.
  std::vector<uint64_t> friends = {user};
  std::vector<uint64_t> subscribers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Looks through every owner's list for the user, so the notice reaches those who have the user
    // as a friend, not those the user has listed.
    for (const auto& [owner, list] : friends_) {
      if (owner != user && list.count(user) != 0) friends.push_back(owner);
    }
    for (const auto& [subscriber, users] : profile_subscriptions_) {
      if (users.count(user) != 0) subscribers.push_back(subscriber);
    }
  }
  const std::string content = ProfileChangeContent(user, items);
  // Sending waits until mu_ is released, working from the ids gathered above. Someone who is both
  // a friend and a subscriber gets two notices, one under each sub type.
  for (uint64_t to : friends) TellSystem(kFriendProfileSubType, to, user, content);
  for (uint64_t to : subscribers) TellSystem(kUserProfileSubType, to, user, content);
}

void RelationshipService::NoticeStatusChanged(uint64_t user) {
  std::vector<uint64_t> subscribers;
  std::string content;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [subscriber, users] : status_subscriptions_) {
      if (users.count(user) != 0) subscribers.push_back(subscriber);
    }
    // The type is 1 when the user is in online_ and 2 otherwise. The content is built under the
    // lock because it reads online_ and because indexing custom_statuses_ inserts an empty status
    // for a user who has none.
    content = StatusContent(user, online_.count(user) != 0 ? 1 : 2, static_cast<uint32_t>(std::time(nullptr)),
                            custom_statuses_[user]);
  }
  // Only subscribers are told; unlike a profile change, friends and the user get nothing unless
  // they subscribed.
  for (uint64_t to : subscribers) TellSystem(kStatusSubType, to, user, content);
}

}  // namespace nerova::testing
