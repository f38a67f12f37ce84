/*
 * Gives the benchmarks a monotonic clock, a way to run and measure one program, and two kinds of
 * simulated radio. A program is spawned and reaped within one call; a radio is either opened on
 * the caller's SimServer or forked as a radsim process. The forked one comes as a pair: the start
 * hands back the pid and the device name read from the child's output, and the stop needs that pid
 * to end and reap it.
 */
#include "bench/radio.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/personality.h"

double bench_now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

BenchRun bench_run_program(const char* program, std::vector<std::string> words, char* const* envp,
                           const char* err_path) {
  // The name goes in before the pointers are collected, because inserting can move the strings
  // that argv points into.
  words.insert(words.begin(), program);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path != nullptr ? err_path : "/dev/null",
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  BenchRun run;
  const double start = bench_now_seconds();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp != nullptr ? envp : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so programs run earlier do not add to the CPU
  // figure.
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.ran = 1;
  run.wall = bench_now_seconds() - start;
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

int bench_radio_start(benchmark::State& state, SimServer* server, const char* path, int baud) {
  PersonalityFile pf;
  long got = 0;
  // A file that loads but is not exactly PERS_SIZE bytes long is refused too.
  if (!personality_load(path, pf, &got) || got != PERS_SIZE) {
    state.SkipWithError("example personality missing");
    return 0;
  }
  uint8_t memory[SIM_MEMORY_SIZE];
  sim_factory_memory(memory, int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf));
  SimOptions options;
  sim_default_options(&options);
  options.baud = baud;
  if (!sim_server_open(server, &options, memory) || !sim_server_start(server)) {
    state.SkipWithError("simulated radio did not start");
    return 0;
  }
  return 1;
}

BenchRadsim bench_radsim_start(const char* radsim_path, const std::vector<std::string>& options) {
  BenchRadsim sim;
  char image[] = "/tmp/tq_benchXXXXXX";
  const int fd = mkstemp(image);
  if (fd < 0) return sim;
  close(fd);
  unlink(image);  // radsim creates it as a factory radio
  std::vector<std::string> words{"radsim", "--factory", "1,3"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(image);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return sim;
  sim.pid = fork();
  if (sim.pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execv(radsim_path, argv.data());
    // Reached only when execv fails; _exit keeps the child from flushing stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies without printing gives fgets an end of
  // file instead of a wait without end, and device stays empty.
  close(out[1]);
  char line[256] = "";
  FILE* text = fdopen(out[0], "r");
  if (fgets(line, sizeof line, text) != nullptr) line[strcspn(line, "\n")] = '\0';
  fclose(text);
  sim.device = line;
  return sim;
}

void bench_radsim_stop(const BenchRadsim& sim) {
  // A failed fork leaves -1 here, and kill with -1 would signal every process this user may
  // signal.
  if (sim.pid <= 0) return;
  kill(sim.pid, SIGTERM);
  waitpid(sim.pid, nullptr, 0);
}
