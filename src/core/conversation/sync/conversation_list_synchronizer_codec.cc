/*
 * Translates between the paging position and the protobuf messages of the conversation list
 * request. Encode writes the position into a request; Decode turns a reply into a
 * ConversationListPage, using DecodeItem for each entry and then attaching group names. Unreadable
 * entries are logged and skipped, while an unreadable reply or a server error is returned in the
 * page's code, which the caller must check before using the rest.
 */
#include "core/conversation/sync/conversation_list_synchronizer_codec.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/wire/message_encoder.h"

namespace {

constexpr uint32_t kRevokedStatus = 6;
// Both are bits of item field 20, and the bit that marks the last message as revoked depends on
// the conversation type.
constexpr uint64_t kC2CRevokedFlag = 8;
constexpr uint64_t kGroupRevokedFlag = 2;

// Known values are shifted up by one (0 becomes 1, 2 becomes 3), which leaves 0 for a value this
// code does not know.
int32_t ReceiveOptionFromServer(uint32_t value) {
  switch (value) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

ConversationListSynchronizerCodec::ConversationListSynchronizerCodec()
    : encoder_(std::make_unique<MessageEncoder>()) {}
ConversationListSynchronizerCodec::~ConversationListSynchronizerCodec() = default;

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationListSynchronizerCodec::Encode(
    uint64_t tiny_id, const ConversationListPosition& position) const {
  PbFieldWriter writer;
  writer.AddUint64(1, tiny_id);
  writer.AddUint64(2, position.normal_conversation_ts);
  // Fixed request values the server expects as they stand.
  writer.AddUint32(3, 1);
  writer.AddUint32(4, 12);
  writer.AddUint32(5, 31);
  // The request and the reply number these fields differently: the normal index is 6 here but 4 in
  // the reply, and the pin pair is 7 and 8 here but 5 and 6 there.
  writer.AddUint64(6, position.normal_conversation_index);
  writer.AddUint64(7, position.pin_conversation_ts);
  writer.AddUint64(8, position.pin_conversation_index);
  return IPbCodec::Encode(&writer);
}

ConversationListPage ConversationListSynchronizerCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body) const {
  ConversationListPage page;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    page.code = kDecodeFailedCode;
    page.error_message = "decode pb failed";
    return page;
  }
  page.code = reader->GetUint32(1001);
  page.error_message = reader->GetString(1002);
  // On a server error the page carries only the code and the message; its list and position stay
  // at their defaults.
  if (page.code != 0) return page;
  const int items = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < items; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (item == nullptr) {
      NEROVA_LOG(kLogError, "decode session_item failed");
      continue;
    }
    if (auto conversation = DecodeItem(item.get())) page.conversations.push_back(std::move(conversation));
  }
  page.position.normal_conversation_ts = reader->GetUint64(2);
  // Any value other than 1, a missing field included, makes the caller ask for another page.
  page.is_synchronize_complete = reader->GetUint32(3) == 1;
  page.position.normal_conversation_index = reader->GetUint64(4);
  page.position.pin_conversation_ts = reader->GetUint64(5);
  page.position.pin_conversation_index = reader->GetUint64(6);
  const int groups = reader->GetRepeatedMessageSize(7);
  for (int i = 0; i < groups; ++i) {
    std::shared_ptr<PbFieldReader> group = reader->GetRepeatedMessage(7, static_cast<uint32_t>(i));
    if (group == nullptr) {
      NEROVA_LOG(kLogError, "decode group_item failed");
      continue;
    }
    // An ID listed twice keeps the first name given for it.
    page.groups.emplace(group->GetUint64(2), group->GetString(1));
  }
  // A second pass, because the names are known only after field 7 has been read. An ID without a
  // listed name stays in conversation_group_ids but adds no name.
  for (const auto& conversation : page.conversations) {
    for (uint64_t id : conversation->conversation_group_ids) {
      auto it = page.groups.find(id);
      if (it != page.groups.end()) conversation->conversation_group_names.insert(it->second);
    }
  }
  return page;
}

// Returns null for a type other than 1 (C2C) or 2 (group), and Decode leaves such an entry out.
std::shared_ptr<im::Conversation> ConversationListSynchronizerCodec::DecodeItem(PbFieldReader* item) const {
  const int64_t type = item->GetInt64(2);
  if (type != 1 && type != 2) {
    NEROVA_LOG(kLogError, "invalid conversation_type: %lld", static_cast<long long>(type));
    return nullptr;
  }
  auto conversation = std::make_shared<im::Conversation>();
  conversation->conversation_type = static_cast<int32_t>(type);
  conversation->SetPlaceHead(item->GetUint64(21) == 1);
  const uint64_t flags = item->GetUint64(20);
  if (type == 1) {
    conversation->nick_name = item->GetString(5);
    conversation->c2c_face_url = item->GetString(6);
    conversation->c2c_receipt_timestamp = item->GetUint64(19);
    conversation->remark = item->GetString(25);
    // Tested for presence first: an absent field read as 0 would be turned into option 1 instead
    // of leaving the default.
    if (item->HasField(26)) conversation->c2c_receive_message_option = ReceiveOptionFromServer(item->GetUint32(26));
  } else {
    conversation->group_name = item->GetString(7);
    conversation->group_face_url = item->GetString(8);
    conversation->group_read_sequence = item->GetUint64(17);
    if (item->HasField(26)) conversation->group_receive_message_option = ReceiveOptionFromServer(item->GetUint32(26));
    conversation->group_type = item->GetString(27);
    // The field holds the sequence plus one, so 121 means 120. Zero means no sequence was given;
    // subtracting from it would wrap around.
    const uint64_t latest_plus_one = item->GetUint64(28);
    if (latest_plus_one != 0) conversation->group_latest_sequence = latest_plus_one - 1;
    conversation->group_ignored_unread_sequence_count = item->GetUint32(29);
  }
  conversation->mark_value = item->GetUint64(22);
  conversation->custom_data = item->GetString(23);
  const uint32_t group_ids = item->GetRepeatedUint64Size(24);
  for (uint32_t i = 0; i < group_ids; ++i) conversation->conversation_group_ids.insert(item->GetRepeatedUint64(24, i));

  std::shared_ptr<im::Message> last;
  if (item->HasField(3)) {
    if (std::shared_ptr<PbFieldReader> wire = item->GetMessage(3)) last = encoder_->DecodeWholeMessage(wire.get());
  }
  // The conversation's ID comes from the last message when there is one, and otherwise from the
  // item's own field 1 or 4.
  if (last != nullptr) {
    if (type == 1) {
      if (item->HasField(30)) last->receipt_peer_read = item->GetUint32(30) != 0;
      // The peer is whichever side is not this account. With own ID 10, a message from 10 to 20
      // and one from 20 to 10 both give 20.
      conversation->tiny_id = last->sender_tiny_id == GetSelfTinyID() ? last->receiver_tiny_id : last->sender_tiny_id;
      if ((flags & kC2CRevokedFlag) != 0) last->message_status = kRevokedStatus;
    } else {
      conversation->group_id = last->group_id;
      if ((flags & kGroupRevokedFlag) != 0) last->message_status = kRevokedStatus;
    }
    // Set after the read receipt and the revoked status have been written to the message, so the
    // conversation takes it in its final state.
    conversation->SetLastMessage(last);
  } else if (type == 1) {
    conversation->tiny_id = item->GetUint64(1);
  } else {
    conversation->group_id = item->GetString(4);
  }
  return conversation;
}
