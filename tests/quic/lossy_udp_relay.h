// LossyUdpRelay: a UDP relay on 127.0.0.1 between QUIC clients and one
// server port, for tests. It drops a share of the datagrams in each
// direction and holds back a share, sending each held datagram after the
// next one (a reordering). Choices come from a seeded generator, so a run
// is repeatable. Runs on its own thread; counters may be read from any.
#ifndef NEROVA_TESTS_QUIC_LOSSY_UDP_RELAY_H_
#define NEROVA_TESTS_QUIC_LOSSY_UDP_RELAY_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <asio.hpp>

// Passes datagrams through two loopback sockets: clients send to one, and the server sees the
// other as its peer. Each receive handler forwards what arrived and then arms the next receive, so
// a direction has one receive pending at a time and can reuse its buffer. The relay thread runs
// the handlers one by one, which lets them share the generator, the held datagrams and the
// client's address without a lock; the counters are atomic because other threads read them.
class LossyUdpRelay {
 public:
  // |drop_percent| and |reorder_percent| of the datagrams in each direction.
  LossyUdpRelay(uint16_t server_port, int drop_percent, int reorder_percent, uint32_t seed = 7)
      : server_(asio::ip::make_address_v4("127.0.0.1"), server_port),
        client_side_(io_, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)),
        server_side_(io_, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)),
        drop_percent_(drop_percent),
        reorder_percent_(reorder_percent),
        random_(seed) {
    // Both receives are armed before the thread starts, since run() returns at once when the
    // io_context has no work.
    ReceiveFromClient();
    ReceiveFromServer();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LossyUdpRelay() {
    // Stopping first makes run() return although receives are still pending; the join then keeps
    // the members alive until the thread is done with them.
    io_.stop();
    thread_.join();
  }
  LossyUdpRelay(const LossyUdpRelay&) = delete;
  LossyUdpRelay& operator=(const LossyUdpRelay&) = delete;

  uint16_t port() const { return client_side_.local_endpoint().port(); }
  size_t dropped() const { return dropped_; }
  size_t reordered() const { return reordered_; }
  size_t forwarded() const { return forwarded_; }

 private:
  struct Direction {
    std::array<char, 65536> buffer{};
    // At most one datagram waits here, until a later one in the same direction is sent; if none
    // follows, it is never sent.
    std::optional<std::string> held;
  };

  void ReceiveFromClient() {
    client_side_.async_receive_from(asio::buffer(to_server_.buffer), client_,
                                    [this](const asio::error_code& error, size_t n) {
                                      if (error) return;
                                      client_known_ = true;
                                      Forward(&to_server_, n, &server_side_, server_);
                                      ReceiveFromClient();
                                    });
  }
  void ReceiveFromServer() {
    server_side_.async_receive_from(asio::buffer(to_client_.buffer), from_server_,
                                    [this](const asio::error_code& error, size_t n) {
                                      if (error) return;
                                      // Replies go to whoever sent last, as each receive
                                      // overwrites client_; before the first client datagram there
                                      // is no address to send to.
                                      if (client_known_) Forward(&to_client_, n, &client_side_, client_);
                                      ReceiveFromServer();
                                    });
  }
  void Forward(Direction* direction, size_t n, asio::ip::udp::socket* out, const asio::ip::udp::endpoint& to) {
    // One roll from 0 to 99 decides both: with 20 and 10 percent, 0 to 19 drops, 20 to 29 holds
    // and 30 to 99 sends. While a datagram is already held, 20 to 29 sends too, followed by the
    // held one.
    const int roll = static_cast<int>(random_() % 100);
    if (roll < drop_percent_) {
      ++dropped_;
      return;
    }
    std::string datagram(direction->buffer.data(), n);
    if (!direction->held && roll < drop_percent_ + reorder_percent_) {
      direction->held = std::move(datagram);
      ++reordered_;
      return;
    }
    Send(out, datagram, to);
    if (direction->held) {
      Send(out, *direction->held, to);
      direction->held.reset();
    }
  }
  void Send(asio::ip::udp::socket* out, const std::string& datagram, const asio::ip::udp::endpoint& to) {
    asio::error_code ignored;
    out->send_to(asio::buffer(datagram), to, 0, ignored);
    ++forwarded_;
  }

  asio::io_context io_;
  const asio::ip::udp::endpoint server_;
  asio::ip::udp::socket client_side_;
  asio::ip::udp::socket server_side_;
  asio::ip::udp::endpoint client_;
  asio::ip::udp::endpoint from_server_;
  bool client_known_ = false;
  Direction to_server_;
  Direction to_client_;
  const int drop_percent_;
  const int reorder_percent_;
  std::mt19937 random_;
  std::atomic<size_t> dropped_{0};
  std::atomic<size_t> reordered_{0};
  std::atomic<size_t> forwarded_{0};
  std::thread thread_;
};

#endif  // NEROVA_TESTS_QUIC_LOSSY_UDP_RELAY_H_
