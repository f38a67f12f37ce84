// What a USB adapter's latency timer costs a frame-by-frame verify: each
// "G1" frame is read back with "G4" before the next, as a service screen
// writes, against radsim at 9600 baud with no adapter, an adapter at 1 ms
// (what the programs set) and one at 16 ms (an FTDI chip's default). Frames
// of 32 bytes (a 64-character reply) and of 1 byte (a 2-character reply),
// back to back (Verify: the adapter's timer falls into step with the
// frames) and with a pause of 200 ms before each read-back (ReadAfterPause:
// the reply comes at any point of the timer). Counters: wall_s per
// iteration, per_frame_ms, read_ms (the "G4" request and reply alone), and
// wire_s, the time the characters need on the line.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "bench/radio.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "sim/sim.h"

namespace {

constexpr int BENCH_BAUD = 9600;
constexpr int BENCH_BITS_PER_CHAR = 10;
constexpr int BENCH_FRAMES = 16;
constexpr int BENCH_PAUSE_CS = 20;

// BENCH_FRAMES frames of `bytes` each, every one read back before the next
// (after `pause_cs` hundredths).
void verify_frames(benchmark::State& state, int latency_ms, int bytes, int pause_cs) {
  BenchRadsim sim = bench_radsim_start(
      TQ_RADSIM_PATH, {"--baud", std::to_string(BENCH_BAUD), "--latency", std::to_string(latency_ms)});
  if (sim.device.empty()) {
    state.SkipWithError("radsim did not start");
    return;
  }
  std::unique_ptr<CommPort> port(new CommPort());
  uint8_t data[LINK_WRITE_BLOCK];
  static uint8_t radio[LINK_MEMORY_SIZE];
  double wall = 0, read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!comm_open_device(*port, sim.device.c_str())) {
      state.SkipWithError("cannot open the radio");
      break;
    }
    link_set_speed(*port);
    if (!link_handshake(*port)) {
      state.SkipWithError("no answer");
      break;
    }
    state.ResumeTiming();
    const double start = bench_now_seconds();
    bool ok = true;
    for (int frame = 0; frame < BENCH_FRAMES && ok; frame++) {
      const int address = 0x100 + frame * LINK_WRITE_BLOCK;
      for (int i = 0; i < bytes; i++) data[i] = static_cast<uint8_t>(frame * 7 + i);
      char text[LINK_FRAME_SIZE];
      const int length = link_format_write(data, text, sizeof text, bytes, address);
      ok = length > 0 && comm_put_string(text, *port) == length;
      if (pause_cs > 0) comm_delay(pause_cs);
      const double asked = bench_now_seconds();
      ok = ok && link_read_hex_block(address, radio, bytes, *port, LINK_TIMEOUT_CS) == bytes &&
           memcmp(radio + address, data, static_cast<size_t>(bytes)) == 0;
      read += bench_now_seconds() - asked;
    }
    wall += bench_now_seconds() - start;
    state.PauseTiming();
    link_end(*port);
    comm_close(*port);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("a frame did not read back");
      break;
    }
  }
  bench_radsim_stop(sim);
  const double n = static_cast<double>(state.iterations());
  if (n <= 0) return;
  // Each frame: the "G1" frame, the "G4" request, the reply.
  const double chars =
      BENCH_FRAMES * ((LINK_FRAME_HEADER + 2.0 * bytes) + LINK_FRAME_HEADER + 2.0 * bytes);
  state.counters["wire_s"] = chars * BENCH_BITS_PER_CHAR / BENCH_BAUD;
  state.counters["wall_s"] = wall / n;
  state.counters["per_frame_ms"] = wall / n / BENCH_FRAMES * 1000;
  state.counters["read_ms"] = read / n / BENCH_FRAMES * 1000;
}

void BM_VerifyFrames32(benchmark::State& state) {
  verify_frames(state, static_cast<int>(state.range(0)), LINK_WRITE_BLOCK, 0);
}
void BM_VerifyFrames1(benchmark::State& state) {
  verify_frames(state, static_cast<int>(state.range(0)), 1, 0);
}
void BM_ReadAfterPause32(benchmark::State& state) {
  verify_frames(state, static_cast<int>(state.range(0)), LINK_WRITE_BLOCK, BENCH_PAUSE_CS);
}
void BM_ReadAfterPause1(benchmark::State& state) {
  verify_frames(state, static_cast<int>(state.range(0)), 1, BENCH_PAUSE_CS);
}

// The argument is the adapter's latency timer in ms (0: no adapter).
#define TQ_LATENCIES(bench)                                                      \
  BENCHMARK(bench)->Arg(0)->Arg(1)->Arg(16)->Iterations(2)->UseRealTime()->Unit( \
      benchmark::kMillisecond)
TQ_LATENCIES(BM_VerifyFrames32);
TQ_LATENCIES(BM_VerifyFrames1);
TQ_LATENCIES(BM_ReadAfterPause32);
TQ_LATENCIES(BM_ReadAfterPause1);

}  // namespace
