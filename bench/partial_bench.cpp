// Writes of only the frames that changed, against the simulated radio paced
// at 9600 baud both ways, beside the whole write in the same run. Each
// iteration is one radio operation under one handshake: the checked
// whole-memory read (the backup), the plan, the frames that differ and the
// proof of every byte, "G9". The whole write reads, sends all 192 frames and
// reads the memory back. Counters: wall seconds, the wire time of what
// crossed the line, their ratio, and the frames and proved bytes.
//
//   tone     one channel's tone changed in a radio that holds the plan
//   same     the same plan again
//   new      the plan into a factory radio
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/radio.h"
#include "data/encoding.h"
#include "data/personality.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/partial.h"
#include "link/transfer.h"
#include "writer/build.h"

namespace {

constexpr double BITS_PER_CHAR = 10.0;
constexpr double BAUD = 9600.0;

// The example built into a radio whose byte 0 and tracking data are those
// of `factory`.
RadioImage built(const PersonalityFile& plan, const uint8_t* factory) {
  PersonalityFile copy = plan;
  RadioImage image{};
  image.bytes[IMAGE_TYPE_RANGE] = factory[IMAGE_TYPE_RANGE];
  std::memcpy(image.bytes + IMAGE_TRACKING, factory + IMAGE_TRACKING, IMAGE_TRACKING_SIZE);
  BuildContext ctx;
  if (!build_image(copy, image, 0, ctx)) std::abort();
  return image;
}

struct Scenario {
  RadioImage held;    // what the radio holds
  RadioImage wanted;  // what is written
};

Scenario scenario(const char* which) {
  PersonalityFile plan;
  if (!personality_load(TQ_EXAMPLE_PATH, plan)) std::abort();
  uint8_t factory[SIM_MEMORY_SIZE];
  sim_factory_memory(factory, int(personality_byte(plan, PF_RADIO_TYPE)), personality_range(plan));
  Scenario s;
  s.wanted = built(plan, factory);
  if (std::strcmp(which, "new") == 0) {
    std::memcpy(s.held.bytes, factory, IMAGE_SIZE);
  } else if (std::strcmp(which, "same") == 0) {
    s.held = s.wanted;
  } else {  // "tone": the radio holds the plan with another tone on mode 2 channel 3
    PersonalityFile other = plan;
    PersonalityChannel& ch = *personality_channel(other, 2, 3);
    channel_set_tx_guard_kind(ch, GUARD_TONE);
    channel_set_tx_guard_value(ch, 1622);
    s.held = built(other, factory);
  }
  return s;
}

// One operation; returns the characters that crossed the line both ways.
long one_write(CommPort& port, const RadioImage& wanted, int full, LinkPlan& plan) {
  long chars = 0;
  link_set_speed(port, LINK_FAMILY_TQ);
  if (!link_handshake(port, LINK_FAMILY_TQ)) std::abort();
  chars += 2;  // wake-up and prompt
  LinkIdentity identity{};
  link_check_type(port, LINK_FAMILY_TQ, &identity);
  chars += 2 * (2 + 4);
  static RadioImage before;
  const TransferResult read =
      link_read_image_checked(before.bytes, IMAGE_SIZE, port, LINK_FAMILY_TQ);
  if (read.status != IMAGE_SIZE) std::abort();
  chars += long(read.check.reads) * (2 + 2 * IMAGE_SIZE + 1);
  static uint8_t known[IMAGE_SIZE];
  link_known_bytes(before, read.check.reads, known);
  link_plan_write(before, known, wanted, full, plan);
  if (link_write_frames(wanted.bytes, plan, port).status != 1) std::abort();
  static RadioImage readback;
  readback = before;
  const TransferResult verify = link_verify_plan(wanted.bytes, plan, readback.bytes, port);
  if (verify.status != 1) std::abort();
  chars += plan.write_chars + long(verify.check.reads) * plan.proof_chars;
  link_end(port);
  chars += 2;
  return chars;
}

void write_into_radsim(benchmark::State& state, const char* which, int full) {
  const Scenario s = scenario(which);
  double wall = 0, wire = 0;
  LinkPlan plan;
  for (auto _ : state) {
    SimServer server{};
    SimOptions options;
    sim_default_options(&options);
    options.baud = int(BAUD);
    if (!sim_server_open(&server, &options, s.held.bytes) || !sim_server_start(&server)) {
      state.SkipWithError("simulated radio did not start");
      return;
    }
    setenv("TQ_COM1", server.slave_path, 1);
    CommPort* port = comm_open(1);
    if (port == nullptr) std::abort();
    const double start = bench_now_seconds();
    const long chars = one_write(*port, s.wanted, full, plan);
    sim_server_wait_idle(&server, 5000);
    const double took = bench_now_seconds() - start;
    state.SetIterationTime(took);
    comm_close(*port);
    uint8_t radio[SIM_MEMORY_SIZE];
    sim_server_snapshot(&server, radio, nullptr);
    sim_server_close(&server);
    if (std::memcmp(radio, s.wanted.bytes, IMAGE_SIZE) != 0) {
      state.SkipWithError("the radio does not hold the plan");
      return;
    }
    wall += took;
    wire += double(chars) * BITS_PER_CHAR / BAUD;
  }
  const double n = double(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["wire_s"] = wire / n;
  state.counters["wall_over_wire"] = wall / wire;
  state.counters["frames"] = plan.frames;
  state.counters["proved_bytes"] = plan.proved;
  state.counters["proof_by_G7"] = plan.whole_read;
}

void BM_ToneChanged(benchmark::State& s) { write_into_radsim(s, "tone", 0); }
void BM_ToneChangedFull(benchmark::State& s) { write_into_radsim(s, "tone", 1); }
void BM_SamePlan(benchmark::State& s) { write_into_radsim(s, "same", 0); }
void BM_SamePlanFull(benchmark::State& s) { write_into_radsim(s, "same", 1); }
void BM_NewPlan(benchmark::State& s) { write_into_radsim(s, "new", 0); }
void BM_NewPlanFull(benchmark::State& s) { write_into_radsim(s, "new", 1); }

#define PARTIAL_BENCH(name) \
  BENCHMARK(name)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)
PARTIAL_BENCH(BM_ToneChanged);
PARTIAL_BENCH(BM_ToneChangedFull);
PARTIAL_BENCH(BM_SamePlan);
PARTIAL_BENCH(BM_SamePlanFull);
PARTIAL_BENCH(BM_NewPlan);
PARTIAL_BENCH(BM_NewPlanFull);

}  // namespace
