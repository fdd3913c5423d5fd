// The conversation list's reads on an enciphered database (page cipher 4):
//   page_of_100: the first page of 100 through ConversationQuery (task,
//     thread hop to "db_thread" and back, rows made conversations as they
//     are stepped, the info supplement with providers that answer at once,
//     the page's log line, the copies handed out) beside the same
//     statement run directly on the same file through a store of its own,
//     every column of every row copied out. Goal: ours <= 1.5x the peer.
//   unread_total: the unread totals of three filters through
//     ConversationStorage beside one hand-written statement computing them.
//   burst_of_10000: 10,000 incoming messages over 500 conversations (half
//     C2C, half groups) announced as event 10004, through the notify handler,
//     the cache, the storage and the change notifier, until the app has been
//     told every conversation's newest message and the table holds it on
//     disk (a commit); the counters give the notifier's batches, the
//     conversations they carried and the fake-clock time until the list was
//     current (the batching delay). Beside it the same 10,000 row updates
//     run directly on the file in one committed transaction. Goal: ours <= 2x
//     the peer.
// The ratio ours/peer is printed at the end. Done so far for page_of_100:
// "db_thread" waits on a condition variable instead of in Asio's reactor (a
// post to it costs one futex wake); the last messages of the page's
// conversations without a stored key are asked for in one provider call;
// the row reader fetches each column from the statement once
// (sqlite3_column_value) and reads its type and value from it, and leaves
// empty key and content blobs undecoded; the conversations a read fills
// are made on the logic thread while the read before it runs (default
// conversations the storage keeps ready), so "db_thread" writes only the
// fields a row holds, and the reader asks for the next one's memory while
// it reads a row; their memory comes from a process-wide pool of blocks to
// which a freed conversation gives its block back, on whatever thread it is
// freed, so a page freed by the app and the next page read cost the heap
// nothing (the frees and their consolidation were most of the 15% of the
// logic thread's time that freeing a page took); the info supplement's last-message step keys a sorted
// vector of plain pointers instead of a map of shared ones.
// Before the last two of those (made ahead, the pool), on two cores of the
// 8-core development machine, five passes each: ours at 10,000 and 100,000
// conversations met the goal in two passes of five; after them in four.
// Latest figures (two cores, load 2-4, passes of 5 repetitions, medians):
// ours 113-202 us, the peer 106-180 us; ratios 1.06/1.00, 1.47/1.47,
// 0.81/0.90, 1.45/1.87, 1.18/0.91, 0.91/0.92 (10,000/100,000). The misses
// are passes where the peer runs fast (106-112 us) and ours does not.
// burst_of_10000 1.14-1.38 in three passes, within its goal.
// Where a page's time goes (ours, 10,000, clock readings at each step,
// thousands of pages, a quiet pass): posting the read 2 us; the wake-up of
// "db_thread" 14-16 us; the read there 76-80 us, of which stepping the
// statement about 48 and making the rows conversations 28-30 (16 columns,
// the group-ID set, writing memory made on the other core); the wake-up of
// the logic thread 15-20 us; then the logic thread about 40 us: the info
// supplement 17-19 (its first pass over the page, taking a shared
// reference to each conversation, 7-8, where a pass reading the same
// fields and counts without taking references costs 1.3-2), the cache
// overlay 2-3, the page's log line 2-3, and the app's callback dropping
// the page 10-14 (the conversations' destructors and the pool's lock, once
// per block). Sum 150-160 us against the peer's 106-112: the two wake-ups
// and the logic thread's share are the 1.4x.
// The spread: in some passes everything on "db_thread" runs 1.5x slower
// (the read 115-148 us, the rows 42-55) while the logic thread does not;
// the peer alone measured 150-177 us on one of the two cores and 201-211 on
// the other in the same minute, so it follows the core the thread lands
// on, not the code. What was tried and did not win (old and new builds
// alternating, clock readings per step): the shared count away from the
// lines "db_thread" writes, on a line of its own in the block, on a
// 128-byte pair of its own, or in a slot apart from the block (the
// supplement's first pass 5.4-10 us in every form, 6.4-10 before; without
// the row reader's prefetch of the next conversation 4-5.6 in one pass);
// prefetching the page's conversations on the logic thread when the answer
// arrives (costs 0.5-2.5 us, saves nothing); prefetching the next
// conversation for writing rather than reading in the row reader (the rows
// 30.5 us either way). The statement is the peer's own text, prepared once
// per connection and reset, and the page runs it alone; "db_thread" sleeps
// on a condition variable between tasks, so each hop is one futex wake.
// Answering a first page from the in-memory cache would save both hops,
// but the cache holds the 500 conversations used last, not the table's
// order: a page from it is right only if it knew every row's place under
// every change (sync, delete, pin, unread, group changes), so the read
// stays on the table.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/query/conversation_query.h"
#include "core/conversation/store/conversation_sql.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/engine/util/module_util.h"
#include "core/message/codec/message_key_codec.h"
#include "core/storage/config/user_config.h"
#include "core/storage/config/user_config_main_database.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "core/storage/sqlite/sqlite_row.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/bind.h"
#include "testing/support/null_conversation_observer.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr uint32_t kAppID = 1400000000;
constexpr char kUser[] = "bench";

// Providers that answer at once with nothing, as the engine's stand-ins do.
class ImmediateProviders : public BriefUserInfoProvider, public BriefGroupInfoProvider, public MessageProvider {
 public:
  void GetUsersBriefInfo(const std::vector<std::string>&, bool, BriefUserInfoCallback cb) override {
    std::move(cb).Run(0, "OK", {});
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>&) override { return {}; }
  void FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback cb) override {
    std::move(cb).Run(0, "OK", {});
  }
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>&) override { return {}; }
  void GetBriefGroupInfo(const std::vector<std::string>&, BriefGroupInfoCallback cb) override {
    std::move(cb).Run(0, "OK", {});
  }
  bool IsJoinedGroup(const std::string&) override { return true; }
  void SendMessage(std::unique_ptr<im::Message>, OwnedMessageCallback) override {}
  void ModifyMessage(std::unique_ptr<im::Message>, OwnedMessageCallback) override {}
  void GetC2CLastMessage(const std::string&, SharedMessageCallback cb) override { std::move(cb).Run(0, "OK", nullptr); }
  void GetGroupLastMessage(const std::string&, SharedMessageCallback cb) override {
    std::move(cb).Run(0, "OK", nullptr);
  }
  void GetLocalMessageList(const std::vector<im::MessageKey>&, LocalMessageListCallback cb) override {
    std::move(cb).Run(0, "OK", {});
  }
  void GetLastMessageList(const std::vector<im::ConversationKey>&, LastMessageListCallback cb) override {
    std::move(cb).Run(0, "OK", {});
  }
};

class NoCache : public ConversationQueryCacheDelegate {
 public:
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> GetCachedConversationList(
      const std::vector<im::ConversationKey>&) override {
    return {};
  }
};

// One user's databases holding |count| conversations, and the components
// over them. Built once per size, kept for the process.
struct World {
  explicit World(int count) {
    auto env = std::make_shared<DefaultDatabaseEnvironment>();
    env->SetEncryption({4, ""});
    database = std::make_unique<Database>(env);
    bool opened = false;
    database->Init(dir.path(), kAppID, kUser,
                   base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &opened));
    tasks.RunUntil([&] { return opened; }, base::TimeDelta::FromSeconds(60));
    user_config_database = std::make_unique<UserConfigMainDatabase>(database.get());
    user_config.SetDatabase(user_config_database.get());
    storage = std::make_shared<ConversationStorage>(database.get(), &user_config);
    storage->Init();
    std::vector<std::shared_ptr<im::Conversation>> rows;
    for (int i = 1; i <= count; ++i) {
      auto c = std::make_shared<im::Conversation>();
      c->SetConversationKey(im::ConversationKey(i % 4 == 0 ? 2 : 1, "peer_" + std::to_string(i)));
      c->active_time = static_cast<uint64_t>(i) | (i % 100 == 0 ? im::Conversation::kPlaceHeadBit : 0);
      c->unread_message_count = static_cast<uint64_t>(i % 5);
      c->mark_value = i % 7 == 0 ? 1 : 0;
      if (i % 3 == 0) c->conversation_group_ids = {static_cast<uint64_t>(i % 10)};
      rows.push_back(std::move(c));
    }
    storage->InsertConversationList(rows, true);
    Drain();
    Commit();
    supplement = std::make_shared<ConversationInfoSupplement>(&bus);
    supplement->SetBriefUserInfoProvider(&providers);
    supplement->SetBriefGroupInfoProvider(&providers);
    supplement->SetMessageProvider(&providers);
    query = std::make_unique<ConversationQuery>();
    query->SetDelegate(&no_cache);
    query->SetConversationInfoSupplement(supplement);
    query->SetConversationStorage(storage);
    // The peer reads the same file through a store of its own.
    direct.SetEncryption({4, ""});
    direct.Open(Database::UserDirectory(dir.path(), kAppID, kUser) + "im_pro.db", kAppID, kUser, nullptr, false);
  }

  void Drain() {
    bool done = false;
    storage->GetPinConversationList(base::BindOnce(
        [](bool* done, int32_t, const std::string&, std::vector<std::shared_ptr<im::Conversation>>) { *done = true; },
        &done));
    tasks.RunUntil([&] { return done; }, base::TimeDelta::FromSeconds(120));
  }

  // The rows on disk, so that the peer's own connection reads all of them.
  void Commit() {
    bool done = false;
    database->Commit(false, base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    tasks.RunUntil([&] { return done; }, base::TimeDelta::FromSeconds(120));
  }

  static World* Get(int count) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& world = worlds[count];
    if (!world) world = std::make_unique<World>(count);
    return world.get();
  }

  base::test::TaskEnvironment tasks;
  nerova::testing::TempDir dir;
  std::unique_ptr<Database> database;
  std::unique_ptr<UserConfigMainDatabase> user_config_database;
  UserConfig user_config;
  std::shared_ptr<ConversationStorage> storage;
  NotifyCenter bus;
  ImmediateProviders providers;
  NoCache no_cache;
  std::shared_ptr<ConversationInfoSupplement> supplement;
  std::unique_ptr<ConversationQuery> query;
  SqliteStore direct;
};

im::ConversationListFilter FirstPage() {
  im::ConversationListFilter filter;
  filter.count = 100;
  return filter;
}

// A column's value as the peer keeps it: every column of every row is
// copied out of SQLite, as a list read must.
using Column = std::variant<std::monostate, uint64_t, std::string, std::vector<uint8_t>>;

std::vector<Column> CopyRow(const SqliteRow& row) {
  std::vector<Column> columns(static_cast<size_t>(row.ColumnCount()));
  for (int i = 0; i < row.ColumnCount(); ++i) {
    Column& column = columns[static_cast<size_t>(i)];
    if (auto v = row.Integer(i)) {
      column = *v;
    } else if (auto text = row.Text(i)) {
      column = std::string(*text);
    } else if (auto blob = row.Blob(i)) {
      column = std::vector<uint8_t>(blob->begin(), blob->end());
    }
  }
  return columns;
}

void BM_Page_ours(benchmark::State& state) {
  World* world = World::Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t listed = 0;
    bool done = false;
    world->query->GetConversationList(
        FirstPage(), base::BindOnce(
                         [](size_t* listed, bool* done, int32_t, const std::string&,
                            std::vector<std::shared_ptr<im::Conversation>> list, uint64_t, bool) {
                           *listed = list.size();
                           *done = true;
                         },
                         &listed, &done));
    world->tasks.RunUntil([&] { return done; });
    if (listed != 100) state.SkipWithError("short page");
  }
}

void BM_Page_peer(benchmark::State& state) {
  World* world = World::Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DatabaseStatement statement = ConversationSql::SelectByFilter(FirstPage());
    std::vector<std::vector<Column>> rows;
    world->direct.Read(statement.sql, statement.values, [&rows](const SqliteRow& row) { rows.push_back(CopyRow(row)); });
    if (rows.size() != 100) state.SkipWithError("short page");
  }
}

std::set<im::ConversationListFilter> UnreadFilters() {
  im::ConversationListFilter all;
  im::ConversationListFilter c2c;
  c2c.conversation_type = 1;
  im::ConversationListFilter marked_in_group;
  marked_in_group.mark_type = 1;
  marked_in_group.conversation_group_id = 3;
  return {all, c2c, marked_in_group};
}

void BM_Unread_ours(benchmark::State& state) {
  World* world = World::Get(static_cast<int>(state.range(0)));
  const std::set<im::ConversationListFilter> filters = UnreadFilters();
  for (auto _ : state) {
    bool done = false;
    uint64_t total = 0;
    world->storage->GetUnreadMessageCount(
        filters, {}, {},
        base::BindOnce(
            [](bool* done, uint64_t* total, int32_t, const std::string&, const ConversationStorage::UnreadTotals& t) {
              *total = t.begin()->second;
              *done = true;
            },
            &done, &total));
    world->tasks.RunUntil([&] { return done; });
    benchmark::DoNotOptimize(total);
  }
}

void BM_Unread_peer(benchmark::State& state) {
  World* world = World::Get(static_cast<int>(state.range(0)));
  const std::string sql =
      "select sum(msg_unread), sum(case when type=1 then msg_unread else 0 end), "
      "sum(case when (mark&1)!=0 and group_ids like '%|3|%' then msg_unread else 0 end) "
      "from session where msg_unread>0 and (flag&5)==0;";
  for (auto _ : state) {
    base::Value rows;
    world->direct.AdvanceSelect(sql, base::Value(base::Value::Type::LIST), &rows);
    benchmark::DoNotOptimize(rows);
  }
}

// ---- burst_of_10000 ----

constexpr int kBurstConversations = 500;
constexpr int kBurstMessages = 10000;

std::string BurstPeer(int i) { return (i % 2 == 0 ? "peer_" : "group_") + std::to_string(i); }

// The app's conversation observer: counts the batches and keeps the newest
// message reported per conversation.
class BurstObserver : public nerova::testing::NullConversationObserver {
 public:
  void OnNewConversation(const ConversationList& list) override { Take(list); }
  void OnConversationChanged(const ConversationList& list) override { Take(list); }

  void Take(const ConversationList& list) {
    ++batches;
    carried += list.size();
    for (const auto& conversation : list) {
      if (conversation->last_message) newest[conversation->GetConversationKey()] = conversation->last_message->server_time;
    }
  }

  uint64_t batches = 0;
  uint64_t carried = 0;
  std::map<im::ConversationKey, uint64_t> newest;
};

// 500 stored conversations and the conversation components that a burst
// runs through, wired as the manager wires them, on a bus of their own.
struct BurstWorld {
  BurstWorld() {
    dir.RemoveAtExit();
    auto env = std::make_shared<DefaultDatabaseEnvironment>();
    env->SetEncryption({4, ""});
    database = std::make_unique<Database>(env);
    bool opened = false;
    database->Init(dir.path(), kAppID, kUser,
                   base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &opened));
    tasks.RunUntil([&] { return opened; }, base::TimeDelta::FromSeconds(60));
    user_config_database = std::make_unique<UserConfigMainDatabase>(database.get());
    user_config.SetDatabase(user_config_database.get());
    storage = std::make_shared<ConversationStorage>(database.get(), &user_config);
    storage->Init();
    std::vector<std::shared_ptr<im::Conversation>> rows;
    for (int i = 0; i < kBurstConversations; ++i) {
      auto c = std::make_shared<im::Conversation>();
      c->SetConversationKey(im::ConversationKey(i % 2 == 0 ? 1 : 2, BurstPeer(i)));
      c->SetActiveTime(storage->GetNextActiveTime());
      rows.push_back(std::move(c));
    }
    storage->InsertConversationList(rows, true);
    supplement = std::make_shared<ConversationInfoSupplement>(&bus);
    supplement->SetBriefUserInfoProvider(&providers);
    supplement->SetBriefGroupInfoProvider(&providers);
    supplement->SetMessageProvider(&providers);
    supplement->SetConversationStorage(storage);
    cache = std::make_shared<ConversationCache>();
    cache->SetConversationInfoSupplement(supplement);
    cache->SetConversationStorage(storage);
    cache->Init();
    notifier = std::make_shared<ConversationEventNotifier>(&bus);
    notifier->SetConversationObserver(observer);
    notifier->Init();
    handler = std::make_unique<ConversationNotifyHandler>(&bus);
    handler->Init(cache, notifier, storage);
    // Every conversation cached, as after the list was shown once.
    std::vector<im::ConversationKey> keys;
    for (const auto& row : rows) keys.push_back(row->GetConversationKey());
    bool loaded = false;
    cache->GetConversationList(keys, base::BindOnce([](bool* done, int32_t, const std::string&,
                                                       const std::vector<std::shared_ptr<im::Conversation>>&) {
                                 *done = true;
                               },
                                                    &loaded));
    tasks.RunUntil([&] { return loaded; }, base::TimeDelta::FromSeconds(60));
    Drain();
    // The peer writes the same file through a store of its own.
    direct.SetEncryption({4, ""});
    direct.Open(Database::UserDirectory(dir.path(), kAppID, kUser) + "im_pro.db", kAppID, kUser, nullptr, false);
  }

  void Drain() {
    bool done = false;
    storage->GetPinConversationList(base::BindOnce(
        [](bool* done, int32_t, const std::string&, std::vector<std::shared_ptr<im::Conversation>>) { *done = true; },
        &done));
    tasks.RunUntil([&] { return done; }, base::TimeDelta::FromSeconds(120));
  }

  void Commit() {
    bool done = false;
    database->Commit(false, base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    tasks.RunUntil([&] { return done; }, base::TimeDelta::FromSeconds(120));
  }

  // The burst's messages, round robin over the conversations, each newer
  // than everything before it.
  std::vector<std::shared_ptr<im::Message>> NextBurst() {
    std::vector<std::shared_ptr<im::Message>> burst;
    burst.reserve(kBurstMessages);
    for (int n = 0; n < kBurstMessages; ++n) {
      const int i = n % kBurstConversations;
      auto m = std::make_shared<im::Message>();
      m->message_type = i % 2 == 0 ? 1 : 2;
      m->is_message_sender = false;
      m->message_status = 2;
      m->sender_user_id = i % 2 == 0 ? BurstPeer(i) : "member";
      m->receiver_user_id = i % 2 == 0 ? kUser : "";
      if (m->message_type == 2) {
        m->group_id = BurstPeer(i);
        m->sequence = ++group_sequences[i];
      }
      m->server_time = m->client_time = ++clock;
      m->random = static_cast<uint64_t>(n) * 7919 + 1;
      burst.push_back(std::move(m));
    }
    return burst;
  }

  base::test::TaskEnvironment tasks;
  nerova::testing::TempDir dir;
  std::unique_ptr<Database> database;
  std::unique_ptr<UserConfigMainDatabase> user_config_database;
  UserConfig user_config;
  NotifyCenter bus;
  ImmediateProviders providers;
  std::shared_ptr<ConversationStorage> storage;
  std::shared_ptr<ConversationInfoSupplement> supplement;
  std::shared_ptr<ConversationCache> cache;
  std::shared_ptr<BurstObserver> observer = std::make_shared<BurstObserver>();
  std::shared_ptr<ConversationEventNotifier> notifier;
  std::unique_ptr<ConversationNotifyHandler> handler;
  std::map<int, uint64_t> group_sequences;
  uint64_t clock = 1000000;
  SqliteStore direct;
};

BurstWorld* Burst() {
  static BurstWorld* world = new BurstWorld();
  return world;
}

void BM_Burst_ours(benchmark::State& state) {
  BurstWorld* world = Burst();
  uint64_t batches = 0, carried = 0;
  int64_t fake_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<im::Message>> burst = world->NextBurst();
    std::map<im::ConversationKey, uint64_t> final_times;
    for (const auto& m : burst) final_times[GetConversationKeyOfMessage(m.get())] = m->server_time;
    world->observer->batches = world->observer->carried = 0;
    world->observer->newest.clear();
    const base::TimeTicks start = world->tasks.GetMockTickClock()->NowTicks();
    state.ResumeTiming();

    for (const auto& m : burst) {
      world->bus.Post(ConversationNotifyHandler::kConversationMessageEvent, GetConversationKeyOfMessage(m.get()),
                      uint32_t{4}, m);
    }
    // Current: the app holds every conversation's newest message and the
    // table holds it on disk, as the peer's commit does (a commit answers
    // once every write queued before it is on disk).
    for (int steps = 0; world->observer->newest != final_times && steps < 100; ++steps) {
      world->tasks.RunUntilIdle();
      if (world->observer->newest != final_times) world->tasks.FastForwardBy(world->tasks.NextMainThreadPendingTaskDelay());
    }
    world->Commit();

    state.PauseTiming();
    if (world->observer->newest != final_times) state.SkipWithError("the list did not become current");
    batches = world->observer->batches;
    carried = world->observer->carried;
    fake_ms = (world->tasks.GetMockTickClock()->NowTicks() - start).InMilliseconds();
    // The next burst starts after the batching window, as a new burst would.
    world->tasks.FastForwardBy(base::TimeDelta::FromMilliseconds(ConversationEventNotifier::kBatchDelayMs));
    state.ResumeTiming();
  }
  state.counters["batches"] = static_cast<double>(batches);
  state.counters["reported"] = static_cast<double>(carried);
  state.counters["current_after_ms"] = static_cast<double>(fake_ms);
}

void BM_Burst_peer(benchmark::State& state) {
  BurstWorld* world = Burst();
  MessageKeyCodec codec;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<im::Message>> burst = world->NextBurst();
    state.ResumeTiming();
    world->direct.BeginTransaction();
    for (const auto& m : burst) {
      const im::ConversationKey key = GetConversationKeyOfMessage(m.get());
      base::Value values(base::Value::Type::LIST);
      values.Append(base::Value(m->server_time));
      std::vector<uint8_t> encoded = codec.Encode(m->GetMessageKey());
      values.Append(base::Value(std::span<const uint8_t>(encoded)));
      values.Append(base::Value(m->sequence));
      values.Append(base::Value(key.conversation_type));
      values.Append(base::Value(key.conversation_id));
      world->direct.AdvanceExecute(
          "update session set active_time=?, last_message_key=?, group_latest_seq=? where type=? and sid=?", values);
    }
    world->direct.CommitTransaction();
  }
}

BENCHMARK(BM_Page_ours)->Name("page_of_100/ours")->ArgName("conversations")->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page_peer)->Name("page_of_100/peer")->ArgName("conversations")->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unread_ours)->Name("unread_total/ours")->ArgName("conversations")->Arg(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unread_peer)->Name("unread_total/peer")->ArgName("conversations")->Arg(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Burst_ours)->Name("burst_of_10000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Burst_peer)->Name("burst_of_10000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
