// The disk cache's record: its stored form (a table of damaged files), the
// Persist that replaces the file whole, the file's mode, and file names that stay in
// the cache directory whatever the host.
#include "core/quic/cache/quic_server_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/quic/cache/quic_server_info_disk_cache.h"
#include "testing/support/scoped_umask.h"

namespace {

using quic::QuicServerInfo;
using quic::QuicServerInfoDiskCache;

std::string StoredForm(const QuicServerInfo::State& state) {
  QuicServerInfo info("unused");
  info.state() = state;
  return info.Serialize();
}

QuicServerInfo::State SampleState() {
  QuicServerInfo::State state;
  state.server_config = "config";
  state.source_address_token = "token";
  state.server_config_sig = "ticket bytes";
  state.certs = {"cert-one", "c2"};
  return state;
}

class QuicServerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() / ("quic_server_info_" + std::to_string(::getpid()));
    std::filesystem::remove_all(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

TEST_F(QuicServerInfoTest, StoredFormRoundTripsAndPadsToFourBytes) {
  const std::string bytes = StoredForm(SampleState());
  EXPECT_EQ(bytes.size() % 4, 0u);
  // Payload size, then version 2, little-endian.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), bytes.size() - 4);
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x02\x00\x00\x00", 4));
  QuicServerInfo info("unused");
  ASSERT_TRUE(info.Parse(bytes));
  EXPECT_EQ(info.state().server_config, "config");
  EXPECT_EQ(info.state().source_address_token, "token");
  EXPECT_EQ(info.state().server_config_sig, "ticket bytes");
  EXPECT_EQ(info.state().certs, (std::vector<std::string>{"cert-one", "c2"}));

  // No certificates: the count 0 and nothing after it.
  QuicServerInfo::State bare;
  bare.chlo_hash = "h";
  const std::string no_certs = StoredForm(bare);
  EXPECT_EQ(no_certs.substr(no_certs.size() - 4), std::string(4, '\0'));
}

TEST_F(QuicServerInfoTest, DamagedFilesGiveAnEmptyRecord) {
  const std::string good = StoredForm(SampleState());
  std::string wrong_version = good;
  wrong_version[4] = 3;
  std::string long_size = good;
  long_size[0] = static_cast<char>(long_size[0] + 4);
  std::string many_certs = good;
  // The certificate count sits before the two certificates (12 + 8 bytes).
  many_certs[good.size() - 20 - 4] = 100;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"size field only", good.substr(0, 4)},
      {"version not 2", wrong_version},
      {"stated size beyond the data", long_size},
      {"cut inside a certificate", good.substr(0, good.size() - 2)},
      {"more certificates than bytes", many_certs},
  };
  for (const auto& c : cases) {
    QuicServerInfo info("unused");
    info.state() = SampleState();
    EXPECT_FALSE(info.Parse(c.bytes)) << c.name;
    EXPECT_TRUE(info.state().empty()) << c.name;
  }
}

TEST_F(QuicServerInfoTest, PersistWritesAPrivateFileThatTheNewestTicketReplaces) {
  QuicServerInfoDiskCache cache(directory_.string());
  std::unique_ptr<QuicServerInfo> info = cache.GetServerInfo("quic.example", 443);
  EXPECT_TRUE(info->state().empty());
  info->state() = SampleState();
  ASSERT_TRUE(info->Persist());
  EXPECT_TRUE(info->state().empty());
  struct stat file {};
  ASSERT_EQ(::stat(info->path().c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  struct stat folder {};
  ASSERT_EQ(::stat(cache.directory().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  // The next ticket for the same server replaces the file (an expired one
  // must not stay for good), still 0600 and with no file left beside it,
  // also when the umask would take the owner's bits away.
  std::unique_ptr<QuicServerInfo> other = cache.GetServerInfo("quic.example", 443);
  EXPECT_EQ(other->state().server_config_sig, "ticket bytes");
  other->state().server_config_sig = "newer";
  {
    nerova::testing::ScopedUmask mask(0277);
    EXPECT_TRUE(other->Persist());
  }
  EXPECT_EQ(cache.GetServerInfo("quic.example", 443)->state().server_config_sig, "newer");
  ASSERT_EQ(::stat(info->path().c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cache.directory())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(QuicServerInfoTest, FileNamesStayInsideTheCacheDirectory) {
  QuicServerInfoDiskCache cache(directory_.string());
  EXPECT_EQ(cache.directory(), directory_.string() + "/quic/diskcache");
  const std::vector<std::string> hosts = {"../../etc/passwd", "a/b", "..", "host\\name", std::string("nul\0x", 5)};
  for (const std::string& host : hosts) {
    const std::filesystem::path path(cache.FilePathFor(host, 1));
    EXPECT_EQ(path.parent_path().string(), cache.directory()) << host;
    EXPECT_EQ(path.filename().string().find('/'), std::string::npos) << host;
    EXPECT_NE(path.filename().string(), "..") << host;
  }
}

}  // namespace
