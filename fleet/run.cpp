/*
 * Takes a batch of radios through three stages on one runner thread: read them in parallel, match
 * them to rows in one place, then refuse, compare or program them in parallel. fleet_prepare has
 * to come before fleet_start, and the plan and set must outlive the run because only their
 * addresses are kept. Views and events can be fetched while the runner works.
 */
#include "fleet/run.h"

#include "fleet/match.h"

namespace {

template <typename Work>
void on_every_cable(FleetRun& run, Work work) {
  // The joins make this a barrier, so matching starts only after the last read has ended.
  std::vector<std::thread> threads;
  for (size_t i = 0; i < run.cables.size(); i++) threads.emplace_back(work, i);
  for (std::thread& t : threads) t.join();
}

void run_all(FleetRun& run) {
  on_every_cable(run, [&run](size_t i) { cable_read(*run.cables[i]); });
  std::vector<FleetRadioSeen> seen;
  for (const std::unique_ptr<FleetCable>& cable : run.cables)
    seen.push_back(FleetRadioSeen{cable->device_real, cable_serial(*cable), cable->read_ok,
                                  cable->view.device});
  std::vector<FleetMatch> matches;
  fleet_match(*run.set, seen, &matches, &run.unused_rows);
  // Entry i of matches belongs to cable i, because seen was filled in cable order; the threads
  // only read it.
  on_every_cable(run, [&run, &matches](size_t i) {
    FleetCable& cable = *run.cables[i];
    if (!cable.read_ok) return;
    const FleetMatch& m = matches[i];
    if (m.row < 0) {
      cable_refuse(cable, m.refusal);
      return;
    }
    const Assignment& row = run.set->rows[size_t(m.row)];
    PersonalityFile personality;
    std::string error;
    // The serial comes from the image just read, so a failed read must have returned above.
    if (!assignment_apply(*run.plan, *run.set, row, cable.run.result.before.bytes + IMAGE_SERIAL_NUMBER,
                          &personality, &error)) {
      cable_refuse(cable, error);
      return;
    }
    const CableRow taken{row.line, m.by_new_serial};
    if (run.shared.compare)
      cable_compare(cable, personality, taken);
    else
      cable_program(cable, personality, taken);
  });
  run.done.store(1);
}

}  // namespace

void fleet_prepare(FleetRun& run, const PersonalityFile& plan, const AssignmentSet& set,
                   const std::vector<std::string>& devices) {
  run.plan = &plan;
  run.set = &set;
  for (const std::string& device : devices) run.cables.push_back(cable_new(&run.shared, device));
}

void fleet_start(FleetRun& run) { run.runner = std::thread(run_all, std::ref(run)); }

void fleet_finish(FleetRun& run) {
  // The joinable test lets this be called before a start or twice.
  if (run.runner.joinable()) run.runner.join();
}

std::vector<CableView> fleet_views(FleetRun& run) {
  std::vector<CableView> views;
  for (const std::unique_ptr<FleetCable>& cable : run.cables) views.push_back(cable_view(*cable));
  return views;
}

std::vector<std::string> fleet_take_events(FleetRun& run) {
  std::lock_guard<std::mutex> hold(run.shared.lock);
  std::vector<std::string> events;
  events.swap(run.shared.events);
  return events;
}
