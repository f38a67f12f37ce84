// radread as a user runs it: one whole read of a radio at 9600 baud. The
// figures are the process's wall time, the wire time of the characters the
// run puts on the line (both directions, one after the other), and the
// CPU time of the program and of the simulated radio.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/sim.h"

extern char** environ;

namespace {

// Characters of one read: wake-up and prompt, "G2" and 4 twice (the
// revision is read twice), "G7" and 2 x 6144 + 1, "G9".
constexpr double READ_CHARACTERS = 1 + 1 + 2 * (2 + 4) + 2 + (2 * 6144 + 1) + 2;
constexpr double BITS_PER_CHARACTER = 10;
constexpr double BAUD = 9600;

void BM_RadreadAt9600(benchmark::State& state) {
  uint8_t memory[SIM_MEMORY_SIZE];
  sim_factory_memory(memory, 3, 5);
  SimOptions options;
  sim_default_options(&options);
  options.baud = 9600;
  static SimServer server;
  if (!sim_server_open(&server, &options, memory) || !sim_server_start(&server)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  char dir[] = "/tmp/bench_read.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string out = std::string(dir) + "/radio.pf";
  const std::string program = std::string(TQ_PROGRAM_DIR) + "/radread";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TQ_COM", 6) != 0) env_text.push_back(*e);
  env_text.push_back(std::string("TQ_COM1=") + server.slave_path);
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  // The image read is kept beside the output, as a user's would be in the
  // backup folder.
  const std::string backups = std::string(dir) + "/backups";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--backup-dir"),
                  const_cast<char*>(backups.c_str()), const_cast<char*>(out.c_str()), nullptr};

  double wall_total = 0, cpu_total = 0, sim_cpu_total = 0;
  for (auto _ : state) {
    const double sim_before = sim_server_cpu_seconds(&server);
    unlink(out.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      state.SkipWithError("cannot start radread");
      break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("radread failed");
      break;
    }
    state.SetIterationTime(wall);
    sim_cpu_total += sim_server_cpu_seconds(&server) - sim_before;
    wall_total += wall;
    cpu_total += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                 usage.ru_stime.tv_usec / 1e6;
  }
  const double runs = static_cast<double>(state.iterations());
  const double wire = READ_CHARACTERS * BITS_PER_CHARACTER / BAUD;
  if (runs > 0) {
    state.counters["wall_s"] = wall_total / runs;
    state.counters["wire_s"] = wire;
    state.counters["over_wire_pct"] = (wall_total / runs / wire - 1.0) * 100.0;
    state.counters["cpu_of_wall_pct"] = cpu_total / wall_total * 100.0;
    state.counters["sim_cpu_of_wall_pct"] = sim_cpu_total / wall_total * 100.0;
  }
  unlink(out.c_str());
  const std::string clean = "rm -rf '" + std::string(dir) + "'";
  if (std::system(clean.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  sim_server_stop(&server);
  sim_server_close(&server);
}
BENCHMARK(BM_RadreadAt9600)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
