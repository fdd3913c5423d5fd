// Object-storage transfers of a 100 MB file over loopback: the HTTP client's
// PUT from a file and GET into a file against the test object store, beside
// the curl command line doing the same against the same store and file in
// the same run ("/peer"). The curl runs include starting the process, a few
// milliseconds against transfers of a tenth of a second and more.
//
// Goal: ours within 10% of curl's time (ratio <= 1.10).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "core/services/http/http_client.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "testing/server/test_object_store.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr size_t kFileSize = 100 * 1000 * 1000;

struct Fixture {
  Fixture() {
    dir.RemoveAtExit();
    store.Start();
    std::string bytes(kFileSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
    source = dir.Child("source.bin");
    base::WriteFile(source, bytes);
    store.PutObject("download.bin", std::move(bytes));
    upload_url = store.ObjectUrl("127.0.0.1", "upload.bin");
    download_url = store.ObjectUrl("127.0.0.1", "download.bin");
  }
  base::test::TaskEnvironment env;
  nerova::testing::TestObjectStore store;
  nerova::testing::TempDir dir;
  std::string source;
  std::string upload_url;
  std::string download_url;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

// Runs one transfer of |client| started by |start| to its end.
template <typename Start>
bool RunOne(Fixture& f, Start start) {
  std::optional<int32_t> code;
  HttpClient client;
  start(client, base::BindOnce([](std::optional<int32_t>* out, int32_t c, const im::common::HttpHeaders&,
                                  const im::basic::NQCopyOnWriteBuffer&) { *out = c; },
                               &code));
  f.env.RunUntil([&] { return code.has_value(); }, base::Seconds(120));
  return code == 200;
}

void UploadOurs(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    bool ok = RunOne(f, [&](HttpClient& client, HttpClient::CompletionCallback done) {
      client.Put(f.upload_url, f.source, nullptr, std::move(done));
    });
    if (!ok) state.SkipWithError("upload failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void UploadPeer(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string command = "curl -s -f -o /dev/null -T '" + f.source + "' '" + f.upload_url + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl upload failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void DownloadOurs(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string target = f.dir.Child("ours.bin");
  for (auto _ : state) {
    bool ok = RunOne(f, [&](HttpClient& client, HttpClient::CompletionCallback done) {
      client.GetFile(f.download_url, target, nullptr, std::move(done));
    });
    if (!ok || base::GetFileSize(target) != static_cast<int64_t>(kFileSize)) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void DownloadPeer(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string target = f.dir.Child("peer.bin");
  const std::string command = "curl -s -f -o '" + target + "' '" + f.download_url + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl download failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(UploadOurs)->Name("upload_100MB/ours")->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UploadPeer)->Name("upload_100MB/peer")->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadOurs)->Name("download_100MB/ours")->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadPeer)->Name("download_100MB/peer")->Iterations(3)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
