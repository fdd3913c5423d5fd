/*
 * Formats one result item as a single line of text, joining the timings of its probes first and
 * then placing them among the other fields.
 */
#include "core/network/quality/quality_detection_result_item.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"

std::string QualityDetectionResultItem::ToString() const {
  std::string connections;
  for (const QualityConnectionTime& time : connection_list) {
    // The comma goes before each entry but the first, so two probes read <a>,<b> and none leaves
    // the field empty.
    if (!connections.empty()) connections += ",";
    connections += "<" + time.ToString() + ">";
  }
  // The arguments follow the order of the format, not that of the members, so both must change
  // together. The 64-bit times are cast because %llu expects unsigned long long, which uint64_t is
  // not on each platform.
  return FormatString(
      "result_code:%d|client_address:%s|server_address:%s|domain:%s|dns_time:%ums|dns_success:%s|%s|ip_type:%s|"
      "apn:%u|signal_wifi:%s|signal_xg:%s|send_package_begin_time:%llums|send_package_end_time:%llums|"
      "connection_list:%s|detect_package_count:%u|sent_package_count:%u|connect_fail_count:%u|"
      "receive_package_count:%u|package_timeout_count:%u|receive_package_length:%u|up_speed:%uBytes/s|"
      "down_speed:%uBytes/s",
      result_code, client_address.ip.c_str(), server_address.ToString().c_str(), domain.c_str(), dns_time,
      BoolToString(dns_success).c_str(), http_url_address.ToString().c_str(), IPTypeToString(ip_type).c_str(), apn,
      signal_wifi.c_str(), signal_xg.c_str(), static_cast<unsigned long long>(send_package_begin_time),
      static_cast<unsigned long long>(send_package_end_time), connections.c_str(), detect_package_count,
      sent_package_count, connect_fail_count, receive_package_count, package_timeout_count, receive_package_length,
      up_speed, down_speed);
}
