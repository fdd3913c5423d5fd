// A facade call from an app thread that the engine answers on its logic
// thread (GetServerConfigUInt64 on an initialised engine: post, state
// check, lookup, callback) beside the platform's plain post-and-reply to a
// thread of its own, in the same run. Both wait for the answer on the
// calling thread. The ratio at the end is facade time / plain time (the goal
// is at most 1.5).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "platform/base/bind.h"
#include "platform/base/thread.h"
#include "platform/base/waitable_event.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"

namespace {

// The process-wide engine, initialised once against the local test service
// (the long connection only ever talks to 127.0.0.1).
im::IMEngine* InitialisedEngine() {
  static im::IMEngine* engine = [] {
    auto* service = new nerova::testing::TestService();
    service->Start();
    auto* dir = new nerova::testing::TempDir();
    dir->RemoveAtExit();
    im::IMEngine* e = im::IMEngine::GetInstance();
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service->sso_port())};
    e->SetCustomServerInfo(custom);
    im::SDKConfig config;
    config.sdk_app_id = 1400000001;
    config.sdk_init_path = dir->Child("data");
    config.log_setting.log_file_path = dir->Child("log");
    config.log_setting.enable_console_log = false;
    config.log_setting.log_level = 0;
    e->Init(config);
    // Posted after Init: when it answers, the engine is initialised.
    base::WaitableEvent ready;
    e->PostDelayedTask(0, [&ready](int32_t, const std::string&) { ready.Signal(); });
    ready.Wait();
    return e;
  }();
  return engine;
}

base::Thread& PlainThread() {
  static base::Thread* thread = [] {
    auto* t = new base::Thread("bench_plain");
    t->StartAndWaitForTesting();
    return t;
  }();
  return *thread;
}

void BM_FacadeGetterCrossThread(benchmark::State& state) {
  im::IMEngine* engine = InitialisedEngine();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  uint64_t sum = 0;
  const std::string key = "db_thread_max_task_execution_time";
  for (auto _ : state) {
    engine->GetServerConfigUInt64(key, [&](int32_t, const std::string&, const uint64_t& value) {
      sum += value;
      done.Signal();
    });
    done.Wait();
  }
  benchmark::DoNotOptimize(sum);
}

void BM_PlainPostAndReply(benchmark::State& state) {
  auto runner = PlainThread().task_runner();
  base::WaitableEvent done(base::WaitableEvent::ResetPolicy::AUTOMATIC);
  uint64_t sum = 0;
  for (auto _ : state) {
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](uint64_t* sum, base::WaitableEvent* done) {
                                      ++*sum;
                                      done->Signal();
                                    },
                                    &sum, &done));
    done.Wait();
  }
  benchmark::DoNotOptimize(sum);
}

BENCHMARK(BM_FacadeGetterCrossThread)->UseRealTime();
BENCHMARK(BM_PlainPostAndReply)->UseRealTime();

// Prints the usual table, then facade / plain.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::string facade = "BM_FacadeGetterCrossThread/real_time";
    const std::string plain = "BM_PlainPostAndReply/real_time";
    if (times_.count(facade) && times_.count(plain) && times_[plain] > 0) {
      std::printf("ratio cross-thread call: facade / plain post-and-reply = %.2f (goal: at most 1.5)\n",
                  times_[facade] / times_[plain]);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
