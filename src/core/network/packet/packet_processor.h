// PacketProcessor: the request engine of the long connection. It gives every
// outgoing SSO packet its place in a table of pending requests keyed by
// sequence, packs it, feeds the bytes to the current channel, times each
// request out and sends it again up to a per-command limit, cuts the
// received byte stream into packets, matches responses to requests by
// sequence, and hands on server pushes of the account's session.
//
// Writing: requests wait in a FIFO write queue; the channel asks for bytes
// (OnCanWrite) and reports what reached the socket (OnWriteComplete). A
// request whose bytes are partly on the stream always continues from where
// it stopped, so the framing of the stream is never broken; a new channel
// starts every request again from its first byte.
//
// Time-outs: one timer for the processor, armed at the earliest deadline of
// an index of (deadline, sequence); answers remove their index entry and
// leave the timer alone, so the cost per request does not grow with the
// number in flight. A request whose answer may be arriving is not timed out
// while bytes keep coming (see kMaxAnswerWaitSeconds).
//
// Reading: at most kMaxPacketsPerTurn received packets are handled per turn
// of the loop; the bytes after them wait, with the channel paused, for a
// posted task.
//
// Owned by LongConnection, which is also its delegate; the processor is the
// ChannelDelegate of its channel. Logic thread only: timers, channel calls,
// delegate calls and callbacks all run there. Every callback runs exactly
// once: with the answer, an error, or 7009 when the processor is cleared.
#ifndef NEROVA_CORE_NETWORK_PACKET_PACKET_PROCESSOR_H_
#define NEROVA_CORE_NETWORK_PACKET_PACKET_PROCESSOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/network/channel/channel.h"
#include "core/network/channel/channel_delegate.h"
#include "core/network/packet/pending_request.h"
#include "core/network/sso/sso_packet.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"

class PacketProcessorDelegate;

class PacketProcessor : public ChannelDelegate {
 public:
  // More pending requests than this fail with 9507 while no channel is
  // connected.
  static constexpr size_t kMaxPendingWithoutChannel = 1000;
  // Packed requests above this fail with 9522.
  static constexpr size_t kMaxSendPacketSize = 1024 * 1024;
  // Received packets (and unread bytes) above this break the stream (9522).
  static constexpr size_t kMaxReceiveSize = 3 * 1024 * 1024;
  // Received packets shorter than this are light packets.
  static constexpr size_t kMinFullPacketSize = 33;
  // Small requests waiting together are handed to the channel in one buffer
  // of up to this many bytes (one socket write instead of one each).
  static constexpr size_t kMaxWriteBatch = 64 * 1024;
  // A packet missing at least this many bytes has them read in place.
  static constexpr size_t kReadInPlaceSize = 16 * 1024;
  // Received packets handled in one turn of the loop. The bytes after them
  // wait for a later turn (a posted task), with the channel's reading
  // paused, so that a flood of small packets cannot keep the logic thread
  // from its other tasks.
  static constexpr size_t kMaxPacketsPerTurn = 64;
  // A received packet that is incomplete must keep coming: once no byte of
  // it has arrived for kPartialPacketStallSeconds, it is taken as a length
  // field that lies (bytes damaged on the way): the packets after it would
  // be swallowed into it, so the stream counts as broken (9522) and the
  // connection is made again instead of waiting for bytes that never come.
  // A large answer on a slow link, whose bytes keep arriving, is never cut,
  // however long it takes as a whole.
  static constexpr int64_t kPartialPacketStallSeconds = 10;
  // A request whose every byte went out is not timed out while a received
  // packet is being read and its bytes keep coming: its deadline moves to
  // kPartialPacketStallSeconds after the last bytes, as often as they come,
  // but never beyond this many seconds past the attempt's own deadline
  // (two minutes: half a megabyte at 4,000 bytes a second). On a slow link a
  // large answer takes longer than the time-out to arrive; cutting it there
  // (and sending the request again, or reconnecting after three such
  // time-outs) would only start it over. Which request a packet answers is
  // known only once the packet is whole (its sequence lies in the
  // enciphered head), so the packet being read counts for every request
  // waiting: when it is a push or another request's answer, the answer
  // comes behind it on the stream and is delayed as much.
  //
  // The stream must keep pace, though: at the rate its bytes have come
  // since they last paused (taken over kPartialPacketStallSeconds at
  // least), the whole packet being read must need no more than this bound.
  // A stream that trickles (a byte every few seconds, or a large packet far
  // too slowly to arrive within the bound) holds no request: each times out
  // at its own deadline, and three such time-outs make the connection again
  // as on a dead link. An answer that does not start keeps the time-out:
  // with no packet being read at the deadline (whole pushes before it change
  // nothing), the request times out then; one whose bytes stop times out
  // kPartialPacketStallSeconds after the last of them, when the stream is
  // given up as well; and packets that keep coming at pace, none of them its
  // answer, hold a request no longer than the bound.
  static constexpr int64_t kMaxAnswerWaitSeconds = 120;

  PacketProcessor();
  PacketProcessor(const PacketProcessor&) = delete;
  PacketProcessor& operator=(const PacketProcessor&) = delete;
  ~PacketProcessor() override;

  // Not owned; null clears it.
  void SetDelegate(PacketProcessorDelegate* delegate) { delegate_ = delegate; }
  // Works from now on with the task runner of the calling thread. The
  // process-wide connection is made wherever the engine is first reached,
  // which need not be the thread that later opens it; an idle processor is
  // bound again on each opening.
  void BindToCurrentThread();

  // Queues a request. Failures (duplicate sequence 6017, too many pending
  // without a channel 9507, pack failure 9501, too large 9522) run
  // |callback| at once.
  void Send(std::unique_ptr<SsoPacket> packet, SsoResponseCallback callback);
  // The connection ping: a light "OS.Hello" packet.
  void SendHello(SsoResponseCallback callback);
  // A connection completed (or null): the old channel is closed and
  // dropped; on a connected channel the pending requests are written again
  // in sequence order, except those displaced by a newer request of the
  // same status command (7009).
  void SetChannel(ChannelPtr channel);
  // Closes a connected channel without dropping it; requests stay pending.
  void CloseChannel();
  // The login ticket changed: every request but the ping and the ticket
  // exchange fails with 7009.
  void NotifyTicketChange();
  // The login ticket was cleared (the session ended: a logout, a kick-out,
  // a failed login): the same requests fail with 7009, under a text that
  // says so rather than speaking of a new login.
  void NotifyTicketCleared();
  // The long connection closes: the channel is closed and dropped and every
  // pending request fails with 7009.
  void Clear();

  // ChannelDelegate.
  scoped_refptr<net::IOBuffer> OnCanWrite(int* size) override;
  void OnWriteComplete(int bytes) override;
  scoped_refptr<net::IOBuffer> GetReadBuffer(int* size) override;
  void OnRead(const char* bytes, size_t length) override;
  void OnChannelError(int32_t code, const std::string& message) override;

  size_t pending_count_for_testing() const { return pending_.size(); }
  size_t write_queue_size_for_testing() const { return write_queue_.size(); }

 private:
  using RequestPtr = std::unique_ptr<PendingRequest>;
  // A request taken out of the table, with the answer its callback gets.
  struct Completion {
    RequestPtr request;
    int32_t code;
    std::string message;
  };

  base::TimeTicks Now() const;
  net::IPAddress ChannelAddress() const;
  // Fails every pending request but the ping and the ticket exchange with
  // 7009 and |message|; |log_text| begins each request's warning line.
  void InterruptForTicket(const char* log_text, const char* message);
  void QueueForWrite(PendingRequest* request);
  void SetDeadline(PendingRequest* request, base::TimeTicks deadline);
  // The deadline of a new attempt, and the bound of its wait for an answer.
  void SetAttemptDeadline(PendingRequest* request, base::TimeTicks deadline);
  // Removes the request from the table and the deadline index.
  using PendingMap = std::unordered_map<uint32_t, RequestPtr>;
  RequestPtr Take(PendingMap::iterator it);
  // The pending requests in the order they were sent (by request id; the
  // sequence numbers may wrap).
  std::vector<PendingRequest*> PendingInSendOrder() const;
  // Runs the callback of a request taken out of the table with an error.
  static void Complete(Completion completion);
  void ArmTimer();
  void OnTimer();
  // One time-out of |sequence|, the earliest entry of the deadline index.
  void OnSendTimeout(uint32_t sequence);
  // True when a received packet is being read (or waits in the backlog):
  // the answer of any request may be in it or behind it.
  bool ReadingPacket() const;
  // Moves the deadline of a request whose answer may be arriving (see
  // kMaxAnswerWaitSeconds); false when it times out now.
  bool DeferWhileAnswerArrives(PendingRequest* request, base::TimeTicks now);
  // True when the stream brings the packet being read fast enough for the
  // whole of it to arrive within kMaxAnswerWaitSeconds (see there), or
  // bytes wait in the backlog.
  bool PacketKeepsPace(base::TimeTicks now) const;
  // Handles one received packet; false when the stream must stop being read
  // (the processor went away or the channel changed).
  // |owner|, when given, holds |data|: the answer's body can stay in it.
  bool HandlePacket(const uint8_t* data, size_t size, const im::basic::NQCopyOnWriteBuffer* owner = nullptr);
  // Clears the incomplete packet kept between reads.
  void ResetReceiveState();
  // Keeps |buffer| in |spare| when it is large enough to be worth reusing.
  static void KeepSpare(im::basic::NQCopyOnWriteBuffer buffer, im::basic::NQCopyOnWriteBuffer* spare);
  // Handles the complete packets at the start of |data|, up to the turn's
  // share; returns the bytes consumed, or kStopReading when reading must
  // stop.
  static constexpr size_t kStopReading = static_cast<size_t>(-1);
  size_t SplitPackets(const uint8_t* data, size_t size);
  // Takes received bytes until the turn's share of packets is handled:
  // returns the bytes used (all of them, or fewer when the share is spent),
  // or kStopReading when reading must stop (the processor may be gone).
  size_t Consume(const uint8_t* data, size_t length);
  // True once the turn's share is handled (and the thread has a loop to
  // yield to; without one everything is handled at once).
  bool TurnSpent() const;
  // Pauses the channel and posts DrainBacklog for the bytes kept.
  void ScheduleDrain();
  void DrainBacklog(uint64_t epoch);
  void ResetBacklog();
  void BreakStream();
  // The stall deadline of the packet being read: breaks the stream when no
  // byte of it came for kPartialPacketStallSeconds, else waits for the rest
  // of that time from its last byte.
  void OnPartialPacketTimeout(uint64_t epoch);
  void StartPartialPacketTimer(base::TimeDelta delay);
  // Sends the queued requests once the current burst of tasks is done.
  void ScheduleWrite();
  void RunScheduledWrite();
  // Forgets the buffer in flight (its stream is gone).
  void ResetWriteState();
  // The next buffer: one request's bytes without copy, or several small
  // requests copied into one buffer.
  scoped_refptr<net::IOBuffer> NextWriteBuffer(int* size);

  PacketProcessorDelegate* delegate_ = nullptr;
  ChannelPtr channel_;
  scoped_refptr<base::SingleThreadTaskRunner> task_runner_;

  // By sequence. Hashed: with thousands in flight, a tree lookup per send,
  // write and answer misses the cache at every level.
  PendingMap pending_;
  uint64_t next_request_id_ = 1;
  // Sequences waiting to be written, oldest first; entries of requests that
  // are gone or already written are skipped.
  std::deque<uint32_t> write_queue_;
  // The buffer last handed to the channel, as the requests it carries in
  // order, each with the bytes the channel has not yet reported written.
  struct WriteSegment {
    uint32_t sequence;
    uint64_t request_id;
    size_t remaining;
  };
  std::vector<WriteSegment> in_flight_;
  size_t in_flight_next_ = 0;
  // The body of the request whose heads were handed out last (a body kept
  // apart): it follows them at once, even should the request end meanwhile,
  // so that the stream stays whole.
  im::basic::NQCopyOnWriteBuffer write_continuation_;

  std::set<std::pair<base::TimeTicks, uint32_t>> deadlines_;
  base::OneShotTimer timer_;
  base::TimeTicks timer_deadline_;
  // OnTimer is walking the index: no re-arming until it is done.
  bool in_timer_ = false;

  // A write of the queued requests is posted and not yet run.
  bool write_scheduled_ = false;
  // An incomplete packet kept between reads: its length field while fewer
  // than 4 bytes have come, then a buffer of the packet's whole length
  // (allocated once, at the packet's size) that the packet is read into and
  // that then carries its body on without another copy.
  std::array<uint8_t, 4> receive_length_field_{};
  im::basic::NQCopyOnWriteBuffer receive_packet_;
  size_t receive_filled_ = 0;
  // Runs while an incomplete packet (its length known) is being read; it is
  // not restarted at every read (a large packet comes in many), but looks
  // at the time of the packet's last bytes when it fires.
  base::OneShotTimer partial_packet_timer_;
  base::TimeTicks partial_packet_progress_;
  // When bytes last came on the stream.
  base::TimeTicks last_receive_time_;
  // The current run of received bytes (no gap of kPartialPacketStallSeconds
  // in it, all on the stream of |receive_run_epoch_|): when it began and
  // how many bytes it brought. Its pace decides whether a packet being read
  // holds the time-outs (see kMaxAnswerWaitSeconds).
  base::TimeTicks receive_run_started_;
  uint64_t receive_run_bytes_ = 0;
  uint64_t receive_run_epoch_ = 0;
  // The storages of the last large packet received and the last large
  // request answered, reused for the next ones of a similar size once
  // nobody else holds them (a caller may keep an answer's body, which lies
  // in the received packet): large buffers are not allocated anew, and
  // their pages faulted in again, for every packet.
  im::basic::NQCopyOnWriteBuffer receive_spare_;
  im::basic::NQCopyOnWriteBuffer pack_spare_;
  // Set after a framing error: nothing more is read from this stream.
  bool stream_broken_ = false;
  // Packets handled in the current turn, and the received bytes that wait
  // for the next one (DrainBacklog is posted while any wait).
  size_t packets_this_turn_ = 0;
  std::vector<uint8_t> backlog_;
  bool drain_scheduled_ = false;
  // Changes whenever the stream being read ends (new channel, close, clear),
  // so a read interrupted by a callback stops.
  uint64_t stream_epoch_ = 0;

  std::map<std::string, uint32_t> newest_sequence_;
  // Above the pending limit with a connected channel: the warning is logged
  // and the channel is not checked again until the count falls below the
  // limit or the channel changes or fails.
  bool over_limit_warned_ = false;

  base::WeakPtrFactory<PacketProcessor> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_PACKET_PACKET_PROCESSOR_H_
