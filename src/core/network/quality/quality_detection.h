// QualityDetection: the network-quality probes that the server can ask for
// with the push "IMQualityTest.request". The long connection owns one, hands
// it every such push, tells it about network and proxy changes, and is its
// delegate for sending reports.
//
// This base answers every operation by doing nothing: it is the seam where the
// probing dispatcher plugs in (LongConnection::SetQualityDetection), so the
// long connection never needs to know whether probing is built. Logic thread
// only.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_H_

#include <cstdint>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

class QualityDetectionDelegate;

class QualityDetection {
 public:
  QualityDetection() = default;
  QualityDetection(const QualityDetection&) = delete;
  QualityDetection& operator=(const QualityDetection&) = delete;
  virtual ~QualityDetection() = default;

  // The receiver of reports (not owned), or null.
  virtual void SetDelegate(QualityDetectionDelegate* /*delegate*/) {}
  // One pushed "IMQualityTest.request" body.
  virtual void Start(const im::basic::NQCopyOnWriteBuffer& /*body*/) {}
  // Stops any probe in progress (the long connection closes).
  virtual void Stop() {}
  virtual void NotifySystemNetworkChange(int32_t /*network_status*/) {}
  virtual void NotifyProxyInfoChange() {}
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_H_
