// TcpChannelQualityDetection: the probe of a TCP quality task (type 2). It
// resolves the targets that are host names, then sends the task's payload to
// every target address detect_package_count times, one probe per packet
// interval, each on a one-shot ShortConnection with the packet time-out. Each
// answer fills the address's result item: connect and request-to-answer
// times, counts, throughput, and the client's address as the server saw it
// (the last four bytes of the answer). A name whose addresses are all local
// (loopback, link-local) is treated as a name that gave no address.
//
// Lives on the logic thread; owned by QualityDetection. Name answers,
// probe answers and releases are bound to a weak pointer and to the run they
// belong to, so an answer of a stopped or restarted run does nothing.
#ifndef NEROVA_CORE_NETWORK_QUALITY_TCP_CHANNEL_QUALITY_DETECTION_H_
#define NEROVA_CORE_NETWORK_QUALITY_TCP_CHANNEL_QUALITY_DETECTION_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/network/dns/local_dns.h"
#include "core/network/quality/channel_quality_detection.h"
#include "platform/base/weak_ptr.h"

class ShortConnection;

class TcpChannelQualityDetection final : public ChannelQualityDetection {
 public:
  TcpChannelQualityDetection();
  ~TcpChannelQualityDetection() override;

  // For tests: probes in flight.
  size_t connection_count() const { return connection_map_.size(); }

 private:
  // ChannelQualityDetection.
  bool HasTargets(const QualityDetectionTask& task) const override;
  bool CheckTargets(const QualityDetectionTask& task) const override;
  void DoDelayExecuteTask() override;
  void ResetProbe() override;
  std::vector<QualityDetectionResultItem> GetResultItems() const override;

  void ResolveDomains();
  void OnLocalDNSCompleted(uint64_t run, const im::ServerAddress& target, uint64_t start_ms,
                           std::vector<im::ServerAddress> list);
  // |address| empty: |domain| gave no address, and no probe is queued. An
  // address that has its item already adds this target's probes to it.
  void CreateResultItem(const im::ServerAddress& address, const im::ServerAddress& domain, uint32_t dns_time,
                        bool dns_success);
  void ScheduleSendPackage();
  void DoSendPackage();
  void OnSendPackageCompleted(uint64_t run, const im::ServerAddress& address, uint32_t connection_id,
                              int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void Release(uint64_t run, uint32_t connection_id);

  // Increased at every reset: answers carry the run they were asked in.
  uint64_t run_ = 0;
  std::map<im::ServerAddress, im::ServerAddress> domain_map_;
  LocalDns local_dns_;
  std::deque<im::ServerAddress> send_queue_;
  // The probe's connections in flight, by connection ID. The completion of
  // a connection names it by ID (a shared pointer in its own callback would
  // keep it alive for ever).
  std::map<uint32_t, std::shared_ptr<ShortConnection>> connection_map_;
  std::map<im::ServerAddress, QualityDetectionResultItem> result_map_;

  base::WeakPtrFactory<TcpChannelQualityDetection> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_TCP_CHANNEL_QUALITY_DETECTION_H_
