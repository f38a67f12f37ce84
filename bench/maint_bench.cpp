// radmaint: the calibration build alone, the Tracking data and Initialize
// screens from read to write against the unpaced simulated radio, and the
// calibration write against the radio paced at 9600 baud.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/image.h"
#include "settings/settings.h"
#include "link/link.h"
#include "maint/calibration.h"
#include "maint/maint.h"
#include "platform/term_headless.h"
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
  maint_use_port(1);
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

// The calibration write as a user runs it, against the simulated radio paced
// at 9600 baud: 192 frames and the read-back. Wall time against the wire time
// of every character on the line (both directions, one after the other), and
// the CPU time of the program's thread and of the radio's.
double thread_cpu_seconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

void BM_CalibrationWriteAt9600(benchmark::State& state) {
  constexpr double BITS_PER_CHAR = 10, BAUD = 9600;
  uint8_t memory[IMAGE_SIZE];
  sim_factory_memory(memory, 1, 9);
  SimOptions options;
  sim_default_options(&options);
  options.baud = 9600;
  static SimServer server;
  if (!sim_server_open(&server, &options, memory) || !sim_server_start(&server)) {
    state.SkipWithError("no simulated radio");
    return;
  }
  setenv("TQ_COM1", server.slave_path, 1);
  maint_use_port(1);
  term_select(TERM_HEADLESS);
  term_headless_reset();
  screen_start();
  double wall = 0, cpu = 0, sim_cpu = 0, wire = 0;
  SimStats before{};
  sim_server_snapshot(&server, nullptr, &before);
  for (auto _ : state) {
    std::memset(maint_image.bytes, 0, IMAGE_SIZE);
    maint_image.bytes[0] = memory[0];
    std::memcpy(maint_image.bytes + IMAGE_TRACKING, memory + IMAGE_TRACKING, IMAGE_TRACKING_SIZE);
    maint_freq_range = 9;
    calibration_fill_table();
    build_calibration_personality();
    const double sim_start = sim_server_cpu_seconds(&server);
    const double cpu_start = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const int written = calibration_write();
    const double w =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += thread_cpu_seconds() - cpu_start;
    sim_cpu += sim_server_cpu_seconds(&server) - sim_start;
    state.SetIterationTime(w);
    wall += w;
    if (!written) {
      state.SkipWithError("calibration write failed");
      break;
    }
    sim_server_wait_idle(&server, 1000);
    SimStats s{};
    sim_server_snapshot(&server, nullptr, &s);
    // Sent: wake-ups, the frames, "G7", "G9"; received: prompts and the read-back.
    const double sent =
        double(s.wakes - before.wakes) +
        double(s.writes - before.writes) * (LINK_FRAME_HEADER + 2 * LINK_WRITE_BLOCK) +
        2.0 * double(s.reads - before.reads) + 2.0 * double(s.ends - before.ends);
    const double replies =
        double(s.prompts - before.prompts) + double(s.reply_chars - before.reply_chars);
    wire += (sent + replies) * BITS_PER_CHAR / BAUD;
    before = s;
  }
  screen_end();
  sim_server_stop(&server);
  sim_server_close(&server);
  if (wall > 0) {
    state.counters["wall_s"] = wall / double(state.iterations());
    state.counters["wire_s"] = wire / double(state.iterations());
    state.counters["wall_over_wire"] = wall / wire;
    state.counters["cpu_over_wall"] = cpu / wall;
    state.counters["sim_cpu_over_wall"] = sim_cpu / wall;
  }
}
BENCHMARK(BM_CalibrationWriteAt9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
