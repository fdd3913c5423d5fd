// QuicPacketWriter: writes a connection's packets to its socket. A write the
// socket cannot take at once blocks the writer (the packet is kept and goes
// out when the socket completes); the session is told when it may write
// again (OnWriteUnblocked) or that the write failed (OnWriteError).
//
// Lives on "quic_network"; owned by the session. Completions are bound to a
// weak pointer.
#ifndef NEROVA_CORE_QUIC_IO_QUIC_PACKET_WRITER_H_
#define NEROVA_CORE_QUIC_IO_QUIC_PACKET_WRITER_H_

#include <cstddef>

#include "core/quic/socket/quic_client_socket.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/io_buffer.h"

namespace quic {

enum class WriteStatus { kOk = 0, kBlocked = 1, kError = 2 };

struct WriteResult {
  WriteStatus status;
  // Bytes written (kOk) or the net error (kError).
  int value;
};

class QuicPacketWriter {
 public:
  static constexpr size_t kMaxPacketSize = 1452;
  // The write buffer kept for use again: room for a run of 32 packets.
  static constexpr size_t kSpareSize = 32 * kMaxPacketSize;

  class Delegate {
   public:
    virtual ~Delegate() = default;
    // A write failed with |error|: the error to report (returned unchanged
    // here, since connection migration is not supported).
    virtual int HandleWriteError(int error) = 0;
    virtual void OnWriteError(int error) = 0;
    virtual void OnWriteUnblocked() = 0;
  };

  explicit QuicPacketWriter(QuicClientSocket* socket);
  QuicPacketWriter(const QuicPacketWriter&) = delete;
  QuicPacketWriter& operator=(const QuicPacketWriter&) = delete;
  ~QuicPacketWriter();

  void set_delegate(Delegate* delegate) { delegate_ = delegate; }

  // Copies the packet into a buffer of the writer's and writes it.
  WriteResult WritePacket(const char* data, size_t length);
  // Writes the first |length| bytes of |packet| without copying them. The
  // socket holds the buffer until the write completes: a caller that fills
  // it again must first see it free (HasOneRef), as it is after every write
  // that did not block.
  WriteResult WritePacketBuffer(scoped_refptr<net::IOBuffer> packet, size_t length);
  // A blocked packet is kept and sent by the writer itself.
  bool IsWriteBlockedDataBuffered() const { return true; }
  bool IsWriteBlocked() const { return write_blocked_; }
  void SetWritable() { write_blocked_ = false; }
  size_t GetMaxPacketSize() const { return kMaxPacketSize; }

 private:
  void OnWriteComplete(int result);

  QuicClientSocket* const socket_;
  Delegate* delegate_ = nullptr;
  bool write_blocked_ = false;
  scoped_refptr<net::IOBuffer> packet_;
  // The buffer of the last write, used again when free.
  scoped_refptr<net::IOBuffer> spare_;

  base::WeakPtrFactory<QuicPacketWriter> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_IO_QUIC_PACKET_WRITER_H_
