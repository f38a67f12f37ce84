#include "bench/radio.h"

#include <ctime>

#include "data/personality.h"

double bench_now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int bench_radio_start(benchmark::State& state, SimServer* server, const char* path, int baud) {
  PersonalityFile pf;
  long got = 0;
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
