// SsoConnection: one accepted TCP connection of the test service. It reads
// with partial reads, splits the stream into frames by their u32 length,
// hands each frame to its host, and writes queued bytes one buffer at a time.
//
// Lives on the service's thread (every call there); owned by shared
// pointers held by its pending I/O handlers and by the host's table. What it
// buffers is bounded: a frame longer than kMaxFrameSize or more than
// kMaxQueuedOutput bytes waiting to be written closes the connection.
#ifndef NEROVA_TESTING_SERVER_SSO_CONNECTION_H_
#define NEROVA_TESTING_SERVER_SSO_CONNECTION_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio.hpp>

namespace nerova::testing {

class SsoConnection;

// What the connection reports to its owner (the service), on the service's
// thread.
class SsoConnectionHost {
 public:
  virtual ~SsoConnectionHost() = default;
  // One whole frame, its length field included.
  virtual void OnFrame(const std::shared_ptr<SsoConnection>& connection, std::string_view frame) = 0;
  // For a large frame still arriving, judged from its first bytes: where
  // its body starts when the body may be read apart, into memory of its own
  // (it then runs to the frame's end); 0 when not, or not known yet.
  virtual size_t BodyOffset(std::string_view frame_start, size_t frame_length) {
    (void)frame_start;
    (void)frame_length;
    return 0;
  }
  // A whole frame whose body was read apart: |heads| is the frame up to its
  // body, |frame_length| the whole frame's length.
  virtual void OnFrameWithBody(const std::shared_ptr<SsoConnection>& connection, std::string_view heads,
                               size_t frame_length, std::string body) {
    (void)connection;
    (void)heads;
    (void)frame_length;
    (void)body;
  }
  // The connection ended (peer closed, error, Close): called once.
  virtual void OnConnectionClosed(const std::shared_ptr<SsoConnection>& connection) = 0;
};

class SsoConnection : public std::enable_shared_from_this<SsoConnection> {
 public:
  // Longest request frame read (the client sends at most 1 MiB).
  static constexpr size_t kMaxFrameSize = 4u << 20;
  // Most bytes queued for writing before the connection is dropped.
  static constexpr size_t kMaxQueuedOutput = 64u << 20;

  // Where a connection without a socket (a stream of the QUIC side, served
  // in process) sends its bytes and says that it closed. Both are called on
  // the service's thread.
  struct Sink {
    std::function<void(std::string)> write;
    std::function<void()> closed;
    uint32_t peer_ipv4 = 0;
    uint16_t peer_port = 0;
  };

  SsoConnection(asio::ip::tcp::socket socket, uint64_t id, SsoConnectionHost* host);
  // A connection fed by Feed instead of a socket; what it writes goes to
  // |sink|.
  SsoConnection(const asio::any_io_executor& executor, uint64_t id, SsoConnectionHost* host, Sink sink);
  SsoConnection(const SsoConnection&) = delete;
  SsoConnection& operator=(const SsoConnection&) = delete;
  ~SsoConnection();

  // Starts reading.
  void Start();

  // Bytes received by a connection without a socket, as a read would
  // deliver them.
  void Feed(const char* data, size_t length);

  // Queues bytes to write.
  void Write(std::string bytes);
  // Closes the socket; with |reset| the peer sees a reset (RST), not a FIN.
  void Close(bool reset);
  // Closes (FIN) once everything queued so far is written.
  void CloseWhenWritten();

  uint64_t id() const { return id_; }
  bool open() const { return open_; }
  // The peer's IPv4 address in host order, 0 for another family.
  uint32_t peer_ipv4() const { return peer_ipv4_; }
  uint16_t peer_port() const { return peer_port_; }
  asio::any_io_executor executor() { return socket_.get_executor(); }

 private:
  void ReadMore();
  void OnRead(const asio::error_code& error, size_t n);
  // Takes |n| received bytes that are already in place (input_ or body_).
  void TakeReceived(size_t n);
  void SplitFrames();
  void WriteNext();
  void OnWrite(const asio::error_code& error, size_t n);

  asio::ip::tcp::socket socket_;
  // Set for a connection without a socket.
  Sink sink_;
  const bool has_sink_ = false;
  const uint64_t id_;
  SsoConnectionHost* const host_;
  uint32_t peer_ipv4_ = 0;
  uint16_t peer_port_ = 0;
  bool open_ = true;

  // Makes room for the next read: at least kReadChunk bytes, or the rest of
  // a long frame whose length is known, behind the unread bytes.
  void ReserveForRead();

  static constexpr size_t kReadChunk = 64 * 1024;
  // Received bytes are read straight into this buffer: [begin_, end_) are
  // not yet handed on; capacity_ bytes are allocated (never zero-filled).
  std::unique_ptr<char[]> input_;
  size_t capacity_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;

  // Frames of at least this many bytes may have their body read apart.
  static constexpr size_t kBodyApartFrame = 64 * 1024;
  // Moves a large incomplete frame on to body reading when the host says
  // where its body starts.
  void StartBodyApart(size_t frame_length);
  // The body read apart is complete: hands the frame to the host.
  void HandOnBody();
  // The frame being read apart: its bytes up to the body, its length, and
  // the body of body_length_ bytes with body_filled_ bytes arrived (a
  // socket's body_ holds body_length_ bytes, a fed one those arrived).
  // Empty heads_: none.
  std::string heads_;
  size_t frame_length_ = 0;
  std::string body_;
  size_t body_length_ = 0;
  size_t body_filled_ = 0;

  static constexpr size_t kMaxGather = 64;
  static constexpr size_t kMaxGatherBytes = 1u << 20;
  std::deque<std::string> output_;
  // The buffers of the write in flight: the first gather_.size() of output_.
  std::vector<asio::const_buffer> gather_;
  size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool close_when_written_ = false;
  // Set while a frame is handed on: writes wait for the end of the read.
  bool in_split_ = false;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SSO_CONNECTION_H_
