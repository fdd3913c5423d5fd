// QualityDetectionCodec: the bodies of the quality commands. Decode reads a
// pushed "IMQualityTest.request" into a QualityDetectionTask; Encode writes a
// QualityDetectionReport as the body of "IMQualityTest.report". IPv4
// addresses travel as uint32 numbers with the first octet of the dotted
// form in the least significant byte. Stateless; any thread.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_CODEC_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/quality/quality_detection_report.h"
#include "core/network/quality/quality_detection_task.h"

class QualityDetectionCodec {
 public:
  QualityDetectionCodec() = delete;

  // Headers an HTTP task may carry. Each one added is checked against those
  // before it, so their number is bounded before any is read.
  static constexpr size_t kMaxHttpHeaders = 64;

  // Fills |task| from |body|. |ip_type| is the device network's IP type:
  // only on an IPv6-only network (2) does a request that says so (field 6
  // = 1) take its targets' IPv6 texts. Targets that give neither a usable
  // address nor a URL are skipped, and so are headers with an empty or
  // unusable name or value. False (logged) when the body does not parse, or
  // when an HTTP task carries more than kMaxHttpHeaders headers.
  static bool Decode(const im::basic::NQCopyOnWriteBuffer& body, uint32_t ip_type, QualityDetectionTask* task);

  // The report body; null when the report encodes to nothing.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> Encode(const QualityDetectionReport& report);

  // The wire form of an IPv4 literal (0 for any other text) and back.
  static uint32_t IPv4ToNumber(const std::string& literal);
  static std::string NumberToIPv4(uint32_t number);
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_CODEC_H_
