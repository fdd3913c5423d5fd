/*
 * Buffers one stream's bytes in both directions for its session. Outgoing bytes wait in chunks
 * tagged with their stream offset: unsent_data and OnSent walk the sent mark through them, and
 * OnAcked frees them. Incoming bytes gather in received_ until the reader takes them, and the
 * session is told how many were consumed. A close detaches the delegate before telling it.
 */
#include "core/quic/session/quic_client_data_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/quic/session/quic_client_session.h"
#include "platform/net/net_errors.h"

namespace quic {

QuicClientDataStream::QuicClientDataStream(int64_t id, QuicClientSession* session) : id_(id), session_(session) {}

QuicClientDataStream::~QuicClientDataStream() = default;

int QuicClientDataStream::WriteStreamData(const char* data, size_t length, bool fin,
                                          net::CompletionOnceCallback callback) {
  if (length > 0) {
    std::string bytes;
    // A buffer already big enough is used again: a fresh megabyte costs a
    // page fault per page, more than the copy itself.
    if (length > kMinSpareBytes && spare_.capacity() >= length) bytes.swap(spare_);
    bytes.assign(data, length);
    // The chunk takes the current offset; StartWrite moves write_offset_ past it afterwards.
    chunks_.push_back(Chunk{write_offset_, std::move(bytes), nullptr, 0});
  }
  return StartWrite(length, fin, std::move(callback));
}

int QuicClientDataStream::WriteStreamBuffer(scoped_refptr<net::IOBuffer> buffer, size_t length, bool fin,
                                            net::CompletionOnceCallback callback) {
  // The chunk holds a reference instead of a copy, so the caller must leave the bytes unchanged
  // until they are acknowledged and the chunk is dropped.
  if (length > 0) chunks_.push_back(Chunk{write_offset_, std::string(), std::move(buffer), length});
  return StartWrite(length, fin, std::move(callback));
}

int QuicClientDataStream::StartWrite(size_t length, bool fin, net::CompletionOnceCallback callback) {
  write_offset_ += length;
  if (fin) fin_requested_ = true;
  // Copied to locals because the check after WritePackets must not read members of a stream that
  // may be gone.
  QuicClientSession* const session = session_;
  const int64_t id = id_;
  session->WritePackets();
  // A write error may have closed the connection inside that call, and
  // destroyed this stream with it: its delegate has heard the close, and the
  // write is dropped as any write pending at a close.
  if (!session->IsStreamOpen(id)) return net::ERR_IO_PENDING;
  // When everything went out at once the result is returned directly and the callback is dropped
  // without running.
  if (!HasUnsentData()) return net::OK;
  write_callback_ = std::move(callback);
  return net::ERR_IO_PENDING;
}

// Returns one contiguous run, which ends at a chunk's end. With chunks covering 0 to 100 and 100
// to 150 and sent_offset_ at 120, the first is passed over and the second gives skip 20 and length
// 30.
const uint8_t* QuicClientDataStream::unsent_data(size_t* length) const {
  for (const Chunk& chunk : chunks_) {
    const uint64_t end = chunk.offset + chunk.size();
    if (sent_offset_ < end) {
      const size_t skip = static_cast<size_t>(sent_offset_ - chunk.offset);
      *length = chunk.size() - skip;
      return reinterpret_cast<const uint8_t*>(chunk.data()) + skip;
    }
  }
  *length = 0;
  return nullptr;
}

void QuicClientDataStream::OnSent(size_t length, bool fin) {
  sent_offset_ += length;
  if (fin) fin_sent_ = true;
}

void QuicClientDataStream::OnAcked(uint64_t offset, uint64_t length) {
  // Everything below the furthest acknowledged end counts as acknowledged, so ranges must be
  // reported without gaps. Only whole chunks are freed: at 120, a chunk covering 0 to 100 goes and
  // one covering 100 to 150 stays.
  acked_offset_ = std::max(acked_offset_, offset + length);
  while (!chunks_.empty() && chunks_.front().offset + chunks_.front().size() <= acked_offset_) {
    std::string& bytes = chunks_.front().bytes;
    // Keeps the largest freed buffer within the size bounds for the next WriteStreamData; the swap
    // leaves the old spare to be freed with the chunk.
    if (bytes.capacity() > kMinSpareBytes && bytes.capacity() > spare_.capacity() &&
        bytes.capacity() <= kMaxSpareBytes) {
      bytes.clear();
      spare_.swap(bytes);
    }
    chunks_.pop_front();
  }
}

void QuicClientDataStream::OnCanWrite() {
  if (!HasUnsentData() && !write_callback_.is_null()) std::move(write_callback_).Run(net::OK);
}

void QuicClientDataStream::OnStreamData(const uint8_t* data, size_t length, bool fin) {
  // Read bytes are cut off only once they make up half the buffer, so the bytes moved never
  // outnumber those dropped. With 1000 buffered, nothing moves at 300 read; at 500 the other 500
  // are shifted down.
  if (recv_pos_ > 0 && recv_pos_ >= received_.size() / 2) {
    received_.erase(0, recv_pos_);
    recv_pos_ = 0;
  }
  received_.append(reinterpret_cast<const char*>(data), length);
  if (fin) fin_received_ = true;
}

int QuicClientDataStream::Read(char* buffer, int length) {
  const size_t available = received_.size() - recv_pos_;
  // The end of the stream is reported as 0 only after the buffered bytes have been read.
  if (available == 0) return fin_received_ ? 0 : net::ERR_IO_PENDING;
  const size_t n = std::min(available, static_cast<size_t>(std::max(length, 0)));
  std::memcpy(buffer, received_.data() + recv_pos_, n);
  Consume(n);
  return static_cast<int>(n);
}

size_t QuicClientDataStream::HandOverReadable(const std::function<bool(std::string*)>& take) {
  // The string is handed over whole, so a partly read buffer is refused: its read prefix would be
  // delivered a second time.
  if (recv_pos_ != 0 || received_.empty()) return 0;
  // Measured before the call, since the taker may swap the string's contents away.
  const size_t n = received_.size();
  if (!take(&received_)) return 0;
  received_.clear();
  session_->OnStreamConsumed(id_, n);
  return n;
}

void QuicClientDataStream::Consume(size_t length) {
  // Clamped to what is buffered, so the session is not told of more bytes than were there.
  const size_t n = std::min(length, received_.size() - recv_pos_);
  recv_pos_ += n;
  if (recv_pos_ == received_.size()) {
    received_.clear();
    recv_pos_ = 0;
  }
  session_->OnStreamConsumed(id_, n);
}

void QuicClientDataStream::NotifyDataAvailable() {
  if ((HasBytesToRead() || fin_received_) && delegate_ != nullptr) delegate_->OnDataAvailable();
}

void QuicClientDataStream::OnStreamClosed() {
  // Detached before the call, so a second close finds no delegate and OnClosed is heard once. A
  // pending write callback is dropped without running.
  Delegate* delegate = std::exchange(delegate_, nullptr);
  write_callback_.Reset();
  if (delegate != nullptr) delegate->OnClosed(kStreamClosedError, 0);
}

void QuicClientDataStream::OnConnectionClosed(int error, int source) {
  Delegate* delegate = std::exchange(delegate_, nullptr);
  write_callback_.Reset();
  if (delegate != nullptr) delegate->OnClosed(error, source);
}

}  // namespace quic
