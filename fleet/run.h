// A fleet run: every cable's radio read at once, then matched with the
// assignment rows, then every matched radio programmed at once, one thread
// per cable (or, for a compare, set against its plan without a write). The
// caller watches the cables' views while it runs.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fleet/assign.h"
#include "fleet/cable.h"

struct FleetRun {
  FleetShared shared;
  std::vector<std::unique_ptr<FleetCable>> cables;
  const PersonalityFile* plan = nullptr;
  const AssignmentSet* set = nullptr;
  std::vector<std::string> unused_rows;  // "line N: ..." of the rows no radio took
  std::atomic<int> done{0};
  std::thread runner;
};

// Sets the run up for `devices` (one cable each).
void fleet_prepare(FleetRun& run, const PersonalityFile& plan, const AssignmentSet& set,
                   const std::vector<std::string>& devices);

// Starts the run on a thread of its own; fleet_finish waits for it.
void fleet_start(FleetRun& run);
void fleet_finish(FleetRun& run);

// The events since the last call, in the order they happened.
std::vector<std::string> fleet_take_events(FleetRun& run);

// Every cable's view, in the order of the devices.
std::vector<CableView> fleet_views(FleetRun& run);
