// The message table's writes and reads beside raw SQLite on the same kind
// of enciphered file (AES pages, the storage's pragmas), each pair in one
// run, with the ratios printed at the end:
//   Store10000/{ours,peer}: 10,000 received messages stored one by one
//     through MessageStorage::InsertMessage (blob encoding, row building,
//     the database thread and back) until the file is closed, beside the
//     same rows inserted raw in one transaction and the file closed.
//   C2CPage/<start|middle|end>/<rows>/{ours,peer}: an older page of 20 of a
//     conversation of 10,000 or 1,000,000 rows, through
//     GetC2CHistoryMessageList (messages decoded), beside the same SQL
//     prepared, bound and stepped by hand (columns copied out). Both use the
//     schema's page index (type, sid, time, seq, rand). The flatness
//     line divides the 1,000,000-row time by the 10,000-row one.
//   C2CPage/.../kept: the hand-written page once more, its statement
//     prepared once and only reset between pages, as the storage keeps its
//     own; printed as a second ratio (ours/kept) beside ours/peer, so the
//     cost of the thread hops and of building the messages shows alone.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "core/foundation/time/time_util.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/element/text_element.h"
#include "core/storage/database/database.h"
#include "core/storage/sqlite/database_cipher_settings.h"
#include "core/storage/sqlite/page_cipher.h"
#include "core/storage/sqlite/page_cipher_vfs.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"

namespace {

constexpr uint32_t kAppId = 1400000000;
constexpr char kKey[] = "0123456789abcdef";
constexpr int kStoredMessages = 10000;
constexpr uint32_t kPageCount = 20;
constexpr uint64_t kBaseTime = 1600000000;
// OpenRaw runs these on each raw connection. In SQLite mmap_size and synchronous belong to the
// connection rather than the file, so a connection opened by hand does not inherit them from the
// one the service used and has to set them itself.
constexpr char kPragmas[] =
    "PRAGMA page_size = 1024;PRAGMA mmap_size = 0;PRAGMA synchronous = NORMAL;PRAGMA journal_mode=WAL;";
// The statement of an older C2C page with a position, as the storage writes
// it (no element filter).
constexpr char kPageSql[] =
    "select * from message where type=? and sid=? and status!=? and time<=? and time>=? and (time<? or (time=? and "
    "seq<?) or (time=? and seq=? and rand<?)) order by time desc, seq desc, rand desc limit ?";

// The task environment comes first because members are destroyed in reverse order: it outlives the
// database, the storage and the cipher VFS declared after it. next_user is shared by both store
// benchmarks, so neither is ever handed a user name, and with it a file, that the other has
// filled.
struct World {
  base::test::TaskEnvironment env;
  std::string folder;
  std::shared_ptr<DefaultDatabaseEnvironment> environment = std::make_shared<DefaultDatabaseEnvironment>();
  std::unique_ptr<Database> db;
  std::unique_ptr<MessageStorage> storage;
  std::unique_ptr<PageCipherVfs> vfs;
  std::string open_user;
  int next_user = 0;
};
// Set at the top of main, before a benchmark can run. The helpers below use it without a null
// check.
World* world = nullptr;

// Accepts the three codes that mean success somewhere in this file: SQLITE_OK from open, prepare
// and exec, SQLITE_DONE from an insert that was stepped, and SQLITE_ROW from a step that yields
// data. Any other code ends the process, so no timing is reported from a half-built table.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s failed: %d %s\n", what, rc, db ? sqlite3_errmsg(db) : "");
    std::abort();
  }
}

// The SQL doubles as the label, so a failure prints the statement that caused it.
void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

std::string MessagePath(const std::string& user) {
  return Database::UserDirectory(world->folder, kAppId, user) + "msg_0_pro.db";
}

// The flag is taken by reference because a callback sets it while RunUntil pumps tasks; a copy
// would stay false until the 600 seconds ran out. As the function returns only once the flag is
// true, callers can hand callbacks pointers to their own stack variables.
void WaitFor(const bool& flag) {
  if (!world->env.RunUntil([&flag] { return flag; }, base::Seconds(600))) std::abort();
}

// Opens |user|'s databases through the service (creating the schema).
void OpenUser(const std::string& user) {
  // The benchmark library may call a page benchmark several times while it settles on an iteration
  // count. This test keeps those repeated calls from initialising the same user again.
  if (world->open_user == user) return;
  bool done = false;
  world->db->Init(world->folder, kAppId, user,
                  base::BindOnce([](bool* done, int code, const std::string&) {
                    if (code != 0) std::abort();
                    *done = true;
                  }, &done));
  WaitFor(done);
  // Recorded only after the callback has reported success, so the name stands for a user whose
  // Init has completed.
  world->open_user = user;
}

void CloseUser() {
  bool done = false;
  world->db->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
  WaitFor(done);
  // Without clearing the name, a later OpenUser for the same user would return early and leave the
  // databases closed.
  world->open_user.clear();
}

// The flags leave out SQLITE_OPEN_CREATE, so the file must already exist; callers open and close
// the user through the service first. Naming the VFS routes the page reads and writes through the
// cipher set up in main, which takes the same key as the service's environment. The caller owns
// the handle and closes it.
sqlite3* OpenRaw(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, world->vfs->name()), db, "open");
  Exec(db, kPragmas);
  return db;
}

// Every field follows from the index and the peer, so the same arguments give the same message
// each time. PageOption and BoundsOf depend on this: they rebuild the message at a position to get
// its key instead of reading the table. Index 3 gives time 1600000003 and sequence 3.
std::unique_ptr<im::Message> Received(int i, const std::string& peer) {
  auto message = std::make_unique<im::Message>();
  auto text = std::make_unique<im::TextElement>();
  text->content = "message number " + std::to_string(i) + " of the benchmark";
  message->message_elements.push_back(std::move(text));
  message->message_type = 1;
  message->is_message_sender = false;
  message->sender_user_id = peer;
  message->receiver_user_id = "me";
  message->message_status = 2;
  message->server_time = kBaseTime + static_cast<uint64_t>(i);
  message->client_time = message->server_time;
  message->sequence = static_cast<uint64_t>(i);
  // The cast makes this a 64-bit product, so it does not wrap at 32 bits: index 3 gives
  // 7963307283. Even index 999,999 stays far below the signed 64-bit limit of an SQLite integer.
  message->random = static_cast<uint64_t>(i) * 2654435761u;
  message->sender_user_info.user_id = peer;
  message->sender_user_info.nick_name = "Peer";
  return message;
}

// ---- Storing 10,000 received messages ----

std::vector<std::unique_ptr<im::Message>>& StoredMessages() {
  // Built on the first call, which both store benchmarks make before their timed loop, and then
  // kept for the whole run. The index modulo 10 spreads the rows over ten conversations of 1,000
  // messages each; message 23 comes from peer3.
  static auto* messages = [] {
    auto* list = new std::vector<std::unique_ptr<im::Message>>();
    for (int i = 0; i < kStoredMessages; ++i) list->push_back(Received(i, "peer" + std::to_string(i % 10)));
    return list;
  }();
  return *messages;
}

void StoreOurs(benchmark::State& state) {
  auto& messages = StoredMessages();
  for (auto _ : state) {
    state.PauseTiming();
    OpenUser("store" + std::to_string(world->next_user++));
    state.ResumeTiming();
    bool stored = false;
    for (int i = 0; i < kStoredMessages; ++i) {
      MessageStorage::WriteCallback done;
      // Only index 9999 carries a callback, and its completion stands for the whole batch; the
      // other inserts pass an empty one. Waiting on each insert would time 10,000 separate round
      // trips instead of a queue being worked off.
      if (i + 1 == kStoredMessages) {
        done = base::BindOnce([](bool* stored, int code, const std::string&) {
          if (code != 0) std::abort();
          *stored = true;
        }, &stored);
      }
      // The list keeps ownership of the message, which is used again in the next repetition.
      world->storage->InsertMessage(messages[i].get(), true, std::move(done));
    }
    WaitFor(stored);
    CloseUser();  // commits and closes, as the peer does
  }
  state.SetItemsProcessed(state.iterations() * kStoredMessages);
}

void StorePeer(benchmark::State& state) {
  auto& messages = StoredMessages();
  // The same rows, built once: the peer only inserts.
  std::vector<std::vector<uint8_t>> blobs;
  // These vectors are complete before the first bind and outlive the statement, which is what
  // allows the SQLITE_STATIC binds below: SQLite reads the bytes in place and makes no copy.
  std::vector<std::string> sids, descriptions;
  MessageStorageCodec codec;
  for (auto& m : messages) {
    blobs.emplace_back();
    codec.Encode(m.get(), &blobs.back());
    // For a received message the conversation is named after its sender, so sid and sender hold
    // the same text.
    sids.push_back(m->sender_user_id);
    descriptions.push_back(m->GetElementDescriptions());
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string user = "store" + std::to_string(world->next_user++);
    OpenUser(user);  // the schema, then the file is handed to the peer
    CloseUser();
    sqlite3* db = OpenRaw(MessagePath(user));
    state.ResumeTiming();
    // Without an explicit transaction SQLite would commit after each insert, and the loop would
    // mostly measure commits.
    Exec(db, "begin;");
    sqlite3_stmt* stmt = nullptr;
    // The fifteen columns are listed alphabetically and the bind numbers below follow that order,
    // so adding a column shifts the numbers of those after it.
    Check(sqlite3_prepare_v2(db,
                             "insert or replace into message (client_time, content, element_descriptions, "
                             "element_types, flag, is_read, is_self, rand, read_receipt, sender, seq, sid, status, "
                             "time, type) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                             -1, &stmt, nullptr),
          db, "prepare");
    for (int i = 0; i < kStoredMessages; ++i) {
      const im::Message& m = *messages[i];
      sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(m.client_time));
      sqlite3_bind_blob(stmt, 2, blobs[i].data(), static_cast<int>(blobs[i].size()), SQLITE_STATIC);
      sqlite3_bind_text(stmt, 3, descriptions[i].data(), static_cast<int>(descriptions[i].size()), SQLITE_STATIC);
      // The literals bound in this loop repeat what Received builds: status 2 and type 1 match its
      // message_status and message_type. A change there has to be made here too, or the two sides
      // store different rows.
      sqlite3_bind_int64(stmt, 4, 1);
      sqlite3_bind_int64(stmt, 5, 0);
      sqlite3_bind_int(stmt, 6, 0);
      sqlite3_bind_int(stmt, 7, 0);
      sqlite3_bind_int64(stmt, 8, static_cast<sqlite3_int64>(m.random));
      sqlite3_bind_int64(stmt, 9, 0);
      sqlite3_bind_text(stmt, 10, m.sender_user_id.data(), static_cast<int>(m.sender_user_id.size()), SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 11, static_cast<sqlite3_int64>(m.sequence));
      sqlite3_bind_text(stmt, 12, sids[i].data(), static_cast<int>(sids[i].size()), SQLITE_STATIC);
      sqlite3_bind_int(stmt, 13, 2);
      sqlite3_bind_int64(stmt, 14, static_cast<sqlite3_int64>(m.server_time));
      sqlite3_bind_int(stmt, 15, 1);
      Check(sqlite3_step(stmt), db, "insert");
      // A statement that has been stepped must be reset before it takes new bindings. Reset keeps
      // the old values, and the next pass overwrites all fifteen.
      sqlite3_reset(stmt);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // an unfinalized one.
    sqlite3_finalize(stmt);
    Exec(db, "commit;");
    // Closing the last connection to a WAL database also checkpoints the log into the main file,
    // so that work falls inside the timed part.
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kStoredMessages);
}

// ---- A history page of 20 ----

std::string PageUser(int rows) { return "page" + std::to_string(rows); }

// Fills |rows| messages of one conversation ("bob"), oldest first, raw.
void BuildPageTable(int rows) {
  const std::string user = PageUser(rows);
  // The three variants of a page benchmark share one table per row count. The file's presence is
  // enough to show it was filled, since a failed step while filling aborts the process.
  if (std::filesystem::exists(MessagePath(user))) return;
  OpenUser(user);
  CloseUser();
  // The store's own schema made the page index when the user was opened.
  sqlite3* db = OpenRaw(MessagePath(user));
  Exec(db, "begin;");
  sqlite3_stmt* stmt = nullptr;
  // Columns that are equal in all rows are written as literals, leaving six placeholders:
  // client_time, content, element_descriptions, rand, seq and time.
  Check(sqlite3_prepare_v2(db,
                           "insert into message (client_time, content, element_descriptions, element_types, flag, "
                           "is_read, is_self, rand, read_receipt, sender, seq, sid, status, time, type) values (?, ?, "
                           "?, 1, 0, 1, 0, ?, 0, 'bob', ?, 'bob', 2, ?, 1);",
                           -1, &stmt, nullptr),
        db, "prepare");
  MessageStorageCodec codec;
  for (int i = 0; i < rows; ++i) {
    // Messages are built one at a time, so a table of 1,000,000 rows never needs them all in
    // memory.
    auto m = Received(i, "bob");
    std::vector<uint8_t> blob;
    codec.Encode(m.get(), &blob);
    const std::string description = m->GetElementDescriptions();
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(m->client_time));
    // SQLITE_TRANSIENT makes SQLite take its own copy. The blob and the description die at the end
    // of each pass, while the binding survives the reset.
    sqlite3_bind_blob(stmt, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, description.data(), static_cast<int>(description.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 4, static_cast<sqlite3_int64>(m->random));
    sqlite3_bind_int64(stmt, 5, static_cast<sqlite3_int64>(m->sequence));
    sqlite3_bind_int64(stmt, 6, static_cast<sqlite3_int64>(m->server_time));
    Check(sqlite3_step(stmt), db, "insert");
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  Exec(db, "commit;");
  sqlite3_close(db);
}

// The position of a page: row index of its first row's successor, or -1
// for the newest end.
int PositionOf(int rows, int where) {
  // Each choice leaves a full page of older rows. With 10,000 rows, "start" gives 25, so the page
  // is rows 24 down to 5; "middle" gives 5000, so rows 4999 down to 4980; "end" gives -1, so rows
  // 9999 down to 9980.
  if (where == 0) return static_cast<int>(kPageCount) + 5;
  if (where == 1) return rows / 2;
  return -1;
}

im::MessageListGetOption PageOption(int position) {
  im::MessageListGetOption option;
  option.count = kPageCount;
  option.to_older_message = true;
  // With a negative position from_position stays unset, which asks for the newest page.
  if (position >= 0) {
    auto key = Received(position, "bob")->GetMessageKey();
    option.from_position = std::make_unique<im::MessageKey>(key);
  }
  return option;
}

void PageOurs(benchmark::State& state, int rows, int where) {
  const int position = PositionOf(rows, where);
  BuildPageTable(rows);
  // Has to follow BuildPageTable, which closes the user again after creating the schema.
  OpenUser(PageUser(rows));
  const im::MessageListGetOption option = PageOption(position);
  size_t found = 0;
  for (auto _ : state) {
    bool done = false;
    world->storage->GetC2CHistoryMessageList(
        "bob", option,
        base::BindOnce([](bool* done, size_t* found, int code, const std::string&,
                          std::vector<std::shared_ptr<im::Message>> list) {
          if (code != 0) std::abort();
          *found = list.size();
          *done = true;
        }, &done, &found));
    WaitFor(done);
  }
  // Holds the size of the last page read. A shorter page would mean less work than the other
  // variants do, so the result is marked as an error rather than compared.
  if (found != kPageCount) state.SkipWithError("short page");
}

// Values are sorted by SQLite type and their column positions are dropped; the row exists to carry
// the cost of copying.
struct CopiedRow {
  std::vector<std::string> texts;
  std::vector<int64_t> numbers;
};

// Steps the page from |stmt| (bound) and copies its columns out.
size_t StepPage(sqlite3_stmt* stmt) {
  std::vector<CopiedRow> page;
  // Any code other than SQLITE_ROW ends the page, an error included; callers notice through the
  // row count they check afterwards.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    CopiedRow row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
        row.numbers.push_back(sqlite3_column_int64(stmt, c));
      } else {
        // SQLite returns a null pointer for NULL and for an empty blob, hence the fallback to an
        // empty literal. The length is passed explicitly because encoded content may contain zero
        // bytes.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        row.texts.emplace_back(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
    }
    page.push_back(std::move(row));
  }
  // Keeps the compiler from dropping the copies, as nothing else reads their contents.
  benchmark::DoNotOptimize(page);
  return page.size();
}

// The page's position as the hand-written side binds it, worked out once
// before the timed loop.
struct PageBounds {
  uint64_t time = 0;
  uint64_t seq = 0;
  uint64_t rand = 0;
};

PageBounds BoundsOf(int position) {
  // Defaults for the newest end: the current server time, with sequence and random at 2^63 - 1,
  // the largest value an SQLite integer can hold. Rows stamped in that very second then still pass
  // the "seq<?" branch.
  PageBounds bounds{GetServerTimeSeconds(), (uint64_t{1} << 63) - 1, (uint64_t{1} << 63) - 1};
  if (position >= 0) {
    auto key = Received(position, "bob")->GetMessageKey();
    bounds = {key.server_time, key.sequence, key.random};
  }
  return bounds;
}

void BindPage(sqlite3_stmt* stmt, const PageBounds& bounds) {
  const uint64_t time = bounds.time, seq = bounds.seq, rand = bounds.rand;
  // Fills placeholders 6 to 11 in the order of the three "or" branches: time; time, seq; time,
  // seq, rand. At position 5000 row 4999 passes through the smaller time, while row 5000 itself
  // equals all three values and fails every branch, so the page starts just below the position.
  const sqlite3_int64 values[] = {static_cast<sqlite3_int64>(time), static_cast<sqlite3_int64>(time),
                                  static_cast<sqlite3_int64>(seq),  static_cast<sqlite3_int64>(time),
                                  static_cast<sqlite3_int64>(seq),  static_cast<sqlite3_int64>(rand)};
  sqlite3_bind_int64(stmt, 1, 1);
  sqlite3_bind_text(stmt, 2, "bob", 3, SQLITE_STATIC);
  // Fills "status!=?". The rows of this table all have status 2, so the condition is evaluated but
  // removes none of them.
  sqlite3_bind_int(stmt, 3, 4);
  sqlite3_bind_int64(stmt, 4, static_cast<sqlite3_int64>(time));  // the range ends at the position
  sqlite3_bind_int64(stmt, 5, 0);
  for (int i = 0; i < 6; ++i) sqlite3_bind_int64(stmt, 6 + i, values[i]);
  sqlite3_bind_int(stmt, 12, kPageCount);
}

void PagePeer(benchmark::State& state, int rows, int where) {
  const int position = PositionOf(rows, where);
  BuildPageTable(rows);
  // PageOurs may have left this user open in the service. WAL mode lets a second connection read
  // the same file alongside it.
  sqlite3* db = OpenRaw(MessagePath(PageUser(rows)));
  const PageBounds bounds = BoundsOf(position);
  size_t found = 0;
  for (auto _ : state) {
    // Preparing and finalizing happen inside the timed loop, so each page pays for parsing and
    // planning the SQL; PageKept leaves exactly that out.
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, kPageSql, -1, &stmt, nullptr), db, "prepare page");
    BindPage(stmt, bounds);
    found = StepPage(stmt);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  if (found != kPageCount) state.SkipWithError("short page");
}

void PageKept(benchmark::State& state, int rows, int where) {
  const int position = PositionOf(rows, where);
  BuildPageTable(rows);
  sqlite3* db = OpenRaw(MessagePath(PageUser(rows)));
  sqlite3_stmt* stmt = nullptr;
  // The persistent flag tells SQLite that the statement will be kept for long and used many times.
  Check(sqlite3_prepare_v3(db, kPageSql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), db, "prepare page");
  const PageBounds bounds = BoundsOf(position);
  size_t found = 0;
  for (auto _ : state) {
    BindPage(stmt, bounds);
    found = StepPage(stmt);
    // Must come before the next BindPage, since SQLite rejects binds on a statement that was
    // stepped and not reset.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (found != kPageCount) state.SkipWithError("short page");
}

class Reporter : public nerova::bench::RatioReporter {
 public:
  void Finalize() override {
    // The base class prints its own ratios first; the two extra tables follow them.
    RatioReporter::Finalize();
    std::printf("\nflatness (1,000,000 rows / 10,000 rows, ours):\n");
    for (const char* where : {"start", "middle", "end"}) {
      // The names must match those registered in main character for character. A result near 1
      // means the page time does not grow with the table: 12 microseconds against 10 prints 1.20.
      const double big = MedianByFunction(std::string("C2CPage/") + where + "/1000000/ours");
      const double small = MedianByFunction(std::string("C2CPage/") + where + "/10000/ours");
      // Guards the division, so a variant without a positive time prints no line.
      if (small > 0) std::printf("  C2CPage/%-43s %6.2f\n", where, big / small);
    }
    std::printf("\nratio ours/kept (the hand-written page with its statement kept prepared):\n");
    for (const char* where : {"start", "middle", "end"}) {
      for (const char* rows : {"10000", "1000000"}) {
        const std::string name = std::string("C2CPage/") + where + "/" + rows;
        const double ours = MedianByFunction(name + "/ours");
        const double kept = MedianByFunction(name + "/kept");
        if (kept > 0) std::printf("  %-50s %6.2f\n", name.c_str(), ours / kept);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  World w;
  world = &w;
  // The process ID keeps benchmarks running at the same time out of each other's folder.
  w.folder = (std::filesystem::temp_directory_path() / ("nerova-message-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(w.folder);
  w.environment->SetEncryption({4, kKey});
  w.db = std::make_unique<Database>(w.environment);
  w.storage = std::make_unique<MessageStorage>(w.db.get());
  // The unary plus turns a lambda without captures into a plain function pointer.
  w.storage->SetSelfUserIDSource(+[] { return std::string("me"); });
  w.storage->SetLoginTimeSource(+[] { return uint64_t{0}; });
  // Key and cipher number must equal those given to SetEncryption above; otherwise the raw
  // connections could not read files written by the service.
  w.vfs = PageCipherVfs::Create(PageCipher::Create(4, kKey, DatabaseCipherSettings::FromKeySettings(), nullptr));

  for (auto [name, store] : {std::pair{"Store10000/ours", &StoreOurs}, std::pair{"Store10000/peer", &StorePeer}}) {
    // One iteration already stores 10,000 rows, so the count is fixed at one and the five
    // repetitions supply the samples for a median.
    benchmark::RegisterBenchmark(name, store)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
  }
  const char* wheres[] = {"start", "middle", "end"};
  for (int rows : {10000, 1000000}) {
    for (int where = 0; where < 3; ++where) {
      const std::string name = std::string("C2CPage/") + wheres[where] + "/" + std::to_string(rows);
      // The trailing arguments are passed on to the benchmark function as rows and where.
      benchmark::RegisterBenchmark((name + "/ours").c_str(), PageOurs, rows, where)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime()
          ->Repetitions(3);
      benchmark::RegisterBenchmark((name + "/peer").c_str(), PagePeer, rows, where)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime()
          ->Repetitions(3);
      benchmark::RegisterBenchmark((name + "/kept").c_str(), PageKept, rows, where)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime()
          ->Repetitions(3);
    }
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The storage holds a plain pointer to the database, so it goes first. The user is then closed
  // while the database still exists, and the folder is removed only when the service no longer
  // holds files in it.
  w.storage.reset();
  CloseUser();
  w.db.reset();
  std::filesystem::remove_all(w.folder);
  return 0;
}
