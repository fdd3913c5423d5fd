/*
 * Formats a probe's two timings as one line of text, in milliseconds.
 */
#include "core/network/quality/quality_connection_time.h"

#include "core/foundation/log/format_string.h"

std::string QualityConnectionTime::ToString() const {
  return FormatString("connect_time:%ums|request_response_time:%ums", connect_time, request_response_time);
}
