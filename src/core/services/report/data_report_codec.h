// DataReportCodec: the bytes of the data report: the report body (the
// request of "imopenstat.im_native_sdk_report_v2", and the whole content of
// both local report files) and the server's answer. Every field is written,
// 0 and empty included, in ascending field number:
//   1 repeated item: 1.1 head (fields 1-11), 1.2 repeated event (1-15),
//   1.3 repeated quality record (1-16, the rates and the average as 64-bit
//   fixed doubles).
// Answer: 1 u32 -> "uint32_result", 2 string -> "string_err_msg".
// Stateless; any thread.
#ifndef NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_CODEC_H_
#define NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_CODEC_H_

#include <optional>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/services/report/report_request.h"

class DataReportCodec {
 public:
  // The body of |requests|; nothing for an empty list or a codec failure.
  std::optional<im::basic::NQCopyOnWriteBuffer> EncodeReportRequest(const std::vector<ReportRequest>& requests) const;
  // Appends the items of |body| to |requests|; an item without a head is
  // skipped with its records. False when the body does not parse (nothing
  // is appended then).
  bool DecodeReportRequest(const im::basic::NQCopyOnWriteBuffer& body, std::vector<ReportRequest>* requests) const;
  // The answer as a dictionary with "uint32_result" and "string_err_msg";
  // nothing when it does not parse.
  std::optional<base::Value> DecodeReportResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_DATA_REPORT_CODEC_H_
