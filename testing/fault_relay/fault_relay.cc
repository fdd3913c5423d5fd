/*
 * Relays loopback TCP connections to a target port and damages the traffic on request, frame by
 * frame. One thread runs it all: Run accepts, ReadInto cuts the input into frames, Forward applies
 * the faults and queues the bytes, and WriteOut sends them once their delay, stalls and the rate
 * allow. Public setters change just shared_ under mutex_ and write a byte to the wake pipe; the
 * thread then copies the settings. Connections, the random generator and the counters of what was
 * seen belong to that thread while it runs, so they need no lock.
 */
#include "testing/fault_relay/fault_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace nerova::testing {

namespace {

// Steady time, so a change of the system clock cannot shift delays or stalls.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The clock in whole milliseconds, a started one counted as whole: the
// time bytes were read, from which their delay is counted. (Counted from the
// time cut down to its millisecond, bytes read late in one could go out up
// to a millisecond before their delay was over, each way.)
int64_t NowMsRoundedUp() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::ceil<std::chrono::milliseconds>(now).count();
}

// Reads a big-endian length: 00 00 01 02 gives 258. The bytes are taken as unsigned, since a
// signed char of 0x80 or more would spread its sign over the higher bits.
uint32_t ReadLength(const char* bytes) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}

void WriteLength(uint32_t length, char* out) {
  out[0] = static_cast<char>(length >> 24);
  out[1] = static_cast<char>(length >> 16);
  out[2] = static_cast<char>(length >> 8);
  out[3] = static_cast<char>(length);
}

// Non-blocking, because one thread serves all sockets and must not hang on one. TCP_NODELAY keeps
// the kernel from holding small writes back on top of the delay set here.
void Configure(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// Connects while the socket is still blocking, so a descriptor returned is already connected.
// Returns -1 on failure; otherwise the caller owns the descriptor.
int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  Configure(fd);
  return fd;
}

// Slot of a single direction in the two-element arrays. kBoth would land in slot 1, so callers
// split it up first.
size_t Index(FaultRelay::Direction direction) { return direction == FaultRelay::Direction::kToServer ? 0 : 1; }

}  // namespace

// One direction of a connection: bytes read from |from| and written to |to|.
struct FaultRelay::Pipe {
  // Bytes with the time before which they may not go out. WriteOut looks at the front chunk alone,
  // so chunks leave in queue order.
  struct Chunk {
    int64_t due_ms;
    std::string bytes;
  };

  explicit Pipe(Direction way) : direction(way) {}

  Direction direction;
  int from = -1;
  int to = -1;
  // Bytes read that do not yet make a whole frame, from in_start on.
  std::string in;
  // Moves past each frame taken, so that the used bytes are erased once per read and not once per
  // frame.
  size_t in_start = 0;
  // Framing was lost: bytes pass on as they come.
  bool raw = false;
  std::deque<Chunk> out;
  // How much of the front chunk is already sent.
  size_t out_offset = 0;
  // Size of all chunks in |out|, a part-sent one counted whole. Run stops reading the source at
  // kMaxQueuedBytes, which passes the pressure back to the sender.
  size_t queued = 0;
  // A frame held back for reordering, and when it goes out regardless.
  std::optional<std::string> held;
  int64_t held_until = 0;
  // Stops writing until then; reading goes on and fills the queue.
  int64_t stall_until = 0;
  // The source ended; once the queue is empty the sink's side is shut.
  bool eof = false;
  bool shut = false;
  // The rate in force (bytes per second, 0: none) and the bytes it allows
  // now, in thousandths of a byte, as of credit_at_ms.
  uint32_t rate = 0;
  int64_t credit = 0;
  int64_t credit_at_ms = 0;
  // Non-zero: due bytes wait for the rate until then.
  int64_t rate_wake_ms = 0;

  void Enqueue(std::string bytes, int64_t due_ms) {
    queued += bytes.size();
    out.push_back({due_ms, std::move(bytes)});
  }
  // Puts the held frame at the end of the queue, behind whatever was queued since it was held;
  // that is what changes the order. Does nothing without one.
  void ReleaseHeld(int64_t due_ms) {
    if (!held) return;
    Enqueue(std::move(*held), due_ms);
    held.reset();
  }
};

// A client socket and its server socket, owned here and closed on destruction. The two pipes share
// them crosswise: what |up| reads from, |down| writes to.
struct FaultRelay::Connection {
  int client = -1;
  int server = -1;
  Pipe up{Direction::kToServer};
  Pipe down{Direction::kToClient};
  // Set instead of deleting at once, since Run may still hold pointers to this connection; its
  // next pass removes it.
  bool dead = false;

  Connection(int client_fd, int server_fd) : client(client_fd), server(server_fd) {
    up.from = down.to = client;
    up.to = down.from = server;
  }
  ~Connection() {
    close(client);
    close(server);
  }
};

// A set variable is read as a decimal number, and text without digits gives 0. Otherwise two
// 32-bit draws make up one 64-bit seed.
uint64_t FaultRelay::SeedFromEnvironment() {
  if (const char* text = std::getenv("NEROVA_FAULT_SEED"); text != nullptr && *text != '\0') {
    return std::strtoull(text, nullptr, 10);
  }
  return (static_cast<uint64_t>(std::random_device()()) << 32) | std::random_device()();
}

// A seed in the options wins over the environment. If a step fails, error_ is set and no thread
// starts; the destructor copes with that half-built state.
FaultRelay::FaultRelay(const Options& options)
    : options_(options), seed_(options.seed.value_or(SeedFromEnvironment())), rng_(seed_) {
  shared_.plan = options.faults;
  shared_.rate[Index(Direction::kToServer)] = options.rate_to_server;
  shared_.rate[Index(Direction::kToClient)] = options.rate_to_client;
  // Non-blocking at both ends: a setter must not hang on a full pipe, and Run drains it until
  // nothing is left.
  if (pipe2(wake_fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(options.listen_port);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  socklen_t length = sizeof(address);
  // getsockname tells the real port, which matters when listen_port is 0 and the system picks one.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error_ = std::string("listen: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return;
  }
  // Lets Accept loop until no client is waiting.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  listen_fd_ = fd;
  port_ = ntohs(address.sin_port);
  // Last, so that the thread finds the socket and settings ready.
  thread_ = std::thread([this] { Run(); });
}

FaultRelay::~FaultRelay() {
  // Set before the wake byte, so the woken thread sees it. The join has to come before anything is
  // closed, as the thread uses these descriptors until it ends.
  stopping_ = true;
  if (wake_fds_[1] >= 0) (void)!write(wake_fds_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  connections_.clear();
  if (listen_fd_ >= 0) close(listen_fd_);
  for (int fd : wake_fds_) {
    if (fd >= 0) close(fd);
  }
}

void FaultRelay::SetFaults(const FaultPlan& plan) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shared_.plan = plan;
    // A new generation restarts the count against the plan's limit, even if the plan is the same
    // as before.
    ++shared_.plan_generation;
  }
  (void)!write(wake_fds_[1], "x", 1);
}

// Ends plan, stalls and lengths not yet used, and lets held frames go. Delay and rates stay, and
// connections already cut are not restored.
void FaultRelay::Heal() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shared_.plan = FaultPlan();
    ++shared_.plan_generation;
    shared_.stall_to_server = shared_.stall_to_client = false;
    shared_.length_to_server.reset();
    shared_.length_to_client.reset();
    ++shared_.heal_generation;
  }
  (void)!write(wake_fds_[1], "x", 1);
}

void FaultRelay::Stall(Direction direction, bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Testing for the opposite direction makes kBoth pass both conditions.
    if (direction != Direction::kToClient) shared_.stall_to_server = on;
    if (direction != Direction::kToServer) shared_.stall_to_client = on;
  }
  (void)!write(wake_fds_[1], "x", 1);
}

void FaultRelay::CutAll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A counter rather than a flag: the thread compares it with the last value it saw, so several
    // calls before it looks make one cut.
    ++shared_.cut_generation;
  }
  (void)!write(wake_fds_[1], "x", 1);
}

void FaultRelay::CorruptNextLength(Direction direction, uint32_t length) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Good for one frame per chosen direction; a second call before that frame replaces the first
    // length.
    if (direction != Direction::kToClient) shared_.length_to_server = length;
    if (direction != Direction::kToServer) shared_.length_to_client = length;
  }
  (void)!write(wake_fds_[1], "x", 1);
}

void FaultRelay::SetRate(Direction direction, uint32_t bytes_per_second) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A rate of 0 lifts the limit.
    if (direction != Direction::kToClient) shared_.rate[Index(Direction::kToServer)] = bytes_per_second;
    if (direction != Direction::kToServer) shared_.rate[Index(Direction::kToClient)] = bytes_per_second;
  }
  (void)!write(wake_fds_[1], "x", 1);
}

FaultRelay::Stats FaultRelay::stats() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shared_.stats;
}

// Takes mutex_, which is not recursive, so it must not be called with the lock held.
void FaultRelay::Count(uint64_t Stats::*counter) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++(shared_.stats.*counter);
}

// A chance of 0 draws nothing, so faults that are off do not move the generator's sequence.
bool FaultRelay::Roll(double chance) {
  if (chance <= 0) return false;
  return std::uniform_real_distribution<double>(0, 1)(rng_) < chance;
}

// Copies the settings for the relay thread and returns true if a heal came since the last call.
// Touches no connection, so Run can call it while it holds pointers to them.
bool FaultRelay::TakeSettings(Control* control) {
  std::lock_guard<std::mutex> lock(mutex_);
  control->plan = shared_.plan;
  control->stall_to_server = shared_.stall_to_server;
  control->stall_to_client = shared_.stall_to_client;
  control->rate[0] = shared_.rate[0];
  control->rate[1] = shared_.rate[1];
  bool healed = false;
  if (shared_.heal_generation != heals_seen_) {
    // Before the lengths asked for since: a heal drops only older ones.
    heals_seen_ = shared_.heal_generation;
    next_length_[0].reset();
    next_length_[1].reset();
    healed = true;
  }
  // The exchange empties the shared slot; otherwise each later call would arm the same length
  // again.
  if (shared_.length_to_server) next_length_[0] = std::exchange(shared_.length_to_server, std::nullopt);
  if (shared_.length_to_client) next_length_[1] = std::exchange(shared_.length_to_client, std::nullopt);
  if (shared_.plan_generation != plans_seen_) {
    plans_seen_ = shared_.plan_generation;
    damaged_ = 0;
  }
  return healed;
}

// Takes the settings and also carries out cuts and releases, which change the connections. Called
// at the start of a pass, before Run gathers its pointers.
FaultRelay::Control FaultRelay::TakeControl() {
  Control control;
  if (TakeSettings(&control)) release_held_ = true;
  uint64_t cuts = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cuts = shared_.cut_generation;
  }
  if (cuts != cuts_seen_) {
    cuts_seen_ = cuts;
    connections_.clear();
  }
  // May have been set by the late TakeSettings of the previous pass, not just by the call above.
  if (release_held_) {
    release_held_ = false;
    const int64_t due = NowMs() + options_.delay_ms;
    for (auto& connection : connections_) {
      for (Pipe* pipe : {&connection->up, &connection->down}) {
        // Ends stalls begun by the plan; the manual ones end through the settings.
        pipe->stall_until = 0;
        pipe->ReleaseHeld(due);
      }
    }
  }
  return control;
}

// Each pass writes what is due, drops dead connections, waits in poll for sockets, the wake pipe
// or the nearest deadline, and then reads. Reading comes last, so new bytes go out in a later
// pass.
void FaultRelay::Run() {
  std::vector<pollfd> fds;
  std::vector<std::pair<Connection*, Pipe*>> readers;
  while (!stopping_) {
    Control control = TakeControl();
    int64_t now = NowMs();
    const bool manual_stall[2] = {control.stall_to_server, control.stall_to_client};
    int64_t wake_at = -1;
    // Keeps the earliest deadline; -1 means there is none.
    auto wake_by = [&wake_at](int64_t at) { wake_at = wake_at < 0 ? at : std::min(wake_at, at); };

    for (auto& connection : connections_) {
      for (Pipe* pipe : {&connection->up, &connection->down}) {
        if (pipe->held && pipe->held_until <= now) pipe->ReleaseHeld(now + options_.delay_ms);
        const bool stalled = manual_stall[Index(pipe->direction)] || pipe->stall_until > now;
        if (!WriteOut(pipe, now, stalled, control.rate[Index(pipe->direction)])) connection->dead = true;
        // Passes the end of one direction on once its queue is empty, while the other direction
        // may keep flowing.
        if (pipe->eof && pipe->out.empty() && !pipe->held && !pipe->shut) {
          shutdown(pipe->to, SHUT_WR);
          pipe->shut = true;
        }
        if (pipe->held) wake_by(pipe->held_until);
        if (pipe->stall_until > now) wake_by(pipe->stall_until);
        if (!stalled && !pipe->out.empty() && pipe->out.front().due_ms > now) wake_by(pipe->out.front().due_ms);
        if (pipe->rate_wake_ms != 0) wake_by(pipe->rate_wake_ms);
      }
      if (connection->up.shut && connection->down.shut) connection->dead = true;
    }
    // Must come before the lists below are filled, since they hold plain pointers to connections.
    connections_.remove_if([](const std::unique_ptr<Connection>& c) { return c->dead; });

    fds.clear();
    readers.clear();
    fds.push_back({wake_fds_[0], POLLIN, 0});
    fds.push_back({listen_fd_, POLLIN, 0});
    for (auto& connection : connections_) {
      for (Pipe* pipe : {&connection->up, &connection->down}) {
        short events = 0;
        if (!pipe->eof && pipe->queued < kMaxQueuedBytes) events |= POLLIN;
        const bool stalled = manual_stall[Index(pipe->direction)] || pipe->stall_until > now;
        // Due bytes left after the writes above, not for the rate: the
        // sink's buffer is full.
        if (!stalled && pipe->rate_wake_ms == 0 && !pipe->out.empty() && pipe->out.front().due_ms <= now) {
          // Wakes poll when the sink has room; the null entry makes the read loop skip it, and the
          // next pass does the writing.
          fds.push_back({pipe->to, POLLOUT, 0});
          readers.emplace_back(nullptr, nullptr);
        }
        if (events != 0) {
          fds.push_back({pipe->from, events, 0});
          readers.emplace_back(connection.get(), pipe);
        }
      }
    }
    // With now at 1000 and a deadline at 1040 poll waits 40 ms; without a deadline it waits until
    // something happens.
    const int timeout = wake_at < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, wake_at - now));
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      char drain[64];
      while (read(wake_fds_[0], drain, sizeof(drain)) > 0) {
      }
    }
    if (stopping_) break;
    if (fds[1].revents & POLLIN) Accept();
    // The settings again: bytes that came during the wait may have been
    // sent after a change the wait was woken for, and must meet it (a plan
    // set, then a message sent, must see the message's frames damaged).
    if (TakeSettings(&control)) release_held_ = true;
    now = NowMsRoundedUp();
    for (size_t i = 2; i < fds.size(); ++i) {
      // The first two entries of fds are the wake pipe and the listener, so fds[2] belongs to
      // readers[0].
      auto [connection, pipe] = readers[i - 2];
      // Reading one pipe may have killed the connection whose other pipe comes later in the list.
      if (connection == nullptr || fds[i].revents == 0 || connection->dead) continue;
      if (!ReadInto(connection, pipe, control, now)) connection->dead = true;
    }
  }
  connections_.clear();
}

void FaultRelay::Accept() {
  for (;;) {
    int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    Configure(client);
    int server = ConnectLoopback(options_.target_port);
    // Without a server the client is closed at once and not counted.
    if (server < 0) {
      close(client);
      continue;
    }
    connections_.push_back(std::make_unique<Connection>(client, server));
    Count(&Stats::connections);
  }
}

// Reads once and forwards each complete frame. False means the connection is to be dropped; the
// end of the source is no failure, because queued bytes still have to go out.
bool FaultRelay::ReadInto(Connection* connection, Pipe* pipe, const Control& control, int64_t now_ms) {
  char buffer[65536];
  ssize_t n = recv(pipe->from, buffer, sizeof(buffer), 0);
  if (n == 0) {
    pipe->eof = true;
    return true;
  }
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if (pipe->raw) {
    pipe->Enqueue(std::string(buffer, static_cast<size_t>(n)), now_ms + options_.delay_ms);
    return true;
  }
  pipe->in.append(buffer, static_cast<size_t>(n));
  while (pipe->in.size() - pipe->in_start >= 4 && !connection->dead) {
    const uint32_t length = ReadLength(pipe->in.data() + pipe->in_start);
    // The length includes its own four bytes, so less than 4 is impossible. From here on this pipe
    // passes bytes unframed, and the plan no longer touches them.
    if (length < 4 || length > kMaxFrameSize) {
      pipe->raw = true;
      pipe->Enqueue(pipe->in.substr(pipe->in_start), now_ms + options_.delay_ms);
      pipe->in.clear();
      pipe->in_start = 0;
      return true;
    }
    // With 10 bytes at hand and a length of 6, one frame goes on and 4 bytes stay; with a length
    // of 12 all wait for the next read.
    if (pipe->in.size() - pipe->in_start < length) break;
    std::string frame = pipe->in.substr(pipe->in_start, length);
    pipe->in_start += length;
    Forward(connection, pipe, std::move(frame), control, now_ms);
  }
  pipe->in.erase(0, pipe->in_start);
  pipe->in_start = 0;
  return !connection->dead;
}

// Applies the faults to one frame in a fixed order and queues what is left. The order is part of
// what a seed reproduces: moving a draw changes all that follow.
void FaultRelay::Forward(Connection* connection, Pipe* pipe, std::string frame, const Control& control,
                         int64_t now_ms) {
  Count(&Stats::frames);
  const int64_t due = now_ms + options_.delay_ms;
  std::optional<uint32_t>& next_length = next_length_[Index(pipe->direction)];
  // Outside the plan: neither its direction nor its limit applies.
  if (next_length) {
    WriteLength(*next_length, frame.data());
    next_length.reset();
    Count(&Stats::length_flips);
  }
  const FaultPlan& plan = control.plan;
  bool twice = false;
  if (plan.direction == Direction::kBoth || plan.direction == pipe->direction) {
    // Draws one fault. The chance is drawn past the plan's limit too, so
    // the generator's sequence does not depend on the limit.
    auto hit = [&](double chance, uint64_t Stats::*counter) {
      if (!Roll(chance) || (plan.limit != 0 && damaged_ >= plan.limit)) return false;
      // Counts over all connections and both directions. With a limit of 2 the third hit does
      // nothing; a limit of 0 means no limit.
      ++damaged_;
      Count(counter);
      return true;
    };
    if (hit(plan.cut, &Stats::cuts)) {
      // The frame is lost, along with everything still queued in both directions.
      connection->dead = true;
      return;
    }
    if (hit(plan.stall, &Stats::stalls)) pipe->stall_until = now_ms + plan.stall_ms;
    if (hit(plan.garbage, &Stats::garbage)) {
      // 33 to 160 random bytes, led by their own true length, so the receiver gets a well-framed
      // piece of nonsense ahead of the real frame.
      std::string junk(33 + rng_() % 128, '\0');
      for (char& c : junk) c = static_cast<char>(rng_());
      WriteLength(static_cast<uint32_t>(junk.size()), junk.data());
      pipe->Enqueue(std::move(junk), due);
    }
    if (frame.size() > 4 && hit(plan.bit_flip, &Stats::bit_flips)) {
      size_t span = frame.size() - 4;
      if (plan.flip_in_last_bytes != 0) span = std::min<size_t>(span, plan.flip_in_last_bytes);
      // Spares the length. In a frame of 100 bytes with flip_in_last_bytes = 16 the bit lies in
      // 672 to 799, that is in bytes 84 to 99.
      const size_t bit = (frame.size() - span) * 8 + rng_() % (span * 8);
      frame[bit / 8] = static_cast<char>(frame[bit / 8] ^ (1 << (bit % 8)));
    }
    if (hit(plan.length_flip, &Stats::length_flips)) {
      // One of the 32 bits of the length; the number of bytes sent stays the same.
      const size_t bit = rng_() % 32;
      frame[bit / 8] = static_cast<char>(frame[bit / 8] ^ (1 << (bit % 8)));
    }
    // One frame is held at a time. With A held and B next, B goes out first and A follows; if no
    // frame comes, Run releases A at held_until.
    if (!pipe->held && hit(plan.reorder, &Stats::reordered)) {
      pipe->held = std::move(frame);
      pipe->held_until = now_ms + kReorderHoldMs;
      return;
    }
    twice = hit(plan.duplicate, &Stats::duplicated);
  }
  // Queues a copy first, as the next line moves the frame away.
  if (twice) pipe->Enqueue(frame, due);
  pipe->Enqueue(std::move(frame), due);
  pipe->ReleaseHeld(due);
}

// Sends due chunks until the queue, the rate or the sink's buffer stops it. False means that the
// socket failed.
bool FaultRelay::WriteOut(Pipe* pipe, int64_t now_ms, bool stalled, uint32_t rate) {
  pipe->rate_wake_ms = 0;
  // The credit grows with the time since it was last counted, up to one
  // slice; a new rate starts from nothing.
  const int64_t slice = std::max<int64_t>(1, rate / 10) * 1000;
  // A slice is a tenth of a second's worth: at 1000 bytes per second 100 bytes, held as 100000
  // thousandths, and at least one byte for very low rates.
  if (rate != pipe->rate) {
    pipe->rate = rate;
    pipe->credit = 0;
    pipe->credit_at_ms = now_ms;
  }
  if (rate != 0) {
    // Milliseconds times bytes per second gives thousandths of a byte: 30 ms at 1000 add 30000, or
    // 30 bytes. The cap keeps an idle or stalled pipe from saving up a burst.
    pipe->credit = std::min(slice, pipe->credit + (now_ms - pipe->credit_at_ms) * rate);
    pipe->credit_at_ms = now_ms;
  }
  if (stalled) return true;
  while (!pipe->out.empty() && pipe->out.front().due_ms <= now_ms) {
    const std::string& bytes = pipe->out.front().bytes;
    size_t size = bytes.size() - pipe->out_offset;
    if (rate != 0) {
      const auto allowed = static_cast<size_t>(pipe->credit / 1000);
      // Less than one byte is allowed. At 1000 bytes per second with a credit of 400, 99600 are
      // missing for a slice, rounded up to 100 ms.
      if (allowed == 0) {
        // Woken once a whole slice is there (or a tenth of a second).
        pipe->rate_wake_ms = now_ms + (slice - pipe->credit + rate - 1) / rate;
        return true;
      }
      size = std::min(size, allowed);
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that would end
    // the process.
    ssize_t n = send(pipe->to, bytes.data() + pipe->out_offset, size, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (rate != 0) pipe->credit -= n * 1000;
    pipe->out_offset += static_cast<size_t>(n);
    // The rest stays at the front; Run then polls the sink before the next try.
    if (pipe->out_offset < bytes.size()) return true;
    pipe->queued -= bytes.size();
    pipe->out_offset = 0;
    pipe->out.pop_front();
  }
  return true;
}

}  // namespace nerova::testing
