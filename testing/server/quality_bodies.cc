/*
 * Translates between the test's quality structs and their wire bodies using PbFieldWriter and
 * PbFieldReader. Task writes a pushed task, leaving out optional members that are unset, so the
 * receiver can tell "absent" from a value. ReadReport goes the other way and passes each item to
 * ReadItem, which also records which fields were present. The field numbers here must stay in step
 * with the layouts in the header.
 */
#include "testing/server/quality_bodies.h"

#include <cstdint>
#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/pb_field_bytes.h"

namespace nerova::testing {

namespace {

// Upper end of the presence scan in ReadItem. A field with a higher number would be missing from
// item.fields until this is raised.
constexpr uint32_t kLastItemField = 26;

QualityReportItem ReadItem(PbFieldReader& in) {
  QualityReportItem item;
  // Presence is kept apart from the values, because a plain member such as detect_count cannot
  // show whether a 0 was sent or the field was left out.
  for (uint32_t field = 1; field <= kLastItemField; ++field) {
    if (in.HasField(field)) item.fields.insert(field);
  }
  item.result_code = in.GetInt32(1);
  // The guarded members are assigned only when the field is present; otherwise they keep the value
  // the item was created with.
  if (in.HasField(2)) item.client_ipv4 = in.GetUint32(2);
  if (in.HasField(3)) item.client_address = in.GetString(3);
  if (in.HasField(4)) item.server_ipv4 = in.GetUint32(4);
  if (in.HasField(5)) item.server_address = in.GetString(5);
  item.server_port = in.GetUint32(6);
  item.ip_type = in.GetInt32(7);
  item.apn = in.GetUint32(8);
  item.detect_count = in.GetUint32(9);
  item.begin_seconds = in.GetUint64(10);
  item.end_seconds = in.GetUint64(11);
  item.receive_length = in.GetUint32(12);
  item.response_data = in.GetString(13);
  item.domain = in.GetString(14);
  item.dns_time = in.GetUint32(15);
  item.dns_success = in.GetBool(16);
  item.sent_count = in.GetUint32(17);
  item.receive_count = in.GetUint32(18);
  const int times = in.GetRepeatedMessageSize(19);
  for (int i = 0; i < times; ++i) {
    std::shared_ptr<PbFieldReader> time = in.GetRepeatedMessage(19, static_cast<uint32_t>(i));
    // Null entries are skipped, so connection_times can hold fewer pairs than the field count
    // says.
    if (!time) continue;
    item.connection_times.emplace_back(time->GetUint32(1), time->GetUint32(2));
  }
  item.timeout_count = in.GetUint32(20);
  item.connect_fail_count = in.GetUint32(21);
  item.up_speed = in.GetUint32(22);
  item.down_speed = in.GetUint32(23);
  item.signal_wifi = in.GetString(24);
  item.signal_xg = in.GetString(25);
  if (in.HasField(26)) item.url = in.GetString(26);
  return item;
}

}  // namespace

std::string QualityBodies::Task(const QualityTask& task) {
  PbFieldWriter writer;
  writer.AddUint32(1, task.task_id);
  writer.AddUint64(2, task.request_time);
  writer.AddString(3, task.version);
  writer.AddInt32(4, task.task_type);
  writer.AddUint64(5, task.tiny_id);
  if (task.ipv6_targets) writer.AddUint32(6, *task.ipv6_targets);
  for (const QualityTaskTarget& target : task.targets) {
    // One sub-message per target, all under number 7, forms the repeated field. A target without
    // any address still gives an entry with its port.
    std::shared_ptr<PbFieldWriter> out = writer.AddMessage(7);
    if (target.ipv4) out->AddUint32(1, *target.ipv4);
    out->AddUint32(2, target.port);
    if (target.ip) out->AddString(3, *target.ip);
    if (target.ipv6) out->AddString(4, *target.ipv6);
    if (target.url) out->AddString(5, *target.url);
  }
  writer.AddUint32(8, task.delay_seconds);
  writer.AddUint32(9, task.interval_seconds);
  writer.AddUint32(10, task.detect_count);
  writer.AddUint32(11, task.packet_interval_ms);
  writer.AddUint32(12, task.packet_timeout_ms);
  // An empty payload leaves field 13 out.
  if (!task.package_data.empty()) {
    writer.AddBytes(13, task.package_data.data(), static_cast<uint32_t>(task.package_data.size()));
  }
  if (task.http_method) writer.AddUint32(14, *task.http_method);
  // Headers go out one sub-message each, in the order the task's container yields them. Number 15
  // is not used.
  for (const auto& [name, value] : task.headers) {
    std::shared_ptr<PbFieldWriter> out = writer.AddMessage(16);
    out->AddString(1, name);
    out->AddString(2, value);
  }
  writer.AddBool(17, task.first_ip_prior);
  return PbFieldBytes(writer);
}

bool QualityBodies::ReadReport(std::string_view body, QualityReport* out) {
  PbFieldReader reader;
  // An empty body is refused before parsing, so a report without any field counts as a failure.
  // *out is untouched whenever false is returned here.
  if (body.empty() || !reader.ParseFromArray(body.data(), body.size())) return false;
  out->task_id = reader.GetUint32(1);
  out->request_time = reader.GetUint64(2);
  out->version = reader.GetString(3);
  out->task_type = reader.GetInt32(4);
  out->tiny_id = reader.GetUint64(5);
  out->qul_app_id = reader.GetUint32(6);
  out->sdk_app_id = reader.GetUint32(7);
  out->client_info = reader.GetString(8);
  out->sdk_version = reader.GetString(9);
  // Items are appended below, so a reused *out would otherwise keep those of the previous report.
  out->items.clear();
  const int items = reader.GetRepeatedMessageSize(10);
  for (int i = 0; i < items; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(10, static_cast<uint32_t>(i));
    if (!item) continue;
    out->items.push_back(ReadItem(*item));
  }
  return true;
}

}  // namespace nerova::testing
