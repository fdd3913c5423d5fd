/*
 * Translates a message between its in-memory form and its wire fields: an envelope in field 1,
 * holding head, routing and options, and the content in field 2, which MessageBodyCodec handles.
 * Encoding rejects unsupported message types before it writes anything. Decoding runs head,
 * routing, options and body in that order, because each later step reads what earlier ones stored:
 * options look at the sub-type and fill sender details that routing left empty. A modified message
 * is first decoded in full into a scratch object, and only its content and modified flag reach the
 * existing message.
 */
#include "core/message/wire/message_encoder.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/wire/message_body_codec.h"
#include "core/message/wire/offline_push_wire_codec.h"
#include "core/storage/config/system_config.h"

namespace {

using im::Message;

constexpr uint32_t kClientInfoConstant = 1023;
constexpr int32_t kRouteConstant = 5;
// Sub-types whose sequence lies in head field 3 whatever the kind.
constexpr uint32_t kSubTypeGroupMention = 97;
constexpr uint32_t kSubTypeGroupSystem = 23;
// Group route field 20: the message belongs to a topic.
constexpr uint32_t kTopicMessageMark = 2;

// Checks numeric platform values in both directions. The numbers 6 and 7 fail here, so when
// decoding they can come only from the text names in PlatformFromText.
bool IsKnownPlatform(int32_t platform) {
  return (platform >= 1 && platform <= 5) || platform == 13;
}

// Takes the text by value so that it can be lower-cased in place: "iOS" becomes "ios" and yields
// 3. A name outside the table yields 0.
int32_t PlatformFromText(std::string text) {
  // The lambda takes unsigned char because std::tolower has undefined behaviour for negative
  // values, which a plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const struct {
    const char* text;
    int32_t platform;
  } kTable[] = {{"windows", 1}, {"android", 2}, {"ios", 3}, {"mac", 4},
                {"simulator", 5}, {"restapi", 6}, {"web", 7}, {"ipad", 13}};
  for (const auto& entry : kTable) {
    if (text == entry.text) return entry.platform;
  }
  return 0;
}

// The same app ID goes into fields 2 and 6. An unrecognised platform is left out rather than sent
// as a number.
void EncodeClientInformation(PbFieldWriter* info) {
  SystemConfig* config = SystemConfig::GetInstance();
  const uint32_t qul_app_id = config->GetQulAppID();
  const int32_t platform = config->GetPlatform();
  info->AddUint32(1, kClientInfoConstant);
  info->AddUint32(2, qul_app_id);
  if (IsKnownPlatform(platform)) info->AddUint32(3, static_cast<uint32_t>(platform));
  info->AddUint32(5, config->GetSDKAppID());
  info->AddUint32(6, qul_app_id);
}

void EncodeOptions(PbFieldWriter* options, const Message& message, bool full_form) {
  // Field 2 is written only to say "do not store". When it is absent, DecodeOptions derives the
  // value from the sub-type, so ordinary messages need no entry.
  if (message.IsOnlineOnly()) options->AddUint32(2, 0);
  options->AddUint32(10, static_cast<uint32_t>(message.message_priority));
  options->AddString(11, message.sender_user_id);
  options->AddString(12, message.sender_user_info.nick_name);
  // Push settings travel only in the short form; the full form drops them even when the message
  // has them.
  if (message.has_offline_push_info && !full_form) {
    OfflinePushWireCodec::Encode(message.offline_push_info, options->AddMessage(14).get());
  }
  for (const std::string& text : message.wire_text_list) options->AddString(18, text);
  for (const im::MessageGroupAtInfo& at : message.group_at_info_list) {
    std::shared_ptr<PbFieldWriter> entry = options->AddMessage(22);
    // A mention of everyone carries just the mark and no tiny ID. A mention of one member writes
    // an explicit 0 mark beside the ID.
    if (at.is_at_all) {
      entry->AddUint32(2, 1);
    } else {
      entry->AddUint64(1, at.tiny_id);
      entry->AddUint32(2, 0);
    }
  }
  // The flags submessage is written for every message, zeros included, so a decoder assigns all
  // three values instead of keeping its defaults.
  std::shared_ptr<PbFieldWriter> flags = options->AddMessage(24);
  flags->AddUint32(1, message.excluded_from_unread_count ? 1 : 0);
  flags->AddUint32(2, message.excluded_from_last_message ? 1 : 0);
  flags->AddUint32(4, message.excluded_from_content_moderation ? 1 : 0);
  options->AddUint32(25, message.has_been_modified ? 1 : 0);
  // The receipt request is sent for one-to-one messages only; for a group message the value is not
  // put on the wire here.
  if (message.message_type == 1) options->AddUint32(26, message.need_read_receipt ? 1 : 0);
  options->AddUint32(29, message.support_message_extension ? 1 : 0);
  options->AddUint32(31, message.is_forward ? 1 : 0);
}

// Group route field 14: the sender's member record and custom profile.
void DecodeSenderMember(PbFieldReader* member, Message* message) {
  im::GroupMemberInfo& info = message->sender_group_member_info;
  info.message_receive_option = ServerFlagToMessageReceiveOption(member->GetUint32(1));
  info.role = member->GetUint32(2);
  info.name_card = member->GetString(3);
  const int profile_count = member->GetRepeatedMessageSize(4);
  for (int i = 0; i < profile_count; ++i) {
    std::shared_ptr<PbFieldReader> field = member->GetRepeatedMessage(4, static_cast<uint32_t>(i));
    const std::string& key = field->GetString(1);
    // The numeric value wins when an entry has both forms. An entry with neither is skipped, so
    // its key does not appear in either map.
    if (field->HasField(3)) {
      message->sender_user_info.custom_info_number[key] = field->GetUint64(3);
    } else if (field->HasField(2)) {
      message->sender_user_info.custom_info_string[key] = field->GetString(2);
    }
  }
  const int custom_count = member->GetRepeatedMessageSize(5);
  for (int i = 0; i < custom_count; ++i) {
    std::shared_ptr<PbFieldReader> field = member->GetRepeatedMessage(5, static_cast<uint32_t>(i));
    info.custom_info[field->GetString(1)] = field->GetString(2);
  }
}

}  // namespace

MessageEncoder::MessageEncoder() : self_tiny_id_(&GetSelfTinyID) {}

// A null source falls back to GetSelfTinyID, which lets DecodeRouting call the pointer without
// checking it.
MessageEncoder::MessageEncoder(SelfTinyIDSource self_tiny_id)
    : self_tiny_id_(self_tiny_id != nullptr ? self_tiny_id : &GetSelfTinyID) {}

MessageEncoder::~MessageEncoder() = default;

// Returns false, with nothing written, for a null writer or a type other than 1 or 2, so a decoded
// message of type 3 cannot be encoded again. The message is not const because encoding the body
// may fill in empty file names. The full form adds server time and user IDs, among other fields.
bool MessageEncoder::EncodeWholeMessage(PbFieldWriter* writer, Message& message, bool full_form) const {
  if (writer == nullptr) return false;
  const bool c2c = message.message_type == 1;
  if (!c2c && message.message_type != 2) {
    NEROVA_LOG(kLogError, "encode message failed, invalid message_type:%d", message.message_type);
    return false;
  }

  std::shared_ptr<PbFieldWriter> envelope = writer->AddMessage(1);
  std::shared_ptr<PbFieldWriter> head = envelope->AddMessage(1);
  head->AddUint32(1, c2c ? kKindC2C : kKindGroup);
  // Only a group message shows its online-only state in the sub-type. A one-to-one message keeps
  // the ordinary sub-type and relies on options field 2 being 0.
  head->AddUint32(2, !c2c && message.IsOnlineOnly() ? kSubTypeOnlineOnlyGroup : kSubTypeOrdinary);
  // Head numbers are narrowed to 32 bits; a value above 4294967295 would keep only its low 32
  // bits.
  head->AddUint32(3, static_cast<uint32_t>(message.sequence));
  head->AddUint32(4, static_cast<uint32_t>(message.random));
  if (full_form) head->AddUint32(5, static_cast<uint32_t>(message.server_time));
  head->AddUint32(6, static_cast<uint32_t>(message.client_time));
  // DecodeHead reads an ordinary group sequence from field 8, not field 3, so only the full form
  // brings it back on decode.
  if (full_form && !c2c) head->AddUint32(8, static_cast<uint32_t>(message.sequence));

  std::shared_ptr<PbFieldWriter> routing = envelope->AddMessage(2);
  EncodeClientInformation(routing->AddMessage(1)->AddMessage(3).get());
  if (c2c) {
    std::shared_ptr<PbFieldWriter> route = routing->AddMessage(2);
    route->AddUint64(1, message.sender_tiny_id);
    route->AddUint64(2, message.receiver_tiny_id);
    route->AddInt32(5, kRouteConstant);
    route->AddInt32(6, kRouteConstant);
    route->AddString(15, message.sender_user_info.face_url);
    if (full_form) {
      route->AddString(16, message.sender_user_id);
      route->AddString(17, message.receiver_user_id);
    }
  } else {
    std::shared_ptr<PbFieldWriter> route = routing->AddMessage(4);
    const bool topic = IsTopicID(message.group_id);
    route->AddUint64(1, message.sender_tiny_id);
    route->AddInt32(3, kRouteConstant);
    if (full_form) route->AddString(11, message.sender_user_info.face_url);
    // For a topic, this field names the enclosing community and field 23 carries the topic's own
    // ID; other groups put their ID here.
    route->AddString(12, topic ? GetCommunityIDFromTopicID(message.group_id) : message.group_id);
    if (full_form) route->AddString(15, message.sender_user_id);
    if (topic) route->AddString(23, message.group_id);
  }

  EncodeOptions(envelope->AddMessage(4).get(), message, full_form);
  EncodeMessageBody(writer->AddMessage(2).get(), message);
  return true;
}

// Returns null only for a null reader. A missing envelope, section or body is tolerated: the
// matching step is skipped and the message keeps its earlier values.
std::shared_ptr<Message> MessageEncoder::DecodeWholeMessage(PbFieldReader* reader) const {
  if (reader == nullptr) return nullptr;
  auto message = std::make_shared<Message>();
  message->receive_time = GetServerTimeMs();
  // Starting status, which stands when there is no options section; DecodeOptions otherwise sets
  // it again.
  message->message_status = 2;

  if (std::shared_ptr<PbFieldReader> envelope = reader->GetMessage(1)) {
    DecodeHead(envelope.get(), message.get());
    // The raw kind is passed on because DecodeRouting needs it to tell which side of a one-to-one
    // route is the sender. Without a head it stays 0, and that route then yields no IDs.
    uint32_t kind = 0;
    if (std::shared_ptr<PbFieldReader> head = envelope->GetMessage(1)) kind = head->GetUint32(1);
    if (std::shared_ptr<PbFieldReader> routing = envelope->GetMessage(2)) {
      DecodeRouting(routing.get(), kind, message.get());
    }
    if (std::shared_ptr<PbFieldReader> options = envelope->GetMessage(4)) {
      DecodeOptions(options.get(), message.get());
    }
  }
  if (std::shared_ptr<PbFieldReader> body = reader->GetMessage(2)) {
    DecodeMessageBody(body.get(), message.get());
  }
  return message;
}

void MessageEncoder::EncodeMessageBody(PbFieldWriter* writer, Message& message) const {
  if (writer == nullptr) return;
  MessageBodyCodec::Encode(writer, message);
}

// A null reader is passed through, since the codec then empties the element list; only the message
// itself must exist.
void MessageEncoder::DecodeMessageBody(PbFieldReader* reader, Message* message) const {
  if (message == nullptr) return;
  MessageBodyCodec::Decode(reader, message);
}

// Returns false and leaves the message untouched when an argument is null or the senders conflict.
// An ID counts as a conflict only when both sides have one: 5 against 7 is refused, 5 against 0 is
// accepted.
bool MessageEncoder::DecodeModifiedMessage(PbFieldReader* reader, Message* message) const {
  if (reader == nullptr || message == nullptr) return false;
  std::shared_ptr<Message> modified = DecodeWholeMessage(reader);
  const bool other_tiny_id = modified->sender_tiny_id != 0 && message->sender_tiny_id != 0 &&
                             modified->sender_tiny_id != message->sender_tiny_id;
  const bool other_user_id = !modified->sender_user_id.empty() && !message->sender_user_id.empty() &&
                             modified->sender_user_id != message->sender_user_id;
  if (other_tiny_id || other_user_id) {
    NEROVA_LOG(kLogWarn, "modified message names another sender|sender_tiny_id:%llu|modified_sender_tiny_id:%llu",
               static_cast<unsigned long long>(message->sender_tiny_id),
               static_cast<unsigned long long>(modified->sender_tiny_id));
    return false;
  }
  // Without this check, an update lacking a body would replace the existing elements and custom
  // data with empty ones.
  if (reader->HasField(2)) {
    message->message_elements = std::move(modified->message_elements);
    message->cloud_custom_data = std::move(modified->cloud_custom_data);
    message->message_version = modified->message_version;
  }
  // The flag is sticky: an update that lacks it cannot clear one set earlier.
  message->has_been_modified = message->has_been_modified || modified->has_been_modified;
  return true;
}

void MessageEncoder::DecodeHead(PbFieldReader* envelope, Message* message) const {
  std::shared_ptr<PbFieldReader> head = envelope->GetMessage(1);
  if (head == nullptr) return;
  const uint32_t kind = head->GetUint32(1);
  uint64_t sequence = 0;
  switch (kind) {
    case kKindC2C:
      message->message_type = 1;
      sequence = head->GetUint32(3);
      break;
    case kKindGroup:
      message->message_type = 2;
      sequence = head->GetUint32(8);
      break;
    // This kind covers both one-to-one and group messages, so the route that is present decides
    // where the sequence lies: field 3 with route 2, field 8 with route 4, and 0 with neither.
    case kKindMultipleSync: {
      message->message_type = 3;
      std::shared_ptr<PbFieldReader> routing = envelope->GetMessage(2);
      if (routing != nullptr && routing->HasField(2)) {
        sequence = head->GetUint32(3);
      } else if (routing != nullptr && routing->HasField(4)) {
        sequence = head->GetUint32(8);
      }
      break;
    }
    default:
      message->message_type = 0;
      break;
  }
  message->message_sub_type = head->GetUint32(2);
  // Must come after the switch, because it overrides the choice by kind. A group message of
  // sub-type 97 with 12 in field 3 and 40 in field 8 gets sequence 12.
  if (message->message_sub_type == kSubTypeGroupMention || message->message_sub_type == kSubTypeGroupSystem) {
    sequence = head->GetUint32(3);
  }
  message->sequence = sequence;
  message->client_time = head->GetUint32(6);
  message->server_time = head->GetUint32(5);
  message->random = head->GetUint32(4);
}

void MessageEncoder::DecodeRouting(PbFieldReader* routing, uint32_t kind, Message* message) const {
  if (std::shared_ptr<PbFieldReader> outer = routing->GetMessage(1)) {
    int32_t platform = 0;
    if (std::shared_ptr<PbFieldReader> info = outer->GetMessage(3)) {
      // The number takes precedence, and an unrecognised one gives 0 without trying the text. So 7
      // in field 3 gives 0, while "Web" in field 11, with field 3 absent, gives 7.
      if (info->HasField(3)) {
        const int32_t number = info->GetInt32(3);
        platform = IsKnownPlatform(number) ? number : 0;
      } else if (info->HasField(11)) {
        platform = PlatformFromText(info->GetString(11));
      }
      message->platform = platform;
    }
  }

  uint64_t sender_tiny_id = 0;
  uint64_t receiver_tiny_id = 0;
  std::string sender_user_id;
  std::string receiver_user_id;
  std::string face_url;
  if (std::shared_ptr<PbFieldReader> route = routing->GetMessage(2)) {
    // The two sides are swapped for this kind: with 100 in field 1 and 200 in field 2, the sender
    // is 200 and the receiver 100. User IDs are not read here and stay empty.
    if (kind == kKindMultipleSync) {
      sender_tiny_id = route->GetUint64(2);
      receiver_tiny_id = route->GetUint64(1);
    } else if (kind == kKindC2C) {
      sender_tiny_id = route->GetUint64(1);
      receiver_tiny_id = route->GetUint64(2);
      sender_user_id = route->GetString(16);
      receiver_user_id = route->GetString(17);
    }
    face_url = route->GetString(15);
  }
  // If both routes are present, this one replaces the sender IDs and face URL taken above, while
  // the receiver IDs remain.
  if (std::shared_ptr<PbFieldReader> route = routing->GetMessage(4)) {
    sender_tiny_id = route->GetUint64(1);
    sender_user_id = route->GetString(15);
    message->group_id = route->GetString(12);
    // The topic ID replaces the community ID only when the topic mark is set and field 23 is not
    // empty; otherwise field 12 stands.
    if (route->GetUint32(20) == kTopicMessageMark && !route->GetString(23).empty()) {
      message->group_id = route->GetString(23);
    }
    message->group_type = route->GetString(17);
    message->is_sequence_continuous = route->GetUint32(18) != 0;
    message->is_xchatroom = route->GetUint32(19) != 0;
    // The flag is only ever cleared here; any other value leaves the message's default.
    if (route->GetUint32(21) == 1) message->is_target_receiver = false;
    message->sender_user_info.nick_name = route->GetString(5);
    face_url = route->GetString(11);
    if (std::shared_ptr<PbFieldReader> member = route->GetMessage(14)) DecodeSenderMember(member.get(), message);
    im::GroupMemberInfo& member_info = message->sender_group_member_info;
    // The member record holds no identity of its own, so it is completed from the route, even when
    // field 14 is absent.
    member_info.group_id = message->group_id;
    member_info.user_id = sender_user_id;
    member_info.tiny_id = sender_tiny_id;
    member_info.nick_name = message->sender_user_info.nick_name;
    member_info.face_url = face_url;
    // The count comes from the wire, so the cap bounds the work and the size of the map; pairs
    // beyond it are ignored.
    const int pairs = std::min(route->GetRepeatedMessageSize(16), static_cast<int>(kMaxElements));
    for (int i = 0; i < pairs; ++i) {
      std::shared_ptr<PbFieldReader> pair = route->GetRepeatedMessage(16, static_cast<uint32_t>(i));
      const uint64_t tiny_id = pair->GetUint64(1);
      const std::string& user_id = pair->GetString(2);
      if (IsValidTinyID(tiny_id) && !user_id.empty()) message->user_id_map.emplace(tiny_id, user_id);
    }
  }

  // Assigned even when no route was found, in which case the IDs are 0 and the strings empty.
  message->sender_tiny_id = sender_tiny_id;
  message->sender_user_id = sender_user_id;
  message->sender_user_info.tiny_id = sender_tiny_id;
  message->sender_user_info.user_id = sender_user_id;
  message->sender_user_info.face_url = face_url;
  message->receiver_tiny_id = receiver_tiny_id;
  message->receiver_user_id = receiver_user_id;
  message->is_message_sender = sender_tiny_id == self_tiny_id_();
}

// Must run after DecodeHead and DecodeRouting, as it reads the sub-type and the sender details
// they set.
void MessageEncoder::DecodeOptions(PbFieldReader* options, Message* message) const {
  if (options->HasField(2)) {
    message->storable = options->GetUint32(2);
  } else {
    message->storable = message->message_sub_type == kSubTypeOnlineOnlyGroup ? 0 : 1;
  }
  switch (options->GetUint32(5)) {
    case 1:
      message->message_status = 4;
      break;
    case 2:
      message->message_status = 6;
      break;
    default:
      message->message_status = 2;
      break;
  }
  message->message_priority = options->GetInt32(10);
  // Routing has priority, and the options only fill gaps. The fallback reaches sender_user_info
  // alone: if routing gave no user ID and field 11 holds "alice", sender_user_id stays empty.
  if (message->sender_user_info.user_id.empty()) message->sender_user_info.user_id = options->GetString(11);
  if (message->sender_user_info.nick_name.empty()) message->sender_user_info.nick_name = options->GetString(12);
  if (std::shared_ptr<PbFieldReader> push = options->GetMessage(14)) {
    OfflinePushWireCodec::Decode(push.get(), &message->offline_push_info);
    message->has_offline_push_info = true;
  }
  message->sender_user_info.role = options->GetUint32(19);
  message->sender_user_info.level = options->GetUint32(20);
  const int mentions = std::min(options->GetRepeatedMessageSize(22), static_cast<int>(kMaxElements));
  for (int i = 0; i < mentions; ++i) {
    std::shared_ptr<PbFieldReader> entry = options->GetRepeatedMessage(22, static_cast<uint32_t>(i));
    im::MessageGroupAtInfo at;
    at.tiny_id = entry->GetUint64(1);
    at.is_at_all = entry->GetUint32(2) != 0;
    message->group_at_info_list.push_back(std::move(at));
  }
  // Without this submessage the three flags keep their defaults. Within it only exactly 1 counts
  // as true, unlike the mention mark above, where any nonzero value does.
  if (std::shared_ptr<PbFieldReader> flags = options->GetMessage(24)) {
    message->excluded_from_unread_count = flags->GetUint32(1) == 1;
    message->excluded_from_last_message = flags->GetUint32(2) == 1;
    message->excluded_from_content_moderation = flags->GetUint32(4) == 1;
  }
  message->has_been_modified = options->GetUint32(25) == 1;
  message->need_read_receipt = options->GetUint32(26) == 1;
  message->support_message_extension = options->GetUint32(29) == 1;
  if (std::shared_ptr<PbFieldReader> revoker = options->GetMessage(30)) {
    message->revoker_info.tiny_id = revoker->GetUint64(1);
    message->revoker_info.user_id = revoker->GetString(2);
    message->revoke_reason = revoker->GetString(3);
  }
  message->risk_type_identified = options->GetUint32(32);
}
