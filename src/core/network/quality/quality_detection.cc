/*
 * Takes a pushed task through decoding, bounds checks and the choice of a detector, then handles
 * the finished report. One detector is held at a time and refuses new tasks while it is testing or
 * awaiting a restart. On completion the next allowed time is stored first, which the detector's
 * own start gate reads, and the report is then encoded for the delegate. The HTTP factory is the
 * one piece of process-wide state and is guarded by a mutex; the rest belongs to the instance.
 */
#include "core/network/quality/quality_detection.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/network/quality/quality_detection_codec.h"
#include "core/network/quality/quality_detection_delegate.h"
#include "core/network/quality/tcp_channel_quality_detection.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

std::mutex g_factory_mutex;
// Hold g_factory_mutex while using the returned reference. The object is never deleted, so it
// stays usable during static destruction.
QualityDetection::DetectorFactory& HttpFactory() {
  static QualityDetection::DetectorFactory* const factory = new QualityDetection::DetectorFactory();
  return *factory;
}

std::unique_ptr<ChannelQualityDetection> CreateHttpDetector() {
  // The factory runs under the lock, so it must not call InstallHttpDetectionFactory, which would
  // lock the same mutex again.
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  const QualityDetection::DetectorFactory& factory = HttpFactory();
  // Calling an empty std::function would throw, so a factory that was not installed yields null
  // instead.
  return factory ? factory() : nullptr;
}

}  // namespace

QualityDetection::QualityDetection() = default;

QualityDetection::~QualityDetection() = default;

void QualityDetection::InstallHttpDetectionFactory(DetectorFactory factory) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  HttpFactory() = std::move(factory);
}

void QualityDetection::Start(const im::basic::NQCopyOnWriteBuffer& body) {
  // IsTesting also covers an interrupted run that has yet to restart.
  if (detector_ && detector_->IsTesting()) {
    NEROVA_LOG(kLogWarn, "quality detection is testing");
    return;
  }
  SystemConfig* config = SystemConfig::GetInstance();
  QualityDetectionTask task;
  if (!QualityDetectionCodec::Decode(body, static_cast<uint32_t>(config->GetIPType()), &task)) {
    NEROVA_LOG(kLogError, "buffer decode failed");
    return;
  }
  NEROVA_LOG(kLogInfo, "%s", task.ToString().c_str());
  // May alter the local task's pacing and time-out, so the detector receives the clamped values.
  if (!CheckBounds(&task)) return;

  std::unique_ptr<ChannelQualityDetection> detector;
  switch (task.task_type) {
    case QualityDetectionTask::kTypeUdp:
      NEROVA_LOG(kLogWarn, "udp channel quality detection is not supported");
      return;
    case QualityDetectionTask::kTypePing:
      NEROVA_LOG(kLogWarn, "ping quality detection is not supported");
      return;
    case QualityDetectionTask::kTypeTcp:
      detector = std::make_unique<TcpChannelQualityDetection>();
      break;
    case QualityDetectionTask::kTypeHttp:
      detector = CreateHttpDetector();
      if (!detector) {
        NEROVA_LOG(kLogWarn, "not support below macOS 10.15 or iOS 13.0|system_version:%s",
                   config->GetSystemVersion().c_str());
        return;
      }
      break;
    default:
      NEROVA_LOG(kLogError, "unkown task type:%d", task.task_type);
      return;
  }
  // Replaced only once a new detector exists, so a refused task leaves the previous one in place.
  // Destroying the old detector also cancels its weakly bound steps.
  detector_ = std::move(detector);
  // The interval is bound into the completion because the detector clears its task before running
  // it.
  detector_->Start(task, base::BindOnce(&QualityDetection::OnQualityDetectionResult, weak_factory_.GetWeakPtr(),
                                        task.task_interval));
}

// Oversized counts refuse the task, while out-of-range timings are only corrected. The limits
// themselves are allowed: 20 targets pass, 21 do not.
bool QualityDetection::CheckBounds(QualityDetectionTask* task) {
  if (task->tcp_server_address_list.size() > kMaxTargets) {
    NEROVA_LOG(kLogError, "tcp_server_address_list size(%zu) larger than %zu", task->tcp_server_address_list.size(),
               kMaxTargets);
    return false;
  }
  if (task->http_url_address_list.size() > kMaxTargets) {
    NEROVA_LOG(kLogError, "http_url_address_list size(%zu) larger than %zu", task->http_url_address_list.size(),
               kMaxTargets);
    return false;
  }
  if (task->detect_package_count > kMaxDetectPackageCount) {
    NEROVA_LOG(kLogError, "detect_package_count(%zu) larger than %zu",
               static_cast<size_t>(task->detect_package_count), kMaxDetectPackageCount);
    return false;
  }
  if (task->package_data.size() > kMaxPackageDataSize) {
    NEROVA_LOG(kLogError, "package_data size(%zu) larger than %zu", task->package_data.size(), kMaxPackageDataSize);
    return false;
  }
  if (task->tiny_id == 0) {
    NEROVA_LOG(kLogWarn, "tiny_id is 0");
    return false;
  }
  // An interval of 0 becomes 10 ms and one of 90000 becomes 60000 ms.
  const uint32_t interval = std::clamp(task->packet_interval, kMinPacketIntervalMs, kMaxPacketIntervalMs);
  const uint32_t timeout = std::clamp(task->packet_timeout, kMinPacketTimeoutMs, kMaxPacketTimeoutMs);
  if (interval != task->packet_interval || timeout != task->packet_timeout) {
    NEROVA_LOG(kLogWarn, "quality detection task bounded|packet interval:%ums->%ums|packet timeout:%ums->%ums",
               task->packet_interval, interval, task->packet_timeout, timeout);
    task->packet_interval = interval;
    task->packet_timeout = timeout;
  }
  return true;
}

void QualityDetection::Stop() {
  // The detector is stopped but kept, so detector() still returns it afterwards.
  if (detector_) detector_->Stop();
}

void QualityDetection::NotifySystemNetworkChange(int32_t network_status) {
  if (detector_) detector_->NotifySystemNetworkChange(network_status);
}

void QualityDetection::NotifyProxyInfoChange() {
  if (detector_) detector_->NotifyProxyInfoChange();
}

void QualityDetection::OnQualityDetectionResult(uint32_t task_interval, const QualityDetectionReport& report) {
  NEROVA_LOG(kLogInfo, "%s", report.ToString().c_str());
  // Saturated: a wrapped sum would open the gate at once.
  const uint64_t next_allowed = GetServerTimeSeconds() + task_interval;
  // The interval counts from the end of the run: finishing at 1000 with an interval of 600 stores
  // 1600. This happens before the delegate check, so the gate closes even when nobody receives the
  // report.
  SystemConfig::GetInstance()->SetQualityDetectionTimeout(
      static_cast<uint32_t>(std::min<uint64_t>(next_allowed, std::numeric_limits<uint32_t>::max())));
  if (delegate_ == nullptr) return;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = QualityDetectionCodec::Encode(report);
  // A report that yields no encoded body is not delivered.
  if (body) delegate_->OnQualityDetectionReport(std::move(body));
}
