// radwrite as a whole process against the simulated radio paced at 9600
// baud: wall time against the time its characters need on the line, and
// the program's CPU time against its wall time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/radio.h"
#include "data/personality.h"
#include "link/link.h"
#include "sim/sim.h"

extern char** environ;

namespace {

constexpr int BITS_PER_CHAR = 10;
constexpr int BAUD = 9600;

// Runs radwrite with `options` on `file` with COM1 on `device`; its wall
// and CPU seconds.
int run_radwrite(const std::vector<std::string>& options, const char* file, const char* device,
                 double* wall, double* cpu) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TQ_COM", 6) != 0 && std::strncmp(*e, "TQ_PST", 6) != 0)
      env_text.push_back(*e);
  env_text.push_back(std::string("TQ_COM1=") + device);
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = options;
  words.push_back(file);
  const BenchRun r = bench_run_program(TQ_RADWRITE_PATH, words, envp.data(), nullptr);
  *wall = r.wall;
  *cpu = r.cpu;
  return r.ran && r.status >= 0;
}

// The simulated radio at 9600 baud, of the example's type and range.
int start_radio(benchmark::State& state, SimServer* server) {
  return bench_radio_start(state, server, TQ_EXAMPLE_PATH, BAUD);
}

void BM_RadwriteAgainstRadsim9600(benchmark::State& state) {
  static SimServer server;
  if (!start_radio(state, &server)) return;

  double wall = 0, cpu = 0, wire = 0, reply_wire = 0, sim_cpu = 0;
  SimStats before{};
  sim_server_snapshot(&server, nullptr, &before);
  for (auto _ : state) {
    double w = 0, c = 0;
    // The stated flow alone: the backup read is measured below.
    const double sim_before = sim_server_cpu_seconds(&server);
    if (!run_radwrite({"--no-backup"}, TQ_EXAMPLE_PATH, server.slave_path, &w, &c)) {
      state.SkipWithError("radwrite did not run");
      break;
    }
    state.SetIterationTime(w);
    wall += w;
    cpu += c;
    SimStats s{};
    sim_cpu += sim_server_cpu_seconds(&server) - sim_before;
    sim_server_wait_idle(&server, 1000);
    sim_server_snapshot(&server, nullptr, &s);
    // Sent by the PC: wake-ups, "G2", two "G4" of 8, the frames, "G7", "G9".
    double sent = double(s.wakes - before.wakes) + 2 + 2 * LINK_FRAME_HEADER +
                  double(s.writes - before.writes) * (LINK_FRAME_HEADER + 2 * LINK_WRITE_BLOCK) +
                  2.0 * double(s.reads - before.reads - 2) + 2.0 * double(s.ends - before.ends);
    double replies =
        double(s.prompts - before.prompts) + double(s.reply_chars - before.reply_chars);
    wire += (sent + replies) * BITS_PER_CHAR / BAUD;
    reply_wire += replies * BITS_PER_CHAR / BAUD;
    before = s;
  }
  sim_server_stop(&server);
  sim_server_close(&server);
  double n = double(state.iterations());
  if (n > 0 && wall > 0) {
    state.counters["wall_s"] = wall / n;
    state.counters["wire_s"] = wire / n;
    state.counters["reply_wire_s"] = reply_wire / n;
    state.counters["wall_over_wire"] = wall / wire;
    state.counters["cpu_over_wall"] = cpu / wall;
    state.counters["sim_cpu_over_wall"] = sim_cpu / wall;
  }
}
BENCHMARK(BM_RadwriteAgainstRadsim9600)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Wake-up and prompt, "G2" and its 4, "G7" and its 2 x 6144 + 1, "G9".
constexpr double BACKUP_READ_CHARS = 1 + 1 + 2 + 4 + 2 + (2 * 6144 + 1) + 2;

// The time the backup read adds: each iteration programs the radio twice,
// with --no-backup and with the backup, and compares the difference of the
// wall times with the wire time of the backup read's own characters.
void BM_BackupReadAddedToRadwrite(benchmark::State& state) {
  static SimServer server;
  if (!start_radio(state, &server)) return;
  char dir[] = "/tmp/bench_keep.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  double without = 0, with = 0;
  for (auto _ : state) {
    double plain = 0, kept = 0, cpu = 0;
    if (!run_radwrite({"--no-backup", "--backup-dir", dir}, TQ_EXAMPLE_PATH, server.slave_path,
                      &plain, &cpu) ||
        !run_radwrite({"--backup-dir", dir}, TQ_EXAMPLE_PATH, server.slave_path, &kept, &cpu)) {
      state.SkipWithError("radwrite did not run");
      break;
    }
    state.SetIterationTime(kept);
    without += plain;
    with += kept;
  }
  sim_server_stop(&server);
  sim_server_close(&server);
  const std::string clean = std::string("rm -rf '") + dir + "'";
  if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  const double n = double(state.iterations());
  const double read_wire = BACKUP_READ_CHARS * BITS_PER_CHAR / BAUD;
  if (n > 0) {
    state.counters["without_s"] = without / n;
    state.counters["with_s"] = with / n;
    state.counters["added_s"] = (with - without) / n;
    state.counters["read_wire_s"] = read_wire;
    state.counters["added_over_read_wire_pct"] = ((with - without) / n / read_wire - 1.0) * 100.0;
  }
}
BENCHMARK(BM_BackupReadAddedToRadwrite)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
