// Reading log files back: LogBlockReader over about 1.6 MB of intact blocks,
// of header lookalikes (headers whose chunk walks run to the end of the file
// and miss their tail by one byte; a reader that walks every header anew
// takes time quadratic in the size on them) and of random bytes. The peer is
// a plain sequential pass over the same bytes, so the ratio shows how many
// such passes the reader costs on each kind of input.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "core/foundation/log/growable_buffer.h"
#include "core/foundation/log/log_block_reader.h"
#include "core/foundation/log/log_buffer.h"

namespace {

constexpr std::size_t kFileSize = 1600 * 1024;

std::string IntactFile() {
  std::string file;
  std::vector<uint8_t> area(153600, 0);
  for (int block = 0; file.size() < kFileSize; ++block) {
    LogBuffer buffer(area.data(), area.size(), true);
    for (int i = 0; i < 200; ++i) {
      const std::string line = "I 2026-12-14 14:03:07.123 12-34 tcp channel connect|channel id:" +
                               std::to_string(block * 200 + i) + "|cost:" + std::to_string(i % 97) + "ms\n";
      buffer.Write(line.data(), line.size());
    }
    GrowableBuffer out;
    buffer.Flush(&out);
    file.append(reinterpret_cast<const char*>(out.data()), out.length());
  }
  return file;
}

// 16-byte units: a compressed-block header claiming a body up to the last
// byte, then a 14-byte chunk that leads the walk to the next unit; then an odd
// run of zeros (2-byte empty chunks) that steps over that last byte.
std::string LookalikeFile() {
  const std::size_t units = kFileSize / 2 / 16;
  const std::size_t size = units * 16 + kFileSize / 2 + 1;
  std::string file;
  for (std::size_t i = 0; i < units; ++i) {
    const std::size_t body = size - 1 - (i * 16 + 13);
    const char unit[16] = {5, 0, 1, 0, 0, static_cast<char>(body), static_cast<char>(body >> 8),
                           static_cast<char>(body >> 16), static_cast<char>(body >> 24), 0, 0, 0, 0, 14, 0, 0};
    file.append(unit, sizeof(unit));
  }
  file.append(size - file.size(), '\0');
  return file;
}

std::string RandomFile() {
  std::mt19937 rng(7);
  std::string file(kFileSize, '\0');
  for (char& c : file) c = static_cast<char>(rng());
  return file;
}

const std::string& File(int64_t kind) {
  static const std::string intact = IntactFile();
  static const std::string lookalikes = LookalikeFile();
  static const std::string random = RandomFile();
  return kind == 0 ? intact : kind == 1 ? lookalikes : random;
}

void BM_Read_ours(benchmark::State& state) {
  const std::string& file = File(state.range(0));
  for (auto _ : state) {
    LogBlockReader reader(file);
    LogBlock block;
    std::size_t text = 0;
    while (reader.Next(&block)) text += block.text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

void BM_Read_peer(benchmark::State& state) {
  const std::string& file = File(state.range(0));
  for (auto _ : state) {
    uint64_t sum = 0;
    for (char c : file) sum = sum * 31 + static_cast<uint8_t>(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

// 0: intact blocks, 1: header lookalikes, 2: random bytes.
void Kinds(benchmark::internal::Benchmark* b) { b->ArgName("kind")->Arg(0)->Arg(1)->Arg(2); }

BENCHMARK(BM_Read_ours)->Name("read/ours")->Apply(Kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_peer)->Name("read/peer")->Apply(Kinds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
