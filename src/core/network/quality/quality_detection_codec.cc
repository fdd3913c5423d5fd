/*
 * Translates between the numbered-field bodies of the quality commands and the task and report
 * value types. Decoding copies the plain fields first, then walks the repeated targets and sorts
 * each into the HTTP or TCP list by the task type just read, and last takes the method and headers
 * of an HTTP task. Encoding writes the report's own fields and then one nested message per result
 * item. Both directions share the IPv4 converters, so they agree on the byte order.
 */
#include "core/network/quality/quality_detection_codec.h"

#include <optional>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "platform/net/ip_address.h"

namespace {

// Request.
constexpr uint32_t kTaskIdField = 1;
constexpr uint32_t kRequestTimeField = 2;
constexpr uint32_t kVersionField = 3;
constexpr uint32_t kTaskTypeField = 4;
constexpr uint32_t kTinyIdField = 5;
constexpr uint32_t kIPv6ModeField = 6;
constexpr uint32_t kTargetField = 7;
constexpr uint32_t kDelayField = 8;
constexpr uint32_t kTaskIntervalField = 9;
constexpr uint32_t kDetectCountField = 10;
constexpr uint32_t kPacketIntervalField = 11;
constexpr uint32_t kPacketTimeoutField = 12;
constexpr uint32_t kPackageDataField = 13;
constexpr uint32_t kHttpMethodField = 14;
constexpr uint32_t kHeaderField = 16;
constexpr uint32_t kFirstIPPriorField = 17;
// Target.
constexpr uint32_t kTargetIPv4Field = 1;
constexpr uint32_t kTargetPortField = 2;
constexpr uint32_t kTargetIPTextField = 3;
constexpr uint32_t kTargetIPv6Field = 4;
constexpr uint32_t kTargetUrlField = 5;
// Header.
constexpr uint32_t kHeaderNameField = 1;
constexpr uint32_t kHeaderValueField = 2;

constexpr uint32_t kIPTypeIPv6Only = 2;

// Report.
constexpr uint32_t kReportQulAppIdField = 6;
constexpr uint32_t kReportSdkAppIdField = 7;
constexpr uint32_t kReportClientInfoField = 8;
constexpr uint32_t kReportSdkVersionField = 9;
constexpr uint32_t kReportItemField = 10;

// Uses one of two fields: the text field for an address flagged IPv6, the number field for the
// rest. An unflagged address whose ip is empty or a host name is written as 0, because
// IPv4ToNumber gives 0 for it.
void WriteAddress(PbFieldWriter* out, uint32_t number_field, uint32_t text_field, const im::ServerAddress& address) {
  if (address.is_ipv6) {
    out->AddString(text_field, address.ToString());
  } else {
    out->AddUint32(number_field, QualityDetectionCodec::IPv4ToNumber(address.ip));
  }
}

// The literal field numbers are the wire format of an item and must stay as they are. Each address
// owns a pair of them, the number first and the text second: 2 and 3 for the client, 4 and 5 for
// the server.
void WriteItem(PbFieldWriter* out, const QualityDetectionResultItem& item, bool with_url) {
  out->AddInt32(1, item.result_code);
  WriteAddress(out, 2, 3, item.client_address);
  WriteAddress(out, 4, 5, item.server_address);
  // The IPv4 number holds just the four octets, so the port needs a field of its own.
  out->AddUint32(6, item.server_address.port);
  out->AddInt32(7, item.ip_type);
  out->AddUint32(8, item.apn);
  out->AddUint32(9, item.detect_package_count);
  // Items keep these times in milliseconds while the wire carries whole seconds; the division
  // drops the rest, so 1700000000999 goes out as 1700000000.
  out->AddUint64(10, item.send_package_begin_time / 1000);
  out->AddUint64(11, item.send_package_end_time / 1000);
  out->AddUint32(12, item.receive_package_length);
  out->AddBytes(13, item.response_data.cdata(), static_cast<uint32_t>(item.response_data.size()));
  out->AddString(14, item.domain);
  out->AddUint32(15, item.dns_time);
  out->AddBool(16, item.dns_success);
  out->AddUint32(17, item.sent_package_count);
  out->AddUint32(18, item.receive_package_count);
  for (const QualityConnectionTime& time : item.connection_list) {
    std::shared_ptr<PbFieldWriter> entry = out->AddMessage(19);
    entry->AddUint32(1, time.connect_time);
    entry->AddUint32(2, time.request_response_time);
  }
  out->AddUint32(20, item.package_timeout_count);
  out->AddUint32(21, item.connect_fail_count);
  out->AddUint32(22, item.up_speed);
  out->AddUint32(23, item.down_speed);
  out->AddString(24, item.signal_wifi);
  out->AddString(25, item.signal_xg);
  if (with_url) out->AddString(26, item.http_url_address.url);
}

}  // namespace

uint32_t QualityDetectionCodec::IPv4ToNumber(const std::string& literal) {
  std::optional<net::IPAddress> address = net::IPAddress::FromIPLiteral(literal);
  if (!address.has_value() || !address->IsIPv4()) return 0;
  const auto b = address->bytes();
  // Each octet is widened before its shift; shifted as a plain int, a last octet of 128 or more
  // would reach the sign bit.
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

// Reads the octets back lowest first: 0x0100007f gives 127.0.0.1. The last one needs no mask, as
// the shift leaves eight bits.
std::string QualityDetectionCodec::NumberToIPv4(uint32_t number) {
  return FormatString("%u.%u.%u.%u", number & 0xff, (number >> 8) & 0xff, (number >> 16) & 0xff, number >> 24);
}

// Expects a fresh task, since targets and headers are added to its lists without clearing them.
// After a false return the task may be partly filled, because the header limit is checked after
// the fields and targets are stored.
bool QualityDetectionCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t ip_type,
                                   QualityDetectionTask* task) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) {
    NEROVA_LOG(kLogError, "invalid buffer");
    return false;
  }
  task->task_id = reader->GetUint32(kTaskIdField);
  task->reqeust_time = reader->GetUint64(kRequestTimeField);
  task->version = reader->GetString(kVersionField);
  task->task_type = reader->GetInt32(kTaskTypeField);
  task->tiny_id = reader->GetUint64(kTinyIdField);
  task->delay = reader->GetUint32(kDelayField);
  task->task_interval = reader->GetUint32(kTaskIntervalField);
  task->detect_package_count = reader->GetUint32(kDetectCountField);
  task->packet_interval = reader->GetUint32(kPacketIntervalField);
  task->packet_timeout = reader->GetUint32(kPacketTimeoutField);
  const std::string& data = reader->GetString(kPackageDataField);
  task->package_data = im::basic::NQCopyOnWriteBuffer(data.data(), data.size());
  task->first_ip_prior = reader->GetBool(kFirstIPPriorField);

  // Decided once for all targets. With an ip_type of 1, for instance, the request's flag changes
  // nothing and the other address fields are read.
  const bool ipv6_mode = ip_type == kIPTypeIPv6Only && reader->GetUint32(kIPv6ModeField) == 1;
  const int targets = reader->GetRepeatedMessageSize(kTargetField);
  for (int i = 0; i < targets; ++i) {
    std::shared_ptr<PbFieldReader> target = reader->GetRepeatedMessage(kTargetField, static_cast<uint32_t>(i));
    if (!target) continue;
    const uint16_t port = static_cast<uint16_t>(target->GetUint32(kTargetPortField));
    std::string ip;
    if (ipv6_mode) {
      ip = target->GetString(kTargetIPv6Field);
    } else {
      if (target->HasField(kTargetIPv4Field)) ip = NumberToIPv4(target->GetUint32(kTargetIPv4Field));
      // Read second on purpose of precedence: when a target gives both forms, the text replaces
      // the number.
      if (target->HasField(kTargetIPTextField)) ip = target->GetString(kTargetIPTextField);
    }
    // UDP and ping tasks match neither branch, so they decode successfully with both target lists
    // empty.
    if (task->task_type == QualityDetectionTask::kTypeHttp) {
      const std::string& url = target->GetString(kTargetUrlField);
      // The URL alone makes an HTTP target usable; the ip beside it may be empty.
      if (!url.empty()) task->http_url_address_list.emplace_back(url, ip);
    } else if (task->task_type == QualityDetectionTask::kTypeTcp) {
      // The ip may still be a host name here, which the TCP detection resolves before probing. A
      // target without port or address is dropped and the others are kept.
      if (port != 0 && !ip.empty()) task->tcp_server_address_list.emplace_back(ip, port, false, ipv6_mode);
    }
  }

  if (task->task_type == QualityDetectionTask::kTypeHttp) {
    // Any value other than 1 means GET.
    task->http_method = reader->GetUint32(kHttpMethodField) == 1 ? QualityDetectionTask::kHttpMethodPost
                                                                  : QualityDetectionTask::kHttpMethodGet;
    // A count of 64 passes, while 65 fails the whole decode instead of being cut down to the
    // limit.
    const int headers = reader->GetRepeatedMessageSize(kHeaderField);
    // Adding a header looks through those already added: an unbounded
    // number would keep the logic thread busy for minutes.
    if (headers > static_cast<int>(kMaxHttpHeaders)) {
      NEROVA_LOG(kLogError, "http_headers size(%d) larger than %zu", headers, kMaxHttpHeaders);
      return false;
    }
    for (int i = 0; i < headers; ++i) {
      std::shared_ptr<PbFieldReader> header = reader->GetRepeatedMessage(kHeaderField, static_cast<uint32_t>(i));
      if (!header) continue;
      // AddHeader refuses an empty name or value, and line breaks.
      task->http_headers.AddHeader(header->GetString(kHeaderNameField), header->GetString(kHeaderValueField));
    }
  }
  return true;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> QualityDetectionCodec::Encode(const QualityDetectionReport& report) {
  PbFieldWriter writer;
  writer.AddUint32(kTaskIdField, report.task_id);
  writer.AddUint64(kRequestTimeField, report.reqeust_time);
  writer.AddString(kVersionField, report.version);
  writer.AddInt32(kTaskTypeField, report.task_type);
  writer.AddUint64(kTinyIdField, report.tiny_id);
  writer.AddUint32(kReportQulAppIdField, report.qul_app_id);
  writer.AddUint32(kReportSdkAppIdField, report.sdk_app_id);
  writer.AddString(kReportClientInfoField, report.client_info);
  writer.AddString(kReportSdkVersionField, report.sdk_version);
  // The task type of the report decides this for all items, so field 26 is left out of a TCP
  // report altogether.
  const bool with_url = report.task_type == QualityDetectionTask::kTypeHttp;
  for (const QualityDetectionResultItem& item : report.result_item_list) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(kReportItemField);
    // An item that gets no message is left out, and the remaining items are still reported.
    if (!entry) {
      NEROVA_LOG(kLogError, "out of memory");
      continue;
    }
    WriteItem(entry.get(), item, with_url);
  }
  return IPbCodec::Encode(&writer);
}
