/*
 * Packs a conversation's draft and its group mentions into one protocol-buffer blob and reads
 * either part back. Encode puts both parts through a single PbFieldWriter, with the draft's
 * message handed to MessageContentCodec and each mention written as a nested message. The two
 * decoders each parse the whole blob and pick out only their own fields, so they share no state
 * and can be called in any order. Empty results stand for failures too.
 */
#include "core/conversation/blob/conversation_content_codec.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/message/store/message_content_codec.h"

namespace {

// These numbers are the stored format: saved blobs are read back by them, so a changed or reused
// number would lose or mix up existing drafts and mentions.
constexpr uint32_t kDraftCustomInfoField = 2;
constexpr uint32_t kDraftEditTimeField = 3;
constexpr uint32_t kDraftMessageField = 4;
constexpr uint32_t kGroupAtInfoField = 11;

// Numbers inside one mention entry. They are separate from the outer ones, so 2, 3 and 4 here do
// not clash with the draft's fields.
constexpr uint32_t kAtTypeField = 1;
constexpr uint32_t kAtGroupIDField = 2;
constexpr uint32_t kAtMessageSequenceField = 3;
constexpr uint32_t kAtFromTinyIDField = 4;
constexpr uint32_t kAtSenderTinyIDField = 5;
constexpr uint32_t kAtReceiverTinyIDField = 6;
constexpr uint32_t kAtSequenceField = 7;
constexpr uint32_t kAtRandomField = 8;

}  // namespace

std::vector<uint8_t> ConversationContentCodec::Encode(const im::DraftMessage* draft,
                                                      const std::vector<im::GroupAtInfo>& at_list) const {
  PbFieldWriter writer;
  if (draft) {
    writer.AddString(kDraftCustomInfoField, draft->custom_info);
    writer.AddUint64(kDraftEditTimeField, draft->edit_time);
    // The codec completes empty file names of media elements in the draft's
    // own message, as it does for stored messages.
    if (draft->message) MessageContentCodec::EncodeMessageContent(&writer, kDraftMessageField, draft->message.get());
  }
  for (const im::GroupAtInfo& at : at_list) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(kGroupAtInfoField);
    entry->AddString(kAtGroupIDField, at.group_id);
    entry->AddUint64(kAtMessageSequenceField, at.at_message_sequence);
    entry->AddUint64(kAtFromTinyIDField, at.at_from_tiny_id);
    entry->AddUint64(kAtSenderTinyIDField, at.message_sender_tiny_id);
    entry->AddUint64(kAtReceiverTinyIDField, at.message_receiver_tiny_id);
    entry->AddUint64(kAtSequenceField, at.message_sequence);
    entry->AddUint64(kAtRandomField, at.message_random);
    // The set is ordered, so the types go out ascending.
    for (int32_t type : at.at_types) entry->AddUint32(kAtTypeField, static_cast<uint32_t>(type));
  }

  const uint32_t size = writer.ByteSize();
  if (size == 0) return {};
  // The limit itself still passes: 102400 bytes are written, 102401 are not. The caller gets the
  // same empty vector as for nothing to store, so only the log tells the two apart.
  if (size > kMaxByteSize) {
    NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
    return {};
  }
  std::vector<uint8_t> blob(size);
  if (!writer.SerializeToArray(blob.data())) {
    NEROVA_LOG(kLogError, "encode buffer failed");
    return {};
  }
  return blob;
}

std::unique_ptr<im::DraftMessage> ConversationContentCodec::DecodeDraftMessage(
    const std::vector<uint8_t>& blob) const {
  if (blob.empty()) return nullptr;
  PbFieldReader reader;
  if (!reader.ParseFromArray(blob.data(), blob.size())) return nullptr;
  std::string custom_info = reader.GetString(kDraftCustomInfoField);
  const uint64_t edit_time = reader.GetUint64(kDraftEditTimeField);
  std::unique_ptr<im::Message> message;
  if (reader.HasField(kDraftMessageField)) {
    message = std::make_unique<im::Message>();
    MessageContentCodec::DecodeMessageContent(&reader, kDraftMessageField, message.get());
  }
  // A blob that holds only mentions parses well and must still give no draft. Any one of the three
  // parts is enough: an edit time of 5 without custom info or message yields a draft.
  if (custom_info.empty() && edit_time == 0 && !message) return nullptr;
  auto draft = std::make_unique<im::DraftMessage>();
  draft->custom_info = std::move(custom_info);
  draft->edit_time = edit_time;
  draft->message = std::move(message);
  return draft;
}

std::vector<im::GroupAtInfo> ConversationContentCodec::DecodeGroupAtInfoList(const std::vector<uint8_t>& blob) const {
  std::vector<im::GroupAtInfo> list;
  if (blob.empty()) return list;
  PbFieldReader reader;
  if (!reader.ParseFromArray(blob.data(), blob.size())) return list;
  const int count = reader.GetRepeatedMessageSize(kGroupAtInfoField);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader.GetRepeatedMessage(kGroupAtInfoField, static_cast<uint32_t>(i));
    // An entry that cannot be read is passed over and the others are kept, so the list may be
    // shorter than count.
    if (!entry) continue;
    im::GroupAtInfo at;
    at.group_id = entry->GetString(kAtGroupIDField);
    at.at_message_sequence = entry->GetUint64(kAtMessageSequenceField);
    at.at_from_tiny_id = entry->GetUint64(kAtFromTinyIDField);
    at.message_sender_tiny_id = entry->GetUint64(kAtSenderTinyIDField);
    at.message_receiver_tiny_id = entry->GetUint64(kAtReceiverTinyIDField);
    at.message_sequence = entry->GetUint64(kAtSequenceField);
    at.message_random = entry->GetUint64(kAtRandomField);
    const uint32_t types = entry->GetRepeatedUint32Size(kAtTypeField);
    for (uint32_t t = 0; t < types; ++t) {
      // The cast undoes the one in Encode: a type of -1 is stored as 4294967295 and comes back as
      // -1.
      at.at_types.insert(static_cast<int32_t>(entry->GetRepeatedUint32(kAtTypeField, t)));
    }
    list.push_back(std::move(at));
  }
  return list;
}
