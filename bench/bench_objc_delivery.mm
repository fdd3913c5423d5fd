// Delivering received messages to the app, 10,000 C2C text messages in
// events of 10 (as multi-message pushes bring them), each iteration ending
// when the main queue (served by hand on this thread) is idle again:
//   deliver_10000/ours: KEVEngineObserver keeps the engine's copies of each
//     event (later events join the block already posted), and on the main
//     queue converts each message into Objective-C objects (the message
//     holder with its element, the sender, the texts) just before calling an
//     Objective-C listener that implements the simple and the advanced call;
//   deliver_10000/peer: the same events through the C++ interface's engine
//     observer (V2KEVEngineObserver), which converts each message into its
//     C++ value classes and calls a C++ simple and advanced listener reading
//     the same fields.
// The ratio ours/peer is printed at the end. Goal: at most 2x. Last measured
// on a shared 8-core machine (load average 2-5): single passes 1.55-1.73
// (six passes; ours 11.0-11.9 ms), medians of 9 interleaved repetitions
// 1.63 twice. The code before, measured alongside: 1.99-2.12 (ours 14.2-14.7
// ms), median 2.08; that was before the calls stopped holding the objects
// they send and the holders stopped sending messages to themselves, and
// 3.2-6.0 before the conversion moved to the main queue. Ours and the peer
// run one after the other, so a change of load between them moves the
// ratio (single passes up to 2.4 were seen under a load change); run in
// turns (--benchmark_repetitions=9 --benchmark_enable_random_interleaving)
// when the machine is busy.
// Its profile: most of what is left is the Objective-C runtime and GNUstep
// base: a method lookup for every message sent (about an eighth of the
// time, a quarter of it the app's own reads of the message), the atomic
// retain and release counts (about a tenth), and making and freeing nine
// objects a message (the holder, its ID, element list, text element and
// text, the public message, the sender's profile and its view, and the text
// element view the app asks for; each allocation asks the runtime whether
// the class has C++ members). The C++ listener reads values on the stack.
#import <Foundation/Foundation.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVEngineObserver.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/listener/V2KEVSimpleMsgListener.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "bench/support/cpp_message_delivery.h"
#include "bench/support/page_faults.h"
#include "bench/support/ratio_reporter.h"
#include "core/model/element/text_element.h"
#include "platform/system/main_queue_poster.h"

@interface CountingApp : NSObject <V2KEVSimpleMsgListener, V2KEVAdvancedMsgListener> {
 @public
  size_t texts;
  size_t messages;
  size_t bytes;
}
@end

@implementation CountingApp
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text {
  ++texts;
  bytes += [text length] + [[info userID] length];
}
- (void)onRecvNewMessage:(V2KEVMessage*)msg {
  ++messages;
  bytes += [[[msg textElem] text] length] + [[msg sender] length];
}
@end

namespace {

constexpr size_t kMessages = 10000;
constexpr size_t kPerEvent = 10;

std::vector<im::IMMessageObserver::MessageList> Events() {
  std::vector<im::IMMessageObserver::MessageList> events;
  for (size_t i = 0; i < kMessages; ++i) {
    if (i % kPerEvent == 0) events.emplace_back();
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    message->sender_user_id = "bob";
    message->receiver_user_id = "alice";
    message->sender_user_info.user_id = "bob";
    message->sender_user_info.nick_name = "Bob";
    message->is_message_sender = false;
    message->client_time = 1700000000 + i;
    message->server_time = 1700000000 + i;
    message->sequence = i + 1;
    message->random = i * 7 + 1;
    message->message_status = 2;
    auto text = std::make_unique<im::TextElement>();
    text->content = "message number " + std::to_string(i) + " from bob to alice";
    message->message_elements.push_back(std::move(text));
    events.back().push_back(std::move(message));
  }
  return events;
}

void BM_Deliver_ours(benchmark::State& state) {
  auto* queue = platform::MainQueuePoster::GetInstance();
  queue->SetManualMode(true);
  const auto events = Events();
  auto observer = std::make_shared<KEVEngineObserver>();
  CountingApp* app = [[CountingApp alloc] init];
  observer->AddSimpleMsgListener(app);
  observer->AddAdvancedMsgListener(app);
  queue->RunUntilIdle();
  nerova::bench::FaultCounter faults(state);
  for (auto _ : state) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    for (const auto& event : events) observer->OnReceiveNewMessages(event);
    queue->RunUntilIdle();
    [pool release];
  }
  if (app->messages != kMessages * state.iterations() || app->texts != app->messages) {
    state.SkipWithError("not every message reached the listener");
  }
  state.SetItemsProcessed(static_cast<int64_t>(app->messages));
  observer.reset();
  queue->RunUntilIdle();
  [app release];
}

void BM_Deliver_peer(benchmark::State& state) {
  auto* queue = platform::MainQueuePoster::GetInstance();
  queue->SetManualMode(true);
  const auto events = Events();
  CppMessageDelivery delivery;
  queue->RunUntilIdle();
  nerova::bench::FaultCounter faults(state);
  for (auto _ : state) {
    for (const auto& event : events) delivery.OnReceiveNewMessages(event);
    queue->RunUntilIdle();
  }
  if (delivery.messages() != kMessages * state.iterations() || delivery.texts() != delivery.messages()) {
    state.SkipWithError("not every message reached the listener");
  }
  state.SetItemsProcessed(static_cast<int64_t>(delivery.messages()));
}

BENCHMARK(BM_Deliver_ours)->Name("deliver_10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deliver_peer)->Name("deliver_10000/peer")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  int status = nerova::bench::RunWithRatios(argc, argv);
  [pool release];
  return status;
}
