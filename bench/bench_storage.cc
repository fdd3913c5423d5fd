// Message rows through plain SQLite and through each page cipher of the
// storage (the VFS that enciphers database, log and journal pages), with the
// overhead of each cipher over plain SQLite printed at the end.
#include <memory>
#include <vector>

#include "bench/storage_bench_workload.h"
#include "core/storage/sqlite/page_cipher_vfs.h"

namespace {

constexpr char kPragmas[] =
    "PRAGMA page_size = 1024;PRAGMA mmap_size = 0;PRAGMA synchronous = NORMAL;PRAGMA journal_mode=WAL;";

sqlite3* OpenWith(const std::string& path, const char* vfs) {
  sqlite3* db = nullptr;
  storage_bench::Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), db,
                       "open");
  storage_bench::Exec(db, kPragmas);
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<std::unique_ptr<PageCipherVfs>> vfs;
  std::vector<storage_bench::Setup> setups;
  setups.push_back({"plain", [](const std::string& path) { return OpenWith(path, nullptr); }});
  const std::pair<uint32_t, const char*> types[] = {{1, "xor(1)"}, {2, "xtea_cbc(2)"}, {3, "sm4_ecb(3)"}, {4, "aes128_cbc(4)"}};
  for (const auto& [type, name] : types) {
    vfs.push_back(PageCipherVfs::Create(
        PageCipher::Create(type, "0123456789abcdef", DatabaseCipherSettings::FromKeySettings(), nullptr)));
    const char* vfs_name = vfs.back()->name();
    setups.push_back({name, [vfs_name](const std::string& path) { return OpenWith(path, vfs_name); }});
  }
  return storage_bench::Main(argc, argv, setups);
}
