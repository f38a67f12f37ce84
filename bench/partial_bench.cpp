// Writes of only the frames that changed, against the simulated radio paced
// at 9600 baud both ways, beside the whole write in the same run. Each
// iteration is one radio operation under one handshake: the checked
// whole-memory read (the backup), the build over it, the plan, the second
// read of what it carries over into written frames unproved, the frames
// that differ and the proof of what the plan sets, "G9". The whole write
// reads, builds over zeros, sends all 192 frames and reads the memory back.
// Counters: wall seconds, the wire time of what crossed the line, their
// ratio, the frames, the bytes confirmed and read back, and the bytes left
// as the radio holds them.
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
#include "tests/support/com_port.h"

namespace {

constexpr double BITS_PER_CHAR = 10.0;
constexpr double BAUD = 9600.0;

// The example built over `base` (byte 0 and tracking data, zeros elsewhere).
RadioImage built(const PersonalityFile& plan, const RadioImage& base) {
  PersonalityFile copy = plan;
  RadioImage image = base;
  BuildContext ctx;
  if (!build_image(copy, image, 0, ctx)) std::abort();
  return image;
}

// Byte 0 and the tracking data of `radio`, zeros elsewhere.
RadioImage prepared(const RadioImage& radio) {
  RadioImage image{};
  image.bytes[IMAGE_TYPE_RANGE] = radio.bytes[IMAGE_TYPE_RANGE];
  std::memcpy(image.bytes + IMAGE_TRACKING, radio.bytes + IMAGE_TRACKING, IMAGE_TRACKING_SIZE);
  return image;
}

struct Scenario {
  PersonalityFile plan;  // what is written
  RadioImage held;       // what the radio holds
};

Scenario scenario(const char* which) {
  Scenario s;
  if (!personality_load(TQ_EXAMPLE_PATH, s.plan)) std::abort();
  uint8_t factory[SIM_MEMORY_SIZE];
  sim_factory_memory(factory, int(personality_byte(s.plan, PF_RADIO_TYPE)),
                     personality_range(s.plan));
  RadioImage radio{};
  std::memcpy(radio.bytes, factory, IMAGE_SIZE);
  if (std::strcmp(which, "new") == 0) {
    s.held = radio;
  } else if (std::strcmp(which, "same") == 0) {
    s.held = built(s.plan, prepared(radio));
  } else {  // "tone": the radio holds the plan with another tone on mode 2 channel 3
    PersonalityFile other = s.plan;
    PersonalityChannel& ch = *personality_channel(other, 2, 3);
    channel_set_tx_guard_kind(ch, GUARD_TONE);
    channel_set_tx_guard_value(ch, 1622);
    s.held = built(other, prepared(radio));
  }
  return s;
}

// One operation; returns the characters that crossed the line both ways,
// and leaves in `wanted` what was written.
long one_write(CommPort& port, const PersonalityFile& personality, int full, LinkPlan& plan,
               RadioImage& wanted) {
  long chars = 0;
  link_set_speed(port);
  if (!link_handshake(port)) std::abort();
  chars += 2;  // wake-up and prompt
  LinkIdentity identity{};
  link_check_type(port, &identity);
  chars += 2 * (2 + 4);
  static RadioImage before;
  const TransferResult read =
      link_read_image_checked(before.bytes, IMAGE_SIZE, port);
  if (read.status != IMAGE_SIZE) std::abort();
  chars += long(read.check.reads) * (2 + 2 * IMAGE_SIZE + 1);
  static uint8_t known[IMAGE_SIZE], carried[IMAGE_SIZE];
  link_known_bytes(before, read.check.reads, known);
  BuildContext ctx;
  if (full) {
    wanted = built(personality, prepared(before));
    link_plan_write(before, known, wanted, nullptr, 1, plan);
  } else {
    PersonalityFile copy = personality;
    if (!build_over_read(copy, before, 0, wanted, carried, ctx)) std::abort();
    link_plan_write(before, known, wanted, carried, 0, plan);
    const TransferResult confirmed = link_confirm_plan(plan, before, known, port);
    chars += long(confirmed.check.reads) * plan.confirm.chars;
    if (confirmed.status != 1) std::abort();
  }
  if (link_write_frames(wanted.bytes, plan, port).status != 1) std::abort();
  static RadioImage readback;
  readback = before;
  const TransferResult verify = link_verify_plan(wanted.bytes, plan, readback.bytes, port);
  if (verify.status != 1) std::abort();
  chars += plan.write_chars + long(verify.check.reads) * plan.proof.chars;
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
    CommPort* port = tq_test::com_open(1);
    if (port == nullptr) std::abort();
    const double start = bench_now_seconds();
    RadioImage wanted;
    const long chars = one_write(*port, s.plan, full, plan, wanted);
    sim_server_wait_idle(&server, 5000);
    const double took = bench_now_seconds() - start;
    state.SetIterationTime(took);
    comm_close(*port);
    uint8_t radio[SIM_MEMORY_SIZE];
    sim_server_snapshot(&server, radio, nullptr);
    sim_server_close(&server);
    if (std::memcmp(radio, wanted.bytes, IMAGE_SIZE) != 0) {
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
  state.counters["confirmed_bytes"] = plan.confirm.count;
  state.counters["proved_bytes"] = plan.proof.count;
  state.counters["proof_by_G7"] = plan.proof.whole_read;
  state.counters["left_bytes"] = plan.left;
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
