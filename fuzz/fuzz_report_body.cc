// Report bodies of arbitrary bytes, as a damaged local report file gives
// them: whatever decodes must encode again, and that body must read back to
// the same bytes (compared as bytes: a rate may be any 64 bits, NaN too), so
// a file loaded at start-up can always be sent or written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/services/report/data_report_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  DataReportCodec codec;
  std::vector<ReportRequest> items;
  if (!codec.DecodeReportRequest(im::basic::NQCopyOnWriteBuffer(data, size), &items)) {
    if (!items.empty()) std::abort();
    return 0;
  }
  if (items.empty()) return 0;
  std::optional<im::basic::NQCopyOnWriteBuffer> body = codec.EncodeReportRequest(items);
  if (!body) std::abort();
  std::vector<ReportRequest> again;
  if (!codec.DecodeReportRequest(*body, &again)) std::abort();
  std::optional<im::basic::NQCopyOnWriteBuffer> body_again = codec.EncodeReportRequest(again);
  if (!body_again || body_again->size() != body->size() ||
      std::memcmp(body_again->cdata(), body->cdata(), body->size()) != 0) {
    std::abort();
  }
  codec.DecodeReportResponse(im::basic::NQCopyOnWriteBuffer(data, size));
  return 0;
}
