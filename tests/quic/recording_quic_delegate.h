// RecordingQuicDelegate: a QuicClientDelegate for tests. It records every
// call (on "quic_network" or the test's runner) under a mutex, hands out the
// bytes a test queues with Send, and lets a test wait for a condition with a
// deadline, either on a real "quic_network" thread (Wait) or while it drives
// a TaskEnvironment by hand (the test's own RunUntil).
#ifndef NEROVA_TESTS_QUIC_RECORDING_QUIC_DELEGATE_H_
#define NEROVA_TESTS_QUIC_RECORDING_QUIC_DELEGATE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/quic/client/quic_client_delegate.h"

class RecordingQuicDelegate : public quic::QuicClientDelegate {
 public:
  static constexpr int kNone = -1000;

  void OnBindNetwork(int wifi_result, int cellular_result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bind_results_.push_back({wifi_result, cellular_result});
    cv_.notify_all();
  }
  void OnConnectEnd(int result, uint64_t connection_id, uint32_t stream_id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    connect_results_.push_back(result);
    connection_id_ = connection_id;
    stream_id_ = stream_id;
    cv_.notify_all();
  }
  void GetSendData(const char** data, int* length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) return;
    *data = pending_.data();
    *length = static_cast<int>(pending_.size());
  }
  void OnRecv(const char* data, int length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(data, static_cast<size_t>(length));
    recv_sizes_.push_back(length);
    cv_.notify_all();
  }
  bool CanTakeData() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (take_limit_ < 0 || received_.size() < static_cast<size_t>(take_limit_)) return true;
    ++refusals_;
    cv_.notify_all();
    return false;
  }
  void OnWriteResult(int result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    write_results_.push_back(result);
    if (result == 0) pending_.clear();
    cv_.notify_all();
  }
  void OnStatistics(const std::map<std::string, std::string>& statistics) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statistics_ = statistics;
    events_.push_back("statistics");
  }
  void OnClose(int reason, int source, uint64_t, uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    close_reason_ = reason;
    close_source_ = source;
    events_.push_back("close");
    cv_.notify_all();
  }

  // Once |limit| bytes were received, CanTakeData says no (-1: never).
  void SetTakeLimit(int limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    take_limit_ = limit;
  }
  int refusals_locked() const { return refusals_; }

  // The next bytes GetSendData hands out (kept until written).
  void Send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = bytes;
  }

  bool Wait(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return condition(); });
  }

  // Accessors: take the lock themselves, except inside Wait's condition,
  // where the lock is already held (the *_locked forms).
  std::vector<int> connect_results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connect_results_;
  }
  const std::vector<int>& connect_results_locked() const { return connect_results_; }
  std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  const std::string& received_locked() const { return received_; }
  // The length of every OnRecv, in order.
  std::vector<int> recv_sizes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recv_sizes_;
  }
  int close_reason() {
    std::lock_guard<std::mutex> lock(mutex_);
    return close_reason_;
  }
  int close_reason_locked() const { return close_reason_; }
  int close_source() {
    std::lock_guard<std::mutex> lock(mutex_);
    return close_source_;
  }
  std::map<std::string, std::string> statistics() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statistics_;
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<int> write_results_locked() const { return write_results_; }
  std::vector<std::pair<int, int>> bind_results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bind_results_;
  }
  uint32_t stream_id() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_id_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::pair<int, int>> bind_results_;
  std::vector<int> connect_results_;
  uint64_t connection_id_ = 0;
  uint32_t stream_id_ = 0;
  std::string pending_;
  std::string received_;
  int take_limit_ = -1;
  int refusals_ = 0;
  std::vector<int> recv_sizes_;
  std::vector<int> write_results_;
  std::map<std::string, std::string> statistics_;
  std::vector<std::string> events_;
  int close_reason_ = kNone;
  int close_source_ = kNone;
};

#endif  // NEROVA_TESTS_QUIC_RECORDING_QUIC_DELEGATE_H_
