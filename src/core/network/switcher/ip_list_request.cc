/*
 * Holds what one address-list request's callbacks share and passes the chosen list on once.
 */
#include "core/network/switcher/ip_list_request.h"

#include <utility>

IPListRequest::IPListRequest(bool is_concurrent, uint64_t cycle_id, uint64_t start_ms, Continuation continuation)
    : is_concurrent_(is_concurrent),
      cycle_id_(cycle_id),
      start_ms_(start_ms),
      continuation_(std::move(continuation)) {}

IPListRequest::~IPListRequest() = default;

void IPListRequest::Continue(std::vector<im::ServerAddress> list, uint32_t source) {
  if (continuation_.is_null()) return;
  // Running it as an rvalue leaves it null, so a second call returns above.
  std::move(continuation_).Run(std::move(list), source);
}
