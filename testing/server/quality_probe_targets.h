// QualityProbeTargets: the servers a quality task of the test service aims
// at, on 127.0.0.1 ephemeral ports: a TCP probe target and an HTTP probe
// target.
//
// The TCP target reads the first chunk a client sends and, by its mode,
// answers it with the same bytes followed by the four octets of the client's
// IPv4 address as the target saw it (kEcho, what the service does), answers
// three bytes only (kShortAnswer), or never answers and keeps the connection
// open (kSilent). The HTTP target answers GET and POST of any path with the
// set status and body, and keeps what each request carried.
//
// Each side runs on a thread of its own; every method may be called from
// any thread.
#ifndef NEROVA_TESTING_SERVER_QUALITY_PROBE_TARGETS_H_
#define NEROVA_TESTING_SERVER_QUALITY_PROBE_TARGETS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nerova::testing {

class QualityProbeTargets {
 public:
  enum class TcpMode { kEcho, kShortAnswer, kSilent };

  // One HTTP request as the target received it.
  struct HttpRequestSeen {
    std::string method;
    std::string path;
    std::string host;  // the "Host" header
    std::string body;
    // Every header, "name: value" in the order read.
    std::vector<std::string> headers;
  };

  QualityProbeTargets();
  ~QualityProbeTargets();
  QualityProbeTargets(const QualityProbeTargets&) = delete;
  QualityProbeTargets& operator=(const QualityProbeTargets&) = delete;

  // Binds both ports and starts both threads; false when a port cannot be
  // bound. Stop closes every connection (also done by the destructor).
  bool Start();
  void Stop();

  uint16_t tcp_port() const { return tcp_port_; }
  uint16_t http_port() const { return http_port_; }

  void SetTcpMode(TcpMode mode) { tcp_mode_ = mode; }
  // The first chunk of every TCP connection, in order of arrival.
  std::vector<std::string> tcp_payloads() const;
  size_t tcp_connections() const { return tcp_connections_; }

  // Status (200) and body ("quality-ok") of the following HTTP answers.
  void SetHttpAnswer(int status, std::string body);
  std::vector<HttpRequestSeen> http_requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<uint16_t> tcp_port_{0};
  std::atomic<uint16_t> http_port_{0};
  std::atomic<TcpMode> tcp_mode_{TcpMode::kEcho};
  std::atomic<size_t> tcp_connections_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUALITY_PROBE_TARGETS_H_
