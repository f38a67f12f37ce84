// The encodings and the report: time per call.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "report/report.h"

namespace {

// Takes a code word through frequency, oscillator and divider and back to a word, so each pass
// runs all the conversions. 45.0 comes off the rebuilt frequency before it becomes a word.
void BM_FrequencyBothWays(benchmark::State& state) {
  unsigned code = 1;
  for (auto _ : state) {
    double f = frequency_of_word(1, code);
    Divider d = divider_of_frequency(1, receive_oscillator(1, f));
    benchmark::DoNotOptimize(word_of_frequency(1, frequency_of_divider(d.reference, d.n) - 45.0));
    // The mask keeps the code in 16 bits: 1, 8, 57, 400, 2801, 19608, then 137257 wraps to 6185.
    code = (code * 7 + 1) & 0xFFFF;
  }
}
BENCHMARK(BM_FrequencyBothWays);

void BM_DigitalGuardByWord(benchmark::State& state) {
  int row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guard_code_of_word(digital_guard_table[row].word, 1));
    // The remainder keeps row inside the table, while the step of 37 avoids reading neighbouring
    // rows in turn.
    row = (row + 37) % GUARD_TABLE_ROWS;
  }
}
BENCHMARK(BM_DigitalGuardByWord);

void BM_ToneGuardRoundTrip(benchmark::State& state) {
  uint8_t record[IMAGE_RECORD_SIZE] = {};
  unsigned tone = 670;
  for (auto _ : state) {
    guard_encode_transmit(record, GUARD_TONE, tone);
    guard_encode_receive(record, 1, GUARD_TONE, tone);
    benchmark::DoNotOptimize(guard_decode_transmit(record));
    benchmark::DoNotOptimize(guard_decode_receive(record, 1));
    tone = tone >= 2541 ? 670 : tone + 13;
  }
}
BENCHMARK(BM_ToneGuardRoundTrip);

void BM_ReportOfTheVhfExample(benchmark::State& state) {
  // Loaded ahead of the timed loop, so reading the file is no part of the figure.
  static PersonalityFile pf;
  if (!personality_load(TQ_EXAMPLE_PATH, pf)) {
    state.SkipWithError("cannot read " TQ_EXAMPLE_PATH);
    return;
  }
  FILE* sink = std::fopen("/dev/null", "w");
  const ReportDate date = {4, 21, 94};
  for (auto _ : state) report_print(sink, pf, "vhf_system.tqp", date);
  std::fclose(sink);
}
BENCHMARK(BM_ReportOfTheVhfExample);

}  // namespace
