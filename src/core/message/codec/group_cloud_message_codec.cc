/*
 * Encodes three kinds of group history request, by sequence range, by time range and by list of
 * sequences, and decodes the one form of answer. Each encoder starts with AddGroup, which writes
 * the target and the kind, and then adds its own fields. Decode returns the result code and
 * last-message details in a dictionary, while messages, flags and invisible sequences go to
 * outputs the caller may leave null.
 */
#include "core/message/codec/group_cloud_message_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/i_pb_codec.h"

namespace {

constexpr uint32_t kConstantField6 = 4;
constexpr uint32_t kConstantField7 = 1;

// The fields every kind shares: the group (or topic) and the constants.
void AddGroup(PbFieldWriter* writer, const std::string& group_id, uint32_t kind) {
  // A topic is sent as two IDs, its community in the field a plain group uses and the topic itself
  // in field 12.
  if (IsTopicID(group_id)) {
    writer->AddString(1, GetCommunityIDFromTopicID(group_id));
    writer->AddString(12, group_id);
  } else {
    writer->AddString(1, group_id);
  }
  writer->AddUint32(5, kind);
  writer->AddUint32(6, kConstantField6);
  writer->AddUint32(7, kConstantField7);
}

}  // namespace

GroupCloudMessageCodec::GroupCloudMessageCodec() : encoder_(std::make_unique<MessageEncoder>()) {}

GroupCloudMessageCodec::GroupCloudMessageCodec(std::unique_ptr<MessageEncoder> encoder)
    : encoder_(encoder != nullptr ? std::move(encoder) : std::make_unique<MessageEncoder>()) {}

GroupCloudMessageCodec::~GroupCloudMessageCodec() = default;

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> GroupCloudMessageCodec::EncodeSequenceRangeRequest(
    const std::string& group_id, uint64_t last_sequence, uint64_t count) const {
  PbFieldWriter writer;
  AddGroup(&writer, group_id, kKindSequenceRange);
  // A last sequence of 0 means none was given, and the field is left out rather than sent as 0.
  if (last_sequence != 0) writer.AddUint64(2, last_sequence);
  writer.AddUint64(3, count);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> GroupCloudMessageCodec::EncodeTimeRangeRequest(
    const std::string& group_id, uint64_t count, uint32_t begin_time, uint32_t end_time, bool newer,
    uint32_t from_time, uint64_t from_sequence) const {
  PbFieldWriter writer;
  AddGroup(&writer, group_id, kKindTimeRange);
  writer.AddUint64(3, count);
  writer.AddUint32(8, begin_time);
  writer.AddUint32(4, end_time);
  writer.AddUint32(9, newer ? 1 : 0);
  // The starting time and sequence are tested separately, so either can be sent without the other;
  // 0 leaves a field out.
  if (from_time != 0) writer.AddUint32(10, from_time);
  if (from_sequence != 0) writer.AddUint64(11, from_sequence);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> GroupCloudMessageCodec::EncodeSequenceListRequest(
    const std::string& group_id, const std::vector<uint64_t>& sequences) const {
  PbFieldWriter writer;
  AddGroup(&writer, group_id, kKindSequenceList);
  // Sequences go out in the given order with duplicates kept. An empty list still yields a
  // request, holding only the shared fields.
  for (uint64_t sequence : sequences) writer.AddUint64(13, sequence);
  return IPbCodec::Encode(&writer);
}

base::Value GroupCloudMessageCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body,
                                           std::vector<std::shared_ptr<im::Message>>* messages, bool* first_flag,
                                           bool* second_flag, std::set<uint32_t>* invisible_sequences) const {
  base::Value dict(base::Value::Type::DICTIONARY);
  // Success is filled in first, so an answer without a result head reads as code 0 with an empty
  // message.
  dict.SetUint32Key("uint32_code", 0);
  dict.SetStringKey("bytes_err_msg", "");
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    dict.SetUint32Key("uint32_code", kDecodeFailedCode);
    dict.SetStringKey("bytes_err_msg", "decode pb failed");
    return dict;
  }
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    dict.SetUint32Key("uint32_code", head->GetUint32(1));
    dict.SetStringKey("bytes_err_msg", head->GetString(2));
    // A non-zero code returns before any output is written, so the caller's values stay as they
    // were.
    if (head->GetUint32(1) != 0) return dict;
  }
  if (messages != nullptr) {
    // One reader per message keeps the answer's reader small.
    const uint32_t items = reader->GetRepeatedStringSize(2);
    for (uint32_t i = 0; i < items; ++i) {
      const std::string& bytes = reader->GetRepeatedString(2, i);
      PbFieldReader message_reader;
      // Bytes that do not parse are skipped without changing the code, so a successful answer can
      // give fewer messages than it carried.
      if (message_reader.ParseFromArray(bytes.data(), bytes.size())) {
        messages->push_back(encoder_->DecodeWholeMessage(&message_reader));
      }
    }
  }
  // One number sets both flags: 0 gives false and false, 1 gives true and false, 2 gives true and
  // true. When the field is absent neither is written, so the caller must initialise them.
  if (reader->HasField(3)) {
    const uint32_t flag = reader->GetUint32(3);
    if (first_flag != nullptr) *first_flag = flag != 0;
    if (second_flag != nullptr) *second_flag = flag == 2;
  }
  IPbCodec::DecodeUint64(reader.get(), 5, &dict, "RspBody::uint64_last_msg_seq");
  IPbCodec::DecodeUint32(reader.get(), 6, &dict, "RspBody::uint32_last_msg_time");
  // Sequences are added to what the set already holds, and repeated ones collapse into one entry.
  if (invisible_sequences != nullptr) {
    const uint32_t count = reader->GetRepeatedUint32Size(7);
    for (uint32_t i = 0; i < count; ++i) invisible_sequences->insert(reader->GetRepeatedUint32(7, i));
  }
  return dict;
}
