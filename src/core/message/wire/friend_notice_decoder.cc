/*
 * Builds the elements for changes in a user's relationships and profile. DecodeFriendshipChange
 * goes through all the lists it knows whatever the change type says, so a list that is absent just
 * stays empty. DecodeProfileChange checks its header fields first and may refuse the content. Both
 * pass their profile items through DecodeProfileItem, which picks the value by the fields that are
 * present. No state is shared, and the caller owns the returned element.
 */
#include "core/message/wire/friend_notice_decoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/message/wire/system_element_decoder.h"
#include "core/model/enums/friend_type.h"
#include "core/model/notify_element/friend_info_change_element.h"
#include "core/model/notify_element/friendship_change_element.h"

namespace {

using List = SystemElementDecoder;

// The tiny IDs of {1 repeated uint64} under |field|.
void ReadTinyIDs(PbFieldReader* content, uint32_t field, std::vector<uint64_t>* out) {
  // A missing holder leaves |out| as it was, which is how an absent list ends up empty. Values are
  // appended in wire order, and duplicates are kept.
  std::shared_ptr<PbFieldReader> holder = content->GetMessage(field);
  if (holder == nullptr) return;
  const uint32_t count = List::RepeatedNumberCount(holder.get(), 1);
  for (uint32_t i = 0; i < count; ++i) out->push_back(holder->GetRepeatedUint64(1, i));
}

// The names of {1 repeated {1 name}} under |field|.
void ReadNames(PbFieldReader* content, uint32_t field, std::vector<std::string>* out) {
  std::shared_ptr<PbFieldReader> holder = content->GetMessage(field);
  if (holder == nullptr) return;
  const int count = List::ListSize(holder.get(), 1);
  for (int i = 0; i < count; ++i) out->push_back(holder->GetRepeatedMessage(1, static_cast<uint32_t>(i))->GetString(1));
}

}  // namespace

std::unique_ptr<im::MessageBaseElement> FriendNoticeDecoder::DecodeFriendshipChange(PbFieldReader* content,
                                                                                    uint64_t sender_tiny_id) {
  auto change = std::make_unique<im::FriendshipChangeElement>();
  // The type is copied without a range check and does not steer the decoding below.
  change->friendship_change_type = static_cast<int32_t>(content->GetUint32(1));
  ReadTinyIDs(content, 2, &change->friend_add_tiny_id_list);
  ReadTinyIDs(content, 3, &change->friend_del_tiny_id_list);
  if (std::shared_ptr<PbFieldReader> holder = content->GetMessage(4)) {
    const int count = List::ListSize(holder.get(), 1);
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<PbFieldReader> entry = holder->GetRepeatedMessage(1, static_cast<uint32_t>(i));
      im::FriendApplication application;
      application.tiny_id = entry->GetUint64(1);
      application.nick_name = entry->GetString(2);
      application.add_source = entry->GetString(3);
      application.add_wording = entry->GetString(4);
      application.add_time = entry->GetUint64(5);
      // The direction is not a field of the entry. It follows from comparing the applicant with
      // the sender: with sender 7, an entry for 7 came in and an entry for 9 was sent out.
      application.type = application.tiny_id == sender_tiny_id ? im::kFriendApplicationTypeComeIn
                                                               : im::kFriendApplicationTypeSendOut;
      change->friend_application_add_list.push_back(std::move(application));
    }
  }
  // The wire carries bare IDs here while the element holds application records, so the IDs are
  // collected first and wrapped. The other members of these records keep their defaults.
  std::vector<uint64_t> deleted_applications;
  ReadTinyIDs(content, 5, &deleted_applications);
  for (uint64_t tiny_id : deleted_applications) {
    im::FriendApplication application;
    application.tiny_id = tiny_id;
    change->friend_application_del_list.push_back(std::move(application));
  }
  ReadTinyIDs(content, 6, &change->blacklist_add_tiny_id_list);
  ReadTinyIDs(content, 7, &change->blacklist_del_tiny_id_list);
  if (std::shared_ptr<PbFieldReader> holder = content->GetMessage(9)) {
    const int count = List::ListSize(holder.get(), 1);
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<PbFieldReader> entry = holder->GetRepeatedMessage(1, static_cast<uint32_t>(i));
      im::FriendInfoUpdateItem update;
      update.friend_tiny_id = entry->GetUint64(1);
      const int items = List::ListSize(entry.get(), 2);
      for (int j = 0; j < items; ++j) {
        // The item is stamped with the friend's ID, so that ID has to be read before this loop.
        // Text lists are allowed here, unlike in DecodeProfileChange.
        update.user_info_item_list.push_back(DecodeProfileItem(
            entry->GetRepeatedMessage(2, static_cast<uint32_t>(j)).get(), update.friend_tiny_id, true));
      }
      change->friend_update_list.push_back(std::move(update));
    }
  }
  ReadNames(content, 16, &change->friend_group_add_list);
  ReadNames(content, 17, &change->friend_group_del_list);
  return change;
}

std::unique_ptr<im::MessageBaseElement> FriendNoticeDecoder::DecodeProfileChange(PbFieldReader* content) {
  const uint64_t tiny_id = content->GetUint64(2);
  // The checks come before the element is created, so refused content allocates nothing.
  if (content->GetUint64(1) != 1 || tiny_id == 0) return nullptr;
  auto change = std::make_unique<im::FriendInfoChangeElement>();
  change->tiny_id = tiny_id;
  const int items = List::ListSize(content, 3);
  for (int i = 0; i < items; ++i) {
    change->user_info_item_list.push_back(
        DecodeProfileItem(content->GetRepeatedMessage(3, static_cast<uint32_t>(i)).get(), tiny_id, false));
  }
  return change;
}

im::UserInfoItem FriendNoticeDecoder::DecodeProfileItem(PbFieldReader* item, uint64_t tiny_id, bool allow_list) {
  im::UserInfoItem out;
  out.tiny_id = tiny_id;
  out.tag = item->GetString(1);
  // The order sets the precedence: an item holding both text and a number becomes a string, and
  // the number is ignored. Presence is tested instead of the value, so an empty text or a zero
  // still counts as set.
  if (item->HasField(3)) {
    out.value_type = im::UserInfoItem::kValueTypeString;
    out.string_value = item->GetString(3);
  } else if (item->HasField(2)) {
    out.value_type = im::UserInfoItem::kValueTypeNumber;
    out.number_value = item->GetUint64(2);
  } else if (allow_list && item->HasField(4)) {
    out.value_type = im::UserInfoItem::kValueTypeStringList;
    // The count comes from the message, so it is capped before the loop. The cast gives std::min
    // two arguments of one type.
    const uint32_t count =
        std::min(item->GetRepeatedStringSize(4), static_cast<uint32_t>(SystemElementDecoder::kMaxListItems));
    for (uint32_t i = 0; i < count; ++i) out.string_list_value.push_back(item->GetRepeatedString(4, i));
  }
  return out;
}
