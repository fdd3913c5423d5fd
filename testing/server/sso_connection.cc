/*
 * Cuts one connection's incoming bytes into length-prefixed frames for the host and sends answers
 * back in order. Bytes come from a socket (Start) or from outside (Feed) and meet in TakeReceived.
 * Frames gather in input_ and reach the host as views; a large one for which the host gives a body
 * offset has its body collected in body_, and a non-empty heads_ marks that state. Answers queue
 * in output_ and leave through WriteNext. A shared_ptr must own the object, since it uses
 * shared_from_this, and there is no locking, so calls must not overlap.
 */
#include "testing/server/sso_connection.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace nerova::testing {
namespace {

uint32_t ReadU32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  // Goes through uint8_t because char may be signed, and a byte such as 0xFF would otherwise
  // spread its sign over the result.
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

}  // namespace

SsoConnection::SsoConnection(asio::ip::tcp::socket socket, uint64_t id, SsoConnectionHost* host)
    : socket_(std::move(socket)), id_(id), host_(host) {
  asio::error_code error;
  asio::ip::tcp::endpoint peer = socket_.remote_endpoint(error);
  if (!error && peer.address().is_v4()) peer_ipv4_ = peer.address().to_v4().to_uint();
  if (!error) peer_port_ = peer.port();
  socket_.set_option(asio::ip::tcp::no_delay(true), error);
}

SsoConnection::SsoConnection(const asio::any_io_executor& executor, uint64_t id, SsoConnectionHost* host, Sink sink)
    : socket_(executor), sink_(std::move(sink)), has_sink_(true), id_(id), host_(host) {
  // Read from sink_, since the parameter has been moved from by now.
  peer_ipv4_ = sink_.peer_ipv4;
  peer_port_ = sink_.peer_port;
}

SsoConnection::~SsoConnection() = default;

void SsoConnection::Start() {
  if (!has_sink_) ReadMore();
}

void SsoConnection::Feed(const char* data, size_t length) {
  while (open_ && length > 0) {
    size_t n = 0;
    if (!heads_.empty()) {
      // Appended: the body's room was reserved, not zero-filled.
      n = std::min(length, body_length_ - body_filled_);
      body_.append(data, n);
    } else {
      ReserveForRead();
      n = std::min(length, capacity_ - end_);
      std::memcpy(input_.get() + end_, data, n);
    }
    data += n;
    length -= n;
    TakeReceived(n);
  }
}

// Makes room behind end_ by sliding the held bytes to the front or copying them to a larger
// buffer. Either way memory moves, so no view into input_ may be in use.
void SsoConnection::ReserveForRead() {
  size_t wanted = kReadChunk;
  if (end_ - begin_ >= 4) {
    const uint32_t length = ReadU32(input_.get() + begin_);
    // Asks for the rest of a known frame: with 4096 bytes held of a 100000-byte frame, at least
    // 95904 are wanted.
    if (length > end_ - begin_) wanted = std::max<size_t>(wanted, length - (end_ - begin_));
  }
  if (capacity_ - end_ >= wanted) return;
  const size_t held = end_ - begin_;
  if (begin_ > 0 && capacity_ - held >= wanted) {
    std::memmove(input_.get(), input_.get() + begin_, held);
  } else {
    const size_t capacity = std::max(held + wanted, capacity_ * 2);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (held > 0) std::memcpy(grown.get(), input_.get() + begin_, held);
    input_ = std::move(grown);
    capacity_ = capacity;
  }
  begin_ = 0;
  end_ = held;
}

void SsoConnection::ReadMore() {
  if (!open_) return;
  asio::mutable_buffer into;
  if (!heads_.empty()) {
    // Only the rest of the body: the next frame's bytes wait for input_.
    into = asio::buffer(body_.data() + body_filled_, body_length_ - body_filled_);
  } else {
    ReserveForRead();
    into = asio::buffer(input_.get() + end_, capacity_ - end_);
  }
  // The captured pointer keeps the object, and so the buffer being filled, alive until the read
  // completes.
  socket_.async_read_some(into, [self = shared_from_this()](const asio::error_code& error, size_t n) {
    self->OnRead(error, n);
  });
}

void SsoConnection::OnRead(const asio::error_code& error, size_t n) {
  if (!open_) return;
  if (error) {
    Close(false);
    return;
  }
  TakeReceived(n);
  ReadMore();
}

void SsoConnection::TakeReceived(size_t n) {
  // heads_ tells whether the bytes were put in input_ or body_, so it must not change between the
  // read and this call.
  if (heads_.empty()) {
    end_ += n;
    SplitFrames();
  } else {
    body_filled_ += n;
    if (body_filled_ == body_length_) HandOnBody();
  }
}

void SsoConnection::HandOnBody() {
  // The state is reset before the host is called, so bytes that follow start a new frame.
  const std::string heads = std::move(heads_);
  heads_.clear();
  std::string body = std::move(body_);
  body_.clear();
  body_filled_ = 0;
  body_length_ = 0;
  in_split_ = true;
  host_->OnFrameWithBody(shared_from_this(), heads, frame_length_, std::move(body));
  in_split_ = false;
  if (!writing_) WriteNext();
}

void SsoConnection::StartBodyApart(size_t frame_length) {
  const size_t held = end_ - begin_;
  const size_t offset = host_->BodyOffset(std::string_view(input_.get() + begin_, held), frame_length);
  // The frame goes on gathering in input_ when the host gives no offset or there is no body.
  // SplitFrames asks again after the next read.
  if (offset == 0 || offset > held || offset >= frame_length) return;
  heads_.assign(input_.get() + begin_, offset);
  frame_length_ = frame_length;
  body_length_ = frame_length - offset;
  // A 1000000-byte frame with 4096 bytes held and its body at offset 200 has a body of 999800
  // bytes, 3896 of them already here.
  body_filled_ = held - offset;
  if (has_sink_) {
    // Fed bytes are appended to room reserved for the body: a megabyte is
    // not zero-filled first.
    body_.reserve(body_length_);
    body_.assign(input_.get() + begin_ + offset, body_filled_);
  } else {
    // The socket reads into the body's own bytes.
    body_.resize(body_length_);
    std::memcpy(body_.data(), input_.get() + begin_ + offset, body_filled_);
  }
  // The caller found the frame incomplete, so the held bytes all belong to it and have been copied
  // out.
  begin_ = end_ = 0;
}

void SsoConnection::SplitFrames() {
  auto self = shared_from_this();
  while (open_ && end_ - begin_ >= 4) {
    const uint32_t length = ReadU32(input_.get() + begin_);
    if (length < 8 || length > kMaxFrameSize) {
      // Not a frame this service can ever read: the stream is lost.
      Close(false);
      return;
    }
    if (end_ - begin_ < length) {
      if (length >= kBodyApartFrame) StartBodyApart(length);
      break;
    }
    std::string_view frame(input_.get() + begin_, length);
    // Moved on before the host runs; the view stays good because the buffer is not shifted or
    // replaced until the next read.
    begin_ += length;
    // Answers made while this read is split go out together afterwards.
    in_split_ = true;
    host_->OnFrame(self, frame);
    in_split_ = false;
  }
  if (begin_ == end_) begin_ = end_ = 0;
  if (!writing_) WriteNext();
}

void SsoConnection::Write(std::string bytes) {
  if (!open_ || bytes.empty()) return;
  // Bytes being written still count, as OnWrite takes them off on completion, so a peer that stops
  // reading is cut off at the cap.
  queued_bytes_ += bytes.size();
  if (queued_bytes_ > kMaxQueuedOutput) {
    Close(false);
    return;
  }
  output_.push_back(std::move(bytes));
  if (!writing_ && !in_split_) WriteNext();
}

void SsoConnection::CloseWhenWritten() {
  close_when_written_ = true;
  if (!writing_) Close(false);
}

void SsoConnection::WriteNext() {
  if (!open_ || output_.empty()) {
    writing_ = false;
    if (close_when_written_) Close(false);
    return;
  }
  if (has_sink_) {
    // Handed over at once: the sink queues what it cannot send yet.
    std::deque<std::string> output;
    // Taken out first because the sink could lead back into Write or Close, which change output_.
    output.swap(output_);
    queued_bytes_ = 0;
    auto self = shared_from_this();
    for (std::string& bytes : output) {
      if (!open_) return;
      sink_.write(std::move(bytes));
    }
    writing_ = false;
    if (close_when_written_) Close(false);
    return;
  }
  writing_ = true;
  // Everything queued goes out in one gathered write (bounded per write).
  gather_.clear();
  size_t bytes = 0;
  for (const std::string& chunk : output_) {
    // The first chunk is taken whatever its size; otherwise one larger than kMaxGatherBytes would
    // never go out.
    if (gather_.size() == kMaxGather || (bytes > 0 && bytes + chunk.size() > kMaxGatherBytes)) break;
    // Points into the strings of output_. Adding to the back of a deque leaves its elements in
    // place, so Write may queue more while these are being sent.
    gather_.emplace_back(chunk.data(), chunk.size());
    bytes += chunk.size();
  }
  asio::async_write(socket_, gather_, [self = shared_from_this()](const asio::error_code& error, size_t n) {
    self->OnWrite(error, n);
  });
}

void SsoConnection::OnWrite(const asio::error_code& error, size_t n) {
  if (!open_) return;
  if (error) {
    Close(false);
    return;
  }
  queued_bytes_ -= n;
  // async_write succeeds once the whole gather is out, so as many chunks are removed as were
  // gathered.
  for (size_t i = 0; i < gather_.size(); ++i) output_.pop_front();
  gather_.clear();
  WriteNext();
}

void SsoConnection::Close(bool reset) {
  if (!open_) return;
  // Set first, so that a call back into Close from the host returns at once.
  open_ = false;
  // The host counts the connection closed before the peer can see it
  // closed, so a test that saw the close also sees the count.
  auto self = shared_from_this();
  host_->OnConnectionClosed(self);
  asio::error_code ignored;
  if (has_sink_) {
    if (sink_.closed) sink_.closed();
  } else {
    // A linger time of zero makes close send a reset and drop unsent data instead of ending the
    // stream in order.
    if (reset) socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    socket_.close(ignored);
  }
  output_.clear();
  queued_bytes_ = 0;
  begin_ = end_ = 0;
  heads_.clear();
  body_.clear();
  body_length_ = 0;
}

}  // namespace nerova::testing
