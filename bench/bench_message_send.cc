// Sending a C2C text message through the engine (stamp, post, ID
// conversion, store as sending, encode, long connection, answer, row
// update, callback) beside a bare round trip of the same send request,
// encoded once beforehand, on the same long connection, over loopback to the
// local test service, in the same run. The service does the same work for
// both; the difference is the send road of the library. Both wait for the
// answer on the calling thread. The ratio printed at the end is send / bare
// round trip (the goal is at most 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "core/engine/im_engine.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/message/send/message_sender.h"
#include "core/model/element/text_element.h"
#include "core/model/server/server_address.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "platform/base/bind.h"
#include "platform/base/waitable_event.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/message_send/message_center_access.h"

namespace {

// Bob's tiny ID in the service's world.
uint64_t g_bob_tiny_id = 0;

// The process-wide engine, logged in as "alice" against the local test
// service (the long connection only ever talks to 127.0.0.1).
im::IMEngine* LoggedInEngine() {
  static im::IMEngine* engine = [] {
    MessageCenterAccess::Install();
    auto* service = new nerova::testing::TestService();
    service->Start();
    auto* login = new nerova::testing::LoginService(service, nerova::testing::kTestServerPrivateKeyHex);
    const nerova::testing::TestUser alice = login->AddUser("alice", "alice-sig");
    const nerova::testing::TestUser bob = login->AddUser("bob", "bob-sig");
    g_bob_tiny_id = bob.tiny_id;
    auto* ids = new nerova::testing::IDService(service);
    ids->AddUser("alice", alice.tiny_id);
    ids->AddUser("bob", bob.tiny_id);
    new nerova::testing::MessageService(service);
    auto* dir = new nerova::testing::TempDir();
    dir->RemoveAtExit();
    im::IMEngine* e = im::IMEngine::GetInstance();
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service->sso_port())};
    e->SetCustomServerInfo(custom);
    im::SDKConfig config;
    config.sdk_app_id = service->user().sdk_app_id;
    config.sdk_init_path = dir->Child("data");
    config.log_setting.log_file_path = dir->Child("log");
    config.log_setting.enable_console_log = false;
    config.network_info.network_status = 2;
    e->Init(config);
    base::WaitableEvent ready;
    e->Login("alice", "alice-sig", [&ready](int32_t, const std::string&) { ready.Signal(); });
    ready.Wait();
    return e;
  }();
  return engine;
}

std::unique_ptr<im::Message> TextToBob() {
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->receiver_user_id = "bob";
  auto text = std::make_unique<im::TextElement>();
  text->content = "hello bob, how are you today?";
  message->message_elements.push_back(std::move(text));
  return message;
}

void BM_SendC2CText(benchmark::State& state) {
  im::IMEngine* engine = LoggedInEngine();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  int failures = 0;
  for (auto _ : state) {
    engine->SendMessage(TextToBob(), nullptr,
                        [&](int32_t code, const std::string&, std::unique_ptr<im::Message>) {
                          if (code != 0) ++failures;
                          done.Signal();
                        });
    done.Wait();
  }
  if (failures != 0) state.SkipWithError("a send failed");
}

void BM_BareRequestRoundTrip(benchmark::State& state) {
  im::IMEngine* engine = LoggedInEngine();
  // The request the send road would write, stamped as it would stamp it.
  std::unique_ptr<im::Message> message = TextToBob();
  message->sender_user_id = "alice";
  message->receiver_tiny_id = g_bob_tiny_id;
  message->client_time = 1800000000;
  message->random = 7;
  message->sequence = 1;
  message->message_status = 1;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageSenderCodec().Encode(*message);
  if (body == nullptr) return state.SkipWithError("encode failed");
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  int failures = 0;
  for (auto _ : state) {
    // PostDelayedTask answers on the logic thread, where the long
    // connection is used.
    engine->PostDelayedTask(0, [&](int32_t, const std::string&) {
      auto packet = std::make_unique<SsoPacket>();
      packet->SetCommand(MessageSender::kC2CCommand);
      packet->SetBody(*body);
      LongConnection::GetInstance()->Send(
          std::move(packet), base::BindOnce(
                                 [](int* failures, base::WaitableEvent* done, int32_t code, const std::string&,
                                    im::basic::NQCopyOnWriteBuffer) {
                                   if (code != 0) ++*failures;
                                   done->Signal();
                                 },
                                 &failures, &done));
    });
    done.Wait();
  }
  if (failures != 0) state.SkipWithError("a request failed");
}

BENCHMARK(BM_SendC2CText)->Name("send_to_answer/ours")->UseRealTime();
BENCHMARK(BM_BareRequestRoundTrip)->Name("send_to_answer/peer")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nerova::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("goal for send_to_answer: at most 2 (send / bare round trip on the same connection)\n");
  return 0;
}
