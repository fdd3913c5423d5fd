#include "core/network/packet/packet_processor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/network/channel/channel.h"
#include "core/network/sso/sso_packet.h"
#include "tests/network/packet_processor_fixture.h"
#include "tests/network/sso_test_bytes.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using packet_processor_test::Answer;
using packet_processor_test::FakeMemoryChannel;
using packet_processor_test::kProcessorTinyId;
using packet_processor_test::PacketProcessorTest;
using packet_processor_test::RecordAnswer;
using sso_test::Bytes;
using sso_test::kD2Key;
using sso_test::ToBytes;

TEST_F(PacketProcessorTest, RequestIsWrittenAndMatchedBySequence) {
  auto channel = Connect();
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("im_open_msg.msg_send", &answer);
  ASSERT_FALSE(channel->written.empty());
  // One whole packet on the stream, its length field first.
  EXPECT_EQ(sso_test::ToBytes(sso_test::ToBuffer(channel->written)).size(),
            static_cast<size_t>(channel->written[2] << 8 | channel->written[3]));
  EXPECT_EQ(delegate_.enqueued, std::vector<std::string>{"im_open_msg.msg_send"});
  ASSERT_EQ(delegate_.sent_sizes.size(), 1u);

  sso_test::Response r;
  r.encrypt_type = 1;
  r.tiny_id_text = std::to_string(kProcessorTinyId);
  r.sequence = sequence;
  r.session_cookie = "cookie-1";
  r.body = {9, 9};
  r.d2_key = kD2Key;
  channel->Deliver(sso_test::BuildResponse(r));
  EXPECT_TRUE(answer.called);
  EXPECT_EQ(answer.code, 0);
  EXPECT_EQ(answer.body, (Bytes{9, 9}));
  EXPECT_EQ(delegate_.responses, 1);
  EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
  EXPECT_EQ(config_->GetSessionCookie(), "cookie-1");
  // The next request carries the stored cookie.
  Answer& second = NewAnswer();
  channel->written.clear();
  SendRequest("im_open_msg.msg_send", &second);
  const std::string stream(channel->written.begin(), channel->written.end());
  EXPECT_EQ(stream.find("cookie-1"), std::string::npos);  // enciphered (type 1)
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand("heartbeat.alive");
  channel->written.clear();
  processor_->Send(std::move(packet), SsoResponseCallback());
  env_.RunUntilIdle();
  const std::string clear(channel->written.begin(), channel->written.end());
  EXPECT_NE(clear.find("cookie-1"), std::string::npos);
}

TEST_F(PacketProcessorTest, FramingAcrossReads) {
  auto channel = Connect();
  Answer& a = NewAnswer();
  Answer& b = NewAnswer();
  const uint32_t sa = SendRequest("cmd.a", &a);
  const uint32_t sb = SendRequest("cmd.b", &b);
  // Two packets in one read.
  Bytes both = SessionResponse(sa, "cmd.a", {1});
  sso_test::PutBytes(&both, SessionResponse(sb, "cmd.b", {2}));
  channel->Deliver(both);
  EXPECT_EQ(a.body, Bytes{1});
  EXPECT_EQ(b.body, Bytes{2});

  // One packet over two reads, cut at every position (also inside the
  // length field), followed by the start of the next.
  for (size_t cut = 1; cut < 40; ++cut) {
    Answer& c = NewAnswer();
    Answer& d = NewAnswer();
    const uint32_t sc = SendRequest("cmd.c", &c);
    const uint32_t sd = SendRequest("cmd.d", &d);
    Bytes stream = SessionResponse(sc, "cmd.c", {3});
    sso_test::PutBytes(&stream, SessionResponse(sd, "cmd.d", {4}));
    channel->Deliver(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    EXPECT_FALSE(c.called) << cut;
    channel->Deliver(Bytes(stream.begin() + static_cast<long>(cut), stream.end() - 5));
    EXPECT_TRUE(c.called) << cut;
    EXPECT_FALSE(d.called) << cut;
    channel->Deliver(Bytes(stream.end() - 5, stream.end()));
    EXPECT_EQ(d.body, Bytes{4}) << cut;
  }
  EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
}

// A light "OS.Hello" reply to |sequence| with |extra_text|, written out from
// the light layout: 26 bytes plus the extra text.
Bytes HelloReply(uint32_t sequence, const std::string& extra_text) {
  Bytes reply;
  sso_test::PutU32(&reply, static_cast<uint32_t>(26 + extra_text.size()));
  sso_test::PutU32(&reply, 20210125);
  sso_test::PutU32(&reply, sequence);
  reply.push_back(9);
  sso_test::PutText(&reply, "OS.Hello");
  reply.push_back(static_cast<uint8_t>(extra_text.size() + 1));
  sso_test::PutText(&reply, extra_text);
  sso_test::PutU32(&reply, 0x7F000001);
  return reply;
}

TEST_F(PacketProcessorTest, RestOfALargePacketIsReadInPlace) {
  auto channel = Connect();
  ChannelDelegate* reader = channel->delegate();
  int size = 0;
  EXPECT_EQ(reader->GetReadBuffer(&size), nullptr);  // no packet begun
  for (uint8_t type : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(type);
    Answer& answer = NewAnswer();
    const uint32_t sequence = SendRequest("cmd.large", &answer);
    Bytes body(100000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
    const Bytes packet = SessionResponse(sequence, "cmd.large", body, 0, type);
    // The head comes through the channel's buffer, then the channel reads
    // into the processor's buffer for as long as it offers one.
    size_t at = 3;
    channel->Deliver(Bytes(packet.begin(), packet.begin() + at));
    EXPECT_EQ(reader->GetReadBuffer(&size), nullptr);  // length field incomplete
    channel->Deliver(Bytes(packet.begin() + at, packet.begin() + 500));
    at = 500;
    while (true) {
      scoped_refptr<net::IOBuffer> buffer = reader->GetReadBuffer(&size);
      if (buffer == nullptr) break;
      ASSERT_EQ(static_cast<size_t>(size), packet.size() - at);
      const size_t n = std::min<size_t>(size, 30000);
      std::memcpy(buffer->data(), packet.data() + at, n);
      reader->OnRead(buffer->data(), n);
      at += n;
    }
    // Fewer than 16 KiB missing: through the channel's buffer again.
    EXPECT_GT(packet.size() - at, 0u);
    EXPECT_LT(packet.size() - at, 16u * 1024);
    EXPECT_FALSE(answer.called);
    channel->Deliver(Bytes(packet.begin() + at, packet.end()));
    ASSERT_TRUE(answer.called);
    EXPECT_EQ(answer.body, body);
  }

  // A buffer handed out stays valid after the processor lets go of the
  // packet; its late bytes are then read as any others.
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("cmd.large", &answer);
  const Bytes packet = SessionResponse(sequence, "cmd.large", Bytes(50000, 1));
  channel->Deliver(Bytes(packet.begin(), packet.begin() + 100));
  scoped_refptr<net::IOBuffer> held = reader->GetReadBuffer(&size);
  ASSERT_NE(held, nullptr);
  processor_->Clear();
  std::memset(held->data(), 0, static_cast<size_t>(size));
  EXPECT_EQ(reader->GetReadBuffer(&size), nullptr);
}

TEST_F(PacketProcessorTest, LargeReceiveBufferIsReusedOnlyOnceNobodyHoldsIt) {
  auto channel = Connect();
  ChannelDelegate* reader = channel->delegate();
  // Receives a 100 KB answer to a new request, reading all but its first
  // 100 bytes in place; returns where the in-place bytes went.
  auto receive = [&](SsoResponseCallback callback, uint8_t fill) {
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand("cmd.large");
    const uint32_t sequence = packet->GetSequence();
    processor_->Send(std::move(packet), std::move(callback));
    env_.RunUntilIdle();
    const Bytes bytes = SessionResponse(sequence, "cmd.large", Bytes(100000, fill), 0, /*type=*/0);
    channel->Deliver(Bytes(bytes.begin(), bytes.begin() + 100));
    int size = 0;
    scoped_refptr<net::IOBuffer> buffer = reader->GetReadBuffer(&size);
    EXPECT_NE(buffer, nullptr);
    if (buffer == nullptr) return static_cast<const char*>(nullptr);
    std::memcpy(buffer->data(), bytes.data() + 100, static_cast<size_t>(size));
    reader->OnRead(buffer->data(), static_cast<size_t>(size));
    return static_cast<const char*>(buffer->data());
  };
  Answer& first = NewAnswer();
  const char* first_place = receive(RecordAnswer(&first), 1);
  ASSERT_TRUE(first.called);
  // The first body was dropped: the second packet goes where it was.
  Answer& second = NewAnswer();
  EXPECT_EQ(receive(RecordAnswer(&second), 2), first_place);
  EXPECT_EQ(second.body, Bytes(100000, 2));

  // A body that the caller keeps is not written over by the next packet.
  NQCopyOnWriteBuffer kept;
  const char* kept_place = receive(base::BindOnce([](NQCopyOnWriteBuffer* out, int32_t, const std::string&,
                                                     NQCopyOnWriteBuffer body) { *out = std::move(body); },
                                                  &kept),
                                   3);
  Answer& fourth = NewAnswer();
  EXPECT_NE(receive(RecordAnswer(&fourth), 4), kept_place);
  EXPECT_EQ(fourth.body, Bytes(100000, 4));
  EXPECT_EQ(ToBytes(kept), Bytes(100000, 3));
}

TEST_F(PacketProcessorTest, LightAndFullBoundary) {
  auto channel = Connect();
  // 32 bytes: a light packet, the ping reply. 33 bytes: read as a full
  // packet, which it is not, so it is dropped.
  for (const std::string extra : {"abcdef", "abcdefg"}) {
    Answer& hello = NewAnswer();
    auto packet = std::make_unique<SsoPacket>(true);
    packet->SetCommand("OS.Hello");
    const uint32_t sequence = packet->GetSequence();
    processor_->Send(std::move(packet), RecordAnswer(&hello));
    const Bytes reply = HelloReply(sequence, extra);
    channel->Deliver(reply);
    EXPECT_EQ(hello.called, reply.size() == 32) << reply.size();
  }
}

TEST_F(PacketProcessorTest, PushesOnlyFromTheCurrentSession) {
  auto channel = Connect();
  // Unknown sequence, code 0, deciphered with the D2 key: a push.
  channel->Deliver(SessionResponse(555, "ConfigPushSvc.PushReq", {7}));
  ASSERT_EQ(delegate_.pushes.size(), 1u);
  EXPECT_EQ(delegate_.pushes[0].command, "ConfigPushSvc.PushReq");
  EXPECT_EQ(delegate_.pushes[0].sequence, 555u);
  EXPECT_EQ(delegate_.pushes[0].body, Bytes{7});
  for (uint8_t type : {4, 5, 6}) channel->Deliver(SessionResponse(600 + type, "OverLoadPush.notify2", {type}));
  EXPECT_EQ(delegate_.pushes.size(), 4u);

  // In the clear, under the fixed key, or under another account: dropped.
  channel->Deliver(SessionResponse(556, "OverLoadPush.notify2", {1}, 0, 0));
  channel->Deliver(SessionResponse(557, "SSO.HelloPush", {1}, 0, 2));
  sso_test::Response other;
  other.encrypt_type = 1;
  other.tiny_id_text = "99999";
  other.sequence = 558;
  other.d2_key = "another key 1234";
  channel->Deliver(sso_test::BuildResponse(other));
  EXPECT_EQ(delegate_.pushes.size(), 4u);
}

TEST_F(PacketProcessorTest, ServerCodesOfUnmatchedPackets) {
  auto channel = Connect();
  channel->Deliver(SessionResponse(777, "x", {}, -10001));
  EXPECT_EQ(delegate_.sig_expired, 1);
  EXPECT_TRUE(delegate_.pushes.empty());
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("im_open_msg.msg_send", &answer);
  channel->Deliver(SessionResponse(sequence, "im_open_msg.msg_send", {}, -10114));
  EXPECT_EQ(answer.code, -10114);
  EXPECT_EQ(delegate_.overloads, 1);
}

TEST_F(PacketProcessorTest, DuplicateSequenceIsRefusedWithoutTouchingThePendingOne) {
  auto channel = Connect();
  Answer& first = NewAnswer();
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand("cmd.first");
  const uint32_t sequence = packet->GetSequence();
  processor_->Send(std::move(packet), RecordAnswer(&first));
  const size_t written = channel->written.size();

  Answer& duplicate = NewAnswer();
  auto again = std::make_unique<SsoPacket>();
  again->SetCommand("cmd.second");
  again->SetSequence(sequence);
  processor_->Send(std::move(again), RecordAnswer(&duplicate));
  EXPECT_EQ(duplicate.code, 6017);
  EXPECT_EQ(duplicate.message, "send duplicate packets");
  EXPECT_EQ(channel->written.size(), written);
  EXPECT_FALSE(first.called);
  channel->Deliver(SessionResponse(sequence, "cmd.first", {5}));
  EXPECT_EQ(first.body, Bytes{5});
}

TEST_F(PacketProcessorTest, PendingLimitWithoutConnectedChannel) {
  std::vector<Answer> answers(1002);
  for (size_t i = 0; i < 1001; ++i) SendRequest("cmd.queued", &answers[i]);
  // 1000 pending accepted the 1001st; with 1001 pending the next fails.
  EXPECT_FALSE(answers[1000].called);
  SendRequest("cmd.queued", &answers[1001]);
  EXPECT_EQ(answers[1001].code, 9507);
  EXPECT_EQ(processor_->pending_count_for_testing(), 1001u);

  // With a connected channel it is accepted with a warning.
  auto channel = Connect();
  Answer& accepted = NewAnswer();
  SendRequest("cmd.queued", &accepted);
  EXPECT_FALSE(accepted.called);
  EXPECT_EQ(processor_->pending_count_for_testing(), 1002u);

  // The channel is checked once per stretch above the limit; once it
  // reports a failure, the next request checks again.
  channel->connected = false;
  channel->delegate()->OnChannelError(9501, "closed");
  Answer& refused = NewAnswer();
  SendRequest("cmd.queued", &refused);
  EXPECT_EQ(refused.code, 9507);
  processor_.reset();
  EXPECT_EQ(answers[0].code, 7009);
}

TEST_F(PacketProcessorTest, SendSizeLimit) {
  auto probe = std::make_unique<SsoPacket>();
  probe->SetCommand("heartbeat.alive");
  probe->AddHeadFlags(8);
  probe->SetSessionCookie(config_->GetSessionCookie());
  NQCopyOnWriteBuffer packed;
  ASSERT_TRUE(probe->Pack(&packed));
  const size_t overhead = packed.size();

  for (size_t extra : {0, 1}) {
    Answer& answer = NewAnswer();
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand("heartbeat.alive");
    packet->SetBody(NQCopyOnWriteBuffer(1048576 - overhead + extra, 0));
    processor_->Send(std::move(packet), RecordAnswer(&answer));
    EXPECT_EQ(answer.called, extra == 1);
    if (extra == 1) {
      EXPECT_EQ(answer.code, 9522);
      EXPECT_EQ(answer.message, "sso packet size out of limit(1MB)");
    }
  }
  EXPECT_EQ(processor_->pending_count_for_testing(), 1u);
}

TEST_F(PacketProcessorTest, SingleAttemptTimeOutsByHowFarTheRequestGot) {
  struct Case {
    size_t budget;  // bytes the channel accepts; 0 = no channel
    int32_t status;
    int32_t code;
  };
  const Case cases[] = {{0, 2, 9519}, {0, 1, 9523}, {10, 2, 9521}, {10, 0, 9525}, {SIZE_MAX, 2, 9520},
                        {SIZE_MAX, 1, 9524}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetNetworkStatus(c.status);
    std::shared_ptr<FakeMemoryChannel> channel;
    if (c.budget != 0) {
      channel = Connect();
      channel->budget = c.budget;
    }
    Answer& answer = NewAnswer();
    SendRequest("cmd.other", &answer);
    env_.FastForwardBy(base::TimeDelta::FromMilliseconds(14999));
    EXPECT_FALSE(answer.called);
    env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
    processor_->SetChannel(nullptr);
  }
  EXPECT_EQ(delegate_.timeouts.size(), 6u);
}

TEST_F(PacketProcessorTest, RetryOfAPartlyWrittenRequestContinuesWhereItStopped) {
  auto channel = Connect();
  channel->budget = 20;
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("im_open_msg.msg_send", &answer);
  ASSERT_EQ(channel->written.size(), 20u);
  // 5 s time-out, 3 attempts: the first time-out restarts nothing.
  env_.FastForwardBy(base::TimeDelta::FromSeconds(5));
  EXPECT_FALSE(answer.called);
  EXPECT_EQ(delegate_.timeouts.size(), 1u);
  channel->budget = SIZE_MAX;
  channel->TryWrite();
  // The stream holds the packet exactly once, whole.
  const size_t length = sso_test::ToBytes(sso_test::ToBuffer(channel->written)).size();
  EXPECT_EQ(length, static_cast<size_t>(channel->written[0] << 24 | channel->written[1] << 16 |
                                        channel->written[2] << 8 | channel->written[3]));
  // The second time-out sends the now fully written request again, whole.
  env_.FastForwardBy(base::TimeDelta::FromSeconds(5));
  EXPECT_EQ(channel->written.size(), 2 * length);
  EXPECT_TRUE(std::equal(channel->written.begin(), channel->written.begin() + static_cast<long>(length),
                         channel->written.begin() + static_cast<long>(length)));
  channel->Deliver(SessionResponse(sequence, "im_open_msg.msg_send", {1}));
  EXPECT_EQ(answer.code, 0);
  env_.FastForwardBy(base::TimeDelta::FromSeconds(30));
  EXPECT_EQ(answer.calls, 1);
}

TEST_F(PacketProcessorTest, RetriesUpToTheMaxAndReportsIslands) {
  auto channel = Connect();
  Answer& answer = NewAnswer();
  SendRequest("velrun64.trans_emp_reg_online", &answer);
  const size_t length = channel->written.size();
  env_.FastForwardBy(base::TimeDelta::FromSeconds(20));
  EXPECT_EQ(channel->written.size(), 3 * length);
  EXPECT_EQ(delegate_.islands, 2);
  EXPECT_FALSE(answer.called);
  env_.FastForwardBy(base::TimeDelta::FromSeconds(10));
  EXPECT_EQ(answer.code, 9520);
  EXPECT_EQ(delegate_.islands, 3);
  EXPECT_EQ(channel->written.size(), 3 * length);
}

// The server's retry configuration is bounded: asked for 4,000,000,000
// attempts of 4,000,000,000 s each, a send whose answer is lost still
// fails after ten attempts of a minute, not when the connection drops.
TEST_F(PacketProcessorTest, ASendWhoseAnswerIsLostFailsWithinTheBoundedServerRetries) {
  config_->SetServerConfig(
      1, R"({"network_request_retry_config":"{\"retry_count\":4000000000,\"timeout\":4000000000}"})", 0);
  auto channel = Connect();
  Answer& answer = NewAnswer();
  SendRequest("im_open_msg.msg_send", &answer);
  const size_t length = channel->written.size();
  env_.FastForwardBy(base::TimeDelta::FromSeconds(599));
  EXPECT_EQ(channel->written.size(), 10 * length);
  EXPECT_FALSE(answer.called);
  env_.FastForwardBy(base::TimeDelta::FromSeconds(1));
  EXPECT_EQ(answer.code, 9520);
  config_->SetServerConfig(2, "{}", 0);
}

TEST_F(PacketProcessorTest, NewestStatusRequestDisplacesOlderOnReconnect) {
  Answer& older = NewAnswer();
  Answer& newer = NewAnswer();
  Answer& other = NewAnswer();
  SendRequest("im_open_status.stat_hello", &older);
  const uint32_t newest = SendRequest("im_open_status.stat_hello", &newer);
  SendRequest("cmd.other", &other);
  auto channel = Connect();
  EXPECT_EQ(older.code, 7009);
  EXPECT_EQ(older.message, "interupt by another newer request with the same command");
  EXPECT_FALSE(newer.called);
  EXPECT_EQ(delegate_.sent_sizes.size(), 2u);
  channel->Deliver(SessionResponse(newest, "im_open_status.stat_hello", {}));
  EXPECT_EQ(newer.code, 0);
}

TEST_F(PacketProcessorTest, ReconnectWritesPendingRequestsAgainFromTheStart) {
  auto first = Connect();
  first->budget = 10;
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("cmd.other", &answer);
  auto second = Connect();
  EXPECT_EQ(first->close_count, 1);
  EXPECT_EQ(first->delegate(), nullptr);
  const size_t length = second->written.size();
  ASSERT_GT(length, 10u);
  EXPECT_EQ(length, static_cast<size_t>(second->written[2] << 8 | second->written[3]));
  second->Deliver(SessionResponse(sequence, "cmd.other", {1}));
  EXPECT_EQ(answer.code, 0);
}

TEST_F(PacketProcessorTest, RequestWithoutCallbackIsDroppedOnceWritten) {
  auto channel = Connect();
  channel->budget = 10;
  SendRequest("cmd.fire_and_forget", nullptr);
  EXPECT_EQ(processor_->pending_count_for_testing(), 1u);
  channel->budget = SIZE_MAX;
  channel->TryWrite();
  EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
}

TEST_F(PacketProcessorTest, TicketChangeAndClearInterrupt) {
  auto channel = Connect();
  Answer& send = NewAnswer();
  Answer& hello = NewAnswer();
  Answer& exchange = NewAnswer();
  SendRequest("im_open_msg.msg_send", &send);
  SendRequest("VELRUN64.trans_emp", &exchange);
  processor_->SendHello(RecordAnswer(&hello));
  processor_->NotifyTicketChange();
  EXPECT_EQ(send.code, 7009);
  EXPECT_EQ(send.message, "send packet interrupt because of relogin, login ticket has changed");
  EXPECT_FALSE(hello.called);
  EXPECT_FALSE(exchange.called);

  // A cleared ticket (the session ended) cuts the same requests, and says so.
  Answer& after_logout = NewAnswer();
  SendRequest("im_open_msg.msg_send", &after_logout);
  processor_->NotifyTicketCleared();
  EXPECT_EQ(after_logout.code, 7009);
  EXPECT_EQ(after_logout.message, "send packet interrupt because the login ticket is cleared");
  EXPECT_FALSE(hello.called);
  EXPECT_FALSE(exchange.called);

  processor_->Clear();
  EXPECT_EQ(hello.code, 7009);
  EXPECT_EQ(exchange.message, "send packet interupt because of uninit");
  EXPECT_EQ(channel->close_count, 1);
  EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
  env_.FastForwardBy(base::TimeDelta::FromSeconds(60));
  EXPECT_EQ(send.calls + after_logout.calls + hello.calls + exchange.calls, 4);
}

TEST_F(PacketProcessorTest, OversizeOrImpossibleLengthBreaksTheStream) {
  for (uint32_t length : {3u * 1024 * 1024 + 1, 2u}) {
    auto channel = Connect();
    delegate_.send_errors.clear();
    delegate_.send_error_messages.clear();
    Bytes bytes;
    sso_test::PutU32(&bytes, length);
    bytes.resize(64, 0);
    channel->Deliver(bytes);
    EXPECT_EQ(delegate_.send_errors, std::vector<int32_t>{9522}) << length;
    // The receive limit is 3 MiB (sending is limited to 1 MiB).
    EXPECT_EQ(delegate_.send_error_messages, std::vector<std::string>{"sso packet size out of limit(3MB)"});
    // Nothing more of that stream is read.
    channel->Deliver(SessionResponse(1, "x", {}, -10001));
    EXPECT_EQ(delegate_.sig_expired, 0);
  }
}

// A length field damaged on the way announces bytes that never come (or
// swallows the packets after it): the stream is given up once the packet
// has had its time, instead of waiting until the link is found dead.
// A packet whose bytes stop coming for 10 s breaks the stream, whatever its
// length; one whose bytes keep coming is read to its end however long it
// takes (a large answer on a slow link).
TEST_F(PacketProcessorTest, APacketWhoseBytesStopBreaksTheStream) {
  const int64_t stall_ms = PacketProcessor::kPartialPacketStallSeconds * 1000;
  for (uint32_t length : {64u, 1024u * 1024u, 3u * 1024u * 1024u}) {
    SCOPED_TRACE(length);
    auto channel = Connect();
    delegate_.send_errors.clear();
    Bytes bytes;
    sso_test::PutU32(&bytes, length);
    bytes.resize(40, 0);
    channel->Deliver(bytes);
    env_.FastForwardBy(base::TimeDelta::FromMilliseconds(stall_ms - 1));
    EXPECT_TRUE(delegate_.send_errors.empty());
    env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1));
    EXPECT_EQ(delegate_.send_errors, std::vector<int32_t>{9522});
    // Nothing more of that stream is read.
    channel->Deliver(SessionResponse(1, "x", {}, -10001));
    EXPECT_EQ(delegate_.sig_expired, 0);
  }

  // An answer of 1 MiB at 8 KiB/s: 72 KiB every 9 s for over two
  // minutes, then the rest; it arrives whole. Its bytes then stop for 10 s
  // once more in the middle of the next packet, which breaks the stream.
  auto channel = Connect();
  delegate_.send_errors.clear();
  const Bytes large = SessionResponse(1, "x", Bytes(1024 * 1024, 7), -10001);
  size_t sent = 0;
  for (int i = 0; i < 14; ++i) {
    const size_t chunk = 72 * 1024;
    channel->Deliver(Bytes(large.begin() + sent, large.begin() + sent + chunk));
    sent += chunk;
    env_.FastForwardBy(base::TimeDelta::FromMilliseconds(stall_ms - 1000));
  }
  EXPECT_TRUE(delegate_.send_errors.empty());
  channel->Deliver(Bytes(large.begin() + sent, large.end()));
  EXPECT_EQ(delegate_.sig_expired, 1);
  channel->Deliver(Bytes(large.begin(), large.begin() + 100));
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(stall_ms - 1000));
  channel->Deliver(Bytes(large.begin() + 100, large.begin() + 200));
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(stall_ms - 1));
  EXPECT_TRUE(delegate_.send_errors.empty());
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1));
  EXPECT_EQ(delegate_.send_errors, std::vector<int32_t>{9522});

  // A packet that completes, or a stream that ends, leaves no deadline
  // behind.
  channel = Connect();
  delegate_.send_errors.clear();
  const Bytes answer = SessionResponse(1, "x", {}, -10001);
  channel->Deliver(Bytes(answer.begin(), answer.begin() + 10));
  env_.FastForwardBy(base::TimeDelta::FromSeconds(5));
  channel->Deliver(Bytes(answer.begin() + 10, answer.end()));
  EXPECT_EQ(delegate_.sig_expired, 2);
  channel->Deliver(Bytes(answer.begin(), answer.begin() + 10));
  Connect();
  env_.FastForwardBy(base::TimeDelta::FromSeconds(60));
  EXPECT_TRUE(delegate_.send_errors.empty());
}

// A packet that cannot be read and answers no request may have been a push:
// the delegate hears of it, so that what it carried can be fetched.
TEST_F(PacketProcessorTest, AnUnreadablePacketThatAnswersNothingIsReported) {
  auto channel = Connect();
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("cmd.other", &answer);
  Bytes junk;
  sso_test::PutU32(&junk, 64);
  junk.resize(64, 0x5a);
  channel->Deliver(junk);
  EXPECT_EQ(delegate_.undecodable, 1);
  EXPECT_FALSE(answer.called);
  // The stream goes on.
  channel->Deliver(SessionResponse(sequence, "cmd.other", {1, 2, 3}));
  EXPECT_TRUE(answer.called);
  EXPECT_EQ(delegate_.undecodable, 1);
}

TEST_F(PacketProcessorTest, AnswerThatDoesNotInflateFailsItsRequest) {
  auto channel = Connect();
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("cmd.other", &answer);
  sso_test::Response r;
  r.encrypt_type = 1;
  r.tiny_id_text = std::to_string(kProcessorTinyId);
  r.sequence = sequence;
  r.response_flags = 1;
  r.body = {1, 2, 3, 4};
  r.d2_key = kD2Key;
  channel->Deliver(sso_test::BuildResponse(r));
  EXPECT_EQ(answer.code, 9501);
  EXPECT_TRUE(answer.body.empty());
}

TEST_F(PacketProcessorTest, CallbackThatClearsStopsTheRead) {
  auto channel = Connect();
  Answer& second = NewAnswer();
  // The first answer's callback clears the processor.
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand("cmd.b");
  const uint32_t s2 = packet->GetSequence();
  processor_->Send(std::move(packet), base::BindOnce(
                                          [](PacketProcessor* p, int32_t, const std::string&, NQCopyOnWriteBuffer) {
                                            p->Clear();
                                          },
                                          processor_.get()));
  const uint32_t s3 = SendRequest("cmd.c", &second);
  Bytes stream = SessionResponse(s2, "cmd.b", {});
  sso_test::PutBytes(&stream, SessionResponse(s3, "cmd.c", {}));
  channel->Deliver(stream);
  // cmd.c was interrupted by the Clear, not answered by the rest of the read.
  EXPECT_EQ(second.code, 7009);
  EXPECT_EQ(second.calls, 1);
}

TEST_F(PacketProcessorTest, ABurstOfSendsGoesOutInOneWrite) {
  auto channel = Connect();
  const size_t before = channel->buffers_taken;
  constexpr int kCount = 100;
  std::vector<Answer> answers(kCount);
  for (int i = 0; i < kCount; ++i) {
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand("cmd.burst");
    packet->SetBody(sso_test::ToBuffer({static_cast<uint8_t>(i)}));
    processor_->Send(std::move(packet), RecordAnswer(&answers[i]));
  }
  // Nothing is written while the burst runs; then all of it at once.
  EXPECT_EQ(channel->buffers_taken, before);
  env_.RunUntilIdle();
  EXPECT_EQ(channel->buffers_taken, before + 1);
  Bytes rest = channel->written;
  int packets = 0;
  while (rest.size() >= 4) {
    const size_t length = static_cast<size_t>(rest[0] << 24 | rest[1] << 16 | rest[2] << 8 | rest[3]);
    ASSERT_LE(length, rest.size());
    rest.erase(rest.begin(), rest.begin() + static_cast<long>(length));
    ++packets;
  }
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(packets, kCount);
  processor_->Clear();  // the answers end before the processor does
}

TEST_F(PacketProcessorTest, ManyRequestsInFlightAreMatchedOutOfOrder) {
  auto channel = Connect();
  constexpr int kCount = 10000;
  std::vector<Answer> answers(kCount);
  std::vector<uint32_t> sequences;
  for (int i = 0; i < kCount; ++i) sequences.push_back(SendRequest("cmd.many", &answers[i], {static_cast<uint8_t>(i)}));
  EXPECT_EQ(channel->buffers_taken, kCount);
  Bytes stream;
  for (int i = kCount - 1; i >= 0; --i) {
    sso_test::PutBytes(&stream, SessionResponse(sequences[i], "cmd.many", {static_cast<uint8_t>(i)}, 0, 0));
  }
  channel->Deliver(stream);
  // A share of the answers is handled per turn; the loop runs the rest.
  env_.RunUntilIdle();
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(answers[i].body, Bytes{static_cast<uint8_t>(i)}) << i;
  EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
}

TEST_F(PacketProcessorTest, ReceivedPacketsAreHandledAShareAtATurn) {
  auto channel = Connect();
  const size_t share = PacketProcessor::kMaxPacketsPerTurn;
  // Pushes, undecodable frames and a packet cut across reads, in one stream.
  auto push = [](uint32_t sequence) {
    return SessionResponse(sequence, "test.push", {static_cast<uint8_t>(sequence)});
  };
  Bytes stream;
  for (uint32_t i = 1; i <= share + 10; ++i) sso_test::PutBytes(&stream, push(i));
  for (int i = 0; i < 100; ++i) sso_test::PutBytes(&stream, Bytes{0, 0, 0, 8, 1, 2, 3, 4});
  const Bytes last = push(999);
  sso_test::PutBytes(&stream, Bytes(last.begin(), last.begin() + 10));

  channel->Deliver(stream);
  EXPECT_EQ(delegate_.pushes.size(), share);
  EXPECT_TRUE(channel->paused);
  // Bytes of a read that was in flight at the pause queue behind the rest.
  channel->Deliver(Bytes(last.begin() + 10, last.end()));
  EXPECT_EQ(delegate_.pushes.size(), share);

  // Each turn handles one more share; reading resumes once all is handled.
  env_.RunUntilIdle();
  ASSERT_EQ(delegate_.pushes.size(), share + 11);
  for (uint32_t i = 0; i < share + 10; ++i) EXPECT_EQ(delegate_.pushes[i].sequence, i + 1);
  EXPECT_EQ(delegate_.pushes.back().sequence, 999u);
  EXPECT_FALSE(channel->paused);
  EXPECT_EQ(channel->pause_count, 2);

  // A new channel drops what the old stream left waiting.
  Bytes flood;
  for (uint32_t i = 1; i <= 2 * share; ++i) sso_test::PutBytes(&flood, push(i));
  channel->Deliver(flood);
  auto next = Connect();
  env_.RunUntilIdle();
  EXPECT_EQ(delegate_.pushes.size(), 2 * share + 11);
  next->Deliver(push(1000));
  EXPECT_EQ(delegate_.pushes.back().sequence, 1000u);
  EXPECT_FALSE(next->paused);
}

// The packets of a stream, cut by their length fields; empty when the
// stream does not end on a packet boundary.
std::vector<Bytes> CutPackets(const Bytes& stream) {
  std::vector<Bytes> packets;
  size_t position = 0;
  while (stream.size() - position >= 4) {
    const size_t length = static_cast<size_t>(stream[position]) << 24 | stream[position + 1] << 16 |
                          stream[position + 2] << 8 | stream[position + 3];
    if (length < 4 || position + length > stream.size()) return {};
    packets.emplace_back(stream.begin() + static_cast<long>(position),
                         stream.begin() + static_cast<long>(position + length));
    position += length;
  }
  return position == stream.size() ? packets : std::vector<Bytes>{};
}

TEST_F(PacketProcessorTest, WaitingRequestsAreBatchedAndSurviveTinyWrites) {
  constexpr int kCount = 50;
  std::vector<uint32_t> sequences;
  for (int i = 0; i < kCount; ++i) sequences.push_back(SendRequest("cmd.batch", &NewAnswer(), Bytes(i, 0x5A)));
  auto channel = std::make_shared<FakeMemoryChannel>();
  channel->budget = 0;
  processor_->SetChannel(channel);
  // 7 bytes per write: cuts fall inside and across requests.
  for (int round = 0; round < 10000 && delegate_.sent_sizes.size() < kCount; ++round) {
    channel->budget = 7;
    channel->TryWrite();
  }
  ASSERT_EQ(delegate_.sent_sizes.size(), static_cast<size_t>(kCount));
  EXPECT_LT(channel->buffers_taken, kCount);
  const std::vector<Bytes> packets = CutPackets(channel->written);
  ASSERT_EQ(packets.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(packets[i].size(), delegate_.sent_sizes[i]) << i;
  for (int i = 0; i < kCount; ++i) channel->Deliver(SessionResponse(sequences[i], "cmd.batch", {}));
  EXPECT_EQ(processor_->pending_count_for_testing(), 0u);
}

TEST_F(PacketProcessorTest, SendingFromOnPacketSentKeepsTheStreamWhole) {
  for (int i = 0; i < 3; ++i) SendRequest("cmd.first", &NewAnswer());
  int extra = 0;
  delegate_.on_sent = [&] {
    if (extra++ < 3) SendRequest("cmd.more", &NewAnswer());
  };
  auto channel = Connect();
  EXPECT_EQ(delegate_.sent_sizes.size(), 6u);
  EXPECT_EQ(CutPackets(channel->written).size(), 6u);
}

TEST_F(PacketProcessorTest, LargePlainBodyGoesOutOfTheCallersBufferAndKeepsTheStreamWhole) {
  SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
  ticket->user_id = "processor";
  ticket->tiny_id = kProcessorTinyId;
  ticket->d2_key = kD2Key;
  ticket->encrypt_type = 0;  // plain: the body is sent as the caller gave it
  config_->SetLoginUserTicket(ticket);
  Bytes large(100000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 13 + 1);
  auto ends_with_large = [&](const Bytes& packet) {
    return packet.size() > large.size() && std::equal(large.begin(), large.end(), packet.end() - large.size());
  };

  // Whole: heads, then the body, then what waited behind them.
  auto channel = Connect();
  channel->budget = 0;
  Answer& answer = NewAnswer();
  const uint32_t sequence = SendRequest("cmd.large", &answer, large);
  SendRequest("cmd.small", &NewAnswer());
  for (int round = 0; round < 1000 && delegate_.sent_sizes.size() < 2; ++round) {
    channel->budget = 4096;
    channel->TryWrite();
  }
  std::vector<Bytes> packets = CutPackets(channel->written);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_TRUE(ends_with_large(packets[0]));
  EXPECT_EQ(delegate_.sent_sizes[0], packets[0].size());
  channel->Deliver(SessionResponse(sequence, "cmd.large", {7}, 0, 0));
  EXPECT_EQ(answer.code, 0);

  // The request times out with part of its first buffer written, or with
  // part of the body apart: the rest of the packet still follows, and the
  // stream stays whole for the next one.
  for (size_t budget : {size_t{10}, SsoPacket::kBodyLeadSize + 5000}) {
    SCOPED_TRACE(budget);
    channel->written.clear();
    channel->budget = budget;
    Answer& late = NewAnswer();
    SendRequest("cmd.other", &late, large);
    env_.FastForwardBy(base::TimeDelta::FromSeconds(15));
    EXPECT_EQ(late.code, 9521);
    channel->budget = SIZE_MAX;
    channel->TryWrite();
    SendRequest("cmd.small", &NewAnswer());
    packets = CutPackets(channel->written);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_TRUE(ends_with_large(packets[0]));
  }
}

}  // namespace
