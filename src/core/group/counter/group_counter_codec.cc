/*
 * Builds the request bodies for group counters and turns the answers into a result value plus
 * counters. The get and delete requests share one key-list layout, while an update carries key and
 * value pairs with a mode. Each decoder first runs the common head check, which also hands back
 * the open reader, and the update and get decoders go on to the counters only when that check
 * gives code 0. Nothing is kept between calls.
 */
#include "core/group/counter/group_counter_codec.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_response_head.h"

namespace {

constexpr char kCounterCodecFile[] = "group_counter_codec";

// Writes the layout shared by get and delete. An empty key set adds no field 3 at all, so the body
// holds just the group ID and member key; the counter logic sends its get requests in that form.
GroupCounterCodec::Body EncodeKeys(const std::string& group_id, const std::string& member_key,
                                   const std::set<std::string>& keys) {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  writer.AddString(2, member_key);
  for (const std::string& key : keys) writer.AddString(3, key);
  return IPbCodec::Encode(&writer);
}

// Parses |body| and reads its result. |log_refusal| is false for the delete
// answer, whose refusal the logic logs itself.
base::Value ReadHead(const im::basic::NQCopyOnWriteBuffer& body, const char* function, bool log_refusal,
                     std::unique_ptr<PbFieldReader>* reader) {
  *reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  // An empty body never reaches the parser and counts as a parse failure, so even a delete answer
  // must carry some bytes to succeed.
  if (*reader == nullptr) {
    Logger::Log(kLogError, kCounterCodecFile, function, __LINE__, GroupCounterCodec::kParseFailedMessage);
    return GroupResult(GroupCounterCodec::kParseFailedCode, GroupCounterCodec::kParseFailedMessage);
  }
  std::shared_ptr<PbFieldReader> head = (*reader)->GetMessage(1);
  // An answer without a head message counts as success with an empty message, and the caller may
  // go on to read its counters.
  if (head == nullptr) return GroupResult(0, "");
  const uint32_t code = head->GetUint32(1);
  const std::string& message = head->GetString(2);
  if (code != 0 && log_refusal) {
    Logger::Log(kLogError, kCounterCodecFile, function, __LINE__,
                FormatString("error_code:%u|error_message:%s", code, message.c_str()));
  }
  return GroupResult(code, message);
}

// Adds to the map without clearing it, so the caller passes an empty one when it wants only this
// answer's counters.
void ReadCounters(PbFieldReader* reader, GroupCounterCodec::Counters* counters) {
  const int count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    // An entry that cannot be read is skipped and the rest are still taken.
    if (item == nullptr) continue;
    (*counters)[item->GetString(1)] = item->GetInt64(2);
  }
}

}  // namespace

GroupCounterCodec::Body GroupCounterCodec::EncodeUpdateCountersRequest(const std::string& group_id,
                                                                       const std::string& member_key,
                                                                       const Counters& counters,
                                                                       int32_t mode) const {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  writer.AddString(2, member_key);
  for (const auto& [key, value] : counters) {
    std::shared_ptr<PbFieldWriter> item = writer.AddMessage(3);
    item->AddString(1, key);
    item->AddInt64(2, value);
  }
  // One mode covers the whole request, so a single call cannot set one counter and increase
  // another. Values go out as given: decreasing a counter by 3 sends 3 with mode 2, not -3.
  writer.AddInt32(4, mode);
  return IPbCodec::Encode(&writer);
}

GroupCounterCodec::Body GroupCounterCodec::EncodeDeleteCountersRequest(const std::string& group_id,
                                                                       const std::string& member_key,
                                                                       const std::set<std::string>& keys) const {
  return EncodeKeys(group_id, member_key, keys);
}

GroupCounterCodec::Body GroupCounterCodec::EncodeGetCountersRequest(const std::string& group_id,
                                                                    const std::string& member_key,
                                                                    const std::set<std::string>& keys) const {
  return EncodeKeys(group_id, member_key, keys);
}

base::Value GroupCounterCodec::DecodeUpdateResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                    Counters* counters) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadHead(body, "DecodeUpdateResponse", true, &reader);
  // Must come before the reader is used: after a parse failure the reader is null, and that
  // failure is told only by the nonzero code.
  if (GroupResultCode(result) != 0) return result;
  ReadCounters(reader.get(), counters);
  return result;
}

// The reader is needed only for the head here; no counters are read from a delete answer.
base::Value GroupCounterCodec::DecodeDeleteResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  std::unique_ptr<PbFieldReader> reader;
  return ReadHead(body, "DecodeDeleteResponse", false, &reader);
}

base::Value GroupCounterCodec::DecodeGetResponse(const im::basic::NQCopyOnWriteBuffer& body, Counters* counters,
                                                 uint64_t* sequence) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadHead(body, "DecodeGetResponse", true, &reader);
  // A refusal leaves both the counters and the sequence as the caller initialized them.
  if (GroupResultCode(result) != 0) return result;
  ReadCounters(reader.get(), counters);
  *sequence = reader->GetUint64(3);
  return result;
}
