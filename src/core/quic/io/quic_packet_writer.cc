/*
 * Sends packets through the socket and turns its answer into a WriteResult. WritePacket copies
 * into a reusable buffer and then takes the same path as callers that bring their own. A pending
 * write marks the writer blocked and keeps the packet until OnWriteComplete releases it and
 * informs the delegate.
 */
#include "core/quic/io/quic_packet_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/base/bind.h"
#include "platform/net/net_errors.h"

namespace quic {

QuicPacketWriter::QuicPacketWriter(QuicClientSocket* socket) : socket_(socket) {}

QuicPacketWriter::~QuicPacketWriter() = default;

WriteResult QuicPacketWriter::WritePacket(const char* data, size_t length) {
  // The last buffer is used again once the socket has let go of it (every
  // write but one that blocked): no allocation and zeroing per write.
  scoped_refptr<net::IOBuffer> packet;
  if (spare_ && spare_->HasOneRef() && static_cast<size_t>(spare_->size()) >= length) {
    packet = spare_;
  } else {
    // Allocates at least 32 * 1452 = 46464 bytes, so later writes up to that size fit the same
    // buffer.
    packet = base::MakeRefCounted<net::IOBuffer>(static_cast<int>(std::max(length, kSpareSize)));
    spare_ = packet;
  }
  std::memcpy(packet->data(), data, length);
  return WritePacketBuffer(std::move(packet), length);
}

WriteResult QuicPacketWriter::WritePacketBuffer(scoped_refptr<net::IOBuffer> packet, size_t length) {
  int rv = socket_->Write(packet.get(), static_cast<int>(length),
                          base::BindOnce(&QuicPacketWriter::OnWriteComplete, weak_factory_.GetWeakPtr()));
  if (rv < 0 && rv != net::ERR_IO_PENDING) {
    if (delegate_ == nullptr) return {WriteStatus::kError, rv};
    // The delegate's answer replaces the error: below, 0 or more counts as written and
    // ERR_IO_PENDING as blocked.
    rv = delegate_->HandleWriteError(rv);
  }
  if (rv >= 0) return {WriteStatus::kOk, rv};
  if (rv == net::ERR_IO_PENDING) {
    write_blocked_ = true;
    packet_ = std::move(packet);
    return {WriteStatus::kBlocked, rv};
  }
  return {WriteStatus::kError, rv};
}

void QuicPacketWriter::OnWriteComplete(int result) {
  // Cleared before the delegate is called, so that it can write again from inside
  // OnWriteUnblocked.
  write_blocked_ = false;
  packet_ = nullptr;
  if (delegate_ == nullptr) return;
  if (result < 0) {
    const int rv = delegate_->HandleWriteError(result);
    if (rv == net::ERR_IO_PENDING) return;
    if (rv < 0) {
      delegate_->OnWriteError(rv);
      return;
    }
  }
  delegate_->OnWriteUnblocked();
}

}  // namespace quic
