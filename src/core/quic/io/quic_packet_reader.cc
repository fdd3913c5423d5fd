/*
 * Reads datagrams one at a time, trying the cheapest way first: in place in the socket, then a
 * ready read into the reader's buffer, then an asynchronous read. Results reach ProcessReadResult
 * inline, from the socket's completion or from a posted task, and reading goes on while it returns
 * true.
 */
#include "core/quic/io/quic_packet_reader.h"

#include <cstring>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/net/net_errors.h"

namespace quic {

QuicPacketReader::QuicPacketReader(QuicClientSocket* socket, scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                                   Visitor* visitor, int yield_after_packets, base::TimeDelta yield_after)
    : socket_(socket),
      task_runner_(std::move(task_runner)),
      visitor_(visitor),
      yield_after_packets_(yield_after_packets),
      yield_after_(yield_after),
      read_buffer_(base::MakeRefCounted<net::IOBuffer>(kReadBufferSize)) {}

QuicPacketReader::~QuicPacketReader() = default;

void QuicPacketReader::StartReading() {
  for (;;) {
    // A read or a posted datagram is still outstanding. Starting another would overwrite packet_
    // and the single read buffer.
    if (read_pending_) return;
    // A count of 0 marks the start of a burst, which fixes its time limit.
    if (num_packets_read_ == 0) yield_deadline_ = task_runner_->NowTicks() + yield_after_;
    read_pending_ = true;
    // A datagram of a burst the socket already holds costs no callback and,
    // where the socket can, no copy either.
    packet_ = read_buffer_->data();
    int rv = socket_->ReadIfReadyInPlace(&packet_);
    if (rv == net::ERR_NOT_IMPLEMENTED) {
      packet_ = read_buffer_->data();
      rv = socket_->ReadIfReady(read_buffer_.get(), kReadBufferSize);
    }
    if (rv == net::ERR_IO_PENDING) {
      packet_ = read_buffer_->data();
      rv = socket_->Read(read_buffer_.get(), kReadBufferSize,
                         base::BindOnce(&QuicPacketReader::OnReadComplete, weak_factory_.GetWeakPtr()));
    }
    if (rv == net::ERR_IO_PENDING) {
      // Reset before the visitor is told, because the visitor may destroy the reader and no member
      // may be touched afterwards.
      num_packets_read_ = 0;
      visitor_->OnReadBurstEnd();
      return;
    }
    // The count is compared before it is raised. With a limit of 32, the reads that find 0 to 31
    // are processed here and the 33rd, which finds 32, is posted, unless the deadline passes
    // sooner.
    if (num_packets_read_++ < yield_after_packets_ && task_runner_->NowTicks() <= yield_deadline_) {
      // After false the reader may no longer exist, so the loop leaves without touching a member.
      if (!ProcessReadResult(rv)) return;
      continue;
    }
    num_packets_read_ = 0;
    // The datagram waits for the posted task in the reader's own buffer:
    // the socket's copy is not kept for that long.
    if (rv > 0 && packet_ != read_buffer_->data()) {
      std::memcpy(read_buffer_->data(), packet_, static_cast<size_t>(rv));
      packet_ = read_buffer_->data();
    }
    // read_pending_ stays true until this task runs, so a StartReading call in between cannot
    // replace the waiting datagram.
    task_runner_->PostTask(FROM_HERE, base::BindOnce(&QuicPacketReader::ProcessLater, weak_factory_.GetWeakPtr(), rv));
    visitor_->OnReadBurstEnd();
    return;
  }
}

void QuicPacketReader::ProcessLater(int result) {
  if (ProcessReadResult(result)) StartReading();
}

void QuicPacketReader::OnReadComplete(int result) {
  if (ProcessReadResult(result)) StartReading();
}

bool QuicPacketReader::ProcessReadResult(int result) {
  read_pending_ = false;
  if (result == net::ERR_IO_PENDING) return true;
  if (result == 0) result = net::ERR_CONNECTION_CLOSED;
  if (result < 0) {
    visitor_->OnReadError(result, socket_);
    return false;
  }
  net::IPEndPoint local;
  net::IPEndPoint peer;
  socket_->GetLocalAddress(&local);
  socket_->GetPeerAddress(&peer);
  // The visitor may destroy the session, and this reader with it.
  return visitor_->OnPacket(packet_, static_cast<size_t>(result), local, peer);
}

}  // namespace quic
