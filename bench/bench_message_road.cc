// The receive road beside raw SQLite, in one run, with the ratio printed at
// the end:
//   Receive10000/ours: 10,000 "im_open_push.msg_push" bodies posted as
//     server pushes (event 10002) to a message center on its own enciphered
//     database, in a logged-in session (the user's ticket current, the
//     peers' IDs in the ID converter's cache): each is decoded,
//     acknowledged, converted, checked for a repeat, stored and reported to
//     the app's observer; the time runs until the observer has every message
//     and the file is closed.
//   Receive10000/peer: the same rows inserted raw in one transaction on the
//     same kind of file, and the file closed.
// Goal: ours at least half the peer's rate (a ratio of 2 or less).
//
// Where the time goes (callgrind, the five repetitions of ours): the pushes
// are posted at once, so the logic thread decodes and hands over all of
// them before it takes the database's answers, and the run lasts about as
// long as the logic thread works; "db_thread" writes the slices meanwhile.
// Per message on the logic thread: decoding the push about 16,000
// instructions, the row and its values about 9,000, the answer (the app's
// copy of the message, the repeat checker's settling) about 11,000, the
// acknowledgement about 5,600, the repeat check about 3,500. Done so far:
// the C2C row-move statement finds its row in a subquery and updates by
// ID (it made and dropped a temporary table for every message: a quarter
// of "db_thread"'s work); the push's head is a record, not a dictionary;
// the repeat checker's waiting lists allocate nothing when empty; senders
// in the ID converter's memory are written without a full conversion; the
// handled-message log line is written without printf. Together: the logic
// thread 3.71 to 3.07 billion instructions, "db_thread" 3.41 to 2.59.
// Then: the write journal keeps the values the database task gives up
// instead of a copy, each text once, and hands the values back to the
// logic thread to free (freed on "db_thread", they made the logic thread
// wait on its allocator: 30% slower although fewer instructions ran);
// rows go in slices of 1024 (a commit and its log frames per slice were a
// third of "db_thread"'s time; larger slices start the writing later and
// leave a longer tail); the row statements' texts are constants read in
// place, not copied per row. With them the logic thread 3.35 to 3.20
// billion, "db_thread" 2.59 to 2.21. What is left is mostly SQLite's own
// work, the allocator (a fifth of the logic thread's instructions; a burst
// holds every message at once, so the heap grows and faults each run) and
// the system calls of the log's frames.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "core/engine/id/id_convertor.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/road/message_center.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "core/storage/sqlite/database_cipher_settings.h"
#include "core/storage/sqlite/page_cipher.h"
#include "core/storage/sqlite/page_cipher_vfs.h"
#include "platform/base/bind.h"
#include "testing/server/message_bodies.h"
#include "testing/server/test_message.h"
#include "testing/support/task_environment.h"

namespace {

constexpr uint32_t kAppId = 1400000000;
constexpr char kKey[] = "0123456789abcdef";
constexpr int kMessages = 10000;
constexpr uint32_t kBaseTime = 1600000000;
constexpr uint64_t kSelfTinyID = 10001;
constexpr int kPeers = 10;
constexpr uint64_t kPeerTinyIDBase = 20000;
constexpr char kPragmas[] =
    "PRAGMA page_size = 1024;PRAGMA mmap_size = 0;PRAGMA synchronous = NORMAL;PRAGMA journal_mode=WAL;";

class CountingObserver : public im::IMMessageObserver {
 public:
  void OnReceiveNewMessages(const MessageList& messages) override { received += messages.size(); }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}
  size_t received = 0;
};

// The relationship cache the engine hands the center: nobody is cached.
class EmptyProfiles : public BriefUserInfoProvider {
 public:
  void GetUsersBriefInfo(const std::vector<std::string>&, bool, BriefUserInfoCallback) override {}
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>&) override { return {}; }
  void FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback) override {}
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>&) override { return {}; }
};

struct World {
  base::test::TaskEnvironment env;
  std::string folder;
  std::shared_ptr<DefaultDatabaseEnvironment> environment = std::make_shared<DefaultDatabaseEnvironment>();
  std::unique_ptr<Database> db;
  std::unique_ptr<PageCipherVfs> vfs;
  int next_user = 0;
};
World* world = nullptr;

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s failed: %d %s\n", what, rc, db ? sqlite3_errmsg(db) : "");
    std::abort();
  }
}

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

void WaitFor(const std::function<bool()>& condition) {
  if (!world->env.RunUntil(condition, base::Seconds(600))) std::abort();
}

void OpenUser(const std::string& user) {
  bool done = false;
  world->db->Init(world->folder, kAppId, user,
                  base::BindOnce([](bool* done, int code, const std::string&) {
                    if (code != 0) std::abort();
                    *done = true;
                  }, &done));
  WaitFor([&] { return done; });
}

void CloseUser() {
  bool done = false;
  world->db->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
  WaitFor([&] { return done; });
}

// The session the pushes arrive in, as after a login: the user's ticket is
// current and the ID converter knows the peers (a logged-in client has them
// cached after the first message of each), so the rows name their senders
// as the peer's rows do.
void LogIn() {
  auto ticket = base::MakeRefCounted<LoginUserTicket>();
  ticket->sdk_app_id = kAppId;
  ticket->user_id = "me";
  ticket->tiny_id = kSelfTinyID;
  SystemConfig::GetInstance()->SetLoginUserTicket(ticket);
  RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusLogined);
  IDConvertor::GetInstance()->SetCollaborators(world->db.get(), nullptr);
  IDConvertor::GetInstance()->Init();
}

void KnowPeers() {
  std::map<uint64_t, std::string> ids{{kSelfTinyID, "me"}};
  for (int peer = 0; peer < kPeers; ++peer) ids.emplace(kPeerTinyIDBase + peer, "peer" + std::to_string(peer));
  IDConvertor::GetInstance()->storage()->Save(ids);
}

nerova::testing::TestMessage Pushed(int i) {
  nerova::testing::TestMessage m;
  const int peer = i % kPeers;
  m.sender_tiny_id = kPeerTinyIDBase + static_cast<uint64_t>(peer);
  m.sender_user_id = "peer" + std::to_string(peer);
  m.receiver_tiny_id = kSelfTinyID;
  m.receiver_user_id = "me";
  m.sequence = static_cast<uint64_t>(i) + 1;
  m.random = static_cast<uint32_t>(i) * 2654435761u;
  m.server_time = kBaseTime + static_cast<uint32_t>(i);
  m.client_time = m.server_time;
  m.body = nerova::testing::MessageBodies::TextBody("message number " + std::to_string(i) + " of the benchmark");
  return m;
}

const std::vector<im::basic::NQCopyOnWriteBuffer>& PushBodies() {
  static auto* bodies = [] {
    auto* list = new std::vector<im::basic::NQCopyOnWriteBuffer>();
    for (int i = 0; i < kMessages; ++i) {
      const std::string body =
          nerova::testing::MessageBodies::MessagePush(Pushed(i), "session-" + std::to_string(i), 0, false);
      list->emplace_back(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    }
    return list;
  }();
  return *bodies;
}

void ReceiveOurs(benchmark::State& state) {
  const auto& bodies = PushBodies();
  const std::string command = "im_open_push.msg_push";
  for (auto _ : state) {
    state.PauseTiming();
    OpenUser("receive" + std::to_string(world->next_user++));
    KnowPeers();
    auto center = std::make_unique<MessageCenter>(world->db.get());
    center->storage()->SetSelfUserIDSource(+[] { return std::string("me"); });
    auto observer = std::make_shared<CountingObserver>();
    center->SetMessageObserver(observer);
    EmptyProfiles profiles;
    center->SetBriefUserInfoProvider(&profiles);
    center->Init();
    // Pushed C2C messages wait for the login's synchronisation; with no
    // server here it answers at once, with the connection's error.
    bool synchronized = false;
    center->SynchronizeC2CMessage(base::BindOnce(
        [](bool* synchronized, int32_t, const std::string&, const std::vector<C2CUnreadInfo>&) { *synchronized = true; },
        &synchronized));
    WaitFor([&] { return synchronized; });
    state.ResumeTiming();
    // Pushes arrive one per task of the logic thread, as from the socket.
    for (const auto& body : bodies) {
      world->env.GetMainThreadTaskRunner()->PostTask(
          base::Location::FromName("push"),
          base::BindOnce([](const std::string* command, const im::basic::NQCopyOnWriteBuffer* body) {
            NotifyCenter::GetInstance()->Post(10002, *command, *body);
          }, &command, &body));
    }
    WaitFor([&] { return observer->received == bodies.size(); });
    center->Uninit();
    center.reset();
    CloseUser();
    if (observer->received != bodies.size()) state.SkipWithError("messages lost");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void ReceivePeer(benchmark::State& state) {
  // The rows the road stores, built once: the peer only inserts.
  std::vector<std::vector<uint8_t>> blobs;
  MessageStorageCodec codec;
  for (int i = 0; i < kMessages; ++i) {
    im::Message m;
    nerova::testing::TestMessage t = Pushed(i);
    m.message_type = 1;
    m.sender_user_id = t.sender_user_id;
    m.receiver_user_id = "me";
    m.server_time = t.server_time;
    m.client_time = t.client_time;
    m.sequence = t.sequence;
    m.random = t.random;
    blobs.emplace_back();
    codec.Encode(&m, &blobs.back());
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string user = "receive" + std::to_string(world->next_user++);
    OpenUser(user);
    CloseUser();
    sqlite3* db = nullptr;
    const std::string path = Database::UserDirectory(world->folder, kAppId, user) + "msg_0_pro.db";
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, world->vfs->name()), db, "open");
    Exec(db, kPragmas);
    state.ResumeTiming();
    Exec(db, "begin;");
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "insert or replace into message (client_time, content, element_descriptions, "
                             "element_types, flag, is_read, is_self, rand, read_receipt, sender, seq, sid, status, "
                             "time, type) values (?, ?, 'text', 1, 0, 0, 0, ?, 0, ?, ?, ?, 2, ?, 1);",
                             -1, &stmt, nullptr),
          db, "prepare");
    for (int i = 0; i < kMessages; ++i) {
      const nerova::testing::TestMessage t = Pushed(i);
      sqlite3_bind_int64(stmt, 1, t.client_time);
      sqlite3_bind_blob(stmt, 2, blobs[i].data(), static_cast<int>(blobs[i].size()), SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 3, t.random);
      sqlite3_bind_text(stmt, 4, t.sender_user_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 5, static_cast<sqlite3_int64>(t.sequence));
      sqlite3_bind_text(stmt, 6, t.sender_user_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 7, t.server_time);
      Check(sqlite3_step(stmt), db, "insert");
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    Exec(db, "commit;");
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

}  // namespace

int main(int argc, char** argv) {
  World w;
  world = &w;
  w.folder = (std::filesystem::temp_directory_path() / ("nerova-road-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(w.folder);
  w.environment->SetEncryption({4, kKey});
  w.db = std::make_unique<Database>(w.environment);
  w.vfs = PageCipherVfs::Create(PageCipher::Create(4, kKey, DatabaseCipherSettings::FromKeySettings(), nullptr));
  // New messages arrive after the login, as live pushes do.
  SystemConfig::GetInstance()->SetLoginTimestamp(kBaseTime - 1);
  LogIn();

  for (auto [name, fn] : {std::pair{"Receive10000/ours", &ReceiveOurs}, std::pair{"Receive10000/peer", &ReceivePeer}}) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  nerova::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  w.db.reset();
  std::filesystem::remove_all(w.folder);
  return 0;
}
