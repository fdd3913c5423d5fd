// PacketIOBuffer: a window from an offset to the end of a packet's bytes,
// handed to a channel. It shares the bytes (no copy) and keeps them alive on
// its own. For writing, it is the unwritten tail of a packed request, so a
// channel may finish writing a request that the processor has already
// dropped and the stream stays whole. For reading, it is the missing rest of
// a large received packet, read in place; nothing else writes those bytes
// until the packet is complete. Threading as net::IOBuffer.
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
    auto* start = const_cast<char*>(reinterpret_cast<const char*>(packed_.cdata()));
    SetWindow(start + offset, static_cast<int>(packed_.size() - offset));
  }

 protected:
  ~PacketIOBuffer() override = default;

 private:
  const im::basic::NQCopyOnWriteBuffer packed_;
};

#endif  // NEROVA_CORE_NETWORK_PACKET_PACKET_IO_BUFFER_H_
