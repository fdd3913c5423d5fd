// New messages to the app through the C++ interface beside the engine's own
// observer, in one run, with the ratio printed at the end:
//   Deliver10000/ours: 10,000 received one-to-one messages reported one by
//     one, as the engine reports them (each a copy the engine makes for its
//     observers), to the interface's engine observer, which queues them for
//     the main queue (messages reported while their closure is still the
//     newest task share it) and there converts each into the interface's
//     value just before its listener calls; the time runs until the main
//     queue has called the app's advanced listener for every message and the
//     listener has read each message's text.
//   Deliver10000/peer: the same messages reported the same way to an engine
//     observer that an app registers directly: it hands each message to the main
//     queue (the app's thread, where the interface delivers too) and reads
//     the same text there.
// Both drain the main queue by hand on the benchmark's thread after every
// 100 messages, as a main thread keeps up with a stream of messages (a queue
// left to grow to 10,000 closures measures the allocator's clean-up more than
// the delivery). Goal: ours at most 1.5 times the peer's time, conversions
// included.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "api/cpp/observer/v2kev_engine_observer.h"
#include "bench/support/ratio_reporter.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/model/element/text_element.h"
#include "nerova/V2KEVListener.h"
#include "platform/system/main_queue_poster.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kDrainEvery = 100;

std::vector<std::shared_ptr<im::Message>> MakeMessages() {
  std::vector<std::shared_ptr<im::Message>> messages;
  messages.reserve(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    message->sender_user_id = "bob";
    message->sender_tiny_id = 10002;
    message->receiver_user_id = "alice";
    message->is_message_sender = false;
    message->client_time = 1800000000 + i;
    message->server_time = 1800000000 + i;
    message->sequence = i + 1;
    message->random = 7 * i + 1;
    message->message_status = 2;
    message->sender_user_info.user_id = "bob";
    message->sender_user_info.nick_name = "Bob";
    message->sender_user_info.face_url = "https://example.invalid/bob.png";
    auto text = std::make_unique<im::TextElement>();
    text->content = "hello number " + std::to_string(i) + ", how are you today?";
    message->message_elements.push_back(std::move(text));
    messages.push_back(std::move(message));
  }
  return messages;
}

const std::vector<std::shared_ptr<im::Message>>& Messages() {
  static const auto* messages = new std::vector<std::shared_ptr<im::Message>>(MakeMessages());
  return *messages;
}

class AppListener : public V2KEVAdvancedMsgListener {
 public:
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    ++received;
    if (message.elemList.Size() > 0 && message.elemList[0]->elemType == V2KEV_ELEM_TYPE_TEXT) {
      bytes += static_cast<const V2KEVTextElem*>(message.elemList[0])->text.Size();
    }
  }
  size_t received = 0;
  size_t bytes = 0;
};

// What an app on the engine's own interface does: hop to its thread, read.
class AppEngineObserver : public im::IMMessageObserver {
 public:
  void OnReceiveNewMessages(const MessageList& messages) override {
    for (const auto& message : messages) {
      platform::MainQueuePoster::GetInstance()->PostTask([this, message] {
        ++received;
        if (!message->message_elements.empty()) {
          bytes += static_cast<const im::TextElement*>(message->message_elements[0].get())->content.size();
        }
      });
    }
  }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}
  size_t received = 0;
  size_t bytes = 0;
};

void DeliverOurs(benchmark::State& state) {
  const auto& messages = Messages();
  auto observer = std::make_shared<V2KEVEngineObserver>();
  AppListener listener;
  observer->AddAdvancedMsgListener(&listener);
  platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      observer->OnReceiveNewMessages({std::shared_ptr<im::Message>(messages[i]->Clone())});
      if ((i + 1) % kDrainEvery == 0) queue->RunUntilIdle();
    }
    queue->RunUntilIdle();
  }
  if (listener.received != static_cast<size_t>(kMessages) * state.iterations()) state.SkipWithError("lost messages");
  benchmark::DoNotOptimize(listener.bytes);
  observer->ClearListeners();
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void DeliverPeer(benchmark::State& state) {
  const auto& messages = Messages();
  auto observer = std::make_shared<AppEngineObserver>();
  platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      observer->OnReceiveNewMessages({std::shared_ptr<im::Message>(messages[i]->Clone())});
      if ((i + 1) % kDrainEvery == 0) queue->RunUntilIdle();
    }
    queue->RunUntilIdle();
  }
  if (observer->received != static_cast<size_t>(kMessages) * state.iterations()) state.SkipWithError("lost messages");
  benchmark::DoNotOptimize(observer->bytes);
  state.SetItemsProcessed(state.iterations() * kMessages);
}

}  // namespace

int main(int argc, char** argv) {
  platform::MainQueuePoster::GetInstance()->SetManualMode(true);
  Messages();
  for (auto [name, fn] : {std::pair{"Deliver10000/ours", &DeliverOurs}, std::pair{"Deliver10000/peer", &DeliverPeer}}) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  nerova::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  platform::MainQueuePoster::GetInstance()->SetManualMode(false);
  return 0;
}
