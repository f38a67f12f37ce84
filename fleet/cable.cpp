#include "fleet/cable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fleet/report.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/notice.h"
#include "platform/ports.h"
#include "platform/store.h"

// Indexed by CablePhase, so the order must follow the enum; a phase added there without its text
// here leaves the last entry null.
const char* const CABLE_PHASE_TEXTS[CABLE_DONE + 1] = {"waiting", "reading",   "read", "preparing",
                                                       "writing", "verifying", "done"};

namespace {

// Changes the cable's view; what it changes becomes the run's events.
template <typename Change>
void update(FleetCable& cable, Change change) {
  // The change and its events share one hold of the lock, so events are queued in the order the
  // views changed. The mutex is not recursive: a change must not call update or cable_view.
  std::lock_guard<std::mutex> hold(cable.shared->lock);
  const CableView before = cable.view;
  change(cable.view);
  for (std::string& event : fleet_events(before, cable.view))
    cable.shared->events.push_back(std::move(event));
}

void set_phase(FleetCable& cable, CablePhase phase) {
  update(cable, [phase](CableView& v) {
    v.phase = phase;
    v.percent = 0;
  });
}

void progress(int done, int expected, void* context) {
  FleetCable& cable = *static_cast<FleetCable*>(context);
  // The product is made in 64 bits so that a large count cannot overflow; 300 of 1200 gives 25,
  // and an expected count of zero gives 0.
  const int percent = expected > 0 ? int(100LL * done / expected) : 0;
  update(cable, [percent](CableView& v) { v.percent = percent; });
}

void close_port(FleetCable& cable);

// How a fleet counts a cable that ended so.
CableOutcome cable_outcome(RadioOutcome outcome) {
  if (outcome == RADIO_HOLDS_PLAN) return CABLE_HOLDS;
  if (outcome == RADIO_WOULD_CHANGE) return CABLE_WOULD_CHANGE;
  switch (radio_outcome_row(outcome).kind) {
    case RADIO_CLASS_REFUSED: return CABLE_REFUSED;
    case RADIO_CLASS_PARTLY: return CABLE_PARTLY;
    case RADIO_CLASS_UNPROVED: return CABLE_UNPROVED;
    case RADIO_CLASS_DONE: return CABLE_PROGRAMMED;
    default: return CABLE_FAILED;
  }
}

// The end of a cable's run as its radio run ended: its port closed, its
// outcome on the view and, when `recorded`, its history row.
void finish(FleetCable& cable, bool recorded = true) {
  close_port(cable);
  const RadioOutcome ended = cable.run.result.outcome;
  const std::string line = radio_line(cable.run);
  const CableOutcome outcome = cable_outcome(ended);
  // A verify under way when Ctrl-C came goes on to its end: said so.
  const bool stopped = cable.shared->stop.load() != 0;
  update(cable, [&](CableView& v) {
    v.phase = CABLE_DONE;
    v.outcome = outcome;
    v.frames = cable.run.result.frames_sent;
    if (outcome == CABLE_PROGRAMMED) v.written = cable.run.result.detail;
    v.reason = outcome != CABLE_PROGRAMMED ? line
               : stopped                   ? radio_say(RADIO_SAY_VERIFIED_AT_STOP)
                                           : "";
  });
  std::string message;
  if (recorded && !radio_finish(cable.run, line, &message))
    update(cable, [&](CableView& v) {
      const std::string said = radio_say(RADIO_SAY_NO_HISTORY, message);
      v.reason += " (" + said + ")";
      v.notice = said;
      ++v.notices;
    });
}

// Ends the cable with `outcome` and its `detail` before or beside the radio run.
void finish_as(FleetCable& cable, RadioOutcome outcome, const std::string& detail, bool recorded) {
  cable.run.result.outcome = outcome;
  cable.run.result.detail = detail;
  finish(cable, recorded);
}

// The radio run's phases are the cable's.
void show_phase(RadioPhase phase, void* context) {
  FleetCable& cable = *static_cast<FleetCable*>(context);
  CablePhase shown;
  switch (phase) {
    case RADIO_PHASE_READING: shown = CABLE_READING; break;
    case RADIO_PHASE_PREPARING: shown = CABLE_PREPARING; break;
    case RADIO_PHASE_WRITING: shown = CABLE_WRITING; break;
    case RADIO_PHASE_VERIFYING: shown = CABLE_VERIFYING; break;
    default: return;
  }
  if (cable_view(cable).phase != shown) set_phase(cable, shown);
}

// The link's failure notices, for the view (its stand-by texts are the
// phases the view already shows).
void notice(const LinkNotice& told, void* context) {
  if (!told.wait) return;
  const char* text = told.text;
  const char* detail = told.detail;
  FleetCable& cable = *static_cast<FleetCable*>(context);
  const std::string said =
      std::string(text) + (detail != nullptr ? std::string(" (") + detail + ")" : "");
  update(cable, [&said](CableView& v) {
    v.notice = said;
    v.notices++;
  });
}

// Opens the cable's port with its own hooks, so that even its open's
// failure is the cable's. 1, or 0 with the cable done.
int open_port(FleetCable& cable) {
  cable.port.reset(new CommPort());
  CommPort& port = *cable.port;
  port.hooks.notice = notice;
  port.hooks.notice_context = &cable;
  port.hooks.progress = progress;
  port.hooks.progress_context = &cable;
  port.hooks.stop = &cable.shared->stop;
  return comm_open_device(
      port, cable.by_position ? cable.device_real.c_str() : cable.view.device.c_str());
}

void close_port(FleetCable& cable) {
  // May be called with no port or with one that never opened; a negative fd is taken as not open.
  if (cable.port != nullptr && cable.port->fd >= 0) comm_close(*cable.port);
  cable.port.reset();
}

}  // namespace

std::unique_ptr<FleetCable> cable_new(FleetShared* shared, const std::string& device) {
  std::unique_ptr<FleetCable> cable(new FleetCable());
  cable->shared = shared;
  cable->view.device = device;
  // A USB position names the device in that socket now.
  char named[PATH_MAX];
  cable->by_position = ports_resolve("", device.c_str(), named, sizeof named);
  char real[PATH_MAX];
  cable->device_real = realpath(named, real) != nullptr ? std::string(real) : device;
  return cable;
}

std::string cable_serial(const FleetCable& cable) {
  const uint8_t* field = cable.run.result.before.bytes + IMAGE_SERIAL_NUMBER;
  size_t n = 0;
  while (n < IMAGE_SERIAL_NUMBER_SIZE && field[n] != 0) n++;
  while (n > 0 && field[n - 1] == ' ') n--;  // blanks at the end are not seen, nor typed
  return std::string(reinterpret_cast<const char*>(field), n);
}

CableView cable_view(FleetCable& cable) {
  std::lock_guard<std::mutex> hold(cable.shared->lock);
  return cable.view;
}

void cable_read(FleetCable& cable) {
  FleetShared& shared = *cable.shared;
  RadioRun& run = cable.run;
  // The history names the device by a path that holds from anywhere: as
  // given when it is absolute (a stable by-id name stays one).
  const std::string& device = cable.view.device[0] == '/' ? cable.view.device : cable.device_real;
  radio_begin(run, shared.place, "radfleet", shared.compare ? "compare" : "write", device.c_str(),
              shared.source.c_str());
  run.who = RADIO_BY_FLEET;
  // The read is the backup, and it names the radio for its row.
  run.options.always_read = 1;
  // A write keeps the radio awake from this read on: only the frames that
  // differ from it are written, and the read proves the others.
  run.options.one_handshake = shared.compare ? 0 : 1;
  run.options.full = shared.full;
  run.options.pst_set = shared.pst_set;
  run.hooks.phase = show_phase;
  run.hooks.context = &cable;
  if (shared.stop.load()) return finish_as(cable, RADIO_STOPPED_UNREAD, "", false);
  set_phase(cable, CABLE_READING);
  if (!open_port(cable))
    return finish_as(cable, RADIO_PORT_FAILED, cable.view.device + ": " + cable.port->error, false);
  const RadioOutcome kept = radio_keep(*cable.port, run);
  if (run.result.have_before) {
    char shown[4 * IMAGE_SERIAL_NUMBER_SIZE + 1];
    backup_serial_text(run.result.before.bytes, shown, sizeof shown);
    update(cable, [&shown](CableView& v) { v.serial = shown; });
  }
  // A radio whose handshake answered has a history row for the attempt.
  if (kept != RADIO_OK) return finish(cable, run.result.answered != 0);
  cable.read_ok = 1;
  update(cable, [&](CableView& v) {
    v.phase = CABLE_READ;
    v.percent = 100;
    v.backup = cable.run.record.saved.path;
  });
}

namespace {

// The radio's own personality (the plan with its row) beside its backup,
// "...-radfleet.tqp" by "...-radfleet.img": the radio text and what else
// only a file holds is not lost with the plan. The history's source says
// where it is.
void keep_personality(FleetCable& cable, const PersonalityFile& personality) {
  OperationRecord& record = cable.run.record;
  std::string path = record.saved.path;
  const size_t dot = path.rfind(".img");
  if (path.empty() || dot == std::string::npos || dot + 4 != path.size()) return;
  path.replace(dot, 4, ".tqp");
  if (store_file(path.c_str(), personality_bytes(personality), PERS_SIZE))
    record.row.source += " (this radio's personality kept in " + path + ")";
  else
    record.row.source +=
        std::string(" (this radio's personality could not be kept: ") + std::strerror(errno) + ")";
}

// The radio's row, on the view and in its history row's source.
void take_row(FleetCable& cable, const PersonalityFile& personality, CableRow row) {
  cable.personality = personality;
  update(cable, [row](CableView& v) {
    v.assignment = "line " + std::to_string(row.line);
    v.by_new_serial = row.by_new_serial;
  });
  cable.run.record.row.source += " with line " + std::to_string(row.line) + " of " +
                                 cable.shared->table +
                                 (row.by_new_serial ? ", matched by its new serial" : "");
}

}  // namespace

void cable_refuse(FleetCable& cable, const std::string& reason) {
  if (cable.run.result.awake && cable.port != nullptr) link_end(*cable.port);
  finish_as(cable, RADIO_NOT_ASSIGNED, reason, true);
}

void cable_program(FleetCable& cable, const PersonalityFile& personality, CableRow row) {
  take_row(cable, personality, row);
  keep_personality(cable, personality);
  radio_write(*cable.port, cable.run, cable.personality);
  finish(cable);
}

void cable_compare(FleetCable& cable, const PersonalityFile& personality, CableRow row) {
  take_row(cable, personality, row);
  std::vector<Change> changes;
  radio_compare_read(cable.run, cable.personality, &changes);
  update(cable, [&changes](CableView& v) {
    for (const Change& change : changes) v.changes.push_back(compare_line(change));
  });
  finish(cable);
}
