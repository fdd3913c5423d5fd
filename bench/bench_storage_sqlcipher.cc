// The storage benchmark's workload on SQLCipher with its default settings,
// against the same library without a key (plain SQLite pages), with the
// overhead printed at the end. A binary of its own: SQLCipher exports the
// same symbols as SQLite.
#include "bench/storage_bench_workload.h"

namespace {

constexpr char kPragmas[] =
    "PRAGMA page_size = 1024;PRAGMA mmap_size = 0;PRAGMA synchronous = NORMAL;PRAGMA journal_mode=WAL;";

sqlite3* Open(const std::string& path, bool keyed) {
  sqlite3* db = nullptr;
  storage_bench::Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db,
                       "open");
  if (keyed) storage_bench::Exec(db, "PRAGMA key = 'benchmark passphrase';");
  storage_bench::Exec(db, keyed ? "PRAGMA mmap_size = 0;PRAGMA synchronous = NORMAL;PRAGMA journal_mode=WAL;"
                                : kPragmas);
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<storage_bench::Setup> setups = {
      {"plain", [](const std::string& path) { return Open(path, false); }},
      {"sqlcipher", [](const std::string& path) { return Open(path, true); }},
  };
  return storage_bench::Main(argc, argv, setups);
}
