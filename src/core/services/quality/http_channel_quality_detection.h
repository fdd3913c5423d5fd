// HttpChannelQualityDetection: the probe of an HTTP quality task (type 3).
// It sends detect_package_count requests (GET, or POST of the task's
// payload) to each URL target, one request per packet interval, each on an
// HttpClient of its own with the task's headers, a "Host" header of the
// URL's host, and request statistics switched on. A target with a direct IP
// is requested at that IP with its host kept in "Host". Each answer and its
// statistics fill the target's result item: DNS, connect and
// request-to-answer times, the remote address, counts and throughput.
//
// A target whose URL host or direct IP is a local address (loopback,
// link-local) refuses the task at Start; a host name is checked by the HTTP
// session itself when it connects (HttpClient::SetLocalPeersRefused), so a
// name that leads to such an address fails as a refused connection.
//
// Lives on the logic thread; owned by QualityDetection, which gets it from
// the factory that Install puts in place (part of InstallServices).
// Answers and releases are bound to a weak pointer and to the run they
// belong to.
#ifndef NEROVA_CORE_SERVICES_QUALITY_HTTP_CHANNEL_QUALITY_DETECTION_H_
#define NEROVA_CORE_SERVICES_QUALITY_HTTP_CHANNEL_QUALITY_DETECTION_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/http/http_headers.h"
#include "core/network/quality/channel_quality_detection.h"
#include "core/network/quality/http_url_address.h"
#include "platform/base/weak_ptr.h"

class HttpClient;

class HttpChannelQualityDetection final : public ChannelQualityDetection {
 public:
  // Answer bytes kept in a result item.
  static constexpr size_t kMaxResponseDataSize = 1024;

  // Makes QualityDetection run HTTP tasks on this probe.
  static void Install();

  HttpChannelQualityDetection();
  ~HttpChannelQualityDetection() override;

  // For tests: requests in flight.
  size_t client_count() const { return client_map_.size(); }

 private:
  // ChannelQualityDetection.
  bool HasTargets(const QualityDetectionTask& task) const override;
  bool CheckTargets(const QualityDetectionTask& task) const override;
  void DoDelayExecuteTask() override;
  void ResetProbe() override;
  std::vector<QualityDetectionResultItem> GetResultItems() const override;

  void ScheduleRequest();
  void DoRequest();
  void OnResponse(uint64_t run, const im::common::HttpURLAddress& target, uint32_t client_id, int32_t code,
                  const im::common::HttpHeaders& headers, const im::basic::NQCopyOnWriteBuffer& body);
  void Release(uint64_t run, uint32_t client_id);

  // Increased at every reset: answers carry the run they were asked in.
  uint64_t run_ = 0;
  std::deque<im::common::HttpURLAddress> request_queue_;
  // The requests in flight by client ID; the completion names its client
  // by ID, so destroying the map cancels them.
  std::map<uint32_t, std::shared_ptr<HttpClient>> client_map_;
  std::map<im::common::HttpURLAddress, QualityDetectionResultItem> result_map_;

  base::WeakPtrFactory<HttpChannelQualityDetection> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_QUALITY_HTTP_CHANNEL_QUALITY_DETECTION_H_
