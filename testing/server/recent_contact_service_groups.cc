// RecentContactService: renaming conversation groups, the order data, and
// the marks, custom data and groups that another device of the user sets.
#include <utility>

#include "testing/server/recent_contact_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The answer shape of the order data commands for results and refusals: the code in field 1001,
// its text in 1002.
std::string CodeAnswer(uint32_t code, const std::string& text) {
  PbWireWriter answer;
  answer.Varint(1001, code);
  answer.Bytes(1002, text);
  return answer.Take();
}

}  // namespace

std::string RecentContactService::AnswerRenameGroup(const std::string& user_id, const PbWireReader& update) {
  const std::string old_name = update.Text(2);
  const std::string new_name = update.Text(3);
  // Indexing creates an empty list for a user not seen before; such a rename then finds no group
  // and, unless refused, answers kNoSuchGroupCode.
  UserList& list = lists_[user_id];
  // 0 means "not found", which works because group IDs start from next_group_id_ = 100. The loop
  // runs to the end in ascending ID order, so of two groups with the same name the higher ID is
  // taken.
  uint64_t id = 0;
  for (const auto& [group_id, group_name] : list.groups) {
    if (group_name == old_name) id = group_id;
  }
  // Refusals travel in the group answer (fields 6 and 7), as the server's
  // own rename answers do.
  uint32_t code = RefusalOf(user_id, 0, old_name);
  // A refusal set for this name wins over the missing group. With either code the list stays
  // unchanged, no notice is queued and the answer's ID is 0.
  if (code == 0 && id == 0) code = kNoSuchGroupCode;
  if (code == 0) {
    list.groups[id] = new_name;
    QueueNotice(user_id, GroupRenamedContent(old_name, new_name, id));
  }
  PbWireWriter group;
  group.Varint(3, code == 0 ? id : 0);
  group.Varint(6, code);
  group.Bytes(7, code == 0 ? "" : "refused");
  PbWireWriter answer;
  answer.Message(2, group);
  return answer.Take();
}

std::string RecentContactService::AnswerSetOrderData(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  if (user_id.empty() || !request.Parse(body)) return CodeAnswer(kBadRequestCode, "bad request");
  // Order data has no conversation to name, so its refusal is kept under type 0 and the peer
  // "order data", the same key a conversation group of that name would use.
  if (uint32_t refusal = RefusalOf(user_id, 0, "order data")) return CodeAnswer(refusal, "refused");
  lists_[user_id].order_data = request.Text(2);
  // Only queued here: SendNotices locks mutex_ itself, and this method still holds it.
  QueueNotice(user_id, OrderDataContent(request.Text(2)));
  return CodeAnswer(0, "");
}

std::string RecentContactService::AnswerGetOrderData(const std::string& user_id, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  PbWireReader request;
  if (user_id.empty() || !request.Parse(body)) return CodeAnswer(kBadRequestCode, "bad request");
  PbWireWriter answer;
  answer.Varint(1001, 0);
  answer.Bytes(2, lists_[user_id].order_data);
  return answer.Take();
}

void RecentContactService::SetMarkData(const std::string& user_id, uint32_t type, const std::string& peer,
                                       uint64_t mark, const std::string& custom_data,
                                       const std::set<uint64_t>& group_ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = EntryOf(user_id, type, peer);
  entry.mark = mark;
  entry.custom_data = custom_data;
  entry.group_ids = group_ids;
  // Raising the counter first makes this entry the newest change: with version_ at 7 it gets 8, so
  // a client whose time stamp is 7 is behind it. No notice is queued here.
  entry.version = ++version_;
}

std::string RecentContactService::OrderData(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = lists_.find(user_id);
  // Uses find because the method is const; an unknown user reads as empty and gains no list.
  return it == lists_.end() ? std::string() : it->second.order_data;
}

}  // namespace nerova::testing
