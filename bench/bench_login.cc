// A full login over loopback, beside a bare ping on the same connection, in
// the same run.
//
//   login/full: im::IMEngine::Init, then Login, until the login's callback
//     says 0 (the user is logged in): the connection and its "OS.Hello"
//     handshake, the key agreement and ticket exchange, the user's databases
//     opened, the online request. Between iterations (not timed) the user
//     logs out and the engine shuts down, so every iteration starts cold.
//   login/after_connect: the same login with Init, the connection's
//     handshake and Init's key agreement done before the clock starts:
//     what the login itself costs. (The key agreement is Init's work,
//     measured as client/key_agreement; when it outlasted the connect it
//     used to run into this login's time.)
//   client/key_agreement: the client's key agreement of Init (a fresh key
//     pair on secp192k1 and the shared secret with the server's key). It
//     runs on the worker thread while the connection is made, so only what
//     outlasts the connect counts in login/full.
//   service/key_agreement: what the test service spends on its side of the
//     key agreement of one ticket exchange (the point product on secp192k1,
//     with a random source seeded for it): the peer's share of a login,
//     not the client's.
//   ping/hello: one "OS.Hello" round trip on the logged-in session's long
//     connection, sent on the engine's logic thread as the connection
//     monitor sends it, from the same calling thread as the login.
//
// The service is the local test service with its login side, in this
// process, on 127.0.0.1. After the run: the login's cost in ping round
// trips. On loopback a ping is about 60 us, so this count is the login's
// processing, not its round trips: the goal of under 10 round trips is a
// real link's, where the round trip outweighs the processing, and
// scripts/rtt measures it through a delaying relay (3.4-4.4 round trips
// of a 50 ms link). On a shared machine a ping measured a minute
// apart from the logins may differ by a factor of three, so the ratio's
// ping is measured between the logins: after each timed login, untimed,
// kPingsPerLogin round trips on its connection; the median of those is the
// unit. Each benchmark runs kRepetitions times; the ratio uses the medians.
// Also printed: login/after_connect less service/key_agreement, a wall time
// that still holds the service's other work (parsing, the ticket, the
// online request), the round trip and the waits of a ready thread for one
// of the two cores.
//
// The split of a login once connected (per login of login/after_connect,
// medians over all its logins): the processor time of each thread of the
// process from the call to the login's callback, read from the kernel's
// per-thread clocks. The service's threads are the ones the service's start
// made; every other thread is the client's ("im_logic_thread", "db_thread",
// "im_worker_thread", the calling thread, the others). "db_thread" is read
// on that thread once the opening of the user's stores that the login
// posted has ended, since the callback does not wait for it: the opening
// counts whole, wherever it ends. Printed:
//   the client's processing: the sum of the client's threads. This is the
//     goal's "client's share" (under 2 ms): the work the client does for a
//     login, which neither the service's speed, nor how the scheduler
//     overlaps the threads on two cores, nor other programs' load moves
//     much, and from which no work escapes by ending after the callback.
//   the service's processing: the sum of the service's threads.
//   the critical path's client share: the wall time to the callback less
//     the service's processing less, per frame the service received during
//     the login (one: the ticket exchange carries the online request), the
//     idle part of a round trip (a ping's wall time less the processor time
//     of every thread meanwhile, from ping/hello). A ping is all
//     processing: with two cores the threads' times add up to about its
//     wall time, so its idle part is about 0.
//
// Where a login once connected goes (medians of about 1,600 logins a pass):
// the client's processing is about 250 us on the logic thread (the request,
// its log lines and reports, the posts that wake the database and network
// threads, the answer), 25 us on the calling thread, and 1.1 ms on
// "db_thread" opening the user's two stores, beside the service's 880 us
// (its key agreement) and the one round trip. So the critical path's client
// share is about 350 us: the opening runs beside the service's work.
//
// Profile of the opening (perf, call graphs, after the changes below):
// SQLite's first read of each file 65% (of it the log and shared-memory
// files 55%: the first connection truncates the 32 KiB shared-memory file,
// writes it out again a page at a time, maps it and faults its pages in,
// and takes the locks of the log's recovery; parsing the schema 16%), the
// connection's setup 13% (pager and path lookups, the built-in
// extensions), the schema checks 7% (the open's read of the schema's names,
// the checks of the columns against the parsed schema), the pragmas 2%, the
// database service's own file look-ups and log lines 4%. The first read is
// SQLite's own work for a store opened by no other connection; what is
// left of ours is small.
//
// Changes, and their figures (the client's processing; passes alternated,
// same machine, loaded by other builds):
//  - The log and shared-memory files are kept between connections (each
//    open used to make both again, which cost the file system a new inode
//    each, "recently_deleted"), and the schema checks read the schema once
//    instead of joining every table and index with its columns: before
//    1741 / 1733 / 2395 us ("db_thread" 1465 / 1447 / 2016), after
//    1356 / 1632 / 1698 us ("db_thread" 1089 / 1306 / 1386).
//  - A login ran eight statements on the two stores after their pragmas: a
//    count of the schema's entries that proves the file decodes, a read of
//    the old stores' tables, a read of the schema's names and one column
//    pragma per checked table, each a statement to prepare and a read
//    transaction (locks and a look at the file's size). Now the open's
//    proof reads the schema's names and keeps them until the store runs
//    another statement, and the checks ask the connection's parsed schema
//    for the columns: two statements a login instead of eight. Old and new
//    run at once, one on each core, then the cores swapped (so both meet
//    the same load; five of eight pairs, those where the service's
//    processing of the two differed by under 5%; in the other three one
//    side met a burst of load, and the new side read lower in two of
//    them): before 1454 / 1383 / 1745 / 1468 / 1663 us ("db_thread" 1216 /
//    1157 / 1476 / 1224 / 1381), after 1300 / 1332 / 1449 / 1380 / 1364 us
//    ("db_thread" 1065 / 1081 / 1191 / 1128 / 1111): ratio 0.89 / 0.96 /
//    0.83 / 0.94 / 0.82 ("db_thread" 0.88 / 0.93 / 0.81 / 0.92 / 0.80).
//    Alternated on both cores: before 1468 / 1562 / 1570 us, after 1434 /
//    1451 / 1379 us. Under heavier load (the service's processing 1,300 us
//    instead of 900) the client's processing read 1,650 to 2,300 us before
//    and 1,900 to 2,050 us after: the goal's margin is not yet reliable
//    with every core busy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/thread_times.h"
#include "core/engine/im_engine.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/foundation/crypto/ecdh_session_key.h"
#include "core/foundation/thread/worker_thread.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/sdk_config.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/platform_thread.h"
#include "testing/server/login_world.h"
#include "testing/server/server_key_agreement.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr int kRepetitions = 5;
constexpr int kPingsPerLogin = 5;
constexpr auto kDeadline = std::chrono::seconds(30);
constexpr char kUser[] = "bench-user";
constexpr char kSig[] = "bench-sig";

// The median of |samples|; 0 when there are none.
double MedianOfSamples(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// One answer awaited by the benchmark thread.
class Answer {
 public:
  void Set(int32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    code_ = code;
    done_ = true;
    cv_.notify_all();
  }
  // The code; -1 when nothing came before the deadline.
  int32_t Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, kDeadline, [&] { return done_; })) return -1;
    done_ = false;
    return code_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  int32_t code_ = 0;
};

// Counts the connection's successful connects.
class ConnectCounter : public im::IMConnectionObserver {
 public:
  void OnConnecting() override {}
  void OnConnectSuccess() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++connects_;
    cv_.notify_all();
  }
  void OnConnectFailed(int32_t, const std::string&) override {}
  void OnConnectionClosed() override {}

  int connects() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connects_;
  }
  // False when fewer than |count| connects happened before the deadline.
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, kDeadline, [&] { return connects_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int connects_ = 0;
};

// Whose work a thread of the process does.
enum class Role { kService, kLogic, kDatabase, kWorker, kCaller, kOtherClient };

struct TrackedThread {
  pid_t id = 0;
  Role role = Role::kOtherClient;
};

// Processor time of each tracked thread (ns; -1 once a thread is gone).
std::vector<int64_t> ReadThreads(const std::vector<TrackedThread>& threads) {
  std::vector<int64_t> times;
  times.reserve(threads.size());
  for (const TrackedThread& thread : threads) times.push_back(nerova::bench::ThreadCpuNs(thread.id).value_or(-1));
  return times;
}

// Sets the reading of the calling thread in |times| (one per thread of
// |threads|) to |own_ns|, or to its clock now.
void SetOwnTime(const std::vector<TrackedThread>& threads, std::vector<int64_t>* times,
                std::optional<int64_t> own_ns = std::nullopt) {
  const pid_t self = base::PlatformThread::CurrentId();
  for (size_t i = 0; i < threads.size(); ++i) {
    if (threads[i].id == self) (*times)[i] = own_ns.value_or(nerova::bench::OwnThreadCpuNs());
  }
}

// Where the time of one login once connected went, in microseconds.
struct LoginSplit {
  double wall = 0;      // from the call to the login's callback
  double service = 0;   // the service's threads, until the callback
  double logic = 0;     // "im_logic_thread", until the callback
  double database = 0;  // "db_thread", until the opening of the stores ended
  double worker = 0;    // "im_worker_thread", until the callback
  double caller = 0;    // the thread that called Login, until the callback
  double other = 0;     // the client's other threads, until the callback
  int requests = 0;     // frames the service received during the login
  double client() const { return logic + database + worker + caller + other; }
};

class LoginBench {
 public:
  static LoginBench& Get() {
    static auto* bench = new LoginBench();
    return *bench;
  }

  // Init and login; the code of the login's answer.
  int32_t LogIn() {
    Init();
    return Login();
  }

  // Init, and with |connected| also the connection's handshake; false at
  // the deadline.
  bool Init(bool connected = false) {
    im::IMEngine* engine = im::IMEngine::GetInstance();
    const int before = connects_->connects();
    engine->SetCustomServerInfo(server_);
    engine->Init(config_);
    return !connected || connects_->WaitFor(before + 1);
  }

  // Waits until Init's key agreement is done: its task on the worker, then
  // the logic thread's turn that takes its keys. False at the deadline.
  bool SettleInit() {
    Answer settled;
    GetWorkerThread()->task_runner()->PostTask(FROM_HERE, base::BindOnce(
                                                              [](Answer* settled) {
                                                                im::IMEngine::GetInstance()->PostDelayedTask(
                                                                    0, [settled](int32_t, const std::string&) {
                                                                      settled->Set(0);
                                                                    });
                                                              },
                                                              &settled));
    return settled.Wait() == 0;
  }

  int32_t Login() {
    im::IMEngine* engine = im::IMEngine::GetInstance();
    Answer answer;
    engine->Login(kUser, kSig, [&answer](int32_t code, const std::string&) { answer.Set(code); });
    return answer.Wait();
  }

  // The threads of the process now, each with its role; listed before the
  // clock starts (a listing reads /proc).
  std::vector<TrackedThread> TrackThreads() const {
    std::vector<TrackedThread> threads;
    const pid_t caller = base::PlatformThread::CurrentId();
    for (pid_t id : nerova::bench::ThreadIds()) {
      TrackedThread thread{id, Role::kOtherClient};
      const std::string name = nerova::bench::ThreadName(id);
      if (std::find(service_threads_.begin(), service_threads_.end(), id) != service_threads_.end()) {
        thread.role = Role::kService;
      } else if (id == caller) {
        thread.role = Role::kCaller;
      } else if (name == "im_logic_thread") {
        thread.role = Role::kLogic;
      } else if (name == "db_thread") {
        thread.role = Role::kDatabase;
      } else if (name.rfind("im_worker_threa", 0) == 0) {
        thread.role = Role::kWorker;
      }
      threads.push_back(thread);
    }
    return threads;
  }

  // Login() with the processor time of every thread of |threads| read at
  // the call and at the callback (on the logic thread, as it answers), and
  // "db_thread"'s read on that thread once the opening of the stores posted
  // by the login has run, since the callback does not wait for it. Returns
  // at the callback; FinishSplit (called once the clock is stopped) waits
  // for the opening and gives the split.
  int32_t Login(std::vector<TrackedThread> threads) {
    im::IMEngine* engine = im::IMEngine::GetInstance();
    measure_ = std::make_unique<Measure>();
    Measure* measure = measure_.get();
    measure->threads = std::move(threads);
    Answer answer;
    measure->requests_start = world_.service().requests_seen();
    measure->start = ReadThreads(measure->threads);
    // The reading thread's own clock last at the start and first at the
    // end, so that the readings of the others do not count as its work.
    SetOwnTime(measure->threads, &measure->start);
    measure->wall_start = std::chrono::steady_clock::now();
    engine->Login(kUser, kSig, [this, measure, &answer](int32_t code, const std::string&) {
      measure->wall_end = std::chrono::steady_clock::now();
      const int64_t own_end = nerova::bench::OwnThreadCpuNs();
      measure->end = ReadThreads(measure->threads);
      SetOwnTime(measure->threads, &measure->end, own_end);
      measure->requests_end = world_.service().requests_seen();
      // Behind the opening of the stores on the database thread's queue.
      Database::GetInstance()->db_task_runner()->PostTask(FROM_HERE, base::BindOnce(
                                                                          [](Measure* measure) {
                                                                            measure->database_end =
                                                                                nerova::bench::OwnThreadCpuNs();
                                                                            measure->opened.Set(0);
                                                                          },
                                                                          measure));
      answer.Set(code);
    });
    return answer.Wait();
  }

  // The split of the login Login(threads) answered; false at the deadline.
  bool FinishSplit(LoginSplit* split) {
    std::unique_ptr<Measure> measure = std::move(measure_);
    if (!measure || measure->opened.Wait() == -1) {
      // The task on the database thread may still come: it keeps its target.
      if (measure) measure.release();
      return false;
    }
    if (nerova::bench::ThreadIds().size() != measure->threads.size()) ++untracked_threads_;
    *split = LoginSplit();
    split->wall = std::chrono::duration<double, std::micro>(measure->wall_end - measure->wall_start).count();
    split->requests = static_cast<int>(measure->requests_end - measure->requests_start);
    for (size_t i = 0; i < measure->threads.size(); ++i) {
      const Role role = measure->threads[i].role;
      const int64_t start = measure->start[i];
      const int64_t stop = role == Role::kDatabase ? measure->database_end : measure->end[i];
      if (start < 0 || stop < 0) continue;
      const double us = static_cast<double>(stop - start) / 1000.0;
      switch (role) {
        case Role::kService: split->service += us; break;
        case Role::kLogic: split->logic += us; break;
        case Role::kDatabase: split->database += us; break;
        case Role::kWorker: split->worker += us; break;
        case Role::kCaller: split->caller += us; break;
        case Role::kOtherClient: split->other += us; break;
      }
    }
    return true;
  }
  void AddSplit(const LoginSplit& split) { splits_.push_back(split); }
  const std::vector<LoginSplit>& splits() const { return splits_; }
  int untracked_threads() const { return untracked_threads_; }

  // Logout and shutdown, waited for.
  void ShutDown() {
    im::IMEngine* engine = im::IMEngine::GetInstance();
    Answer logout;
    engine->Logout([&logout](int32_t code, const std::string&) { logout.Set(code); });
    logout.Wait();
    engine->Uninit();
    Answer flushed;
    engine->PostDelayedTask(0, [&flushed](int32_t code, const std::string&) { flushed.Set(code); });
    flushed.Wait();
  }

  // kPingsPerLogin round trips, each timed into the samples; false when
  // one fails.
  bool SamplePings() {
    for (int i = 0; i < kPingsPerLogin; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (Ping() != 0) return false;
      ping_samples_us_.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return true;
  }
  // The median of the pings sampled between logins; 0 when none.
  double MedianPingUs() const { return MedianOfSamples(ping_samples_us_); }
  // The idle part of a ping round trip: its wall time less the processor
  // time of every thread of the process meanwhile (the loopback's transit
  // and the wake-ups), measured over the runs of ping/hello, where a
  // logged-in session has nothing else to do; the median of the runs, 0
  // when none.
  void AddPingIdle(double us) { ping_idle_us_.push_back(us); }
  double MedianPingIdleUs() const { return MedianOfSamples(ping_idle_us_); }

  // One "OS.Hello" round trip on the long connection; its code.
  int32_t Ping() {
    Answer answer;
    im::IMEngine::GetInstance()->PostDelayedTask(0, [&answer](int32_t, const std::string&) {
      LongConnection::GetInstance()->SendHello(base::BindOnce(
          [](Answer* answer, int32_t code, const std::string&, im::basic::NQCopyOnWriteBuffer) { answer->Set(code); },
          &answer));
    });
    return answer.Wait();
  }

 private:
  LoginBench() {
    home_.RemoveAtExit();
    world_.service().SetRecordRequests(false);
    // The service's threads are the ones its start makes.
    const std::vector<pid_t> before = nerova::bench::ThreadIds();
    world_.Start();
    for (pid_t id : nerova::bench::ThreadIds()) {
      if (std::find(before.begin(), before.end(), id) == before.end()) service_threads_.push_back(id);
    }
    world_.AddUser(kUser, kSig);
    server_.server_type = 255;
    server_.server_public_key = world_.public_key_hex();
    server_.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", world_.sso_port())};
    config_.sdk_app_id = world_.sdk_app_id();
    config_.sdk_init_path = home_.Child("data");
    config_.log_setting.log_file_path = home_.Child("log");
    config_.log_setting.enable_console_log = false;
    config_.network_info.network_status = 2;
    config_.device_info.device_id = "bench-device";
    im::IMEngine::GetInstance()->SetConnectionObserver(connects_);
  }

  nerova::testing::TempDir home_;
  nerova::testing::LoginWorld world_;
  im::ServerInfoSetting server_;
  im::SDKConfig config_;
  std::shared_ptr<ConnectCounter> connects_ = std::make_shared<ConnectCounter>();
  std::vector<double> ping_samples_us_;
  std::vector<double> ping_idle_us_;
  std::vector<pid_t> service_threads_;
  std::vector<LoginSplit> splits_;
  // The readings of the login being measured.
  struct Measure {
    std::vector<TrackedThread> threads;
    std::vector<int64_t> start;
    std::vector<int64_t> end;
    int64_t database_end = 0;
    std::chrono::steady_clock::time_point wall_start;
    std::chrono::steady_clock::time_point wall_end;
    size_t requests_start = 0;
    size_t requests_end = 0;
    Answer opened;
  };
  std::unique_ptr<Measure> measure_;
  int untracked_threads_ = 0;
};

void Fail(benchmark::State& state, const char* what, int32_t code) {
  state.SkipWithError((std::string(what) + " answered " + std::to_string(code)).c_str());
}

void LoginFull(benchmark::State& state) {
  LoginBench& bench = LoginBench::Get();
  for (auto _ : state) {
    const int32_t code = bench.LogIn();
    state.PauseTiming();
    const bool pinged = code == 0 && bench.SamplePings();
    bench.ShutDown();
    if (!pinged) {
      Fail(state, code != 0 ? "login" : "ping", code);
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void LoginAfterConnect(benchmark::State& state) {
  LoginBench& bench = LoginBench::Get();
  for (auto _ : state) {
    state.PauseTiming();
    const bool connected = bench.Init(true) && bench.SettleInit();
    std::vector<TrackedThread> threads = bench.TrackThreads();
    LoginSplit split;
    state.ResumeTiming();
    const int32_t code = bench.Login(std::move(threads));
    state.PauseTiming();
    if (code == 0 && bench.FinishSplit(&split)) bench.AddSplit(split);
    const bool pinged = connected && code == 0 && bench.SamplePings();
    bench.ShutDown();
    if (!pinged) {
      Fail(state, !connected ? "connect" : code != 0 ? "login" : "ping", code);
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The compressed form (02/03 || X) of an uncompressed point in hex.
std::string CompressedPoint(const std::string& uncompressed_hex) {
  const std::string bytes = Bytes(uncompressed_hex);
  if (bytes.size() != 49) return {};
  const bool odd_y = (static_cast<uint8_t>(bytes.back()) & 1) != 0;
  return std::string(1, odd_y ? '\x03' : '\x02') + bytes.substr(1, 24);
}

void ServiceKeyAgreement(benchmark::State& state) {
  const nerova::testing::ServerKeyAgreement service;
  const nerova::testing::ServerKeyAgreement client;
  const std::string point = CompressedPoint(client.PublicKeyHex());
  for (auto _ : state) {
    if (service.SessionKey(point).size() != 16) {
      state.SkipWithError("no session key");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void ClientKeyAgreement(benchmark::State& state) {
  const nerova::testing::ServerKeyAgreement service;
  const std::string server_point = Bytes(service.PublicKeyHex());
  for (auto _ : state) {
    std::string own_public_key;
    std::string session_key;
    if (EcdhComputeSessionKey(server_point.data(), server_point.size(), &own_public_key, &session_key) != 0) {
      state.SkipWithError("no session key");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void PingHello(benchmark::State& state) {
  LoginBench& bench = LoginBench::Get();
  const int32_t login = bench.LogIn();
  if (login != 0) {
    bench.ShutDown();
    return Fail(state, "login", login);
  }
  const std::vector<TrackedThread> threads = bench.TrackThreads();
  const std::vector<int64_t> before = ReadThreads(threads);
  const auto start = std::chrono::steady_clock::now();
  bool failed = false;
  for (auto _ : state) {
    const int32_t code = bench.Ping();
    if (code != 0) {
      Fail(state, "ping", code);
      failed = true;
      break;
    }
  }
  const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  const std::vector<int64_t> after = ReadThreads(threads);
  if (!failed && state.iterations() > 0) {
    double busy = 0;
    for (size_t i = 0; i < threads.size(); ++i) {
      if (before[i] >= 0 && after[i] >= 0) busy += static_cast<double>(after[i] - before[i]) / 1000.0;
    }
    bench.AddPingIdle(std::max(0.0, wall - busy) / static_cast<double>(state.iterations()));
  }
  bench.ShutDown();
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

class LoginReporter : public nerova::bench::RatioReporter {
 public:
  // No ".../ours" and ".../peer" pairs here: the console's own end, then
  // the login in ping round trips.
  void Finalize() override {
    ::benchmark::ConsoleReporter::Finalize();
    const double login = MedianByFunction("login/full");
    const double after_connect = MedianByFunction("login/after_connect");
    const double ping_apart = MedianByFunction("ping/hello");
    const double between = LoginBench::Get().MedianPingUs();
    const double ping = between > 0 ? between : ping_apart;
    const double service = MedianByFunction("service/key_agreement");
    const double client = MedianByFunction("client/key_agreement");
    if (login <= 0 || ping <= 0) {
      PrintSplit();
      std::printf("\n");
      return;
    }
    std::printf("\nping round trip between the logins: %.1f us (median of %d after each login); "
                "ping/hello: %.1f us\n", between, kPingsPerLogin, ping_apart);
    if (after_connect > 0) {
      std::printf("\nlogin once connected, in ping round trips: %.1f   (%.0f us)", after_connect / ping, after_connect);
    }
    if (service > 0) {
      std::printf("\n  of which the test service's key agreement: %.1f   (%.0f us)", service / ping, service);
      if (after_connect > 0) {
        std::printf("\n  the rest (wall time: the service's other work, the round trips and the waits for a core "
                    "with the client's work): %.0f us",
                    after_connect - service);
      }
    }
    PrintSplit();
    // Both in the benchmarks' unit, microseconds.
    std::printf("\nlogin in loopback ping round trips (its processing; round trips of a real link: scripts/rtt): "
                "%.1f   (login %.0f us, ping %.1f us)",
                login / ping, login, ping);
    if (client > 0) {
      std::printf("\n  the client's key agreement at Init (on the worker, beside the connect): %.1f   (%.0f us)",
                  client / ping, client);
    }
    if (service > 0) {
      std::printf("\n  and the test service's key agreement: %.1f   (%.0f us)", service / ping, service);
    }
    std::printf("\n");
  }

 private:
  // The split of the logins once connected by the threads' processor time.
  static void PrintSplit() {
    const LoginBench& bench = LoginBench::Get();
    const std::vector<LoginSplit>& splits = bench.splits();
    if (splits.empty()) return;
    auto median = [&](auto field) {
      std::vector<double> values;
      for (const LoginSplit& split : splits) values.push_back(field(split));
      return MedianOfSamples(std::move(values));
    };
    const double idle = bench.MedianPingIdleUs();
    std::printf("\n\nlogin once connected, by the processor time of each thread (medians of %zu logins):",
                splits.size());
    std::printf("\n  the client's processing (goal: < 2 ms): %.0f us", median([](const LoginSplit& s) {
                  return s.client();
                }));
    std::printf("\n    \"im_logic_thread\" %.0f, \"db_thread\" %.0f (the opening of the stores, to its end), "
                "\"im_worker_thread\" %.0f, the calling thread %.0f, the others %.0f us",
                median([](const LoginSplit& s) { return s.logic; }),
                median([](const LoginSplit& s) { return s.database; }),
                median([](const LoginSplit& s) { return s.worker; }),
                median([](const LoginSplit& s) { return s.caller; }),
                median([](const LoginSplit& s) { return s.other; }));
    std::printf("\n  the test service's processing: %.0f us", median([](const LoginSplit& s) { return s.service; }));
    std::printf("\n  wall time to the callback: %.0f us; frames the service received: %.0f; idle part of a ping "
                "round trip: %.1f us",
                median([](const LoginSplit& s) { return s.wall; }),
                median([](const LoginSplit& s) { return static_cast<double>(s.requests); }), idle);
    std::printf("\n  the critical path's client share (wall less the service's processing less the frames' idle "
                "round trips): %.0f us",
                median([idle](const LoginSplit& s) { return s.wall - s.service - s.requests * idle; }));
    if (bench.untracked_threads() > 0) {
      std::printf("\n  (threads begun during %d logins were not counted)", bench.untracked_threads());
    }
  }
};

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("login/full", LoginFull)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("login/after_connect", LoginAfterConnect)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("client/key_agreement", ClientKeyAgreement)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("service/key_agreement", ServiceKeyAgreement)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("ping/hello", PingHello)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(kRepetitions);
  ::benchmark::Initialize(&argc, argv);
  LoginReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  return 0;
}
