// radwrite as a whole process writing only what changed, against the
// simulated radio paced at 9600 baud both ways, beside the whole write
// (--full) in the same run. Wall time against the wire time of what crossed
// the line (from the radio's log: each command sent, each reply).
//
//   ToneChanged  one channel's tone differs in a radio that holds the plan
//   SamePlan     the radio holds the plan already
//   NewPlan      the plan into a factory radio
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/radio.h"
#include "data/image.h"
#include "data/personality.h"
#include "sim/sim.h"
#include "writer/build.h"

extern char** environ;

namespace {

constexpr double BITS_PER_CHAR = 10.0;
constexpr int BAUD = 9600;

// Builds the plan over zeros, keeping only the type and range byte and the tracking data of
// `factory`, so images built from the same factory memory start from the same bytes. The build
// gets a copy, which leaves the caller's plan as it was.
RadioImage built(const PersonalityFile& plan, const uint8_t* factory) {
  PersonalityFile copy = plan;
  RadioImage image{};
  image.bytes[IMAGE_TYPE_RANGE] = factory[IMAGE_TYPE_RANGE];
  std::memcpy(image.bytes + IMAGE_TRACKING, factory + IMAGE_TRACKING, IMAGE_TRACKING_SIZE);
  BuildContext ctx;
  if (!build_image(copy, image, 0, ctx)) std::abort();
  return image;
}

// What the radio holds before the write.
RadioImage held(const char* which) {
  PersonalityFile plan;
  if (!personality_load(TQ_EXAMPLE_PATH, plan)) std::abort();
  uint8_t factory[SIM_MEMORY_SIZE];
  sim_factory_memory(factory, int(personality_byte(plan, PF_RADIO_TYPE)), personality_range(plan));
  RadioImage image;
  if (std::strcmp(which, "new") == 0) {
    std::memcpy(image.bytes, factory, IMAGE_SIZE);
  } else if (std::strcmp(which, "same") == 0) {
    image = built(plan, factory);
  } else {
    // Any name other than "new" or "same" ends up here. Only this local plan gets the tone value
    // 1622; the file radwrite is later given is not touched, and that is the difference it has to
    // write.
    PersonalityChannel& ch = *personality_channel(plan, 2, 3);
    channel_set_tx_guard_kind(ch, GUARD_TONE);
    channel_set_tx_guard_value(ch, 1622);
    image = built(plan, factory);
  }
  return image;
}

// The characters of the radio's log: what the PC sent and what it answered.
double wire_seconds(const std::string& log) {
  std::ifstream in(log);
  double chars = 0;
  for (std::string line; std::getline(in, line);) {
    // Both fields of a G4 line are hexadecimal, and the line counts only if both parse. "G4 20
    // 0100" gives a count of 32, so 8 + 2 x 32 = 72 characters, as many as a G1 line adds. Lines
    // that match no case add nothing.
    unsigned count = 0, address = 0;
    if (line == "wake") chars += 1;
    else if (line == "prompt") chars += 1;
    else if (line == "G2") chars += 2 + 4;
    else if (line == "G7") chars += 2 + 2 * SIM_MEMORY_SIZE + 1;
    else if (line == "G9") chars += 2;
    else if (std::sscanf(line.c_str(), "G4 %2x %4x", &count, &address) == 2)
      chars += 8 + 2.0 * count;
    else if (line.rfind("G1 ", 0) == 0)
      chars += 8 + 64;
  }
  // At 10 bits a character the line carries 960 characters a second, so 72 characters take 0.075
  // s.
  return chars * BITS_PER_CHAR / BAUD;
}

// Runs radwrite once per iteration against a newly opened radio loaded with the same starting
// image, so no iteration meets what an earlier one wrote.
void radwrite_into_radsim(benchmark::State& state, const char* which, bool full) {
  const RadioImage start = held(which);
  char dir[] = "/tmp/tq_changesXXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string log = std::string(dir) + "/sim.log";
  double wall = 0, wire = 0;
  for (auto _ : state) {
    // wire_seconds counts each line it finds, so lines from an earlier iteration must not remain.
    unlink(log.c_str());
    SimServer server{};
    SimOptions options;
    sim_default_options(&options);
    options.baud = BAUD;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    if (!sim_server_open(&server, &options, start.bytes) || !sim_server_start(&server)) {
      state.SkipWithError("simulated radio did not start");
      return;
    }
    std::vector<std::string> env_text;
    // Port and TQ_PST settings of the user's own environment are dropped, so the only TQ_COM
    // variable the program sees is the simulated radio's, added below.
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "TQ_COM", 6) != 0 && std::strncmp(*e, "TQ_PST", 6) != 0)
        env_text.push_back(*e);
    env_text.push_back(std::string("TQ_COM1=") + server.slave_path);
    std::vector<char*> envp;
    // These pointers reach into env_text, so they are taken only after its last push_back; growing
    // the vector later could leave them dangling.
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {"--status", "--backup-dir", std::string(dir) + "/backups"};
    if (full) words.push_back("--full");
    words.push_back(TQ_EXAMPLE_PATH);
    const BenchRun r = bench_run_program(TQ_RADWRITE_PATH, words, envp.data(), nullptr);
    // The order matters: the radio may finish and go idle, then it is stopped and closed, and only
    // after that is its log counted.
    sim_server_wait_idle(&server, 1000);
    sim_server_stop(&server);
    sim_server_close(&server);
    if (!r.ran || r.status != 0) {
      state.SkipWithError("radwrite did not write and verify");
      return;
    }
    // Only the life of the radwrite process is reported as the iteration's time; opening and
    // stopping the radio stay outside it.
    state.SetIterationTime(r.wall);
    wall += r.wall;
    wire += wire_seconds(log);
  }
  const double n = double(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["wire_s"] = wire / n;
  // A ratio of the two sums: 12 s of wall time over 10 s on the wire gives 1.2, so a fifth is
  // spent on top of the line.
  state.counters["wall_over_wire"] = wall / wire;
  std::system((std::string("rm -rf ") + dir).c_str());
}

void BM_ToneChanged(benchmark::State& s) { radwrite_into_radsim(s, "tone", false); }
void BM_ToneChangedFull(benchmark::State& s) { radwrite_into_radsim(s, "tone", true); }
void BM_SamePlan(benchmark::State& s) { radwrite_into_radsim(s, "same", false); }
void BM_SamePlanFull(benchmark::State& s) { radwrite_into_radsim(s, "same", true); }
void BM_NewPlan(benchmark::State& s) { radwrite_into_radsim(s, "new", false); }
void BM_NewPlanFull(benchmark::State& s) { radwrite_into_radsim(s, "new", true); }

// The fixed single iteration keeps the library from repeating a paced radio write until its
// minimum time is reached, and manual time makes it use the value from SetIterationTime.
#define CHANGES_BENCH(name) \
  BENCHMARK(name)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond)
CHANGES_BENCH(BM_ToneChanged);
CHANGES_BENCH(BM_ToneChangedFull);
CHANGES_BENCH(BM_SamePlan);
CHANGES_BENCH(BM_SamePlanFull);
CHANGES_BENCH(BM_NewPlan);
CHANGES_BENCH(BM_NewPlanFull);

}  // namespace
