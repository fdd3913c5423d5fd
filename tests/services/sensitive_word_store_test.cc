// The sensitive-word store end to end: a real long connection to the local
// test service over 127.0.0.1 (which pages its word list), the real cache
// file in a temporary folder and a worker thread of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/services/report/data_report.h"
#include "core/services/words/sensitive_word_cache_file.h"
#include "core/services/words/sensitive_word_codec.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "platform/base/thread.h"
#include "testing/server/sensitive_word_bodies.h"
#include "testing/server/sensitive_word_service.h"
#include "testing/server/test_service.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::SensitiveWordBodies;
using nerova::testing::SensitiveWordRequest;
using nerova::testing::SensitiveWordService;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestSensitiveWord;
using nerova::testing::TestService;

constexpr char kKey[] = "0123456789abcdef";
constexpr uint64_t kVersion = 3;

const std::vector<TestSensitiveWord> kServerWords = {
    {1, 1, "bad", 1, ""},  {2, 1, "darn", 2, "****"}, {3, 2, "spa+m", 2, "***"},
    {4, 1, "evil", 1, ""}, {5, 2, "b[i1]tch", 1, ""},
};

std::vector<SensitiveWordEntry> AsEntries(const std::vector<TestSensitiveWord>& words) {
  std::vector<SensitiveWordEntry> entries;
  for (const TestSensitiveWord& w : words) entries.push_back({w.id, w.match_type, w.word, w.action, w.replacement});
  return entries;
}

std::string ReadAll(const std::string& path) {
  std::string data;
  base::ReadFileToString(path, &data);
  return data;
}

// Opens the inner wrapper of a cache file with the server's key and the
// default IV, lets |edit| change it, and seals it again under |seal_key|.
void ResealFile(const std::string& path, const std::function<void(std::string*)>& edit,
                const std::string& seal_key = kKey) {
  const std::string file = ReadAll(path);
  PbFieldReader outer;
  ASSERT_TRUE(outer.ParseFromArray(file.data(), file.size()));
  const std::string iv_text = KeySettings::GetInstance().Get(KeyId::kSensitiveWordCacheIv);
  std::vector<uint8_t> iv(iv_text.begin(), iv_text.end());
  NQCopyOnWriteBuffer compressed;
  ASSERT_TRUE(AesCbcDecrypt(outer.GetString(1).data(), outer.GetString(1).size(), &compressed, kKey, iv.data()));
  std::string inner(1 << 16, '\0');
  uLongf size = inner.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inner.data()), &size, compressed.cdata(), compressed.size()), Z_OK);
  inner.resize(size);
  edit(&inner);
  std::string packed(compressBound(inner.size()), '\0');
  uLongf packed_size = packed.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                      reinterpret_cast<const Bytef*>(inner.data()), inner.size(), 6),
            Z_OK);
  NQCopyOnWriteBuffer encrypted;
  iv.assign(iv_text.begin(), iv_text.end());
  ASSERT_TRUE(AesCbcEncrypt(packed.data(), packed_size, &encrypted, seal_key, iv.data()));
  std::unique_ptr<NQCopyOnWriteBuffer> sealed =
      SensitiveWordCodec().EncodeLocalSensitiveWordEncrypted(encrypted, outer.GetUint64(2));
  ASSERT_TRUE(base::WriteFile(path, std::string_view(reinterpret_cast<const char*>(sealed->cdata()), sealed->size())));
}

class SensitiveWordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    words_ = std::make_unique<SensitiveWordService>(&service_);
    words_->SetPageSize(2);
    words_->SetList(kVersion, kKey, 0x5, kServerWords);
    nerova::testing::PointConfigAtService(service_);

    ASSERT_TRUE(worker_.Start());
    report_config_.SetFileWriter([](const std::string&, std::string_view) { return true; });
    report_config_.Init(service_.user().sdk_app_id, dir_.Child("report"), false);
    report_ = std::make_unique<DataReport>(&report_config_);
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    filter_ = std::make_unique<SensitiveWordFilter>(connection_.get(), worker_.task_runner(), report_.get());
    filter_->SetCacheFolder(dir_.path());
    connection_->Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
  }

  void TearDown() override {
    filter_.reset();
    connection_.reset();
    report_.reset();
    worker_.Stop();
    env_.RunUntilIdle();
    nerova::testing::UnpointConfig();
    words_.reset();
    service_.Stop();
  }

  int32_t Filter(std::string text) { return filter_->FilterText(&text); }
  bool Blocks(const std::string& text) { return Filter(text) == SensitiveWordFilter::kBlockedCode; }
  std::string CachePath() const { return filter_->GetCacheFilePath(); }
  bool CacheExists() const { return base::PathExists(CachePath()); }
  // The words the cache file gives back with the server's key.
  std::vector<SensitiveWordEntry> CachedWords() const {
    NQCopyOnWriteBuffer encrypted;
    uint64_t version = 0;
    std::vector<SensitiveWordEntry> words;
    if (SensitiveWordCacheFile::Load(CachePath(), &encrypted, &version)) {
      SensitiveWordCacheFile::Open(encrypted, kKey, &words);
    }
    return words;
  }
  std::vector<SensitiveWordRequest> Requests() const { return words_->requests(); }

  // A login: Init, then run until |done| holds.
  void Login(const std::function<bool()>& done) {
    filter_->Init();
    ASSERT_TRUE(env_.RunUntil(done));
    env_.RunUntilIdle();
  }
  // One request of another command on the same connection, answered: what
  // the service wrote before it has been handled.
  void RoundTrip() {
    service_.RegisterHandler("test.after", [](SsoRequest&) { return std::optional<SsoAnswer>(SsoAnswer{}); });
    bool answered = false;
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand("test.after");
    connection_->Send(std::move(packet), base::BindOnce([](bool* done, int32_t, const std::string&,
                                                           NQCopyOnWriteBuffer) { *done = true; },
                                                        &answered));
    ASSERT_TRUE(env_.RunUntil([&] { return answered; }));
    env_.RunUntilIdle();
  }
  // A first login that downloads the whole list and saves it.
  void LoginAndCache() {
    Login([&] { return Blocks("bad") && CachedWords() == AsEntries(kServerWords); });
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  TestService service_;
  std::unique_ptr<SensitiveWordService> words_;
  base::Thread worker_{"words_worker"};
  SystemConfig report_config_;
  std::unique_ptr<DataReport> report_;
  std::unique_ptr<LongConnection> connection_;
  std::unique_ptr<SensitiveWordFilter> filter_;
};

TEST_F(SensitiveWordStoreTest, PagesThenCacheThenCachedListWithTheNewAnswersKey) {
  LoginAndCache();
  const std::string device_id = SystemConfig::GetInstance()->GetDeviceID();
  std::vector<SensitiveWordRequest> requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].version, 0u);
    EXPECT_EQ(requests[i].cursor, 2 * i);
    EXPECT_EQ(requests[i].device_id, device_id);
  }
  EXPECT_TRUE(filter_->IsSceneEnabled(5));
  EXPECT_FALSE(filter_->IsSceneEnabled(2));
  EXPECT_EQ(report_->api_call_table_size(), 1u);  // the completed fetch is counted
  std::string text = "darn spaaam b1tch";
  EXPECT_EQ(filter_->FilterText(&text), 7015);
  text = "darn spaaam";
  EXPECT_EQ(filter_->FilterText(&text), 0);
  EXPECT_EQ(text, "**** ***");
  struct stat info {};
  ASSERT_EQ(stat(CachePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Logout, then a login with the list unchanged: one request with the
  // cached version, answered without words; the list comes from the file.
  filter_->Clear();
  EXPECT_FALSE(Blocks("bad"));
  EXPECT_FALSE(filter_->IsSceneEnabled(1));
  Login([&] { return Blocks("bad"); });
  requests = Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].version, kVersion);
  EXPECT_EQ(requests[3].cursor, 0u);
  EXPECT_EQ(filter_->words(), AsEntries(kServerWords));
  EXPECT_TRUE(filter_->IsSceneEnabled(5));
}

// A cache file that does not open, or whose list no longer matches its
// digest, is never trusted: the whole list is fetched again from version 0
// and the file rewritten.
TEST_F(SensitiveWordStoreTest, DamagedCacheIsFetchedAgain) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> damage;
    bool loads;  // the outer wrapper still reads, so the cached version is asked for first
  } damages[] = {
      {"list changed under its old digest",
       [](const std::string& path) {
         ResealFile(path, [](std::string* inner) {
           const size_t at = inner->find("bad");
           ASSERT_NE(at, std::string::npos);
           (*inner)[at + 2] = 'g';
         });
       },
       true},
      {"sealed under another key",
       [](const std::string& path) { ResealFile(path, [](std::string*) {}, "fedcba9876543210"); }, true},
      {"cipher text changed",
       [](const std::string& path) {
         std::string file = ReadAll(path);
         file[8] = static_cast<char>(file[8] ^ 0x40);
         ASSERT_TRUE(base::WriteFile(path, file));
       },
       true},
      {"not a cache file", [](const std::string& path) { ASSERT_TRUE(base::WriteFile(path, "\x0a\x7f junk")); },
       false},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    base::DeleteFile(CachePath());
    filter_->Clear();
    LoginAndCache();
    d.damage(CachePath());
    filter_->Clear();
    const size_t before = Requests().size();
    Login([&] { return Blocks("bad") && Requests().size() == before + (d.loads ? 4 : 3) &&
                       CachedWords() == AsEntries(kServerWords); });
    const std::vector<SensitiveWordRequest> requests = Requests();
    size_t i = before;
    if (d.loads) { EXPECT_EQ(requests[i++].version, kVersion); }
    for (uint64_t cursor = 0; i < requests.size(); ++i, cursor += 2) {
      EXPECT_EQ(requests[i].version, 0u);
      EXPECT_EQ(requests[i].cursor, cursor);
    }
    EXPECT_TRUE(filter_->IsSceneEnabled(5));
  }
}

TEST_F(SensitiveWordStoreTest, ListGoneOrEmptyDeletesTheCache) {
  LoginAndCache();
  words_->SetError(60022, "gone");
  filter_->Clear();
  Login([&] { return !CacheExists(); });
  EXPECT_FALSE(Blocks("bad"));

  // The next login has nothing cached and asks for version 0.
  words_->SetError(0, "");
  filter_->Clear();
  size_t before = Requests().size();
  LoginAndCache();
  EXPECT_EQ(Requests()[before].version, 0u);

  // A new version without words: nothing to keep.
  words_->SetList(kVersion + 1, kKey, 0x5, {});
  filter_->Clear();
  before = Requests().size();
  Login([&] { return !CacheExists(); });
  EXPECT_EQ(Requests()[before].version, kVersion);
  EXPECT_TRUE(filter_->words().empty());
}

TEST_F(SensitiveWordStoreTest, ClearDropsAnAnswerStillOnItsWay) {
  std::mutex mutex;
  std::optional<SsoRequest> held;
  service_.RegisterHandler(SensitiveWordService::kCommand, [&](SsoRequest& request) -> std::optional<SsoAnswer> {
    std::lock_guard<std::mutex> lock(mutex);
    held = request;
    return std::nullopt;
  });
  filter_->Init();
  ASSERT_TRUE(env_.RunUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return held.has_value();
  }));
  filter_->Clear();
  {
    std::lock_guard<std::mutex> lock(mutex);
    words_->SetPageSize(100);
    held->responder.Answer(SsoAnswer{0, "", words_->Answer(held->body)});
  }
  // A request sent afterwards on the same connection is answered after it.
  RoundTrip();

  EXPECT_EQ(service_.requests_for(SensitiveWordService::kCommand), 1u);
  EXPECT_FALSE(Blocks("bad"));
  EXPECT_FALSE(filter_->IsSceneEnabled(1));
  EXPECT_TRUE(filter_->words().empty());
  EXPECT_FALSE(CacheExists());
}

// A page that fails ends the fetch: nothing is built from the pages before
// it and nothing is saved.
TEST_F(SensitiveWordStoreTest, AFailedPageEndsTheFetch) {
  int answered = 0;
  std::mutex mutex;
  service_.RegisterHandler(SensitiveWordService::kCommand, [&](SsoRequest& request) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string body =
        answered++ == 0 ? words_->Answer(request.body) : SensitiveWordBodies::Error(1234, "try later");
    return std::optional<SsoAnswer>(SsoAnswer{0, "", body});
  });
  Login([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return answered == 2;
  });
  RoundTrip();
  EXPECT_FALSE(Blocks("bad"));
  EXPECT_FALSE(CacheExists());
  EXPECT_EQ(service_.requests_for(SensitiveWordService::kCommand), 2u);
}

// A server that never sends its last page is followed kMaxPages times, then
// the fetch ends without building or saving anything.
TEST_F(SensitiveWordStoreTest, PagesAreBounded) {
  service_.RegisterHandler(SensitiveWordService::kCommand, [](SsoRequest& request) {
    SensitiveWordRequest read;
    SensitiveWordBodies::ReadRequest(request.body, &read);
    const std::string page = SensitiveWordBodies::Page(kKey, 0x1, {{read.cursor + 1, 1, "bad", 1, ""}}, false,
                                                       read.cursor + 1, kVersion);
    return std::optional<SsoAnswer>(SsoAnswer{0, "", page});
  });
  filter_->Init();
  ASSERT_TRUE(env_.RunUntil(
      [&] { return service_.requests_for(SensitiveWordService::kCommand) >= SensitiveWordFilter::kMaxPages; },
      base::Seconds(60)));
  // After two round trips the last page's answer has been handled and any
  // request it led to has reached the service.
  RoundTrip();
  RoundTrip();
  EXPECT_EQ(service_.requests_for(SensitiveWordService::kCommand), SensitiveWordFilter::kMaxPages);
  EXPECT_FALSE(Blocks("bad"));
  EXPECT_FALSE(CacheExists());
}

}  // namespace
