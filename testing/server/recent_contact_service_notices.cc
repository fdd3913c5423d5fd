// RecentContactService: the conversation notices told to a user's other
// devices (see the header).
#include <utility>

#include "testing/server/recent_contact_service.h"

namespace nerova::testing {

namespace {

// For these kinds the content sits in the field with the kind's own number, as in {1 5, 5 {...}}.
// Kinds 1 to 3 come from ListContent's caller.
enum Kind : uint32_t {
  kMarked = 4,
  kGroupCreated = 5,
  kGroupDeleted = 6,
  kGroupUpdated = 7,
  kOrderData = 8,
};

PbWireWriter Group(const std::string& name, uint64_t id) {
  PbWireWriter group;
  group.Bytes(1, name);
  group.Varint(2, id);
  return group;
}

// Kind and field are passed separately because they differ for the list notices: kind 1 uses field
// 2 and kind 2 uses field 3.
std::string Content(uint32_t kind, uint32_t field, const PbWireWriter& holder) {
  PbWireWriter content;
  content.Varint(1, kind);
  content.Message(field, holder);
  return content.Take();
}

// Kind 7: {1 1, 2 change}.
std::string GroupUpdate(const PbWireWriter& change) {
  PbWireWriter holder;
  holder.Varint(1, 1);
  holder.Message(2, change);
  return Content(kGroupUpdated, 7, holder);
}

}  // namespace

// Writes just one of the two IDs. Type 1 with tiny ID 144 gives {1 1, 2 144}; any other type takes
// the group ID, so type 2 with "g1" gives {1 2, 3 "g1"}.
std::string RecentContactService::ItemContent(uint32_t type, uint64_t tiny_id, const std::string& group_id) {
  PbWireWriter item;
  item.Varint(1, type);
  if (type == 1) {
    item.Varint(2, tiny_id);
  } else {
    item.Bytes(3, group_id);
  }
  return item.Take();
}

std::string RecentContactService::ListContent(uint32_t kind, const std::vector<std::string>& items) {
  PbWireWriter holder;
  // The items are already encoded, and a nested message has the same length-delimited form on the
  // wire as a byte string, so Bytes embeds them as messages.
  for (const std::string& item : items) holder.Bytes(1, item);
  // Deletions list their items under field 2, pins and unpins under 3.
  return Content(kind, kind == 1 ? 2 : 3, holder);
}

std::string RecentContactService::MarkContent(const std::string& item, uint64_t flags, uint64_t mark,
                                              const std::string& custom) {
  PbWireWriter entry;
  entry.Bytes(1, item);
  // Mark and custom data are both passed below whichever one changed, so these flags are what
  // tells a device which to apply.
  entry.Varint(2, flags);
  entry.Varint(3, mark);
  entry.Bytes(4, custom);
  PbWireWriter holder;
  holder.Message(1, entry);
  return Content(kMarked, 4, holder);
}

std::string RecentContactService::GroupCreatedContent(const std::string& name, uint64_t id,
                                                      const std::vector<std::string>& items) {
  PbWireWriter entry;
  entry.Message(1, Group(name, id));
  for (const std::string& item : items) entry.Bytes(2, item);
  PbWireWriter holder;
  holder.Message(1, entry);
  return Content(kGroupCreated, 5, holder);
}

std::string RecentContactService::GroupDeletedContent(const std::string& name, uint64_t id) {
  PbWireWriter holder;
  holder.Message(1, Group(name, id));
  return Content(kGroupDeleted, 6, holder);
}

std::string RecentContactService::GroupRenamedContent(const std::string& old_name, const std::string& new_name,
                                                      uint64_t id) {
  PbWireWriter change;
  // 1 selects the rename form and 2 the member form. Field 3 holds the old name here but the
  // group's name in the member form; field 4 is the ID in both.
  change.Varint(1, 1);
  change.Bytes(2, new_name);
  change.Bytes(3, old_name);
  change.Varint(4, id);
  return GroupUpdate(change);
}

std::string RecentContactService::GroupMembersContent(const std::string& name, uint64_t id,
                                                      const std::vector<std::pair<std::string, uint64_t>>& changes) {
  PbWireWriter change;
  change.Varint(1, 2);
  change.Bytes(3, name);
  change.Varint(4, id);
  // Adding item a and removing item b gives two entries, 5 {1 a, 2 1} and 5 {1 b, 2 2}, in the
  // order of the changes.
  for (const auto& [item, how] : changes) {
    PbWireWriter entry;
    entry.Bytes(1, item);
    entry.Varint(2, how);
    change.Message(5, entry);
  }
  return GroupUpdate(change);
}

std::string RecentContactService::OrderDataContent(const std::string& text) {
  PbWireWriter holder;
  holder.Bytes(1, text);
  return Content(kOrderData, 8, holder);
}

std::string RecentContactService::ItemOf(const PbWireReader& item) const {
  const uint32_t type = static_cast<uint32_t>(item.Number(1));
  return ItemContent(type, item.Number(2), item.Text(3));
}

void RecentContactService::QueueNotice(const std::string& user_id, std::string content) {
  // Without a sink nothing is kept, so the queue does not grow in tests that ignore notices.
  if (notice_sink_) queued_notices_.emplace_back(user_id, std::move(content));
}

void RecentContactService::SendNotices(uint64_t connection) {
  std::vector<std::pair<std::string, std::string>> notices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes the whole queue under the lock and delivers after releasing it, so a sink may call
    // back into methods that lock mutex_. Queued notices do not record who asked; they must be
    // sent before another connection's request queues more, or the wrong device would be skipped.
    notices.swap(queued_notices_);
  }
  if (!notice_sink_) return;
  for (const auto& [user_id, content] : notices) notice_sink_(user_id, connection, content);
}

}  // namespace nerova::testing
