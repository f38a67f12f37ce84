// radmaint: the calibration build alone, and the Tracking data and
// Initialize screens from read to write against the unpaced simulated radio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "data/image.h"
#include "data/settings.h"
#include "maint/calibration.h"
#include "maint/maint.h"
#include "platform/term.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "sim/sim.h"

namespace {

void BM_CalibrationPersonality(benchmark::State& state) {
  uint8_t radio[IMAGE_SIZE];
  sim_factory_memory(radio, 1, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::memset(maint_image.bytes, 0, IMAGE_SIZE);
    maint_image.bytes[0] = radio[0];
    std::memcpy(maint_image.bytes + IMAGE_TRACKING, radio + IMAGE_TRACKING, IMAGE_TRACKING_SIZE);
    maint_freq_range = static_cast<uint8_t>(state.range(0));
    calibration_fill_table();
    build_calibration_personality();
    benchmark::DoNotOptimize(maint_image.bytes[IMAGE_NAME_CHECKSUM]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalibrationPersonality)->Arg(4)->Arg(10);

// One screen run: its read, one write, back to the menu.
void run_screen(benchmark::State& state, int (*screen)(), const int* keys, int count) {
  uint8_t memory[IMAGE_SIZE];
  sim_factory_memory(memory, 1, 9);
  SimOptions options;
  sim_default_options(&options);
  options.baud = 0;
  SimServer server;
  if (!sim_server_open(&server, &options, memory) || !sim_server_start(&server)) {
    state.SkipWithError("no simulated radio");
    return;
  }
  setenv("TQ_COM1", server.slave_path, 1);
  com_port = 1;
  term_select(TERM_HEADLESS);
  term_headless_reset();
  key_table_reset();
  screen_start();
  for (auto _ : state) {
    term_headless_feed(keys, count);
    benchmark::DoNotOptimize(screen());
  }
  screen_end();
  sim_server_stop(&server);
  sim_server_close(&server);
  state.SetItemsProcessed(state.iterations());
}

constexpr int F1 = TERM_SCAN + 0x3B;
constexpr int F5 = TERM_SCAN + 0x3F;
constexpr int F10 = TERM_SCAN + 0x44;

void BM_TrackingScreenWrite(benchmark::State& state) {
  const int keys[] = {F5, F1, F10};
  run_screen(state, tracking_screen, keys, 3);
}
BENCHMARK(BM_TrackingScreenWrite)->Unit(benchmark::kMillisecond);

void BM_InitializeScreenWrite(benchmark::State& state) {
  const int keys[] = {F5, F10};
  run_screen(state, initialize_screen, keys, 2);
}
BENCHMARK(BM_InitializeScreenWrite)->Unit(benchmark::kMillisecond);

}  // namespace
