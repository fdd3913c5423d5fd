/*
 * Turns report items into protobuf bytes and back, and reads the server's answer. Encoding nests
 * one message per item, with the head first and then the events and quality records; decoding
 * walks the same tree into a local list before the caller's vector is touched. The Write and Read
 * helpers are mirrored pairs tied only by literal field numbers, so a number or type changed in
 * one has to change in the other. The same bytes are kept in the local report files, so a
 * renumbered field would also misread items saved before the change.
 */
#include "core/services/report/data_report_codec.h"

#include <memory>

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/value/dictionary_value.h"

namespace {

void WriteHead(const ReportHead& head, PbFieldWriter* out) {
  out->AddUint32(1, head.sdk_type);
  out->AddString(2, head.sdk_version);
  out->AddString(3, head.device_type);
  out->AddUint32(4, head.platform);
  out->AddString(5, head.system_version);
  out->AddString(6, head.device_id);
  out->AddUint64(7, head.online_time);
  out->AddUint64(8, head.app_id);
  out->AddString(9, head.user_id);
  out->AddUint64(10, head.tiny_id);
  out->AddUint32(11, head.quic);
}

// Fields 1 to 7 carry the same facts as in WriteQuality, but from 8 on the layouts part: 8 is the
// code here and the report number there. Each record kind therefore needs its own reader.
void WriteEvent(const ReportEventRecord& event, PbFieldWriter* out) {
  out->AddUint32(1, event.event_type);
  out->AddUint64(2, event.time);
  out->AddUint32(3, event.network_type);
  out->AddString(4, event.ip_source);
  out->AddString(5, event.server_ip);
  out->AddUint32(6, event.server_port);
  out->AddString(7, event.client_address);
  out->AddUint32(8, event.code);
  out->AddString(9, event.message);
  out->AddString(10, event.extra);
  out->AddString(11, event.text);
  out->AddUint64(12, event.value);
  out->AddBool(13, event.frequency_limited);
  out->AddUint32(14, event.level);
  out->AddUint32(15, event.flag);
}

void WriteQuality(const QualityReportRecord& record, PbFieldWriter* out) {
  out->AddUint32(1, record.quality_type);
  out->AddUint64(2, record.time);
  out->AddUint32(3, record.network_type);
  out->AddString(4, record.ip_source);
  out->AddString(5, record.server_ip);
  out->AddUint32(6, record.server_port);
  out->AddString(7, record.client_address);
  out->AddUint32(8, record.report_number);
  out->AddBool(9, record.flag);
  out->AddUint32(10, record.total);
  out->AddUint32(11, record.success);
  // The rates and the average travel as doubles, which protobuf stores as 64-bit fixed values and
  // not as varints, so ReadQuality has to fetch 12, 14 and 15 with GetDouble.
  out->AddDouble(12, record.success_rate);
  out->AddUint32(13, record.acceptable);
  out->AddDouble(14, record.acceptable_rate);
  out->AddDouble(15, record.average);
  out->AddString(16, record.text);
}

// Every member is assigned from the reader, so the default sdk_type of 1 in ReportHead does not
// survive a read.
ReportHead ReadHead(const PbFieldReader& in) {
  ReportHead head;
  head.sdk_type = in.GetUint32(1);
  head.sdk_version = in.GetString(2);
  head.device_type = in.GetString(3);
  head.platform = in.GetUint32(4);
  head.system_version = in.GetString(5);
  head.device_id = in.GetString(6);
  head.online_time = in.GetUint64(7);
  head.app_id = in.GetUint64(8);
  head.user_id = in.GetString(9);
  head.tiny_id = in.GetUint64(10);
  head.quic = in.GetUint32(11);
  return head;
}

ReportEventRecord ReadEvent(const PbFieldReader& in) {
  ReportEventRecord event;
  event.event_type = in.GetUint32(1);
  event.time = in.GetUint64(2);
  event.network_type = in.GetUint32(3);
  event.ip_source = in.GetString(4);
  event.server_ip = in.GetString(5);
  event.server_port = in.GetUint32(6);
  event.client_address = in.GetString(7);
  event.code = in.GetUint32(8);
  event.message = in.GetString(9);
  event.extra = in.GetString(10);
  event.text = in.GetString(11);
  event.value = in.GetUint64(12);
  event.frequency_limited = in.GetBool(13);
  event.level = in.GetUint32(14);
  event.flag = in.GetUint32(15);
  return event;
}

QualityReportRecord ReadQuality(const PbFieldReader& in) {
  QualityReportRecord record;
  record.quality_type = in.GetUint32(1);
  record.time = in.GetUint64(2);
  record.network_type = in.GetUint32(3);
  record.ip_source = in.GetString(4);
  record.server_ip = in.GetString(5);
  record.server_port = in.GetUint32(6);
  record.client_address = in.GetString(7);
  record.report_number = in.GetUint32(8);
  record.flag = in.GetBool(9);
  record.total = in.GetUint32(10);
  record.success = in.GetUint32(11);
  record.success_rate = in.GetDouble(12);
  record.acceptable = in.GetUint32(13);
  record.acceptable_rate = in.GetDouble(14);
  record.average = in.GetDouble(15);
  record.text = in.GetString(16);
  return record;
}

}  // namespace

std::optional<im::basic::NQCopyOnWriteBuffer> DataReportCodec::EncodeReportRequest(
    const std::vector<ReportRequest>& requests) const {
  // An empty list gives the same empty result as a failed encode, so a caller that must tell them
  // apart has to check the list itself.
  if (requests.empty()) return std::nullopt;
  PbFieldWriter writer;
  for (const ReportRequest& request : requests) {
    std::shared_ptr<PbFieldWriter> item = writer.AddMessage(1);
    // The head is written even when all its members are defaults, because DecodeReportRequest
    // drops an item that has none. The shared pointer from AddMessage is a temporary that lives
    // until the whole statement ends, which keeps the raw pointer valid during the call.
    WriteHead(request.head, item->AddMessage(1).get());
    for (const ReportEventRecord& event : request.events) WriteEvent(event, item->AddMessage(2).get());
    for (const QualityReportRecord& record : request.quality_records) {
      WriteQuality(record, item->AddMessage(3).get());
    }
  }
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = IPbCodec::Encode(&writer);
  if (!body) return std::nullopt;
  return std::move(*body);
}

bool DataReportCodec::DecodeReportRequest(const im::basic::NQCopyOnWriteBuffer& body,
                                          std::vector<ReportRequest>* requests) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) return false;
  // Items gather here first, so a body refused below leaves |requests| as it was.
  std::vector<ReportRequest> decoded;
  // Every item must parse; a broken one means the whole body is not ours.
  if (reader->GetRepeatedMessageSize(1) != static_cast<int>(reader->GetRepeatedStringSize(1))) return false;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    std::shared_ptr<PbFieldReader> head = item->GetMessage(1);
    // Without a head the records could not be tied to a user or device, so the item is passed over
    // and the remaining ones are still read. An item with a head but no records is kept, with both
    // lists empty.
    if (!head) continue;
    ReportRequest request;
    request.head = ReadHead(*head);
    const int events = item->GetRepeatedMessageSize(2);
    for (int e = 0; e < events; ++e) {
      request.events.push_back(ReadEvent(*item->GetRepeatedMessage(2, static_cast<uint32_t>(e))));
    }
    const int records = item->GetRepeatedMessageSize(3);
    for (int q = 0; q < records; ++q) {
      request.quality_records.push_back(ReadQuality(*item->GetRepeatedMessage(3, static_cast<uint32_t>(q))));
    }
    decoded.push_back(std::move(request));
  }
  // Appends behind what the vector already holds, so several bodies can be decoded into one list
  // in call order. The move iterators spare copying the records' strings.
  requests->insert(requests->end(), std::make_move_iterator(decoded.begin()),
                   std::make_move_iterator(decoded.end()));
  return true;
}

// Only an unreadable body gives nothing. A result code that reports a failure still comes back as
// a dictionary, so the caller has to look at "uint32_result" itself.
std::optional<base::Value> DataReportCodec::DecodeReportResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) return std::nullopt;
  base::DictionaryValue answer;
  answer.SetUint32Key("uint32_result", reader->GetUint32(1));
  answer.SetStringKey("string_err_msg", reader->GetString(2));
  return base::Value(std::move(answer));
}
