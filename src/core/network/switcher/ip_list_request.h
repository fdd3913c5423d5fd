// IPListRequest: the state one address-list request of the channel switcher
// shares between its answer callbacks (HTTP DNS or anycast, local DNS, or
// both at once): the first non-empty list, how many answers came, and what to
// do with the list. Made per cycle, held by shared pointer by the callbacks,
// used on the logic thread only.
#ifndef NEROVA_CORE_NETWORK_SWITCHER_IP_LIST_REQUEST_H_
#define NEROVA_CORE_NETWORK_SWITCHER_IP_LIST_REQUEST_H_

#include <cstdint>
#include <vector>

#include "core/model/server/server_address.h"
#include "platform/base/callback.h"

class IPListRequest {
 public:
  // (list, IP source of the list).
  using Continuation = base::OnceCallback<void(std::vector<im::ServerAddress>, uint32_t)>;

  IPListRequest(bool is_concurrent, uint64_t cycle_id, uint64_t start_ms, Continuation continuation);
  ~IPListRequest();
  IPListRequest(const IPListRequest&) = delete;
  IPListRequest& operator=(const IPListRequest&) = delete;

  bool is_concurrent() const { return is_concurrent_; }
  // The switcher cycle the request belongs to: answers of an older cycle are
  // dropped even when a newer cycle is running.
  uint64_t cycle_id() const { return cycle_id_; }
  // GetSteadyClockMs when the request started.
  uint64_t start_ms() const { return start_ms_; }
  uint32_t completed_count() const { return completed_count_; }
  void AddCompleted() { ++completed_count_; }
  const std::vector<im::ServerAddress>& ip_list() const { return ip_list_; }
  void set_ip_list(std::vector<im::ServerAddress> list) { ip_list_ = std::move(list); }
  // Calls the continuation; later calls do nothing.
  void Continue(std::vector<im::ServerAddress> list, uint32_t source);

 private:
  const bool is_concurrent_;
  const uint64_t cycle_id_;
  const uint64_t start_ms_;
  uint32_t completed_count_ = 0;
  std::vector<im::ServerAddress> ip_list_;
  Continuation continuation_;
};

#endif  // NEROVA_CORE_NETWORK_SWITCHER_IP_LIST_REQUEST_H_
