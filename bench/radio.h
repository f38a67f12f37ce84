#pragma once
// The simulated radio the whole-program benchmarks write into, and their
// clock.
#include <benchmark/benchmark.h>

#include "sim/sim.h"

// Monotonic seconds.
double bench_now_seconds();

// Starts a factory-fresh simulated radio of the type and range of the
// personality file at `path`, paced at `baud`, on a thread of its own.
// Returns 1, or 0 after SkipWithError.
int bench_radio_start(benchmark::State& state, SimServer* server, const char* path, int baud);
