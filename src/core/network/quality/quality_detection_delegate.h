// QualityDetectionDelegate: where the quality detection hands a finished
// report (the encoded "IMQualityTest.report" body). The long connection
// implements it and sends the body; called on the logic thread.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_DELEGATE_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_DELEGATE_H_

#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

class QualityDetectionDelegate {
 public:
  virtual ~QualityDetectionDelegate() = default;

  virtual void OnQualityDetectionReport(std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body) = 0;
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_DELEGATE_H_
