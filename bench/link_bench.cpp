// transfer_read from radsim: paced at 9600 baud (wall time against the
// time the characters need on the line, CPU time against wall time) and
// unpaced (the cost of a whole read).
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench/radio.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "sim/sim.h"
#include "tests/support/com_port.h"

namespace {

constexpr int BENCH_BITS_PER_CHAR = 10;
// Two characters for each of the 6144 bytes, and one more.
constexpr double BENCH_G7_CHARS = 2.0 * SIM_MEMORY_SIZE + 1;  // 12289
constexpr double BENCH_PREAMBLE_CHARS = 1 + 4;                // prompt, "G2" reply

double seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  // Seconds as a fraction; the callers use only the difference of two readings.
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One whole read per iteration: handshake, "G2", "G7", "G9".
void read_from_radsim(benchmark::State& state, int baud, bool image_only) {
  BenchRadsim sim = bench_radsim_start(TQ_RADSIM_PATH, {"--baud", std::to_string(baud)});
  if (sim.device.empty()) {
    state.SkipWithError("radsim did not start");
    return;
  }
  // Set before com_open(1) below, so that port 1 leads to this radsim.
  setenv("TQ_COM1", sim.device.c_str(), 1);
  static uint8_t memory[SIM_MEMORY_SIZE];
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    if (tq_test::com_open(1) == nullptr) {
      state.SkipWithError("cannot open the radio");
      break;
    }
    int result = 0;
    double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    if (image_only) {
      // The handshake is done by hand here and kept out of the timing. Both clocks are then read
      // again, replacing the readings taken above.
      state.PauseTiming();
      link_set_speed(tq_test::com_ports[0]);
      link_handshake(tq_test::com_ports[0]);
      state.ResumeTiming();
      wall0 = seconds(CLOCK_MONOTONIC);
      cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
      result = link_read_image(memory, SIM_MEMORY_SIZE, tq_test::com_ports[0]);
    } else {
      result = transfer_read(memory, SIM_MEMORY_SIZE, tq_test::com_ports[0]).status;
    }
    // Taken before the link is ended, so the counters leave out opening and closing, which the
    // library's own time includes.
    wall += seconds(CLOCK_MONOTONIC) - wall0;
    cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    link_end(tq_test::com_ports[0]);
    comm_close(tq_test::com_ports[0]);
    // Anything but the full size counts as a failure. The port is already closed by now, so
    // leaving the loop is enough.
    if (result != SIM_MEMORY_SIZE) {
      state.SkipWithError("read failed");
      break;
    }
  }
  bench_radsim_stop(sim);
  double n = static_cast<double>(state.iterations());
  // An unpaced run has baud 0 and no wire time to divide by. At 9600 a whole read needs 12294 * 10
  // / 9600, about 12.81 s.
  if (n > 0 && baud > 0) {
    double chars = BENCH_G7_CHARS + (image_only ? 0 : BENCH_PREAMBLE_CHARS);
    double wire = chars * BENCH_BITS_PER_CHAR / baud;
    state.counters["wire_s"] = wire;
    state.counters["wall_over_wire"] = wall / n / wire;
  }
  if (n > 0) {
    state.counters["wall_s"] = wall / n;
    // The CPU clock covers this process alone, so radsim's own work is not in the ratio.
    state.counters["cpu_over_wall"] = cpu / wall;
  }
}

void BM_TransferRead9600(benchmark::State& state) { read_from_radsim(state, 9600, false); }
void BM_ReadImage9600(benchmark::State& state) { read_from_radsim(state, 9600, true); }
void BM_TransferReadUnpaced(benchmark::State& state) { read_from_radsim(state, 0, false); }

// The count is fixed at two because each paced read takes nearly 13 seconds.
BENCHMARK(BM_TransferRead9600)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImage9600)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferReadUnpaced)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
