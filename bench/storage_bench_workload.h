// The storage benchmark's workload over the plain SQLite C API, shared by the
// benchmark of our page ciphers and the one of SQLCipher (a separate binary:
// the two libraries export the same symbols). Each setup registers three
// benchmarks: 100,000 message rows inserted in transactions of 500, read
// back by message key, and read back by pages of 100 per conversation; every
// setup but the first (the baseline) also runs both reads paired with the
// baseline's. The reporter prints each setup's cost over the baseline's, as a
// ratio of medians and as the median of the paired ratios.
#ifndef NEROVA_BENCH_STORAGE_BENCH_WORKLOAD_H_
#define NEROVA_BENCH_STORAGE_BENCH_WORKLOAD_H_

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace storage_bench {

constexpr int kRows = 100000;
constexpr int kRowsPerTransaction = 500;
constexpr int kConversations = 100;
constexpr int kLookups = 20000;
constexpr int kPageSize = 100;
// Reads differ by a few percent between setups: more runs for their medians.
constexpr int kReadRepetitions = 7;
// Pairs of reads (baseline, setup) behind each paired ratio.
constexpr int kPairs = 7;

// One database setup: how to open a connection (VFS, key) on a path.
struct Setup {
  std::string name;
  std::function<sqlite3*(const std::string& path)> open;
};

inline void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s failed: %d %s\n", what, rc, db ? sqlite3_errmsg(db) : "");
    std::abort();
  }
}

inline void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

inline std::string TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nerova-bench-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

constexpr char kCreateMessage[] =
    "CREATE TABLE IF NOT EXISTS message(    id INTEGER PRIMARY KEY AUTOINCREMENT,    type INTEGER,    sid "
    "VARCHAR(255),    time INTEGER,    is_self BOOLEAN,    is_read BOOLEAN,    status INTEGER,    seq UNSIGNED BIG "
    "INT,    rand UNSIGNED BIG INT,    flag UNSIGNED BIG INT,    sender VARCHAR(255),    content BLOB,    "
    "client_time INTEGER,    element_types INTEGER,    element_descriptions VARCHAR(8192),    read_receipt "
    "UNSIGNED BIG INT,    read_members BLOB,    extension_sequence UNSIGNED BIG INT,    extension_content BLOB,    "
    "reaction_content BLOB,    UNIQUE(type, sid, seq, rand, time, is_self));";

inline std::string Sid(int i) { return "conversation_peer_" + std::to_string(i % kConversations); }
inline int64_t Seq(int i) { return i / kConversations + 1; }
inline int64_t Rand(int i) { return (static_cast<int64_t>(i) * 2654435761LL) & 0xffffffff; }
inline int64_t Time(int i) { return 1700000000 + i; }

inline void InsertAll(sqlite3* db) {
  Exec(db, kCreateMessage);
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "insert or ignore into message (type, sid, time, is_self, is_read, status, seq, rand, "
                           "flag, sender, content, client_time) values (1, ?, ?, ?, 1, 2, ?, ?, 0, ?, ?, ?);",
                           -1, &stmt, nullptr),
        db, "prepare insert");
  std::string content(220, 'm');
  for (int i = 0; i < kRows; ++i) {
    if (i % kRowsPerTransaction == 0) Exec(db, "begin;");
    const std::string sid = Sid(i);
    for (int k = 0; k < 12 && k < static_cast<int>(content.size()); ++k) content[k] = static_cast<char>('a' + (i + k) % 26);
    sqlite3_bind_text(stmt, 1, sid.data(), static_cast<int>(sid.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, Time(i));
    sqlite3_bind_int(stmt, 3, i % 2);
    sqlite3_bind_int64(stmt, 4, Seq(i));
    sqlite3_bind_int64(stmt, 5, Rand(i));
    sqlite3_bind_text(stmt, 6, "sender_user", -1, SQLITE_STATIC);
    sqlite3_bind_blob(stmt, 7, content.data(), static_cast<int>(content.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 8, Time(i));
    Check(sqlite3_step(stmt), db, "insert");
    sqlite3_reset(stmt);
    if (i % kRowsPerTransaction == kRowsPerTransaction - 1) Exec(db, "commit;");
  }
  sqlite3_finalize(stmt);
}

// Reads by the full message key (the unique index); returns rows found.
inline int64_t ReadByKey(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "select * from message where type == 1 and sid == ? and seq == ? and rand == ? and "
                           "time == ? and is_self == ?;",
                           -1, &stmt, nullptr),
        db, "prepare key");
  std::mt19937 random(7);
  int64_t found = 0;
  for (int n = 0; n < kLookups; ++n) {
    int i = static_cast<int>(random() % kRows);
    const std::string sid = Sid(i);
    sqlite3_bind_text(stmt, 1, sid.data(), static_cast<int>(sid.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, Seq(i));
    sqlite3_bind_int64(stmt, 3, Rand(i));
    sqlite3_bind_int64(stmt, 4, Time(i));
    sqlite3_bind_int(stmt, 5, i % 2);
    while (sqlite3_step(stmt) == SQLITE_ROW) found += sqlite3_column_bytes(stmt, 11) > 0;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  return found;
}

// Pages through every conversation, newest first, kPageSize rows a page.
inline int64_t ReadByPage(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "select * from message where type == 1 and sid == ? and seq < ? order by seq desc "
                           "limit ?;",
                           -1, &stmt, nullptr),
        db, "prepare page");
  int64_t rows = 0;
  for (int c = 0; c < kConversations; ++c) {
    const std::string sid = Sid(c);
    int64_t before = INT64_MAX;
    for (;;) {
      sqlite3_bind_text(stmt, 1, sid.data(), static_cast<int>(sid.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, before);
      sqlite3_bind_int(stmt, 3, kPageSize);
      int in_page = 0;
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        before = sqlite3_column_int64(stmt, 7);
        ++in_page;
      }
      sqlite3_reset(stmt);
      rows += in_page;
      if (in_page < kPageSize) break;
    }
  }
  sqlite3_finalize(stmt);
  return rows;
}

// CPU seconds of this thread and wall seconds of one call.
struct Cost {
  double cpu;
  double wall;
};

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline Cost Measure(const std::function<int64_t(sqlite3*)>& read, sqlite3* db) {
  const double cpu = ThreadCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(read(db));
  return {ThreadCpuSeconds() - cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count()};
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One read workload through the baseline and through |setup| by turns, kPairs
// times; the counters are the medians of the per-pair ratios. A slow spell of
// a shared machine hits both reads of a pair alike, so these ratios hold
// steadier than ratios of separately measured medians.
inline void RegisterPaired(const std::string& op, const std::function<int64_t(sqlite3*)>& read, const Setup& base,
                           const std::string& base_path, const Setup& setup, const std::string& path) {
  benchmark::RegisterBenchmark(("paired_" + op + "/" + setup.name).c_str(), [=](benchmark::State& state) {
    sqlite3* a = base.open(base_path);
    sqlite3* b = setup.open(path);
    for (auto _ : state) {
      std::vector<double> cpu, wall;
      for (int i = 0; i < kPairs; ++i) {
        Cost x{}, y{};
        if (i % 2 == 0) {
          x = Measure(read, a);
          y = Measure(read, b);
        } else {
          y = Measure(read, b);
          x = Measure(read, a);
        }
        cpu.push_back(y.cpu / x.cpu);
        wall.push_back(y.wall / x.wall);
      }
      state.counters["cpu_ratio"] = Median(cpu);
      state.counters["wall_ratio"] = Median(wall);
    }
    sqlite3_close(b);
    sqlite3_close(a);
  })->Unit(benchmark::kMillisecond)->Iterations(1);
}

// Registers the benchmarks of every setup; the first setup is the baseline
// of the ratios.
inline void RegisterAll(const std::vector<Setup>& setups, const std::string& folder) {
  const std::string base_path = folder + "/" + setups.front().name + ".db";
  for (const Setup& setup : setups) {
    const std::string path = folder + "/" + setup.name + ".db";
    const std::string scratch = folder + "/insert-" + setup.name + ".db";
    benchmark::RegisterBenchmark(("insert_100k/" + setup.name).c_str(), [setup, path = scratch](benchmark::State& state) {
      for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-wal");
        std::filesystem::remove(path + "-shm");
        sqlite3* db = setup.open(path);
        state.ResumeTiming();
        InsertAll(db);
        sqlite3_close(db);
      }
    })->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
    (void)path;
    benchmark::RegisterBenchmark(("read_by_key/" + setup.name).c_str(), [setup, path](benchmark::State& state) {
      sqlite3* db = setup.open(path);
      for (auto _ : state) benchmark::DoNotOptimize(ReadByKey(db));
      sqlite3_close(db);
    })->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(kReadRepetitions)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("read_by_page/" + setup.name).c_str(), [setup, path](benchmark::State& state) {
      sqlite3* db = setup.open(path);
      for (auto _ : state) {
        if (ReadByPage(db) != kRows) state.SkipWithError("rows missing");
      }
      sqlite3_close(db);
    })->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(kReadRepetitions)->ReportAggregatesOnly(true);
    if (&setup == &setups.front()) continue;
    RegisterPaired("read_by_key", ReadByKey, setups.front(), base_path, setup, path);
    RegisterPaired("read_by_page", ReadByPage, setups.front(), base_path, setup, path);
  }
}

// Console output plus, at the end, each setup's median time over the
// baseline's for every operation.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      std::string name = run.run_name.function_name;
      if (name.rfind("paired_", 0) == 0) {
        auto cpu = run.counters.find("cpu_ratio");
        auto wall = run.counters.find("wall_ratio");
        if (cpu != run.counters.end() && wall != run.counters.end()) paired_[name] = {cpu->second, wall->second};
        continue;
      }
      if (run.aggregate_name != "median") continue;
      size_t slash = name.find('/');
      times_[name.substr(0, slash)][name.substr(slash + 1)] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }
  void PrintRatios() const {
    // CPU time is the cipher's cost; wall time also holds waits for the
    // disk and, on a busy machine, for the processor.
    std::printf("\noverhead over %s (ratio of medians; cpu, then wall):\n", baseline_.c_str());
    for (const auto& [op, by_setup] : times_) {
      auto base = by_setup.find(baseline_);
      if (base == by_setup.end() || base->second.first <= 0 || base->second.second <= 0) continue;
      for (const auto& [setup, t] : by_setup) {
        if (setup == baseline_) continue;
        const double cpu = t.second / base->second.second;
        const double wall = t.first / base->second.first;
        std::printf("  %-14s %-16s cpu %6.3fx (%+6.1f%%)   wall %6.3fx (%+6.1f%%)\n", op.c_str(), setup.c_str(), cpu,
                    (cpu - 1) * 100, wall, (wall - 1) * 100);
      }
    }
    if (paired_.empty()) return;
    std::printf("\noverhead over %s, paired (median of %d per-pair ratios; cpu, then wall):\n", baseline_.c_str(),
                kPairs);
    for (const auto& [name, r] : paired_) {
      const size_t slash = name.find('/');
      std::printf("  %-14s %-16s cpu %6.3fx (%+6.1f%%)   wall %6.3fx (%+6.1f%%)\n",
                  name.substr(7, slash - 7).c_str(), name.substr(slash + 1).c_str(), r.first, (r.first - 1) * 100,
                  r.second, (r.second - 1) * 100);
    }
  }

 private:
  std::string baseline_;
  std::map<std::string, std::map<std::string, std::pair<double, double>>> times_;
  std::map<std::string, std::pair<double, double>> paired_;
};

// Prepares the read benchmarks' files, runs everything, prints the ratios.
inline int Main(int argc, char** argv, const std::vector<Setup>& setups) {
  // The repetitions of all setups run in a shuffled order, so that a slow
  // spell of a shared machine (or the disk writing back an insert run) does
  // not land on one setup's runs only. A flag on the command line wins.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  bool given = false;
  for (char* a : args) given = given || std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  if (!given) args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  const std::string folder = TempFolder();
  for (const Setup& setup : setups) {
    sqlite3* db = setup.open(folder + "/" + setup.name + ".db");
    InsertAll(db);
    sqlite3_close(db);
  }
  RegisterAll(setups, folder);
  RatioReporter reporter(setups.front().name);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace storage_bench

#endif  // NEROVA_BENCH_STORAGE_BENCH_WORKLOAD_H_
