// QualityDetection: the dispatcher of the network-quality tasks that the
// server pushes as "IMQualityTest.request". The long connection owns one,
// hands it every such push (only pushes that came inside the logged-in
// session reach it), tells it about network and proxy changes, and is its
// delegate for the report ("IMQualityTest.report").
//
// Start decodes a task, refuses it when a run is under way or when it goes
// beyond the bounds (more than kMaxTargets targets, kMaxDetectPackageCount
// probes per target, kMaxPackageDataSize payload bytes; tiny id 0), keeps
// the pacing and time-out of its probes within their bounds, and hands it to
// a detector of its type: TCP (TcpChannelQualityDetection) or HTTP (made by
// the factory the support services install, since the HTTP client lives
// above the transport; without one, HTTP tasks are refused as on a system
// whose HTTP client gives no request statistics). When a detector finishes,
// the next allowed run time (now + the task's interval) is persisted and the
// encoded report goes to the delegate.
//
// The operations are virtual so that a test can put a stand-in into the
// long connection (LongConnection::SetQualityDetection). Logic thread only;
// the detector's completion is bound to a weak pointer.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/quality/channel_quality_detection.h"
#include "core/network/quality/quality_detection_report.h"
#include "core/network/quality/quality_detection_task.h"
#include "platform/base/weak_ptr.h"

class QualityDetectionDelegate;

class QualityDetection {
 public:
  using DetectorFactory = std::function<std::unique_ptr<ChannelQualityDetection>()>;

  static constexpr size_t kMaxTargets = 20;
  static constexpr size_t kMaxDetectPackageCount = 128;
  static constexpr size_t kMaxPackageDataSize = 2048;
  // The pacing and time-out of each probe are kept within these, so that a
  // task cannot open probes in a tight loop or keep them open for long.
  static constexpr uint32_t kMinPacketIntervalMs = 10;
  static constexpr uint32_t kMaxPacketIntervalMs = 60000;
  static constexpr uint32_t kMinPacketTimeoutMs = 1;
  static constexpr uint32_t kMaxPacketTimeoutMs = 30000;

  QualityDetection();
  QualityDetection(const QualityDetection&) = delete;
  QualityDetection& operator=(const QualityDetection&) = delete;
  virtual ~QualityDetection();

  // Makes HTTP tasks run on the factory's detectors (null: refused). Any
  // thread; used by the next task.
  static void InstallHttpDetectionFactory(DetectorFactory factory);

  // The receiver of reports (not owned), or null: a report is then dropped.
  virtual void SetDelegate(QualityDetectionDelegate* delegate) { delegate_ = delegate; }
  // One pushed "IMQualityTest.request" body.
  virtual void Start(const im::basic::NQCopyOnWriteBuffer& body);
  // Ends the current run, if any; nothing is reported for it.
  virtual void Stop();
  virtual void NotifySystemNetworkChange(int32_t network_status);
  virtual void NotifyProxyInfoChange();

  // For tests: the detector of the last accepted task, or null.
  ChannelQualityDetection* detector() const { return detector_.get(); }

 private:
  // False (logged) when |task| goes beyond the bounds; otherwise clamps its
  // pacing and time-out.
  static bool CheckBounds(QualityDetectionTask* task);
  void OnQualityDetectionResult(uint32_t task_interval, const QualityDetectionReport& report);

  QualityDetectionDelegate* delegate_ = nullptr;
  std::unique_ptr<ChannelQualityDetection> detector_;

  base::WeakPtrFactory<QualityDetection> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_DETECTION_H_
