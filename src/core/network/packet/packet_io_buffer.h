// PacketIOBuffer: the unwritten tail of a packed request handed to a channel
// for writing. It shares the packed bytes (no copy) and keeps them alive on
// its own, so a channel may finish writing a request that the processor has
// already dropped; the stream then stays whole. Threading as net::IOBuffer.
#ifndef NEROVA_CORE_NETWORK_PACKET_PACKET_IO_BUFFER_H_
#define NEROVA_CORE_NETWORK_PACKET_PACKET_IO_BUFFER_H_

#include <cstddef>
#include <utility>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/net/io_buffer.h"

class PacketIOBuffer : public net::IOBuffer {
 public:
  // The bytes of |packed| from |offset| (at most its size) to the end.
  PacketIOBuffer(im::basic::NQCopyOnWriteBuffer packed, size_t offset) : packed_(std::move(packed)) {
    // Only read through this window; the storage is never written.
    auto* start = const_cast<char*>(reinterpret_cast<const char*>(packed_.cdata()));
    SetWindow(start + offset, static_cast<int>(packed_.size() - offset));
  }

 protected:
  ~PacketIOBuffer() override = default;

 private:
  const im::basic::NQCopyOnWriteBuffer packed_;
};

#endif  // NEROVA_CORE_NETWORK_PACKET_PACKET_IO_BUFFER_H_
