// PendingRequest: one request of the packet processor from the moment it is
// sent until its answer, its last time-out or its interruption: the packed
// bytes, the caller's callback, how far the bytes got and the retry count.
// Owned by the processor's table of pending requests; logic thread.
#ifndef NEROVA_CORE_NETWORK_PACKET_PENDING_REQUEST_H_
#define NEROVA_CORE_NETWORK_PACKET_PENDING_REQUEST_H_

#include <cstdint>
#include <string>
#include <utility>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"

class PendingRequest {
 public:
  PendingRequest(uint64_t id, uint32_t sequence, std::string command, base::TimeTicks created_time)
      : id(id), sequence(sequence), command(std::move(command)), created_time(created_time) {}

  // The packet is |packed| followed by |packed_tail| (a large plain body,
  // kept as the caller gave it).
  size_t packed_size() const { return packed.size() + packed_tail.size(); }
  bool fully_sent() const { return sent_bytes >= packed_size(); }
  // Copies the packet's bytes [offset, offset + size) to |out|.
  void CopyPacked(size_t offset, size_t size, char* out) const;

  // Unique for the processor's life, so a write completion can tell this
  // request from a later one that reuses its sequence.
  const uint64_t id;
  const uint32_t sequence;
  const std::string command;
  im::basic::NQCopyOnWriteBuffer packed;
  im::basic::NQCopyOnWriteBuffer packed_tail;
  // Null for a request sent without callback.
  SsoResponseCallback callback;
  const base::TimeTicks created_time;
  // When it was (re)queued for sending, and again when its last byte went.
  base::TimeTicks last_sent_time;
  // Bytes of |packed| on the current stream.
  uint64_t sent_bytes = 0;
  uint32_t retry_count = 0;
  uint32_t max_retry_count = 1;
  base::TimeDelta timeout;
  // When the current attempt times out, and the latest it may be moved to
  // while the answer's bytes are arriving.
  base::TimeTicks deadline;
  base::TimeTicks answer_wait_limit;
  // The current attempt's time-out was moved once already (logged once).
  bool answer_wait_logged = false;
  // Has an entry in the processor's write queue.
  bool queued = false;
};

#endif  // NEROVA_CORE_NETWORK_PACKET_PENDING_REQUEST_H_
