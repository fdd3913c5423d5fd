// The imjson reader and writer against nlohmann-json on the same documents of
// about 1 KB, 100 KB and 1 MB (objects of texts, integers, doubles, booleans
// and small nested arrays, as configuration and signaling payloads are).
// Ratios are printed at the end. Goal: at least as fast as nlohmann (ratio
// <= 1) at every size. Last measured on a loaded 8-core machine, three
// passes: write 0.57-0.95 at 1 KB, 0.34-1.28 at 100 KB (the highest with
// equal processor time), 0.35-0.98 at 1 MB; read 0.77-1.06.
// The write benchmarks also report the page faults of an iteration
// ("faults"): under a paravirtualized kernel a fresh page costs tens of
// microseconds, so a writer that takes fresh memory on every call loses
// most of its time there (3.5-6.5x the peer at 1 MB).
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/support/page_faults.h"
#include "bench/support/ratio_reporter.h"
#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/json_writer.h"

namespace {

// A compact document of at least |size| bytes: an object holding a list of
// records.
std::string MakeDocument(std::size_t size) {
  std::string text = "{\"version\":3,\"records\":[";
  for (int i = 0; text.size() < size; ++i) {
    if (i) text += ',';
    text += "{\"id\":" + std::to_string(100000 + i) + ",\"name\":\"user-" + std::to_string(i) +
            "\",\"nick\":\"caf\\u00e9 \\\"quoted\\\" /path\",\"score\":" + std::to_string(i % 97) + "." +
            std::to_string(i % 10) + "25,\"online\":" + (i % 2 ? "true" : "false") + ",\"tags\":[" +
            std::to_string(i % 5) + "," + std::to_string(i % 7) + ",\"t" + std::to_string(i % 3) +
            "\"],\"big\":" + std::to_string(5000000000LL + i) + "}";
  }
  text += "]}";
  return text;
}

const std::string& Document(int64_t size) {
  static const std::string small = MakeDocument(1024);
  static const std::string medium = MakeDocument(100 * 1024);
  static const std::string large = MakeDocument(1024 * 1024);
  return size <= 1024 ? small : size <= 100 * 1024 ? medium : large;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Document(state.range(0)).size()));
}

void BM_Read_ours(benchmark::State& state) {
  const std::string& text = Document(state.range(0));
  for (auto _ : state) {
    imjson::Value v = imjson::Deserialize(text);
    if (v.GetType() != imjson::ObjectValue) state.SkipWithError("document did not read");
    benchmark::DoNotOptimize(v);
  }
  SetBytes(state);
}

void BM_Read_peer(benchmark::State& state) {
  const std::string& text = Document(state.range(0));
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  SetBytes(state);
}

void BM_Write_ours(benchmark::State& state) {
  imjson::Value v = imjson::Deserialize(Document(state.range(0)));
  {
    nerova::bench::FaultCounter faults(state);
    for (auto _ : state) benchmark::DoNotOptimize(imjson::Serialize(v));
  }
  SetBytes(state);
}

void BM_Write_peer(benchmark::State& state) {
  nlohmann::json j = nlohmann::json::parse(Document(state.range(0)));
  {
    nerova::bench::FaultCounter faults(state);
    for (auto _ : state) benchmark::DoNotOptimize(j.dump());
  }
  SetBytes(state);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1024)->Arg(100 * 1024)->Arg(1024 * 1024); }

BENCHMARK(BM_Read_ours)->Name("read/ours")->Apply(Sizes);
BENCHMARK(BM_Read_peer)->Name("read/peer")->Apply(Sizes);
BENCHMARK(BM_Write_ours)->Name("write/ours")->Apply(Sizes);
BENCHMARK(BM_Write_peer)->Name("write/peer")->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
