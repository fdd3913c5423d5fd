// The packet processor over real sockets on 127.0.0.1 against the test
// service, whose SSO codec is written apart from the client's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/channel/channel.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/net/ip_address.h"
#include "platform/net/ip_endpoint.h"
#include "testing/server/test_service.h"
#include "testing/support/null_packet_processor_delegate.h"
#include "testing/support/task_environment.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;

// Runs a PacketProcessor over a TCP channel against a TestService in the same process.
// StartWithType() starts the service, stores its login ticket in the process-wide SystemConfig,
// connects a channel and only then hands it to the processor. Echo() sends a "test.echo" request
// whose answer lands in a Reply through Into(), while pushes and stream errors land in the
// PushRecorder. Callbacks run while env_ runs the loop, so each test sends, runs until a condition
// holds and then compares.
class PushRecorder : public nerova::testing::NullPacketProcessorDelegate {
 public:
  void OnPacketSendError(const net::IPAddress&, int32_t code, const std::string&) override {
    errors.push_back(code);
  }
  void OnRecvPush(size_t, const std::string& command, uint32_t sequence, const NQCopyOnWriteBuffer& body) override {
    // Copies the bytes out, so a recorded push does not depend on the packet's buffer after this
    // call.
    pushes.push_back({command, sequence, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())});
  }
  struct Push {
    std::string command;
    uint32_t sequence;
    std::string body;
  };
  std::vector<int32_t> errors;
  std::vector<Push> pushes;
};

struct Reply {
  bool done = false;
  // Differs from the success code 0, so a request that was never answered fails the code checks.
  int32_t code = -1;
  std::string body;
};

// The callback holds a bare pointer: the Reply must stay at its address until it is answered or
// the processor is gone.
SsoResponseCallback Into(Reply* reply) {
  return base::BindOnce(
      [](Reply* r, int32_t code, const std::string&, NQCopyOnWriteBuffer body) {
        r->done = true;
        r->code = code;
        r->body.assign(reinterpret_cast<const char*>(body.cdata()), body.size());
      },
      reply);
}

class PacketProcessorLoopbackTest : public ::testing::Test {
 protected:
  // Starts a service whose user speaks |encrypt_type|, logs in as that
  // user and connects a processor to it.
  void StartWithType(uint32_t encrypt_type) {
    // Reports success without writing, so nothing stored in the config reaches a file through this
    // writer.
    config_->SetFileWriter([](const std::string&, std::string_view) { return true; });
    service_ = std::make_unique<TestService>();
    nerova::testing::TestUser user = service_->user();
    user.encrypt_type = encrypt_type;
    // The type is set before Start() and MakeLoginTicket(), so that service and ticket are made
    // for the same user.
    service_->SetUser(user);
    ASSERT_TRUE(service_->Start());
    service_->RegisterHandler("test.echo", [](const SsoRequest& request) {
      return std::optional<SsoAnswer>(SsoAnswer{0, "", request.body});
    });
    config_->SetLoginUserTicket(service_->MakeLoginTicket());
    processor_ = std::make_unique<PacketProcessor>();
    processor_->SetDelegate(&recorder_);
    ChannelPtr channel = ChannelFactory::GetInstance()->CreateChannel(false, true);
    // -1 means no result yet; the callback replaces it, with 0 for a connection.
    int32_t connect_code = -1;
    channel->Connect(net::IPEndPoint(net::IPAddress(127, 0, 0, 1), service_->sso_port()),
                     base::BindOnce([](int32_t* out, uint32_t, bool, int32_t code, const std::string&) { *out = code; },
                                    &connect_code));
    ASSERT_TRUE(env_.RunUntil([&] { return connect_code != -1; }));
    ASSERT_EQ(connect_code, 0);
    processor_->SetChannel(channel);
  }
  void TearDown() override {
    // The processor goes first, since its end still answers pending requests. The ticket must be
    // cleared because the config outlives the test. Tests that loop call this themselves and the
    // framework calls it again, so each step has to bear a second run.
    processor_.reset();
    config_->ClearLoginUserTicket();
    if (service_) service_->Stop();
  }

  // Replies that outlive the processor (whose end answers what is pending).
  Reply& NewReply() { return *replies_.emplace_back(std::make_unique<Reply>()); }

  void Echo(const std::string& body, Reply* reply) {
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand("test.echo");
    packet->SetBody(NQCopyOnWriteBuffer(body.data(), body.size()));
    processor_->Send(std::move(packet), Into(reply));
  }

  base::test::TaskEnvironment env_;
  SystemConfig* config_ = SystemConfig::GetInstance();
  PushRecorder recorder_;
  // Declared before processor_ and so destroyed after it. The pointers keep each Reply at its
  // address when the vector grows.
  std::vector<std::unique_ptr<Reply>> replies_;
  std::unique_ptr<TestService> service_;
  std::unique_ptr<PacketProcessor> processor_;
};

TEST_F(PacketProcessorLoopbackTest, EveryEncryptTypeSpeaksToTheService) {
  for (uint32_t type : {0u, 1u, 2u, 4u, 5u, 6u}) {
    SCOPED_TRACE(type);
    StartWithType(type);
    Reply reply;
    Echo("hello " + std::to_string(type), &reply);
    ASSERT_TRUE(env_.RunUntil([&] { return reply.done; }));
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.body, "hello " + std::to_string(type));
    // Ends this round's processor and service before the next round replaces them.
    TearDown();
  }
}

TEST_F(PacketProcessorLoopbackTest, ManyRequestsInFlightAreMatchedBySequence) {
  StartWithType(1);
  // Well above the 1000 pending requests past which a processor without a connected channel
  // refuses more; all are queued before the loop runs.
  constexpr int kCount = 3000;
  // Sized once, so the addresses given to the callbacks stay valid.
  std::vector<Reply> replies(kCount);
  for (int i = 0; i < kCount; ++i) Echo("request " + std::to_string(i), &replies[i]);
  // Failed requests leave the pending count too, hence the check of every code below.
  ASSERT_TRUE(env_.RunUntil([&] { return processor_->pending_count_for_testing() == 0; }));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(replies[i].code, 0) << i;
    ASSERT_EQ(replies[i].body, "request " + std::to_string(i)) << i;
  }
  EXPECT_EQ(service_->requests_for("test.echo"), static_cast<size_t>(kCount));
}

TEST_F(PacketProcessorLoopbackTest, LargeAnswersAmongSmallOnesArriveWhole) {
  // Large answers are read in place and, unenciphered, handed on inside the
  // received packet; the small ones around them share reads with them.
  for (uint32_t type : {0u, 1u}) {
    SCOPED_TRACE(type);
    StartWithType(type);
    std::vector<std::string> bodies;
    uint32_t seed = type + 3;
    // 900000 stays below the 1 MiB send limit, and 20000 is just above the 16 KiB from which the
    // rest of a packet is read in place.
    for (size_t size : {size_t{900000}, size_t{5}, size_t{70000}, size_t{20000}, size_t{1}, size_t{900000}}) {
      std::string body(size, '\0');
      // Unsigned arithmetic wraps, so the bytes are the same on every run; the shift skips the
      // generator's weak low bits.
      for (char& c : body) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
      bodies.push_back(std::move(body));
    }
    std::vector<Reply> replies(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) Echo(bodies[i], &replies[i]);
    ASSERT_TRUE(env_.RunUntil([&] { return processor_->pending_count_for_testing() == 0; }));
    for (size_t i = 0; i < bodies.size(); ++i) {
      EXPECT_EQ(replies[i].code, 0) << i;
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both bodies.
      EXPECT_TRUE(replies[i].body == bodies[i]) << i;
    }
    // One after another, where each request and answer may reuse the
    // buffers of the one before.
    for (size_t i = 0; i < 3; ++i) {
      // 600000 bytes of 'a', then 599000 of 'b', then 598000 of 'c': bytes left over from an
      // earlier round would show as a wrong letter.
      std::string body(600000 - i * 1000, static_cast<char>('a' + i));
      Reply reply;
      Echo(body, &reply);
      ASSERT_TRUE(env_.RunUntil([&] { return reply.done; }));
      EXPECT_EQ(reply.code, 0);
      EXPECT_TRUE(reply.body == body) << i;
    }
    TearDown();
  }
}

TEST_F(PacketProcessorLoopbackTest, PushesOfTheSessionReachTheDelegate) {
  StartWithType(4);
  const uint32_t sequence = service_->Push(TestService::kIPListPushCommand, "list");
  service_->PushHello("ping");
  // Both pushes travel on one stream, so they are checked by index in sending order.
  ASSERT_TRUE(env_.RunUntil([&] { return recorder_.pushes.size() == 2; }));
  EXPECT_EQ(recorder_.pushes[0].command, TestService::kIPListPushCommand);
  EXPECT_EQ(recorder_.pushes[0].sequence, sequence);
  EXPECT_EQ(recorder_.pushes[0].body, "list");
  EXPECT_EQ(recorder_.pushes[1].command, TestService::kHelloPushCommand);
  EXPECT_EQ(recorder_.pushes[1].body, "ping");
}

TEST_F(PacketProcessorLoopbackTest, CompressedAndOversizeAnswers) {
  StartWithType(1);
  service_->SetCompressAnswers(true);
  // Text that compresses well, but far less than 200 to 1.
  std::string big;
  // The letters run from 'a' to 'p', four bits of content in each byte, so the text shrinks to
  // roughly half.
  uint32_t seed = 7;
  while (big.size() < 200000) big += static_cast<char>('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 16);
  Reply& compressed = NewReply();
  Echo(big, &compressed);
  ASSERT_TRUE(env_.RunUntil([&] { return compressed.done; }));
  EXPECT_EQ(compressed.code, 0);
  EXPECT_EQ(compressed.body, big);

  service_->SetCompressAnswers(false);
  service_->SetOversizeAnswers(true);
  // This request is still pending when the test body returns and is answered in TearDown(), so a
  // local Reply would be gone by then.
  Reply& oversize = NewReply();
  Echo("small", &oversize);
  // The oversize length breaks the stream and is reported to the delegate, not to the request, so
  // waiting for the reply would not end here.
  ASSERT_TRUE(env_.RunUntil([&] { return !recorder_.errors.empty(); }));
  EXPECT_EQ(recorder_.errors.front(), 9522);
  EXPECT_FALSE(oversize.done);
}

}  // namespace
