// QuicClientDataStream: the bidirectional stream that one asynchronous
// client reads and writes on its session's connection. Bytes written are
// copied (or, from a shared buffer, referenced) and kept until the peer
// acknowledges them (the connection may send them again); bytes received
// wait in the stream until the client reads them, and the connection's
// flow-control window is opened only as they are read, so what waits here
// is bounded by that window.
//
// Owned by its session; used on "quic_network". The delegate (the client)
// is told of data (OnDataAvailable) and of the end (OnClosed: -105 and
// source 0 when the stream alone ended, the connection's error and source 1
// or 2 when the connection closed), after which the stream forgets it.
#ifndef NEROVA_CORE_QUIC_SESSION_QUIC_CLIENT_DATA_STREAM_H_
#define NEROVA_CORE_QUIC_SESSION_QUIC_CLIENT_DATA_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/scoped_refptr.h"
#include "platform/net/completion_once_callback.h"
#include "platform/net/io_buffer.h"

namespace quic {

class QuicClientSession;

class QuicClientDataStream {
 public:
  // Close reason of a stream that ended while its connection stays open.
  static constexpr int kStreamClosedError = -105;
  // Written buffers of more than kMinSpareBytes (which the system maps
  // page by page) and at most kMaxSpareBytes are kept for a later write of
  // that size once acknowledged; smaller ones come cheaply from the heap.
  static constexpr size_t kMinSpareBytes = 128u << 10;
  static constexpr size_t kMaxSpareBytes = 4u << 20;

  class Delegate {
   public:
    virtual void OnDataAvailable() = 0;
    // |source|: 0 the stream itself, 1 this side closed the connection, 2
    // the peer did.
    virtual void OnClosed(int error, int source) = 0;
    virtual ~Delegate() = default;
  };

  QuicClientDataStream(int64_t id, QuicClientSession* session);
  QuicClientDataStream(const QuicClientDataStream&) = delete;
  QuicClientDataStream& operator=(const QuicClientDataStream&) = delete;
  ~QuicClientDataStream();

  int64_t id() const { return id_; }
  QuicClientSession* session() const { return session_; }
  void SetDelegate(Delegate* delegate) { delegate_ = delegate; }

  // Copies the bytes for sending. 0 when they all went into packets at once;
  // else ERR_IO_PENDING, and |callback| runs with 0 once they have. When the
  // connection closes inside the call (a write error), the stream is gone on
  // return: its delegate has heard OnClosed, the answer is ERR_IO_PENDING and
  // |callback| never runs.
  int WriteStreamData(const char* data, size_t length, bool fin, net::CompletionOnceCallback callback);
  // As WriteStreamData, for the first |length| bytes of |buffer|, which the
  // stream keeps (no copy) until the peer acknowledges them: its bytes must
  // not change meanwhile.
  int WriteStreamBuffer(scoped_refptr<net::IOBuffer> buffer, size_t length, bool fin,
                        net::CompletionOnceCallback callback);
  // Bytes copied, ERR_IO_PENDING when none wait, 0 at the end of the stream.
  int Read(char* buffer, int length);
  // The bytes received and not yet read, in place: a reader that hands
  // them on needs no copy of its own. Valid until the stream next takes
  // data, is read, or is destroyed.
  std::string_view readable() const { return std::string_view(received_).substr(recv_pos_); }
  bool fin_received() const { return fin_received_; }
  // Marks the first |length| readable bytes read, as Read does after its
  // copy (the connection's window opens by as much).
  void Consume(size_t length);
  // Offers all the readable bytes at once, without a copy: |take| is given
  // the stream's own buffer and may swap it for an empty string (whose room
  // then takes the next data); if it did (answers true), the bytes are
  // marked read as by Consume. Only when nothing of the buffer was read
  // yet. Answers the bytes handed over (0: none).
  size_t HandOverReadable(const std::function<bool(std::string*)>& take);

  // Session side.
  void OnStreamData(const uint8_t* data, size_t length, bool fin);
  void OnAcked(uint64_t offset, uint64_t length);
  // The unsent bytes (after the last call to OnSent).
  bool HasUnsentData() const { return sent_offset_ < write_offset_; }
  bool fin_pending() const { return fin_requested_ && !fin_sent_; }
  const uint8_t* unsent_data(size_t* length) const;
  void OnSent(size_t length, bool fin);
  // After the session wrote packets: completes a write whose bytes all went.
  void OnCanWrite();
  bool HasBytesToRead() const { return recv_pos_ < received_.size(); }
  void NotifyDataAvailable();
  void OnStreamClosed();
  void OnConnectionClosed(int error, int source);
  size_t unacked_bytes() const { return static_cast<size_t>(write_offset_ - acked_offset_); }

 private:
  // Bytes of one write: its own copy, or a shared buffer's.
  struct Chunk {
    uint64_t offset;
    std::string bytes;
    scoped_refptr<net::IOBuffer> shared;
    size_t shared_length = 0;
    const char* data() const { return shared ? shared->data() : bytes.data(); }
    size_t size() const { return shared ? shared_length : bytes.size(); }
  };

  // Sends the chunk just added.
  int StartWrite(size_t length, bool fin, net::CompletionOnceCallback callback);

  const int64_t id_;
  QuicClientSession* const session_;
  Delegate* delegate_ = nullptr;

  // Written bytes not yet acknowledged; chunks never move in the deque, so
  // the connection may keep pointers into them until they are acknowledged.
  std::deque<Chunk> chunks_;
  uint64_t write_offset_ = 0;
  uint64_t sent_offset_ = 0;
  uint64_t acked_offset_ = 0;
  // The largest large acknowledged chunk's buffer, kept for the next large
  // write.
  std::string spare_;
  bool fin_requested_ = false;
  bool fin_sent_ = false;
  net::CompletionOnceCallback write_callback_;

  std::string received_;
  size_t recv_pos_ = 0;
  bool fin_received_ = false;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SESSION_QUIC_CLIENT_DATA_STREAM_H_
