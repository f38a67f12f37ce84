// Text form of a full radio: 8 named modes, 74 named channels, tones and
// digital codes on both sides, every option set. Export (our emitter) and
// import (the TOML parser and the checks) of the whole text.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/full.h"
#include "data/personality.h"
#include "text/text.h"

namespace {

void BM_TextExport(benchmark::State& state) {
  static PersonalityFile pf;
  full_personality(pf);
  std::string text;
  for (auto _ : state) {
    text_export(pf, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = double(text.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextExport);

void BM_TextImport(benchmark::State& state) {
  static PersonalityFile pf, back;
  full_personality(pf);
  std::string text;
  // Exported once before the loop, so only parsing and checking are timed.
  text_export(pf, text);
  for (auto _ : state) {
    TextResult result;
    if (!text_import(text.data(), text.size(), back, result))
      state.SkipWithError("the text does not import");
    benchmark::DoNotOptimize(personality_bytes(back));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextImport);

}  // namespace
