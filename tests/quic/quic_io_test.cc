// The packet reader's burst limits, the writer's blocked writes and the
// alarm's task reuse, on a fake clock with a socket that always has a
// datagram ready.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/quic/io/quic_packet_reader.h"
#include "core/quic/io/quic_packet_writer.h"
#include "core/quic/io/quic_task_runner_alarm.h"
#include "platform/base/bind.h"
#include "platform/net/net_errors.h"
#include "testing/support/task_environment.h"

namespace {

// A socket with an endless supply of one-byte datagrams (or, when told, an
// error); everything else is inert.
class FloodSocket : public quic::QuicClientSocket {
 public:
  void Close() override {}
  int GetPeerAddress(net::IPEndPoint*) const override { return net::OK; }
  int GetLocalAddress(net::IPEndPoint*) const override { return net::OK; }
  int SetDoNotFragment() override { return net::ERR_NOT_IMPLEMENTED; }
  int Connect(const net::IPEndPoint&) override { return net::OK; }
  bool IsBoundToNetworks() const override { return false; }
  int GetWifiBindResult() const override { return 0; }
  int GetCellularBindResult() const override { return 0; }
  int Read(net::IOBuffer* buf, int, net::CompletionOnceCallback) override {
    ++reads;
    if (available == 0) return net::ERR_IO_PENDING;
    if (available > 0) --available;
    if (next_result <= 0) return next_result;
    buf->data()[0] = 'p';
    return 1;
  }
  int Write(net::IOBuffer*, int len, net::CompletionOnceCallback) override { return len; }
  int SetReceiveBufferSize(int32_t) override { return net::OK; }
  int SetSendBufferSize(int32_t) override { return net::OK; }

  int reads = 0;
  int next_result = 1;
  // Datagrams waiting before a read would block (-1: endless).
  int available = -1;
};

class CountingVisitor : public quic::QuicPacketReader::Visitor {
 public:
  void OnReadError(int result, const quic::QuicClientSocket*) override { errors.push_back(result); }
  bool OnPacket(const char*, size_t, const net::IPEndPoint&, const net::IPEndPoint&) override {
    ++packets;
    if (on_packet) on_packet();
    return packets < stop_after;
  }
  void OnReadBurstEnd() override { burst_ends.push_back(packets); }
  int packets = 0;
  int stop_after = 1000;
  // The packet count at each end of a burst.
  std::vector<int> burst_ends;
  std::vector<int> errors;
  std::function<void()> on_packet;
};

TEST(QuicPacketReaderTest, YieldsAfter32PacketsOr20Milliseconds) {
  base::test::TaskEnvironment env;
  FloodSocket socket;
  CountingVisitor visitor;
  quic::QuicPacketReader reader(&socket, env.GetMainThreadTaskRunner(), &visitor, 32, base::Milliseconds(20));
  visitor.stop_after = 40;
  reader.StartReading();
  EXPECT_EQ(visitor.packets, 32);
  EXPECT_EQ(env.GetPendingMainThreadTaskCount(), 1u);  // the 33rd waits in a task
  env.RunUntilIdle();
  EXPECT_EQ(visitor.packets, 40);

  // Time: a burst ends once 20 ms have passed since its first read.
  CountingVisitor slow;
  FloodSocket slow_socket;
  slow.on_packet = [&] { env.AdvanceClock(base::Milliseconds(8)); };
  quic::QuicPacketReader timed(&slow_socket, env.GetMainThreadTaskRunner(), &slow, 32, base::Milliseconds(20));
  timed.StartReading();
  EXPECT_EQ(slow.packets, 3);  // at 0, 8 and 16 ms; the read at 24 ms waits
}

TEST(QuicPacketReaderTest, ABurstEndsOnceWhenNoDatagramWaitsOrWhenTheReaderYields) {
  base::test::TaskEnvironment env;
  FloodSocket socket;
  socket.available = 5;
  CountingVisitor visitor;
  quic::QuicPacketReader reader(&socket, env.GetMainThreadTaskRunner(), &visitor, 32, base::Milliseconds(20));
  reader.StartReading();
  EXPECT_EQ(visitor.packets, 5);
  EXPECT_EQ(visitor.burst_ends, std::vector<int>{5});

  // A flood: each yield ends a burst, before the next burst's task runs.
  FloodSocket flood;
  CountingVisitor flooded;
  flooded.stop_after = 70;
  quic::QuicPacketReader busy(&flood, env.GetMainThreadTaskRunner(), &flooded, 32, base::Milliseconds(20));
  busy.StartReading();
  EXPECT_EQ(flooded.burst_ends, std::vector<int>{32});
  env.RunUntilIdle();
  EXPECT_EQ(flooded.packets, 70);
  // The next burst carries the datagram read before the yield and 32 more;
  // the reading stopped at the 70th (the connection closed): no end then.
  EXPECT_EQ(flooded.burst_ends, (std::vector<int>{32, 65}));
}

TEST(QuicPacketReaderTest, AnEmptyReadIsAClosedConnection) {
  base::test::TaskEnvironment env;
  FloodSocket socket;
  socket.next_result = 0;
  CountingVisitor visitor;
  quic::QuicPacketReader reader(&socket, env.GetMainThreadTaskRunner(), &visitor, 32, base::Milliseconds(20));
  reader.StartReading();
  EXPECT_EQ(visitor.errors, std::vector<int>{net::ERR_CONNECTION_CLOSED});
  EXPECT_EQ(visitor.packets, 0);
}

// A socket whose writes wait until the test completes them.
class BlockingSocket : public FloodSocket {
 public:
  int Write(net::IOBuffer* buf, int, net::CompletionOnceCallback callback) override {
    written = buf;
    pending = std::move(callback);
    return net::ERR_IO_PENDING;
  }
  scoped_refptr<net::IOBuffer> written;
  net::CompletionOnceCallback pending;
};

class UnblockDelegate : public quic::QuicPacketWriter::Delegate {
 public:
  int HandleWriteError(int error) override { return error; }
  void OnWriteError(int error) override { errors.push_back(error); }
  void OnWriteUnblocked() override { ++unblocked; }
  int unblocked = 0;
  std::vector<int> errors;
};

TEST(QuicPacketWriterTest, AWrittenBufferIsTheCallersOwnAndStaysWithTheSocketUntilABlockedWriteCompletes) {
  BlockingSocket socket;
  UnblockDelegate delegate;
  quic::QuicPacketWriter writer(&socket);
  writer.set_delegate(&delegate);
  auto batch = base::MakeRefCounted<net::IOBuffer>(64);
  std::memcpy(batch->data(), "packets", 7);

  const quic::WriteResult result = writer.WritePacketBuffer(batch, 7);
  EXPECT_EQ(result.status, quic::WriteStatus::kBlocked);
  EXPECT_TRUE(writer.IsWriteBlocked());
  // No copy: the socket sends the caller's buffer, which is not free to
  // fill again while the write waits.
  EXPECT_EQ(socket.written.get(), batch.get());
  socket.written = nullptr;
  EXPECT_FALSE(batch->HasOneRef());

  std::move(socket.pending).Run(7);
  EXPECT_FALSE(writer.IsWriteBlocked());
  EXPECT_EQ(delegate.unblocked, 1);
  EXPECT_TRUE(batch->HasOneRef());
  EXPECT_TRUE(delegate.errors.empty());
}

TEST(QuicTaskRunnerAlarmTest, ALaterDeadlineKeepsThePostedTaskAnEarlierOneReplacesIt) {
  base::test::TaskEnvironment env;
  int fired = 0;
  quic::QuicTaskRunnerAlarm alarm(env.GetMainThreadTaskRunner(), base::BindRepeating([](int* n) { ++*n; }, &fired));
  const base::TimeTicks start = env.NowTicks();
  alarm.Set(start + base::Milliseconds(100));
  alarm.Set(start + base::Milliseconds(300));
  EXPECT_EQ(alarm.posted_tasks(), 1);
  env.FastForwardBy(base::Milliseconds(100));
  EXPECT_EQ(fired, 0);  // ran early and re-armed itself for 300 ms
  env.FastForwardBy(base::Milliseconds(200));
  EXPECT_EQ(fired, 1);

  alarm.Set(env.NowTicks() + base::Milliseconds(300));
  alarm.Set(env.NowTicks() + base::Milliseconds(50));
  env.FastForwardBy(base::Milliseconds(50));
  EXPECT_EQ(fired, 2);
  env.FastForwardBy(base::Seconds(1));
  EXPECT_EQ(fired, 2);  // the replaced task does nothing

  alarm.Set(env.NowTicks() + base::Milliseconds(10));
  alarm.Cancel();
  env.FastForwardBy(base::Seconds(1));
  EXPECT_EQ(fired, 2);
}

}  // namespace
