// The read-state questions the interfaces ask for every message they hand
// to the app (IsMessageSelfRead, IsMessagePeerRead), against a full
// read-receipt cache of 500 conversations:
//   self_read/ours: C2CReadReceiptCache::IsMessageSelfRead (conversation key
//     from the message key, lock, lookup, access stamp, compare);
//   self_read/peer: the bare minimum for the same answer: a lock, one
//     std::map lookup by a prepared key and the compare.
// The ratio ours/peer is printed at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "core/conversation/receipt/c2c_read_receipt_cache.h"
#include "core/storage/notify/notify_center.h"

namespace {

constexpr int kConversations = 500;

std::string Peer(int i) { return "user_" + std::to_string(i); }

im::MessageKey KeyOf(int i) {
  im::MessageKey key;
  key.message_type = 1;
  key.is_message_sender = false;
  key.sender_user_id = Peer(i);
  key.server_time = 1000 + static_cast<uint64_t>(i % 7);
  return key;
}

void BM_SelfRead_ours(benchmark::State& state) {
  NotifyCenter bus;
  C2CReadReceiptCache cache(&bus);
  cache.Init({}, {}, {});
  std::vector<std::shared_ptr<im::Conversation>> conversations;
  for (int i = 0; i < kConversations; ++i) {
    auto conversation = std::make_shared<im::Conversation>();
    conversation->conversation_type = 1;
    conversation->user_id = Peer(i);
    conversation->c2c_read_timestamp = 1003;
    conversations.push_back(conversation);
  }
  cache.UpdateConversationList(conversations);
  std::vector<im::MessageKey> keys;
  for (int i = 0; i < kConversations; ++i) keys.push_back(KeyOf(i));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.IsMessageSelfRead(keys[i]));
    i = (i + 1) % keys.size();
  }
  cache.Uninit();
}

void BM_SelfRead_peer(benchmark::State& state) {
  std::mutex mutex;
  std::map<std::string, uint64_t> read_times;
  for (int i = 0; i < kConversations; ++i) read_times["1_" + Peer(i)] = 1003;
  std::vector<std::pair<std::string, uint64_t>> keys;
  for (int i = 0; i < kConversations; ++i) keys.emplace_back("1_" + Peer(i), KeyOf(i).server_time);
  size_t i = 0;
  for (auto _ : state) {
    bool read = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = read_times.find(keys[i].first);
      read = it != read_times.end() && keys[i].second <= it->second;
    }
    benchmark::DoNotOptimize(read);
    i = (i + 1) % keys.size();
  }
}

}  // namespace

BENCHMARK(BM_SelfRead_ours)->Name("self_read/ours");
BENCHMARK(BM_SelfRead_peer)->Name("self_read/peer");

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
