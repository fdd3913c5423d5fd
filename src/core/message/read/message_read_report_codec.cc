#include "core/message/read/message_read_report_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

ReadReportResult DecodeFailed() { return {MessageReadReportCodec::kDecodeFailedCode, "decode pb failed"}; }

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReadReportCodec::EncodeC2CReadReportRequest(
    uint64_t peer_tiny_id, uint64_t read_time, bool receipt_enabled) {
  PbFieldWriter writer;
  std::shared_ptr<PbFieldWriter> report = writer.AddMessage(2);
  report->AddUint64(1, peer_tiny_id);
  report->AddUint32(2, static_cast<uint32_t>(read_time));
  report->AddUint32(3, receipt_enabled ? 1 : 0);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReadReportCodec::EncodeGroupReadReportRequest(
    const std::string& group_id, uint64_t read_sequence) {
  PbFieldWriter writer;
  const bool topic = IsTopicID(group_id);
  writer.AddString(1, topic ? GetCommunityIDFromTopicID(group_id) : group_id);
  writer.AddUint64(2, read_sequence);
  if (topic) writer.AddString(3, group_id);
  return IPbCodec::Encode(&writer);
}

ReadReportResult MessageReadReportCodec::DecodeC2CMessageReadResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  // An empty answer is the server's plain success.
  if (body.size() == 0) return {};
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return DecodeFailed();
  std::shared_ptr<PbFieldReader> result = reader->GetMessage(1);
  if (result == nullptr) return {};
  return {result->GetUint32(1), result->GetString(2)};
}

ReadReportResult MessageReadReportCodec::DecodeGroupMessageReadResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodeC2CMessageReadResponse(body);
}

ReadReportResult MessageReadReportCodec::DecodeReadNotify(const std::string& content,
                                                          std::vector<C2CUnreadInfo>* c2c,
                                                          std::vector<GroupUnreadInfo>* groups) {
  PbFieldReader reader;
  if (!reader.ParseFromArray(content.data(), content.size())) return DecodeFailed();
  const int c2c_count = reader.GetRepeatedMessageSize(4);
  for (int i = 0; i < c2c_count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(4, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    C2CUnreadInfo info;
    info.tiny_id = item->GetUint64(1);
    info.message_read_timestamp = item->GetUint32(2);
    c2c->push_back(info);
  }
  const int group_count = reader.GetRepeatedMessageSize(5);
  for (int i = 0; i < group_count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(5, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    GroupUnreadInfo info;
    info.group_id = item->GetString(3).empty() ? item->GetString(1) : item->GetString(3);
    info.group_read_sequence = item->GetUint32(2);
    groups->push_back(info);
  }
  return {};
}

ReadReportResult MessageReadReportCodec::DecodeReceiptNotify(const std::string& content,
                                                             std::vector<im::C2CMessageReceiptInfo>* receipts) {
  PbFieldReader reader;
  if (!reader.ParseFromArray(content.data(), content.size())) return DecodeFailed();
  const uint64_t peer = reader.GetUint64(1);
  const int count = reader.GetRepeatedMessageSize(4);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(4, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::C2CMessageReceiptInfo receipt;
    receipt.tiny_id = peer;
    receipt.receipt_timestamp = item->GetUint32(2);
    receipts->push_back(receipt);
  }
  return {};
}
