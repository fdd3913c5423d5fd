/*
 * Formats the figures as one log line; figures that were not set print their defaults, so a
 * request without a peer shows "remote_address::0".
 */
#include "core/services/http/http_statistics_info.h"

#include "core/foundation/log/format_string.h"

std::string HttpStatisticsInfo::ToString() const {
  return FormatString(
      "is_dns_success:%s|dns_cost_time:%ums|is_connect_success:%s|connect_cost_time:%ums|"
      "request_response_cost_time:%ums|remote_address:%s:%hu|http_status:%d",
      is_dns_success_ ? "true" : "false", dns_cost_time_, is_connect_success_ ? "true" : "false",
      connect_cost_time_, request_response_cost_time_, remote_address_.c_str(), remote_port_, http_status_);
}
