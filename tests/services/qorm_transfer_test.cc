// Object-storage transfers end to end: QormHelper, the uploader and the
// downloader against the local test service (the signature commands over a
// real long connection, the object store over HTTP on 127.0.0.1), with real
// files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/crypto/md5.h"
#include "core/foundation/time/time_util.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/services/qorm/qorm_helper.h"
#include "core/services/qorm/qorm_log_upload_sink.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "testing/server/qorm_signature_handlers.h"
#include "testing/server/test_object_store.h"
#include "testing/server/test_service.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "tests/network/server_config_scope.h"

namespace {

using nerova::testing::QormSignatureHandlers;
using nerova::testing::TestObjectStore;
using nerova::testing::TestService;

// A 64-bit constant keeps products such as 5000 * kMiB (5,242,880,000) from wrapping at 32 bits.
constexpr uint64_t kMiB = 1048576;

// Bytes that differ from file to file and along the file.
std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  // Unsigned arithmetic wraps by definition, so the same size and seed give the same bytes on
  // every run. Seed 0 starts at state 1.
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // Takes the top byte of the state: modulo 2^32 the low bits of such a generator repeat soon,
    // the lowest byte after at most 256 steps.
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Filled by the callback that Upload() binds. |runs| tells a missing answer (0) from a repeated
// one (2 or more), and |code| starts at -1 so that a 0 can only come from the callback. The
// callback holds a raw pointer to it, so it has to outlive the transfer.
struct UploadOutcome {
  int runs = 0;
  uint64_t id = 0;
  int32_t code = -1;
  std::string message;
  std::vector<QormUploadResult> records;
};

// The download counterpart of UploadOutcome, with the same lifetime rule. |path| is the place the
// helper says it saved to, which tests compare with the requested target.
struct DownloadOutcome {
  int runs = 0;
  uint64_t id = 0;
  int32_t code = -1;
  std::string message;
  std::string path;
};

// Collects the (done, total) pairs from Track(). |monotonic| turns false at the first step
// backwards and stays false; equal values in a row are allowed.
struct Progress {
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  bool monotonic = true;
};

// Each test gets its own service, connection and folder, but QormHelper, SystemConfig and
// NotifyCenter are reached through GetInstance() and shared by the tests in the process. A test
// that changes limits, IPs or the log sink there therefore has to undo it itself.
class QormTransferTest : public ::testing::Test {
 protected:
  // The order matters: the service has to run before the configuration can point at it, and the
  // configuration has to be in place before the connection opens. The helper gets the connection
  // only once it is connected, so tests can send commands at once.
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    nerova::testing::PointConfigAtService(service_);
    connection_ = std::make_unique<LongConnection>();
    connection_->Open();
    ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected(); }));
    helper_ = QormHelper::GetInstance();
    helper_->SetLongConnection(connection_.get());
  }

  void TearDown() override {
    // The helper outlives the fixture, so its raw pointer is taken back before the connection it
    // points to is destroyed.
    helper_->SetLongConnection(nullptr);
    connection_.reset();
    nerova::testing::UnpointConfig();
    service_.Stop();
  }

  // Runs the task environment until |condition| holds, with a 60 second bound. Callers wrap it in
  // ASSERT_TRUE, so that a transfer that never answers ends the test instead of letting later
  // checks read untouched outcomes.
  bool WaitFor(const std::function<bool()>& condition) { return env_.RunUntil(condition, base::Seconds(60)); }

  std::string MakeFile(const std::string& name, const std::string& bytes) {
    std::string path = dir_.Child(name);
    // EXPECT rather than ASSERT, because the fatal gtest macros can only be used in functions that
    // return void.
    EXPECT_TRUE(base::WriteFile(path, bytes));
    return path;
  }

  // Binds |progress| as a raw pointer, so it has to live until the last report of the transfer.
  static QormHelper::ProgressCallback Track(Progress* progress) {
    return base::BindRepeating(
        [](Progress* p, uint64_t, uint64_t done, uint64_t total) {
          // Compares with the previous report: 100 followed by 40 clears the flag, 100 followed by
          // 100 does not. The first report has nothing before it, hence the check for empty.
          if (!p->reports.empty() && done < p->reports.back().first) p->monotonic = false;
          p->reports.emplace_back(done, total);
        },
        progress);
  }

  // Starts an upload and returns its task id; the result arrives later in |out|, so callers follow
  // with WaitFor() on |out->runs|. Without |progress| an empty callback is passed.
  uint64_t Upload(const std::string& path, uint32_t kind, UploadOutcome* out, Progress* progress = nullptr) {
    return helper_->UploadFile(
        path, kind, "", 0, progress ? Track(progress) : QormHelper::ProgressCallback(),
        base::BindOnce(
            [](UploadOutcome* o, uint64_t id, int32_t code, const std::string& message,
               const std::vector<QormUploadResult>& records) {
              ++o->runs;
              o->id = id;
              o->code = code;
              o->message = message;
              o->records = records;
            },
            out));
  }

  // Like Upload(), but |out| may already be filled when this returns: a refused request runs its
  // callback inside the call, as DownloadRefusalsAndSharedTaskIds checks.
  uint64_t Download(const std::string& url, const std::string& path, DownloadOutcome* out,
                    Progress* progress = nullptr) {
    return helper_->DownloadFile(
        url, path, progress ? Track(progress) : QormHelper::ProgressCallback(),
        base::BindOnce(
            [](DownloadOutcome* o, uint64_t id, int32_t code, const std::string& message, const std::string& saved) {
              ++o->runs;
              o->id = id;
              o->code = code;
              o->message = message;
              o->path = saved;
            },
            out));
  }

  // Returns copies of the requests seen up to now, so a result does not grow with later traffic;
  // call it again to see newer requests.
  std::vector<TestObjectStore::Request> RequestsOf(const std::string& method) {
    std::vector<TestObjectStore::Request> picked;
    for (const auto& request : service_.object_store().requests()) {
      if (request.method == method) picked.push_back(request);
    }
    return picked;
  }

  // The Host header expected for URLs on "localhost", port included. It stays the same when a
  // retry connects to the IP instead.
  std::string StoreHost() { return "localhost:" + std::to_string(service_.object_store().port()); }

  // Members are destroyed in reverse order: the connection goes before the service, the service
  // before the task environment, and the configuration scope last.
  nerova::testing::ServerConfigScope config_scope_;
  base::test::TaskEnvironment env_;
  TestService service_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<LongConnection> connection_;
  QormHelper* helper_ = nullptr;
};

TEST_F(QormTransferTest, ImageOf20MBIsUploadedWithOneRetryThroughTheRecommendedIP) {
  nerova::testing::DataReportRecorder reports;
  // 20 * 1048576 = 20971520 bytes, the number looked for in the report text below. It stays under
  // the image limit of 29360128.
  const std::string bytes = Pattern(20 * kMiB, 1);
  const std::string path = MakeFile("photo.jpg", bytes);
  std::string md5;
  // The test works out the MD5 itself, so the expected object name does not depend on what the
  // uploader reports.
  ASSERT_TRUE(Md5File(path, &md5, nullptr));
  // The first PUT fails without an answer of the storage service.
  service_.object_store().AddFaults(TestObjectStore::Fault::kFail, 1, 500);

  UploadOutcome outcome;
  Progress progress;
  uint64_t id = Upload(path, 1, &outcome, &progress);
  ASSERT_TRUE(WaitFor([&] { return outcome.runs > 0; }));
  // Lets work that is still posted run, so that a second call of the callback would show in |runs|
  // below.
  env_.RunUntilIdle();

  ASSERT_EQ(outcome.code, 0) << outcome.message;
  EXPECT_EQ(outcome.runs, 1);
  EXPECT_EQ(outcome.id, id);
  // The object is named by its MD5 and holds the file's bytes.
  auto stored = service_.object_store().GetObject(md5 + ".jpg");
  ASSERT_NE(stored, nullptr);
  // EXPECT_TRUE on the comparison instead of EXPECT_EQ, which would print both 20 MiB strings on a
  // mismatch.
  EXPECT_TRUE(*stored == bytes);
  // Two PUTs: the retry went to the recommended IP, still naming the host.
  auto puts = RequestsOf("PUT");
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].status, 500);
  EXPECT_EQ(puts[1].status, 200);
  EXPECT_EQ(puts[0].host_header, StoreHost());
  EXPECT_EQ(puts[1].host_header, StoreHost());
  EXPECT_EQ(puts[1].body_size, bytes.size());
  EXPECT_EQ(service_.requests_for(QormSignatureHandlers::kImageInfoCommand), 1u);

  // Thumbnail, large and origin; the size only on the origin, the width
  // not cut to 16 bits.
  ASSERT_EQ(outcome.records.size(), 3u);
  const auto& ticket = *SystemConfig::GetInstance()->GetLoginUserTicket();
  const std::string uuid = std::to_string(ticket.sdk_app_id) + "_" + ticket.user_id + "_" + md5 + ".jpg";
  // In the order of the records: thumbnail 2, large 4, origin 1. The origin is therefore index 2,
  // the one record with a size.
  const uint32_t types[] = {2, 4, 1};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(outcome.records[i].image_type, types[i]);
    EXPECT_EQ(outcome.records[i].uuid, uuid);
    EXPECT_EQ(outcome.records[i].file_kind, 1u);
    EXPECT_EQ(outcome.records[i].image_format, 1u);
    EXPECT_EQ(outcome.records[i].size, i == 2 ? bytes.size() : 0u);
  }
  // 70000 does not fit in 16 bits; cut down it would read 4464 (70000 - 65536).
  EXPECT_EQ(outcome.records[2].width, 70000u);

  // Progress reached the whole file (the retry counted from 0 again).
  ASSERT_FALSE(progress.reports.empty());
  // Only the last report is checked and |monotonic| is left alone, since the count may fall back
  // when the retry starts.
  EXPECT_EQ(progress.reports.back().first, bytes.size());
  EXPECT_EQ(progress.reports.back().second, bytes.size());

  // The last step was reported, through the recommended IP; no report
  // carries the signature.
  std::vector<uint32_t> steps;
  for (const auto& event : reports.im_events()) {
    // The recorder may hold events of other kinds; uploads are reported as type 18 and downloads,
    // in the test further down, as type 19.
    if (event.event_type != 18) continue;
    steps.push_back(event.flag);
    EXPECT_EQ(event.code, 0);
    EXPECT_EQ(event.extra_text.find("sign"), std::string::npos) << event.extra_text;
    EXPECT_NE(event.text.find("|FileSize:20971520|"), std::string::npos) << event.text;
    EXPECT_NE(event.text.find("|FinalIP:127.0.0.1"), std::string::npos) << event.text;
  }
  // Exactly one event with flag 4: the failed first PUT adds no event of its own, because the
  // retry succeeded.
  EXPECT_EQ(steps, (std::vector<uint32_t>{4}));
}

TEST_F(QormTransferTest, UploadFailuresStopAtTheirStep) {
  struct Case {
    const char* name;
    size_t size;
    uint32_t kind;
    int32_t code;
    const char* message_start;
    size_t puts;
  };
  // 29 MiB is 30408704 bytes, just over the image limit of 29360128 (28 MiB). The first two cases
  // fail in step 1, before anything is sent, and only the third gets as far as a PUT.
  const Case cases[] = {
      {"empty.jpg", 0, 1, 7006, "step1|invalid file", 0},
      {"big.jpg", 29 * kMiB, 1, 7005, "step1|file size exseeds limit 29360128", 0},
      // The storage service answered: no retry.
      {"refused.mp4", 1000, 2, 6008, "step3|upload local file failed!|id:", 1},
  };
  service_.object_store().AddFaults(TestObjectStore::Fault::kFailWithRequestId, 1, 403);
  for (const Case& c : cases) {
    // The service's counts add up over the loop, so each case is measured as a difference from the
    // values taken before it.
    size_t puts_before = RequestsOf("PUT").size();
    size_t signatures_before = service_.requests_for(QormSignatureHandlers::kUploadSignatureCommand);
    UploadOutcome outcome;
    Upload(MakeFile(c.name, Pattern(c.size, 2)), c.kind, &outcome);
    ASSERT_TRUE(WaitFor([&] { return outcome.runs > 0; })) << c.name;
    EXPECT_EQ(outcome.code, c.code) << c.name;
    // rfind(text, 0) can only match at position 0, which makes this a test for the start of the
    // message; what follows the prefix may vary.
    EXPECT_EQ(outcome.message.rfind(c.message_start, 0), 0u) << outcome.message;
    EXPECT_TRUE(outcome.records.empty());
    EXPECT_EQ(RequestsOf("PUT").size() - puts_before, c.puts) << c.name;
    // Only the video case asks for an upload signature. The two images are turned down before any
    // signature command.
    EXPECT_EQ(service_.requests_for(QormSignatureHandlers::kUploadSignatureCommand) - signatures_before,
              c.kind == 2 ? 1u : 0u)
        << c.name;
  }
  // The same 29 MiB file passes the video limit, and a server limit of 50
  // MiB for images lets it through as an image too.
  UploadOutcome video;
  // Reuses the file the loop wrote. The single 403 fault was used up by "refused.mp4", so this PUT
  // is answered normally.
  Upload(dir_.Child("big.jpg"), 2, &video);
  ASSERT_TRUE(WaitFor([&] { return video.runs > 0; }));
  EXPECT_EQ(video.code, 0) << video.message;
  // The value is itself JSON inside a string, hence the escaped quotes, and its numbers count MiB:
  // 50 gives 52428800 bytes.
  config_scope_.Set(R"({"qorm_upload_file_size_limit":"{\"kImageFileSizeLimit\":50}"})");
  EXPECT_EQ(FileUploader::GetSizeLimit(1), 50 * kMiB);
  config_scope_.Set(R"({"qorm_upload_file_size_limit":"{\"kVideoFileSizeLimit\":5000}"})");
  // 5000 MiB is 5242880000 bytes; held in 32 bits it would shrink to 947912704.
  EXPECT_EQ(FileUploader::GetSizeLimit(2), 5000 * kMiB);  // beyond 32 bits
}

TEST_F(QormTransferTest, AStoredObjectIsNotUploadedAgain) {
  const std::string bytes = Pattern(3000, 3);
  const std::string path = MakeFile("doc.pdf", bytes);
  std::string md5;
  ASSERT_TRUE(Md5File(path, &md5, nullptr));
  // The name has to be the MD5 plus the extension of the file, the same name an upload would give
  // it. Under any other name the uploader would not find the object and would send a PUT.
  service_.object_store().PutObject(md5 + ".pdf", bytes);
  UploadOutcome outcome;
  Upload(path, 255, &outcome);
  ASSERT_TRUE(WaitFor([&] { return outcome.runs > 0; }));
  EXPECT_EQ(outcome.code, 0);
  EXPECT_TRUE(RequestsOf("PUT").empty());
  // The record is complete although nothing was sent, so callers need not tell a skipped upload
  // from a real one.
  ASSERT_EQ(outcome.records.size(), 1u);
  EXPECT_EQ(outcome.records[0].size, bytes.size());
  EXPECT_EQ(outcome.records[0].file_kind, 255u);
  // The trailing '?' makes sure the object name ends there and a query follows.
  EXPECT_NE(outcome.records[0].url.find("/qorm/" + md5 + ".pdf?"), std::string::npos);
}

TEST_F(QormTransferTest, ThreeUploadsRunAtOnceInRequestOrderAndCancelFreesASlot) {
  // The numbers below rest on a limit of 3; a limit left over from another test would make them
  // meaningless, so this is fatal.
  ASSERT_EQ(helper_->upload_limit(), 3u);
  // The first three PUTs wait until released.
  service_.object_store().AddFaults(TestObjectStore::Fault::kStall, 3);
  UploadOutcome outcomes[5];
  uint64_t ids[5];
  std::vector<uint64_t> finished;
  for (int i = 0; i < 5; ++i) {
    // Calls the helper directly, because the callback also notes the order of completion in
    // |finished|. The seed 10 + i gives each file its own MD5 and so its own object name; with
    // equal contents a later upload could find its object already stored and skip the PUT.
    ids[i] = helper_->UploadFile(
        MakeFile("f" + std::to_string(i) + ".bin", Pattern(5000, 10 + i)), 255, "", 0,
        QormHelper::ProgressCallback(),
        base::BindOnce(
            [](UploadOutcome* o, std::vector<uint64_t>* order, uint64_t id, int32_t code, const std::string& message,
               const std::vector<QormUploadResult>&) {
              ++o->runs;
              o->code = code;
              o->message = message;
              order->push_back(id);
            },
            &outcomes[i], &finished));
    if (i > 0) { EXPECT_EQ(ids[i], ids[i - 1] + 1); }
  }
  ASSERT_TRUE(WaitFor([&] { return service_.object_store().in_flight() == 3; }));
  EXPECT_EQ(helper_->running_uploads(), 3u);
  // The queue count includes the running uploads: 3 running and 2 waiting make 5.
  EXPECT_EQ(helper_->queued_uploads(), 5u);

  // Cancelling a running upload starts the fourth at once; it is not
  // stalled and finishes, which starts the fifth.
  helper_->Cancel(ids[1]);
  // Read without running the loop in between, so the fourth upload must have been started inside
  // Cancel().
  EXPECT_EQ(helper_->running_uploads(), 3u);
  ASSERT_TRUE(WaitFor([&] { return outcomes[4].runs > 0; }));
  // Uploads 0 and 2 are still stalled and 1 was cancelled, so only the fourth and the fifth can
  // have finished, one after the other.
  EXPECT_EQ(finished, (std::vector<uint64_t>{ids[3], ids[4]}));

  service_.object_store().Release();
  ASSERT_TRUE(WaitFor([&] { return outcomes[0].runs > 0 && outcomes[2].runs > 0; }));
  env_.RunUntilIdle();
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(outcomes[i].code, 0) << i << " " << outcomes[i].message;
  // The cancelled upload answers nothing.
  EXPECT_EQ(outcomes[1].runs, 0);
  EXPECT_EQ(helper_->queued_uploads(), 0u);
}

TEST_F(QormTransferTest, ConcurrencyLimitsFollowTheServerConfiguration) {
  // The limits are checked right after Post() with no wait, so the helper has to take them over
  // inside that call.
  config_scope_.Set(R"({"qorm_upload_concurrency_count_max":"5","qorm_download_concurrency_count_max":"1"})");
  NotifyCenter::GetInstance()->Post(QormHelper::kEventServerConfigUpdated);
  EXPECT_EQ(helper_->upload_limit(), 5u);
  EXPECT_EQ(helper_->download_limit(), 1u);
  // 0 (or absent) means the default of 3.
  config_scope_.Set(R"({"qorm_upload_concurrency_count_max":"0"})");
  NotifyCenter::GetInstance()->Post(QormHelper::kEventServerConfigUpdated);
  EXPECT_EQ(helper_->upload_limit(), 3u);
  // The new configuration does not name the download limit at all, so the 1 set before does not
  // linger. Both limits also end at the default for the tests that follow.
  EXPECT_EQ(helper_->download_limit(), 3u);
}

// A waiting download that fails inside its start (a URL that does not
// parse) frees its slot while the queue is being walked. The walk that the
// freed slot sets off must not leave the outer walk starting the next task
// a second time: that task would fail as busy while its transfer goes on.
TEST_F(QormTransferTest, ADownloadFailingAtItsStartDoesNotStartTheNextOneTwice) {
  // With one slot, |held| blocks the queue and the downloads requested after it have to wait.
  config_scope_.Set(R"({"qorm_download_concurrency_count_max":"1"})");
  NotifyCenter::GetInstance()->Post(QormHelper::kEventServerConfigUpdated);
  service_.object_store().PutObject("q.bin", "queued bytes");
  service_.object_store().AddFaults(TestObjectStore::Fault::kStall, 1);
  const std::string url = service_.object_store().ObjectUrl("localhost", "q.bin");
  DownloadOutcome held, broken, next, last;
  Download(url, dir_.Child("held.bin"), &held);
  // Waits until |held| has taken the only stall fault; otherwise another download could run into
  // it.
  ASSERT_TRUE(WaitFor([&] { return service_.object_store().in_flight() == 1; }));
  Download("not a url", dir_.Child("broken.bin"), &broken);
  Download(url, dir_.Child("next.bin"), &next);
  // A raised limit takes effect at the next request.
  config_scope_.Set(R"({"qorm_download_concurrency_count_max":"3"})");
  NotifyCenter::GetInstance()->Post(QormHelper::kEventServerConfigUpdated);
  // This request sets off the walk under the new limit: |held| keeps one of three slots, |broken|
  // starts, fails and frees its slot again, and |next| and |last| take the two that are left.
  Download(url, dir_.Child("last.bin"), &last);

  // No wait comes before this check, so |broken| failed within the Download() call above.
  EXPECT_EQ(broken.runs, 1);
  EXPECT_EQ(broken.code, HttpClient::kErrorInvalidUrl);
  ASSERT_TRUE(WaitFor([&] { return next.runs > 0 && last.runs > 0; }));
  EXPECT_EQ(next.code, 0) << next.message;
  EXPECT_EQ(last.code, 0) << last.message;
  std::string bytes;
  EXPECT_TRUE(base::ReadFileToString(dir_.Child("next.bin"), &bytes));
  EXPECT_EQ(bytes, "queued bytes");
  service_.object_store().Release();
  ASSERT_TRUE(WaitFor([&] { return held.runs > 0; }));
  EXPECT_EQ(held.code, 0);
  env_.RunUntilIdle();
  // Checked once more after the loop is idle: a second start of |next| would show up as a second
  // answer.
  EXPECT_EQ(next.runs, 1);
  EXPECT_EQ(helper_->queued_downloads(), 0u);

  // The helper is shared, so the raised limit is taken back; "0" gives the default.
  config_scope_.Set(R"({"qorm_download_concurrency_count_max":"0"})");
  NotifyCenter::GetInstance()->Post(QormHelper::kEventServerConfigUpdated);
}

TEST_F(QormTransferTest, ADownloadNearExpiryIsSignedAgainAndRetriedOnce) {
  nerova::testing::DataReportRecorder reports;
  const std::string bytes = Pattern(20 * kMiB, 4);
  service_.object_store().PutObject("video.mp4", bytes);
  // Expires within 30 s: signed again first. Reported ("im-report-marked").
  const std::string url = service_.object_store().ObjectUrl("localhost", "video.mp4") + "?im-time-expired=" +
                          std::to_string(GetServerTimeSeconds() + 10) + "&sign=old&im-report-marked=1";
  const std::string target = dir_.Child("saved/video.mp4");
  ASSERT_TRUE(base::CreateDirectory(dir_.Child("saved")));
  // The target exists already, so the test also shows that a successful download replaces it.
  ASSERT_TRUE(base::WriteFile(target, "an older file"));
  // The first GET fails without an answer of the storage service.
  service_.object_store().AddFaults(TestObjectStore::Fault::kFail, 1, 503);

  DownloadOutcome outcome;
  Progress progress;
  uint64_t id = Download(url, target, &outcome, &progress);
  ASSERT_TRUE(WaitFor([&] { return outcome.runs > 0; }));
  env_.RunUntilIdle();
  ASSERT_EQ(outcome.code, 0) << outcome.message;
  EXPECT_EQ(outcome.id, id);
  EXPECT_EQ(outcome.path, target);
  std::string saved;
  ASSERT_TRUE(base::ReadFileToString(target, &saved));
  EXPECT_TRUE(saved == bytes);
  EXPECT_FALSE(dir_.HoldsNameEndingWith(".part"));

  // One new signature, because the URL runs out in 10 s and so falls within the 30 s margin; one
  // recommended IP, asked for because the first GET failed.
  EXPECT_EQ(service_.requests_for(QormSignatureHandlers::kDownloadSignatureCommand), 1u);
  EXPECT_EQ(service_.requests_for(QormSignatureHandlers::kRecommendIPCommand), 1u);
  auto gets = RequestsOf("GET");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].status, 503);
  EXPECT_EQ(gets[1].status, 200);
  EXPECT_EQ(gets[1].host_header, StoreHost());
  // The IP that worked is remembered for the host. A later download can use it without asking, as
  // the test with host "h" does.
  EXPECT_EQ(SystemConfig::GetInstance()->GetDownloadFinalIP("localhost"), "127.0.0.1");
  ASSERT_FALSE(progress.reports.empty());
  // Unlike in the upload test, the count must not fall back across the retry.
  EXPECT_TRUE(progress.monotonic);
  EXPECT_EQ(progress.reports.back().first, bytes.size());

  std::vector<uint32_t> steps;
  for (const auto& event : reports.im_events()) {
    if (event.event_type != 19) continue;
    steps.push_back(event.flag);
    EXPECT_EQ(event.extra_text.find("sign"), std::string::npos) << event.extra_text;
  }
  EXPECT_EQ(steps, (std::vector<uint32_t>{2}));
}

TEST_F(QormTransferTest, AFailedDownloadLeavesTheExistingFile) {
  service_.object_store().PutObject("a.bin", "new bytes");
  const std::string url = service_.object_store().ObjectUrl("localhost", "a.bin") + "?sign=x";
  const std::string target = MakeFile("a.bin", "old bytes");
  // The storage service answered 404: final at once.
  service_.object_store().AddFaults(TestObjectStore::Fault::kFailWithRequestId, 1, 404);
  DownloadOutcome outcome;
  Download(url, target, &outcome);
  ASSERT_TRUE(WaitFor([&] { return outcome.runs > 0; }));
  EXPECT_EQ(outcome.code, 6009);
  EXPECT_EQ(outcome.message.rfind("download file failed!|id:", 0), 0u) << outcome.message;
  // A single GET shows that an answer from the storage service itself is not retried.
  EXPECT_EQ(RequestsOf("GET").size(), 1u);
  std::string kept;
  ASSERT_TRUE(base::ReadFileToString(target, &kept));
  EXPECT_EQ(kept, "old bytes");
  EXPECT_FALSE(dir_.HoldsNameEndingWith(".part"));

  // A target whose folder cannot be made is the client's own failure: no
  // retry, no server failure.
  const std::string blocked = dir_.Child("a.bin/inside.bin");
  // "a.bin" is a file, so it cannot also be the folder that "inside.bin" needs.
  DownloadOutcome local;
  Download(url, blocked, &local);
  ASSERT_TRUE(WaitFor([&] { return local.runs > 0; }));
  EXPECT_EQ(local.code, 7004);
  // Still the one GET of the first download: the second failed before it sent a request.
  EXPECT_EQ(RequestsOf("GET").size(), 1u);
  EXPECT_EQ(service_.requests_for(QormSignatureHandlers::kRecommendIPCommand), 0u);
}

// The known IP of a host takes the host's place after the scheme: a host
// whose name also occurs in "http" ("h", which no resolver knows) is
// reached through its IP after the first try by name fails.
TEST_F(QormTransferTest, ADownloadRetriedThroughTheHostsIPReplacesOnlyTheHost) {
  service_.object_store().PutObject("h.bin", "bytes of h");
  // With an IP already known for the host, the retry does not depend on a recommended one.
  SystemConfig::GetInstance()->SetDownloadFinalIP("h", "127.0.0.1");
  const std::string target = dir_.Child("h.bin");
  DownloadOutcome outcome;
  Download(service_.object_store().ObjectUrl("h", "h.bin"), target, &outcome);
  ASSERT_TRUE(WaitFor([&] { return outcome.runs > 0; }));
  EXPECT_EQ(outcome.code, 0) << outcome.message;
  std::string saved;
  ASSERT_TRUE(base::ReadFileToString(target, &saved));
  EXPECT_EQ(saved, "bytes of h");
  auto gets = RequestsOf("GET");
  // The first try by name never reached the store, so its log holds the retry alone.
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].host_header, "h:" + std::to_string(service_.object_store().port()));
  // SystemConfig is shared by the whole process, so the IP set for "h" is overwritten before the
  // test ends.
  SystemConfig::GetInstance()->SetDownloadFinalIP("h", "");
}

TEST_F(QormTransferTest, DownloadRefusalsAndSharedTaskIds) {
  DownloadOutcome empty;
  // A refused request gets id 0 and its callback runs before Download() returns, so no wait is
  // needed.
  EXPECT_EQ(Download("", dir_.Child("x"), &empty), 0u);
  EXPECT_EQ(empty.runs, 1);  // at once
  EXPECT_EQ(empty.code, 6017);
  EXPECT_EQ(empty.message, "url or path is empty");

  // Uploads and downloads count on one counter; Cancel leaves downloads be.
  service_.object_store().PutObject("b.bin", "bytes");
  UploadOutcome upload;
  uint64_t upload_id = Upload(MakeFile("c.bin", "ccc"), 255, &upload);
  DownloadOutcome download;
  uint64_t download_id =
      Download(service_.object_store().ObjectUrl("localhost", "b.bin"), dir_.Child("b.bin"), &download);
  EXPECT_EQ(download_id, upload_id + 1);
  // Given a download's id, Cancel() has no effect: the download still answers below with code 0.
  helper_->Cancel(download_id);
  ASSERT_TRUE(WaitFor([&] { return upload.runs > 0 && download.runs > 0; }));
  EXPECT_EQ(download.code, 0);

  // Without a logged-in user a URL that must be signed again fails.
  SystemConfig::GetInstance()->SetLoginUserTicket(SystemConfig::MakeEmptyTicket());
  DownloadOutcome unsigned_download;
  // An expiry time of 1 has long passed, so the URL must be signed again, which needs the user's
  // ticket.
  Download(service_.object_store().ObjectUrl("localhost", "b.bin") + "?im-time-expired=1", dir_.Child("d.bin"),
           &unsigned_download);
  ASSERT_TRUE(WaitFor([&] { return unsigned_download.runs > 0; }));
  // The same code as for an empty URL; only the message tells the two apart.
  EXPECT_EQ(unsigned_download.code, 6017);
  EXPECT_EQ(unsigned_download.message, "ticket is null");
}

TEST_F(QormTransferTest, LogZipsGoOutUnderTheirOwnNameOutsideTheQueue) {
  QormLogUploadSink sink(connection_.get());
  // The helper keeps a raw pointer to this local sink, so it is taken back further down before
  // |sink| goes out of scope.
  helper_->SetLogUploadSink(&sink);
  const std::string bytes = Pattern(40000, 5);
  struct LogResult {
    int runs = 0;
    uint64_t id = 0;
    int32_t code = -1;
    std::string url;
  } result;
  helper_->UploadLogFile(MakeFile("im_20260101.zip", bytes), QormHelper::ProgressCallback(),
                         base::BindOnce(
                             [](LogResult* r, uint64_t id, int32_t code, const std::string&, const std::string& url) {
                               ++r->runs;
                               r->id = id;
                               r->code = code;
                               r->url = url;
                             },
                             &result));
  // Read right after the call: the log upload is under way but takes no place in the upload queue.
  EXPECT_EQ(helper_->queued_uploads(), 0u);
  ASSERT_TRUE(WaitFor([&] { return result.runs > 0; }));
  EXPECT_EQ(result.code, 0);
  // Log uploads count in a range of their own above kFirstLogUploadId, apart from the counter that
  // other uploads and downloads share.
  EXPECT_GT(result.id, QormHelper::kFirstLogUploadId);
  EXPECT_NE(result.url.find("/qorm/im_20260101.zip?"), std::string::npos) << result.url;
  auto stored = service_.object_store().GetObject("im_20260101.zip");
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(*stored == bytes);

  // A zip that is gone by the time it is sent fails in the client itself:
  // 7004, without a retry through the recommended IP.
  LogResult missing;
  helper_->UploadLogFile(dir_.Child("gone.zip"), QormHelper::ProgressCallback(),
                         base::BindOnce(
                             [](LogResult* r, uint64_t id, int32_t code, const std::string&, const std::string&) {
                               ++r->runs;
                               r->id = id;
                               r->code = code;
                             },
                             &missing));
  ASSERT_TRUE(WaitFor([&] { return missing.runs > 0; }));
  // Safe to detach only now, after both log uploads have answered.
  helper_->SetLogUploadSink(nullptr);
  EXPECT_EQ(missing.code, 7004);
  EXPECT_EQ(missing.id, result.id + 1);
  // The one PUT belongs to the first zip; the missing one never reached the store.
  EXPECT_EQ(RequestsOf("PUT").size(), 1u);
}

TEST_F(QormTransferTest, SignatureRefusalsAndServerCodes) {
  QormSignature signature(connection_.get());
  struct Seen {
    int runs = 0;
    int32_t code = -1;
    std::string message;
  };
  // Captures nothing, so the two adapters below can bind it by value. They exist because the
  // signature calls answer with different last arguments, which these tests ignore.
  auto note = [](Seen* seen, int32_t code, const std::string& message) {
    ++seen->runs;
    seen->code = code;
    seen->message = message;
  };
  auto upload_record = [&](Seen* seen) {
    return base::BindOnce([](decltype(note) n, Seen* s, int32_t code, const std::string& message,
                             const QormSignatureInfo&) { n(s, code, message); },
                          note, seen);
  };
  auto text_record = [&](Seen* seen) {
    return base::BindOnce([](decltype(note) n, Seen* s, int32_t code, const std::string& message,
                             const std::string&) { n(s, code, message); },
                          note, seen);
  };
  // No file name: refused at once.
  Seen no_name;
  signature.RequestUploadSignature(1, "", "", 0, upload_record(&no_name));
  // The refusal arrives inside the call, so it is checked without a wait.
  EXPECT_EQ(no_name.runs, 1);
  EXPECT_EQ(no_name.code, 6017);
  EXPECT_EQ(no_name.message, "file_name can NOT null");

  // The server's own code is passed on with its message.
  auto settings = service_.qorm().settings();
  // Changes a copy of the settings, which takes effect with set_settings(); that has to happen
  // before the two requests below.
  settings.upload_code = 70001;
  settings.recommend_ip = "";
  service_.qorm().set_settings(settings);
  Seen refused;
  signature.RequestUploadSignature(1, "x.jpg", "", 0, upload_record(&refused));
  Seen no_ip;
  signature.RequestDownloadRecommendIP("localhost", text_record(&no_ip));
  ASSERT_TRUE(WaitFor([&] { return refused.runs > 0 && no_ip.runs > 0; }));
  EXPECT_EQ(refused.code, 70001);
  EXPECT_EQ(refused.message, "qorm test failure");
  // Code 0 without an IP.
  EXPECT_EQ(no_ip.code, 60009);
  // The server answered with success here; the client itself turns the absent IP into an error.
  EXPECT_EQ(no_ip.message, "invalid recommend ip");

  // Without a logged-in user nothing is sent.
  SystemConfig::GetInstance()->SetLoginUserTicket(SystemConfig::MakeEmptyTicket());
  // Taken before the call and compared at the end, so that the check does not rely on the count
  // being 0.
  size_t sent = service_.requests_for(QormSignatureHandlers::kDownloadSignatureCommand);
  Seen no_ticket;
  signature.RequestDownloadSignature("http://localhost/x", text_record(&no_ticket));
  EXPECT_EQ(no_ticket.runs, 1);
  EXPECT_EQ(no_ticket.code, 6017);
  EXPECT_EQ(no_ticket.message, "ticket is null");
  // Gives anything the refused call may have posted a chance to run before the count is compared.
  env_.RunUntilIdle();
  EXPECT_EQ(service_.requests_for(QormSignatureHandlers::kDownloadSignatureCommand), sent);
}

}  // namespace
