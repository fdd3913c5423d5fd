// QuicPacketReader: pulls datagrams from a connection's socket and hands
// each to its visitor (the session). It yields the thread regularly: at most
// |yield_after_packets| datagrams or |yield_after| of time per burst, after
// which the next datagram is processed in a posted task ("StartReading"), so
// a flood of packets cannot keep "quic_network" busy.
//
// Lives on "quic_network"; owned by the session, which owns the socket too.
// Completions and posted tasks are bound to a weak pointer.
#ifndef NEROVA_CORE_QUIC_IO_QUIC_PACKET_READER_H_
#define NEROVA_CORE_QUIC_IO_QUIC_PACKET_READER_H_

#include <cstddef>

#include "core/quic/socket/quic_client_socket.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/time_delta.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/io_buffer.h"
#include "platform/net/ip_endpoint.h"

namespace quic {

class QuicPacketReader {
 public:
  // 64 packets of 1452 bytes: room for any datagram the socket hands out.
  static constexpr int kReadBufferSize = 64 * 1452;

  class Visitor {
   public:
    virtual ~Visitor() = default;
    // A read failed (0 bytes counts as ERR_CONNECTION_CLOSED); reading stops.
    virtual void OnReadError(int result, const QuicClientSocket* socket) = 0;
    // One datagram; false stops reading (the connection closed).
    virtual bool OnPacket(const char* data, size_t length, const net::IPEndPoint& local,
                          const net::IPEndPoint& peer) = 0;
    // The burst of datagrams read so far has ended: the socket has none
    // waiting, or the reader yields the thread. The visitor may destroy the
    // reader here.
    virtual void OnReadBurstEnd() {}
  };

  QuicPacketReader(QuicClientSocket* socket, scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                   Visitor* visitor, int yield_after_packets, base::TimeDelta yield_after);
  QuicPacketReader(const QuicPacketReader&) = delete;
  QuicPacketReader& operator=(const QuicPacketReader&) = delete;
  ~QuicPacketReader();

  void StartReading();

 private:
  void OnReadComplete(int result);
  // Processes one read result; true to keep reading.
  bool ProcessReadResult(int result);
  void ProcessLater(int result);

  QuicClientSocket* const socket_;
  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  Visitor* const visitor_;
  const int yield_after_packets_;
  const base::TimeDelta yield_after_;
  bool read_pending_ = false;
  int num_packets_read_ = 0;
  base::TimeTicks yield_deadline_ = base::TimeTicks::Max();
  const scoped_refptr<net::IOBuffer> read_buffer_;
  // The datagram being read: in |read_buffer_|, or inside the socket.
  const char* packet_ = nullptr;

  base::WeakPtrFactory<QuicPacketReader> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_IO_QUIC_PACKET_READER_H_
