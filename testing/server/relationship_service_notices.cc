// RelationshipService: the notices of blacklist, application, friend item
// and profile changes (see the header).
#include "testing/server/pb_wire_writer.h"
#include "testing/server/relationship_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

enum FriendshipChange : uint32_t { kApplicationRead = 7, kFriendDataUpdate = 8 };

}  // namespace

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

void RelationshipService::Tell(const NoticeSink& sink, uint64_t to, uint64_t from, std::string content) const {
  if (!sink || !notices_on_.load()) return;
  std::shared_ptr<const TestUser> receiver = service_->users().FindByTinyId(to);
  std::shared_ptr<const TestUser> sender = service_->users().FindByTinyId(from);
  if (receiver == nullptr || sender == nullptr) return;
  sink(receiver->user_id, sender->user_id, content);
}

void RelationshipService::NoticeListChange(uint64_t owner, uint32_t kind, uint32_t field,
                                           const std::vector<uint64_t>& tiny_ids) {
  for (uint64_t tiny_id : tiny_ids) Tell(notice_sink_, owner, tiny_id, ListChangeContent(kind, field, tiny_id));
}

void RelationshipService::NoticeApplicationsRead(uint64_t owner) {
  Tell(notice_sink_, owner, owner, ApplicationsReadContent());
}

void RelationshipService::NoticeFriendDataUpdated(uint64_t owner, uint64_t friend_id,
                                                  const std::vector<std::string>& items) {
  Tell(notice_sink_, owner, friend_id, FriendDataContent(friend_id, items));
}

void RelationshipService::NoticeProfileChanged(uint64_t user, const std::vector<std::string>& items) {
  std::vector<uint64_t> told = {user};
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [owner, list] : friends_) {
      if (owner != user && list.count(user) != 0) told.push_back(owner);
    }
  }
  const std::string content = ProfileChangeContent(user, items);
  for (uint64_t to : told) Tell(profile_notice_sink_, to, user, content);
}

}  // namespace nerova::testing
