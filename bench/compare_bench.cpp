// The compare and the read-back check on the example system radio (19
// channels in 4 modes): two images that differ in one channel's tone and
// one tracking point, a file against its text, and the read-back check
// (build around the factory block, convert back, compare).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/readback.h"
#include "data/personality.h"
#include "writer/build.h"

namespace {

const CompareInput& example(const char* suffix) {
  static CompareInput inputs[2];
  CompareInput& in = inputs[suffix[0] == 't'];
  std::string error;
  if (!compare_load((std::string(TQ_EXAMPLE_STEM) + suffix).c_str(), in, error))
    std::abort();
  return in;
}

void BM_CompareTwoImages(benchmark::State& state) {
  const PersonalityFile& pf = example("tqp").pf;
  PersonalityFile copy = pf;
  RadioImage image;
  readback_factory_block(int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf), image);
  BuildContext ctx;
  if (!build_image(copy, image, 0, ctx)) std::abort();
  CompareInput a, b;
  compare_input_of_image(image, a);
  image.bytes[image_record_offset(image, 1, 2) + 9] ^= 0x10;
  image.bytes[6121] ^= 2;
  compare_input_of_image(image, b);
  std::vector<Change> changes;
  for (auto _ : state) {
    changes.clear();
    compare_inputs(a, b, changes);
    benchmark::DoNotOptimize(changes.data());
  }
  state.counters["changes"] = double(changes.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareTwoImages);

void BM_CompareFileAndText(benchmark::State& state) {
  const CompareInput& file = example("tqp");
  const CompareInput& text = example("txt");
  std::vector<Change> changes;
  for (auto _ : state) {
    changes.clear();
    compare_inputs(file, text, changes);
    benchmark::DoNotOptimize(changes.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareFileAndText);

void BM_ReadbackCheck(benchmark::State& state) {
  const PersonalityFile& pf = example("tqp").pf;
  std::vector<ReadbackNote> notes;
  for (auto _ : state) {
    notes.clear();
    readback_check(pf, 0, notes);
    benchmark::DoNotOptimize(notes.data());
  }
  state.counters["notes"] = double(notes.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadbackCheck);

}  // namespace
