/*
 * Describes a task as one line of text. The part that depends on the task type is built first and
 * then appended to the fields that all types share; the type names also serve the report's text.
 */
#include "core/network/quality/quality_detection_task.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"

// A number outside 1 to 4 falls to the default, so a pushed type that is not known here can still
// be printed.
std::string QualityDetectionTask::TaskTypeToString(int32_t type) {
  switch (type) {
    case kTypeUdp:
      return "udp quality detection";
    case kTypeTcp:
      return "tcp quality detection";
    case kTypeHttp:
      return "http quality detection";
    case kTypePing:
      return "ping quality detection";
    default:
      return "unkown";
  }
}

std::string QualityDetectionTask::ToString() const {
  std::string targets;
  // The section brings its own leading bar. A UDP or ping task leaves it empty, and the line then
  // ends cleanly after first_ip_prior.
  if (task_type == kTypeTcp) {
    std::string list;
    for (const im::ServerAddress& address : tcp_server_address_list) {
      if (!list.empty()) list += ",";
      list += address.ToString();
    }
    targets = "|tcp_server_address_list:<" + list + ">";
  } else if (task_type == kTypeHttp) {
    std::string urls;
    for (const im::common::HttpURLAddress& address : http_url_address_list) {
      if (!urls.empty()) urls += ",";
      urls += address.ToString();
    }
    std::string headers;
    for (const auto& [name, value] : http_headers.GetAll()) {
      if (!headers.empty()) headers += ",";
      // Only the length of a value is printed, so a 20-character value under the name Token reads
      // Token:<20 bytes>.
      headers += FormatString("%s:<%zu bytes>", name.c_str(), value.size());
    }
    targets = "|http_url_address_list:<" + urls + ">|http_headers:<" + headers +
              ">|http_method:" + HttpMethodToString(static_cast<int>(http_method));
  }
  return FormatString(
      "task_id:%u|reqeust_time:%llus|version:%s|task_type:%s|tiny_id:%llu|delay:%us|task_interval:%us|"
      "packet interval:%ums|packet timeout:%ums|package_data size:%zu|detect_package_count:%u|first_ip_prior:%s%s",
      task_id, static_cast<unsigned long long>(reqeust_time), version.c_str(), TaskTypeToString(task_type).c_str(),
      static_cast<unsigned long long>(tiny_id), delay, task_interval, packet_interval, packet_timeout,
      package_data.size(), detect_package_count, BoolToString(first_ip_prior).c_str(), targets.c_str());
}
