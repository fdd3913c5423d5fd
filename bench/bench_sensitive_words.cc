// FilterText with 10,000 precise words (5,000 blocking words that the text
// does not hold, 5,000 replaced words that it does now and then) over texts
// of 100 KB, 1 MB and 10 MB. The peer is the plain scan a list of words
// invites: std::string::find for each word, every occurrence, over the same
// text. Ours walks the text a fixed number of times whatever the number of
// words (an Aho-Corasick automaton), so its bytes per second stay level as
// the text grows and the ratio shows what the word count costs the peer.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "core/services/words/sensitive_word_filter.h"

namespace {

constexpr int kWords = 10000;

std::string RandomWord(std::mt19937* rng, char first) {
  std::uniform_int_distribution<int> length(4, 10);
  std::uniform_int_distribution<int> letter('a', 'p');
  std::string word(1, first != 0 ? first : static_cast<char>(letter(*rng)));
  for (int i = length(*rng); i > 1; --i) word += static_cast<char>(letter(*rng));
  return word;
}

// Blocking words start with "q", which the text never holds.
const std::vector<SensitiveWordEntry>& Words() {
  static const std::vector<SensitiveWordEntry> words = [] {
    std::mt19937 rng(11);
    std::vector<SensitiveWordEntry> list;
    for (int i = 0; i < kWords; ++i) {
      const bool block = i % 2 == 0;
      list.push_back(SensitiveWordEntry{static_cast<uint64_t>(i + 1), SensitiveWordEntry::kPrecise,
                                        RandomWord(&rng, block ? 'q' : 0),
                                        block ? SensitiveWordEntry::kBlock : SensitiveWordEntry::kReplace, "***"});
    }
    return list;
  }();
  return words;
}

// Filler words of a to p, one word in ten taken from the replaced words.
std::string Text(int64_t size) {
  std::mt19937 rng(static_cast<uint32_t>(size));
  std::uniform_int_distribution<int> pick(0, kWords / 2 - 1);
  std::string text;
  text.reserve(static_cast<size_t>(size) + 16);
  while (static_cast<int64_t>(text.size()) < size) {
    text += rng() % 10 == 0 ? Words()[2 * pick(rng) + 1].word : RandomWord(&rng, 0);
    text += ' ';
  }
  text.resize(static_cast<size_t>(size));
  return text;
}

void BM_Filter_ours(benchmark::State& state) {
  const std::string text = Text(state.range(0));
  SensitiveWordFilter filter;
  filter.SetWords(Words(), 0xff);
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(filter.FilterText(&copy));
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Filter_peer(benchmark::State& state) {
  const std::string text = Text(state.range(0));
  for (auto _ : state) {
    size_t found = 0;
    for (const SensitiveWordEntry& word : Words()) {
      for (size_t at = text.find(word.word); at != std::string::npos; at = text.find(word.word, at + 1)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("bytes")->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20);
}

BENCHMARK(BM_Filter_ours)->Name("filter_text/ours")->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_peer)->Name("filter_text/peer")->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
