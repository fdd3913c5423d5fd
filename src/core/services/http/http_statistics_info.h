// HttpStatisticsInfo: the timings and peer of one HTTP request, collected by
// the HTTP client when the caller enabled statistics. A plain value type.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_STATISTICS_INFO_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_STATISTICS_INFO_H_

#include <cstdint>
#include <string>

// Holds the figures that HttpTransfer::CollectStatistics fills in once a transfer has ended, and
// ToString prints them. DNS and connect each have a success flag and a cost that are set together.
class HttpStatisticsInfo {
 public:
  bool IsDnsSuccess() const { return is_dns_success_; }
  uint32_t GetDnsCostTime() const { return dns_cost_time_; }
  bool IsConnectSuccess() const { return is_connect_success_; }
  uint32_t GetConnectCostTime() const { return connect_cost_time_; }
  // Counted from the end of the TCP connect to the end of the transfer, so a TLS handshake is
  // included here and not in the connect cost.
  uint32_t GetRequestResponseCostTime() const { return request_response_cost_time_; }
  const std::string& GetRemoteAddress() const { return remote_address_; }
  uint16_t GetRemotePort() const { return remote_port_; }
  int32_t GetHttpStatus() const { return http_status_; }

  // "is_dns_success:%s|dns_cost_time:%ums|is_connect_success:%s|
  // connect_cost_time:%ums|request_response_cost_time:%ums|
  // remote_address:%s:%hu|http_status:%d".
  std::string ToString() const;

  void set_dns(bool success, uint32_t cost_ms) {
    is_dns_success_ = success;
    dns_cost_time_ = cost_ms;
  }
  // |cost_ms| leaves out the name lookup, which set_dns reports.
  void set_connect(bool success, uint32_t cost_ms) {
    is_connect_success_ = success;
    connect_cost_time_ = cost_ms;
  }
  void set_request_response_cost_time(uint32_t cost_ms) { request_response_cost_time_ = cost_ms; }
  void set_remote(const std::string& address, uint16_t port) {
    remote_address_ = address;
    remote_port_ = port;
  }
  void set_http_status(int32_t status) { http_status_ = status; }

 private:
  bool is_dns_success_ = false;
  uint32_t dns_cost_time_ = 0;
  bool is_connect_success_ = false;
  uint32_t connect_cost_time_ = 0;
  uint32_t request_response_cost_time_ = 0;
  std::string remote_address_;
  uint16_t remote_port_ = 0;
  // Stays 0 when no status line arrived, even if the connection was made.
  int32_t http_status_ = 0;
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_STATISTICS_INFO_H_
