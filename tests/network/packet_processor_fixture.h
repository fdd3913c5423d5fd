// The packet processor's test fixture: a processor with a logged-in
// ticket on a task environment with mock time, a channel that writes into
// memory and a delegate that records every call. Shared by the processor's
// test files.
#ifndef NEROVA_TESTS_NETWORK_PACKET_PROCESSOR_FIXTURE_H_
#define NEROVA_TESTS_NETWORK_PACKET_PROCESSOR_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/settings/network_info.h"
#include "core/network/channel/channel.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/packet/packet_processor_delegate.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "tests/network/sso_test_bytes.h"

namespace packet_processor_test {

using im::basic::NQCopyOnWriteBuffer;
using sso_test::Bytes;
using sso_test::kD2Key;
using sso_test::ToBytes;

// Goes into the ticket as a number and into each SessionResponse as text, so both name the same
// account.
inline constexpr uint64_t kProcessorTinyId = 20001;

// A channel that writes into memory. |budget| bytes can be written before
// the "socket" would block (unlimited by default); like a real channel it
// keeps a buffer until every byte of it is written.
class FakeMemoryChannel : public Channel {
 public:
  void SetDelegate(ChannelDelegate* delegate) override { delegate_ = delegate; }
  void Connect(const net::IPEndPoint&, ConnectCallback) override {}
  bool IsConnected() const override { return connected; }
  // Changes only the flag and the count: the delegate is not told, and a partly written buffer is
  // kept.
  void Close() override {
    connected = false;
    ++close_count;
  }
  // Pulls buffers from the delegate until it has none left or the budget is spent. With a budget
  // of 10 and a 25-byte buffer, 10 bytes are written and reported, the buffer stays with offset_
  // at 10, and a later call with more budget goes on from there.
  void TryWrite() override {
    ++try_write_count;
    // The budget is tested before a buffer is asked for, so a blocked channel takes nothing from
    // the delegate. Both conditions are read again after each callback, which may have changed
    // them.
    while (delegate_ != nullptr && budget > 0) {
      if (!buffer_) {
        int size = 0;
        buffer_ = delegate_->OnCanWrite(&size);
        offset_ = 0;
        if (!buffer_) return;
        ++buffers_taken;
      }
      const size_t n = std::min(budget, static_cast<size_t>(buffer_->size()) - offset_);
      written.insert(written.end(), buffer_->bytes() + offset_, buffer_->bytes() + offset_ + n);
      offset_ += n;
      budget -= n;
      // The buffer is dropped before the delegate hears of the write, so a TryWrite made from
      // inside OnWriteComplete asks for the next buffer instead of finding a finished one.
      if (offset_ == static_cast<size_t>(buffer_->size())) buffer_ = nullptr;
      delegate_->OnWriteComplete(static_cast<int>(n));
    }
  }
  // Identity is fixed: two channels from separate Connect() calls report the same id, address and
  // port.
  uint32_t GetChannelID() const override { return 7; }
  net::IPAddress GetServerAddress() const override { return net::IPAddress(127, 0, 0, 1); }
  uint16_t GetPort() const override { return 8000; }
  void SetSkipPing(bool) override {}
  // Counted only: the tests deliver by hand, also while paused, which is
  // what a read in flight at the pause does.
  void PauseReading() override {
    paused = true;
    ++pause_count;
  }
  void ResumeReading() override { paused = false; }

  ChannelDelegate* delegate() const { return delegate_; }
  // Hands over the bytes as one read, synchronously, so the effects of OnRead are visible on
  // return. A delegate must be set first.
  void Deliver(const Bytes& bytes) { delegate_->OnRead(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

  // Starts true because Connect() does nothing here and never runs its callback.
  bool connected = true;
  bool paused = false;
  int pause_count = 0;
  int close_count = 0;
  int try_write_count = 0;
  int buffers_taken = 0;
  // The largest size_t. It still counts down with each write; a test sets it low to stop a write
  // partway.
  size_t budget = static_cast<size_t>(-1);
  Bytes written;

 private:
  ChannelDelegate* delegate_ = nullptr;
  scoped_refptr<net::IOBuffer> buffer_;
  // How much of buffer_ is already in written; reset whenever a new buffer is taken.
  size_t offset_ = 0;
};

// Counts callbacks or appends their arguments in call order, so a test can check both how many
// came and what they carried.
class RecordingProcessorDelegate : public PacketProcessorDelegate {
 public:
  struct Push {
    std::string command;
    uint32_t sequence;
    Bytes body;
  };
  void OnPacketSendError(const net::IPAddress&, int32_t code, const std::string& message) override {
    send_errors.push_back(code);
    send_error_messages.push_back(message);
  }
  void OnPacketEnqueue(const std::string& command) override { enqueued.push_back(command); }
  void OnPacketSent(size_t size, int64_t) override {
    sent_sizes.push_back(size);
    // Runs after the size is recorded, so a hook sees this packet in sent_sizes and can act from
    // inside the processor's callback.
    if (on_sent) on_sent();
  }
  void OnPacketResponse(size_t, int64_t) override { ++responses; }
  void OnPacketTimeout(bool is_hello) override { timeouts.push_back(is_hello); }
  void NotifyUserSigExpired() override { ++sig_expired; }
  void OnSsoIsland(const net::IPAddress&) override { ++islands; }
  void OnServerOverload(const net::IPAddress&) override { ++overloads; }
  void OnUndecodablePacket() override { ++undecodable; }
  void OnRecvPush(size_t, const std::string& command, uint32_t sequence, const NQCopyOnWriteBuffer& body) override {
    pushes.push_back({command, sequence, ToBytes(body)});
  }

  std::vector<int32_t> send_errors;
  int undecodable = 0;
  std::vector<std::string> send_error_messages;
  std::vector<std::string> enqueued;
  std::vector<size_t> sent_sizes;
  int responses = 0;
  std::vector<bool> timeouts;
  int sig_expired = 0;
  int islands = 0;
  int overloads = 0;
  std::vector<Push> pushes;
  std::function<void()> on_sent;
};

// The outcome of one request. The code starts at -1 to tell an unanswered request from a success
// of 0, and calls exposes a callback run twice.
struct Answer {
  bool called = false;
  int calls = 0;
  int32_t code = -1;
  std::string message;
  Bytes body;
};

// Binds the bare pointer, so the Answer must stay in place until the callback has run or been
// dropped.
inline SsoResponseCallback RecordAnswer(Answer* answer) {
  return base::BindOnce(
      [](Answer* a, int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
        a->called = true;
        ++a->calls;
        a->code = code;
        a->message = message;
        a->body = ToBytes(body);
      },
      answer);
}

class PacketProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reports success without writing anything, and is installed before the settings below are
    // changed.
    config_->SetFileWriter([](const std::string&, std::string_view) { return true; });
    SetNetworkStatus(2);
    SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
    ticket->user_id = "processor";
    ticket->tiny_id = kProcessorTinyId;
    ticket->a2 = "A2";
    ticket->d2 = "D2";
    ticket->d2_key = kD2Key;
    ticket->encrypt_type = 1;
    config_->SetLoginUserTicket(ticket);
    processor_ = std::make_unique<PacketProcessor>();
    processor_->SetDelegate(&delegate_);
  }
  void TearDown() override {
    // The processor goes first, while the answers and the delegate its destruction may call still
    // exist. The ticket is cleared because the config is a process-wide instance that the next
    // test also uses.
    processor_.reset();
    config_->ClearLoginUserTicket();
  }

  void SetNetworkStatus(int32_t status) {
    im::NetworkInfo network;
    network.network_status = status;
    config_->SetNetworkInfo(network);
  }

  // The channel is usable at once, with no connect step. A second call gives the processor a new
  // channel, as a reconnect would; the test shares ownership and can still inspect the old one.
  std::shared_ptr<FakeMemoryChannel> Connect() {
    auto channel = std::make_shared<FakeMemoryChannel>();
    processor_->SetChannel(channel);
    return channel;
  }

  // Sends a full request of |command|; returns its sequence.
  uint32_t SendRequest(const std::string& command, Answer* answer, Bytes body = {1, 2, 3}) {
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand(command);
    packet->SetBody(sso_test::ToBuffer(body));
    // Read before the packet is moved into the processor; SessionResponse needs it to match an
    // answer to this request.
    const uint32_t sequence = packet->GetSequence();
    processor_->Send(std::move(packet), answer ? RecordAnswer(answer) : SsoResponseCallback());
    // The write of a burst of sends runs as a posted task.
    env_.RunUntilIdle();
    return sequence;
  }

  // A response of this account's session (type 1).
  static Bytes SessionResponse(uint32_t sequence, const std::string& command, Bytes body, int32_t code = 0,
                               uint8_t type = 1) {
    // The tiny id and key are those SetUp puts in the ticket, so the response belongs to the
    // logged-in session.
    sso_test::Response r;
    r.encrypt_type = type;
    r.tiny_id_text = std::to_string(kProcessorTinyId);
    r.sequence = sequence;
    r.error_code = code;
    r.command = command;
    r.body = std::move(body);
    r.d2_key = kD2Key;
    return sso_test::BuildResponse(r);
  }

  // Answers outlive the processor, whose destruction answers what is
  // still pending.
  Answer& NewAnswer() { return answers_.emplace_back(); }

  // Declared first and so destroyed last, after the members whose work runs on it.
  base::test::TaskEnvironment env_;
  SystemConfig* config_ = SystemConfig::GetInstance();
  RecordingProcessorDelegate delegate_;
  // A deque, since adding at its end leaves references to earlier answers valid; pending callbacks
  // hold pointers to them.
  std::deque<Answer> answers_;
  std::unique_ptr<PacketProcessor> processor_;
};

}  // namespace packet_processor_test

#endif  // NEROVA_TESTS_NETWORK_PACKET_PROCESSOR_FIXTURE_H_
