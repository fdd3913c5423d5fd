// FaultRelay: a TCP relay on 127.0.0.1 between client processes and the
// local test service that damages the stream on purpose, frame by frame.
//
// The long connection speaks length-prefixed frames: each starts with a
// big-endian u32 that counts the whole frame, itself included. The relay
// cuts each direction of each connection into such frames and, for every
// frame of a direction the fault plan covers, draws its faults from one
// pseudo-random generator seeded once (seed()), so a failing run can be
// repeated with the same seed:
//
//   duplicate     the frame is sent twice
//   reorder       the frame is held back and sent after the next one (or
//                 after kReorderHoldMs when no next one comes)
//   garbage       a frame of random bytes (with a valid length field) is
//                 sent before it
//   bit_flip      one bit after the length field is flipped
//   length_flip   one bit of the length field is flipped (the peer's
//                 framing is broken from there on)
//   cut           both sockets of the connection are closed instead
//   stall         the direction sends nothing for stall_ms
//
// Faults are switched on and lifted at run time: SetFaults, Heal (every
// fault off, stalls and held frames released at once), Stall, CutAll and
// CorruptNextLength (a one-shot length field, for a frame that announces
// more bytes than will ever come).
//
// Delay: every byte read is sent on no earlier than delay_ms after it was
// read, in both directions, whatever the faults; a round trip through the
// relay thus takes at least twice the delay. The delay stays on after Heal.
//
// Rate: a direction may be throttled to a number of bytes per second
// (SetRate, or the options), a slow link: its bytes go out in slices of a
// tenth of a second's worth, so that over any stretch of t seconds at most
// rate * t bytes go, plus one slice. Frames are cut wherever a slice ends,
// as on a real link. Like the delay, a rate is a property of the link and
// stays on after Heal; SetRate with 0 lifts it.
//
// A stream whose length field cannot be a frame (below 4 or above
// kMaxFrameSize) is passed on as raw bytes from there on, still delayed but
// no longer damaged, so the relay never breaks a stream by itself.
//
// Only the target on the loopback address is reached. Connections are
// served on the relay's own thread; every public method may be called from
// any thread.
#ifndef NEROVA_TESTING_FAULT_RELAY_FAULT_RELAY_H_
#define NEROVA_TESTING_FAULT_RELAY_FAULT_RELAY_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace nerova::testing {

class FaultRelay {
 public:
  // A direction of the stream.
  enum class Direction { kToServer, kToClient, kBoth };

  // The per-frame chances of each fault (0 to 1) and the directions they
  // apply to.
  struct FaultPlan {
    double duplicate = 0;
    double reorder = 0;
    double garbage = 0;
    double bit_flip = 0;
    double length_flip = 0;
    double cut = 0;
    double stall = 0;
    uint32_t stall_ms = 1000;
    // Non-zero: bit flips fall within the frame's last this many bytes (the
    // end of an enciphered body, whose check then fails) instead of
    // anywhere after the length field.
    uint32_t flip_in_last_bytes = 0;
    // Non-zero: the plan makes no more faults once it made this many (a
    // test that wants exactly one push lost sets 1).
    uint32_t limit = 0;
    Direction direction = Direction::kBoth;
  };

  struct Options {
    uint16_t target_port = 0;
    // 0: an ephemeral port.
    uint16_t listen_port = 0;
    // nullopt: SeedFromEnvironment().
    std::optional<uint64_t> seed;
    uint32_t delay_ms = 0;
    // Bytes per second of each direction; 0: as fast as the sockets go.
    uint32_t rate_to_server = 0;
    uint32_t rate_to_client = 0;
    FaultPlan faults;
  };

  // What the relay did so far.
  struct Stats {
    uint64_t connections = 0;
    uint64_t frames = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t garbage = 0;
    uint64_t bit_flips = 0;
    uint64_t length_flips = 0;
    uint64_t cuts = 0;
    uint64_t stalls = 0;
  };

  // Frames longer than this are not frames: see the file comment.
  static constexpr uint32_t kMaxFrameSize = 16u << 20;
  // The longest a frame held back for reordering waits for a next one.
  static constexpr uint32_t kReorderHoldMs = 200;
  // Bytes queued in one direction before the relay stops reading it.
  static constexpr size_t kMaxQueuedBytes = 8u << 20;

  // NEROVA_FAULT_SEED when set (decimal), otherwise a fresh random seed.
  static uint64_t SeedFromEnvironment();

  explicit FaultRelay(const Options& options);
  FaultRelay(const FaultRelay&) = delete;
  FaultRelay& operator=(const FaultRelay&) = delete;
  // Closes every connection and stops the thread.
  ~FaultRelay();

  // False when the listening socket could not be opened (error() says why).
  bool ok() const { return listen_fd_ >= 0; }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  uint64_t seed() const { return seed_; }

  void SetFaults(const FaultPlan& plan);
  // Every fault off, stalls lifted and held frames sent now. The delay stays.
  void Heal();
  // On: |direction| sends nothing until called again with off.
  void Stall(Direction direction, bool on);
  // Closes every open connection now (new ones are accepted).
  void CutAll();
  // The next frame in |direction| goes out with |length| in its length field.
  void CorruptNextLength(Direction direction, uint32_t length);
  // Throttles |direction| to |bytes_per_second| from now on (0: no limit).
  // Bytes already queued go out at the new rate.
  void SetRate(Direction direction, uint32_t bytes_per_second);
  Stats stats() const;

 private:
  struct Connection;
  struct Pipe;
  // The thread's copy of what the public methods set, taken each turn.
  struct Control {
    FaultPlan plan;
    bool stall_to_server = false;
    bool stall_to_client = false;
    // Bytes per second by direction (Index()); 0: no limit.
    uint32_t rate[2] = {0, 0};
  };

  void Run();
  void Accept();
  // Takes the settings and one-shot requests for this turn, and acts on
  // cuts and heals.
  Control TakeControl();
  // Copies the settings into |control| and takes the one-shot length
  // requests; true when a heal came since the last call.
  bool TakeSettings(Control* control);
  // Reads what |pipe|'s source has; false when the connection is to close.
  bool ReadInto(Connection* connection, Pipe* pipe, const Control& control, int64_t now_ms);
  void Forward(Connection* connection, Pipe* pipe, std::string frame, const Control& control, int64_t now_ms);
  // Writes what is due, within |rate| bytes per second (0: no limit); false
  // when the connection is to close. When the rate holds due bytes back,
  // the pipe's rate_wake_ms says when more may go.
  static bool WriteOut(Pipe* pipe, int64_t now_ms, bool stalled, uint32_t rate);
  bool Roll(double chance);
  void Count(uint64_t Stats::*counter);

  const Options options_;
  uint64_t seed_ = 0;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::string error_;

  mutable std::mutex mutex_;
  // What the public methods change, guarded by mutex_; the thread takes a
  // copy each turn.
  struct Shared {
    FaultPlan plan;
    uint64_t plan_generation = 0;
    bool stall_to_server = false;
    bool stall_to_client = false;
    uint64_t cut_generation = 0;
    uint64_t heal_generation = 0;
    std::optional<uint32_t> length_to_server;
    std::optional<uint32_t> length_to_client;
    uint32_t rate[2] = {0, 0};
    Stats stats;
  } shared_;

  // The thread's own state.
  std::mt19937_64 rng_;
  std::optional<uint32_t> next_length_[2];
  uint64_t cuts_seen_ = 0;
  uint64_t plans_seen_ = 0;
  // Frames damaged under the current plan (see FaultPlan::limit).
  uint64_t damaged_ = 0;
  uint64_t heals_seen_ = 0;
  // A heal seen whose held frames and stalls are yet to be let go.
  bool release_held_ = false;
  std::list<std::unique_ptr<Connection>> connections_;

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_FAULT_RELAY_FAULT_RELAY_H_
