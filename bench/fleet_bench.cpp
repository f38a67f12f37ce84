// A fleet against one radio: radfleet programming four simulated radios at
// 9600 baud at once, each on its own pseudo-terminal, against radfleet and
// radwrite programming one. The figure is the wall time of the four over the
// wall time of one.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/radio.h"
#include "data/image.h"
#include "writer/build.h"
#include "sim/sim.h"

extern char** environ;

namespace {

constexpr int BAUD = 9600;
constexpr int CABLES = 4;

// Runs `program` with `words` (after its name), standard error into `err`;
// the wall seconds, or -1 when it did not run or did not end with `wanted`
// (then what it said is shown).
double run(const char* program, std::vector<std::string> words, int wanted,
           const std::string& err) {
  const BenchRun r = bench_run_program(program, std::move(words), nullptr, err.c_str());
  if (!r.ran || r.status != wanted) {
    const std::string show = "tail -n 5 '" + err + "' >&2";
    if (std::system(show.c_str()) != 0) std::fprintf(stderr, "%s failed\n", program);
    return -1;
  }
  return r.wall;
}

struct Radios {
  SimServer servers[CABLES];
  int started = 0;
  ~Radios() {
    for (int i = 0; i < started; i++) {
      sim_server_stop(&servers[i]);
      sim_server_close(&servers[i]);
    }
  }
};

int start_radios(benchmark::State& state, Radios& radios) {
  for (; radios.started < CABLES; radios.started++)
    if (!bench_radio_start(state, &radios.servers[radios.started], TQ_EXAMPLE_PATH, BAUD)) return 0;
  return 1;
}

// radfleet on the first `cables` radios, each keyed by its port.
double run_fleet(Radios& radios, int cables, const std::string& dir) {
  const std::string table = dir + "/fleet.csv";
  FILE* f = std::fopen(table.c_str(), "w");
  if (f == nullptr) return -1;
  std::fprintf(f, "port,ko_star_id\n");
  for (int i = 0; i < cables; i++)
    std::fprintf(f, "%s,%d\n", radios.servers[i].slave_path, 100 + i);
  std::fclose(f);
  return run(TQ_RADFLEET_PATH, {"--backup-dir", dir + "/backups", TQ_EXAMPLE_PATH, table}, 0,
             dir + "/radfleet.err");
}

// After the four-cable run: every radio holds the KO Star ID of its row.
bool each_holds_its_id(Radios& radios) {
  for (int i = 0; i < CABLES; i++) {
    uint8_t memory[SIM_MEMORY_SIZE];
    sim_server_wait_idle(&radios.servers[i], 1000);
    sim_server_snapshot(&radios.servers[i], memory, nullptr);
    uint8_t word[IMAGE_KOSTAR_WORD_SIZE];
    build_ko_star_word(unsigned(100 + i), 0, word);
    if (std::memcmp(memory + IMAGE_KOSTAR_ID_FORM0, word, sizeof word) != 0) return false;
  }
  return true;
}

void BM_FleetOfFourAgainstOne9600(benchmark::State& state) {
  Radios radios;
  if (!start_radios(state, radios)) return;
  char dir[] = "/tmp/bench_fleet.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  double one = 0, four = 0, radwrite = 0;
  for (auto _ : state) {
    const double w = run(TQ_RADWRITE_PATH,
                         {"--status", "-p", radios.servers[0].slave_path, "--backup-dir",
                          std::string(dir) + "/backups", TQ_EXAMPLE_PATH},
                         0, std::string(dir) + "/radwrite.err");
    const double o = run_fleet(radios, 1, dir);
    const double f = run_fleet(radios, CABLES, dir);
    if (w < 0 || o < 0 || f < 0) {
      state.SkipWithError("a run failed");
      break;
    }
    if (!each_holds_its_id(radios)) {
      state.SkipWithError("a radio does not hold the KO Star ID of its row");
      break;
    }
    state.SetIterationTime(f);
    radwrite += w;
    one += o;
    four += f;
  }
  const std::string clean = std::string("rm -rf '") + dir + "'";
  if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  const double n = double(state.iterations());
  if (n > 0 && one > 0) {
    state.counters["radwrite_one_s"] = radwrite / n;
    state.counters["fleet_one_s"] = one / n;
    state.counters["fleet_four_s"] = four / n;
    state.counters["four_over_one"] = four / one;
    state.counters["four_over_radwrite"] = four / radwrite;
  }
}
BENCHMARK(BM_FleetOfFourAgainstOne9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
