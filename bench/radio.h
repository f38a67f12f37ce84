#pragma once
// The simulated radio the whole-program benchmarks write into, and their
// clock.
#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <string>
#include <vector>

#include "sim/sim.h"

// Monotonic seconds.
double bench_now_seconds();

// How a program run by bench_run_program ended.
struct BenchRun {
  int ran = 0;      // it started and ended
  int status = -1;  // its exit status (-1: killed by a signal)
  double wall = 0;  // wall seconds from its start to its end
  double cpu = 0;   // its user and system seconds
};

// Runs `program` with the arguments `words` (its name first is added) and
// the environment `envp` (null: this process's), standard input and output
// on /dev/null and standard error into `err_path` (null: /dev/null).
BenchRun bench_run_program(const char* program, std::vector<std::string> words, char* const* envp,
                           const char* err_path);

// Starts a factory-fresh simulated radio of the type and range of the
// personality file at `path`, paced at `baud`, on a thread of its own.
// Returns 1, or 0 after SkipWithError.
int bench_radio_start(benchmark::State& state, SimServer* server, const char* path, int baud);

// A radsim process (`radsim_path`) with a factory radio of type 1, range 3
// in a file of its own, started with the further `options`; `device` is
// the pseudo-terminal it prints, empty when it did not start.
struct BenchRadsim {
  pid_t pid = -1;
  std::string device;
};
BenchRadsim bench_radsim_start(const char* radsim_path, const std::vector<std::string>& options);

// Ends the radsim and waits for it.
void bench_radsim_stop(const BenchRadsim& sim);
