/*
 * Turns the content of a conversation notification into one system element. Field 1 gives the
 * kind, which decides the further field that is opened and the member of the element that is
 * filled; the other members keep their defaults. The helpers in the unnamed namespace read nested
 * items and groups, and Decode combines them. Nothing is kept between calls, and the finished
 * element belongs to the caller.
 */
#include "core/message/wire/conversation_notice_decoder.h"

#include <vector>

#include "core/message/wire/system_element_decoder.h"
#include "core/model/conversation_change/conversation_system_element.h"

namespace {

using List = SystemElementDecoder;
using im::ConversationGroup;
using im::ConversationItem;

// A null reader gives a default item, so callers can pass on the result of GetMessage unchecked.
// The mark and the custom data sit in the enclosing entry, so ReadMarks adds them.
ConversationItem ReadItem(PbFieldReader* in) {
  ConversationItem item;
  if (in == nullptr) return item;
  item.conversation_type = static_cast<int32_t>(in->GetUint64(1));
  item.tiny_id = in->GetUint64(2);
  item.group_id = in->GetString(3);
  return item;
}

ConversationGroup ReadGroup(PbFieldReader* in) {
  ConversationGroup group;
  if (in == nullptr) return group;
  group.group_name = in->GetString(1);
  group.group_id = in->GetUint64(2);
  return group;
}

// The items of repeated |field| of |in|.
std::vector<ConversationItem> ReadItems(PbFieldReader* in, uint32_t field) {
  std::vector<ConversationItem> items;
  if (in == nullptr) return items;
  const int count = List::ListSize(in, field);
  for (int i = 0; i < count; ++i) items.push_back(ReadItem(in->GetRepeatedMessage(field, static_cast<uint32_t>(i)).get()));
  return items;
}

void ReadMarks(PbFieldReader* holder, im::ConversationSystemElement* element) {
  const int count = List::ListSize(holder, 1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = holder->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    // The item is the map key, so its mark and custom data must be set before the insertion. When
    // two entries make equal keys, the later flags replace the earlier ones.
    ConversationItem item = ReadItem(entry->GetMessage(1).get());
    item.mark = entry->GetUint64(3);
    item.custom_data = entry->GetString(4);
    element->conversation_change_map[item] = entry->GetUint64(2);
  }
}

void ReadGroupChange(PbFieldReader* holder, im::ConversationSystemElement* element) {
  if (holder->GetUint64(1) != 1) return;
  std::shared_ptr<PbFieldReader> change = holder->GetMessage(2);
  if (change == nullptr) return;
  const uint64_t operation = change->GetUint64(1);
  // A rename is keyed by the old name: field 3 "Work" and field 2 "Jobs" store "Work" with a group
  // named "Jobs".
  if (operation == 1) {
    ConversationGroup renamed;
    renamed.group_name = change->GetString(2);
    renamed.group_id = change->GetUint64(4);
    element->group_name_change_map[change->GetString(3)] = renamed;
  } else if (operation == 2) {
    ConversationGroup group;
    group.group_name = change->GetString(3);
    group.group_id = change->GetUint64(4);
    std::vector<ConversationItem> added;
    std::vector<ConversationItem> removed;
    const int count = List::ListSize(change.get(), 5);
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<PbFieldReader> entry = change->GetRepeatedMessage(5, static_cast<uint32_t>(i));
      // Any value other than 1 or 2 drops the entry. One notice may fill both lists.
      const uint64_t how = entry->GetUint64(2);
      if (how == 1) added.push_back(ReadItem(entry->GetMessage(1).get()));
      if (how == 2) removed.push_back(ReadItem(entry->GetMessage(1).get()));
    }
    // The checks keep a group without changes out of the maps, since operator[] would create an
    // entry for it.
    if (!added.empty()) element->group_added_conversation_map[group] = std::move(added);
    if (!removed.empty()) element->group_deleted_conversation_map[group] = std::move(removed);
  }
}

}  // namespace

std::unique_ptr<im::MessageBaseElement> ConversationNoticeDecoder::Decode(PbFieldReader* content) {
  auto element = std::make_unique<im::ConversationSystemElement>();
  const uint64_t kind = content->GetUint64(1);
  element->type = static_cast<int32_t>(kind);
  switch (kind) {
    case 1:
    case 2:
    case 3: {
      // Kinds 2 and 3 share field 3, so the receiver tells them apart by the type set above.
      const uint32_t field = kind == 1 ? 2 : 3;
      element->conversation_list = ReadItems(content->GetMessage(field).get(), 1);
      if (element->conversation_list.empty()) return nullptr;
      return element;
    }
    case 4: {
      std::shared_ptr<PbFieldReader> holder = content->GetMessage(4);
      if (holder == nullptr || holder->GetRepeatedMessageSize(1) == 0) return nullptr;
      ReadMarks(holder.get(), element.get());
      return element;
    }
    case 5: {
      // The presence of the field decides between null and an element: a field that is present but
      // holds no groups still gives an element, with an empty map.
      if (!content->HasField(5)) return nullptr;
      if (std::shared_ptr<PbFieldReader> holder = content->GetMessage(5)) {
        const int count = List::ListSize(holder.get(), 1);
        for (int i = 0; i < count; ++i) {
          std::shared_ptr<PbFieldReader> entry = holder->GetRepeatedMessage(1, static_cast<uint32_t>(i));
          // A group created without items stays in the map with an empty list.
          element->created_group_map[ReadGroup(entry->GetMessage(1).get())] = ReadItems(entry.get(), 2);
        }
      }
      return element;
    }
    case 6: {
      if (!content->HasField(6)) return nullptr;
      if (std::shared_ptr<PbFieldReader> holder = content->GetMessage(6)) {
        const int count = List::ListSize(holder.get(), 1);
        for (int i = 0; i < count; ++i) {
          element->deleted_group_list.push_back(ReadGroup(holder->GetRepeatedMessage(1, static_cast<uint32_t>(i)).get()));
        }
      }
      return element;
    }
    case 7: {
      if (!content->HasField(7)) return nullptr;
      if (std::shared_ptr<PbFieldReader> holder = content->GetMessage(7)) ReadGroupChange(holder.get(), element.get());
      return element;
    }
    case 8: {
      if (!content->HasField(8)) return nullptr;
      if (std::shared_ptr<PbFieldReader> holder = content->GetMessage(8)) element->content = holder->GetString(1);
      return element;
    }
    default:
      return nullptr;
  }
}
