#include "fleet/cable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/encoding.h"
#include "data/radio_model.h"
#include "fleet/report.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/notice.h"
#include "link/transfer.h"
#include "platform/ports.h"
#include "platform/store.h"
#include "writer/build.h"

const char* const CABLE_PHASE_TEXTS[CABLE_DONE + 1] = {"waiting", "reading",   "read", "preparing",
                                                       "writing", "verifying", "done"};

namespace {

constexpr int FRAMES = IMAGE_SIZE / LINK_WRITE_BLOCK;

// Changes the cable's view; what it changes becomes the run's events.
template <typename Change>
void update(FleetCable& cable, Change change) {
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
  const int percent = expected > 0 ? int(100LL * done / expected) : 0;
  update(cable, [percent](CableView& v) { v.percent = percent; });
}

void close_port(FleetCable& cable);

// The end of a cable's run: its port closed, its outcome on the view and
// its history row.
void finish(FleetCable& cable, CableOutcome outcome, const std::string& reason, RecordEnd end) {
  close_port(cable);
  update(cable, [&](CableView& v) {
    v.phase = CABLE_DONE;
    v.outcome = outcome;
    v.reason = reason;
  });
  const std::string line =
      outcome == CABLE_PROGRAMMED ? "written to the radio and verified" : reason;
  std::string message;
  if (!record_finish(&cable.record, record_end_after(cable.record, end, cable.image.bytes),
                     line.c_str(), record_end_state(cable.record, end), &message))
    update(cable, [&](CableView& v) {
      v.reason += " (not added to the service history: " + message + ")";
      v.notice = "not added to the service history: " + message;
      ++v.notices;
    });
}

std::string restore_hint(const FleetCable& cable) {
  return cable.record.saved.path[0] != '\0'
             ? std::string(": restore from ") + cable.record.saved.path
             : ": no backup taken";
}

// The link's failure notices, for the view (its stand-by texts are the
// phases the view already shows).
void notice(int wait, const char* text, const char* detail, void* context) {
  if (!wait) return;
  FleetCable& cable = *static_cast<FleetCable*>(context);
  cable.notice_detail = detail != nullptr ? detail : "";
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
  const uint8_t* field = cable.memory.bytes + IMAGE_SERIAL_NUMBER;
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
  // The history names the device by a path that holds from anywhere: as
  // given when it is absolute (a stable by-id name stays one).
  const std::string& device = cable.view.device[0] == '/' ? cable.view.device : cable.device_real;
  record_begin(&cable.record, shared.place, "radfleet", "write", device.c_str(),
               shared.source.c_str());
  auto done = [&cable](const std::string& reason) {
    close_port(cable);
    update(cable, [&reason](CableView& v) {
      v.phase = CABLE_DONE;
      v.outcome = CABLE_FAILED;
      v.reason = reason;
    });
  };
  if (shared.stop.load()) return done("stopped before it was read; untouched");
  set_phase(cable, CABLE_READING);
  std::memset(&cable.memory, 0, sizeof cable.memory);
  if (!open_port(cable))
    return done("cannot open " +
                (cable.notice_detail.empty() ? cable.view.device : cable.notice_detail) +
                "; untouched");
  const TransferResult read = transfer_read(cable.memory.bytes, IMAGE_SIZE, *cable.port);
  if (read.status != IMAGE_SIZE) {
    // A radio whose handshake answered has a history row for the attempt.
    const std::string why =
        read.stopped     ? "stopped while it was read; untouched"
        : !read.answered ? "no answer from the radio; untouched"
        : read.check.corrupt
            ? "the radio's memory read differently each time (the line corrupts data); untouched"
            : "the radio could not be read; untouched";
    if (!read.answered) return done(why);
    finish(cable, CABLE_FAILED, why, RECORD_UNCHANGED);
    return;
  }
  link_end(*cable.port);
  char shown[4 * IMAGE_SERIAL_NUMBER_SIZE + 1];
  backup_serial_text(cable.memory.bytes, shown, sizeof shown);
  update(cable, [&shown](CableView& v) { v.serial = shown; });
  if (!record_backup(&cable.record, cable.memory.bytes)) {
    finish(cable, CABLE_FAILED, std::string(cable.record.saved.message) + "; untouched",
           RECORD_UNCHANGED);
    return;
  }
  cable.read_ok = 1;
  update(cable, [&](CableView& v) {
    v.phase = CABLE_READ;
    v.percent = 100;
    v.backup = cable.record.saved.path;
  });
}

void cable_refuse(FleetCable& cable, const std::string& reason) {
  finish(cable, CABLE_REFUSED, reason + "; untouched", RECORD_UNCHANGED);
}

namespace {

std::string radio_named(int type, int range) {
  const char* type_name = radio_model_name(type, "an unknown type");
  const char* range_name =
      range >= 0 && range < FREQ_RANGE_COUNT ? FREQ_RANGES[range].text : "an unknown range";
  return std::string(type_name) + ", " + range_name + " MHz";
}

// Why the radio as prepared must not get the personality, or "".
std::string radio_refusal(const RadioImage& prepared, const PersonalityFile& personality) {
  const int radio_type = image_radio_type(prepared.bytes[IMAGE_TYPE_RANGE]);
  const int radio_range = prepared.bytes[IMAGE_TYPE_RANGE] & 0x0F;
  const std::string both = " (the radio: " + radio_named(radio_type, radio_range) + "; the plan: " +
                           radio_named(int(personality_byte(personality, PF_RADIO_TYPE)),
                                       personality_range(personality)) +
                           ")";
  switch (build_radio_check(prepared, personality)) {
    case BUILD_RADIO_NO_TRACKING: return "the radio has no tracking data";
    case BUILD_RADIO_OTHER_TYPE: return "the radio is of another type" + both;
    case BUILD_RADIO_OTHER_RANGE: return "the radio is on another frequency range" + both;
    default: return "";
  }
}

}  // namespace

namespace {

// The radio's own personality (the plan with its row) beside its backup,
// "...-radfleet.tqp" by "...-radfleet.img": the radio text and what else
// only a file holds is not lost with the plan. The history's source says
// where it is.
void keep_personality(FleetCable& cable, const PersonalityFile& personality) {
  std::string path = cable.record.saved.path;
  const size_t dot = path.rfind(".img");
  if (path.empty() || dot == std::string::npos || dot + 4 != path.size()) return;
  path.replace(dot, 4, ".tqp");
  if (store_file(path.c_str(), personality_bytes(personality), PERS_SIZE))
    cable.record.row.source += " (this radio's personality kept in " + path + ")";
  else
    cable.record.row.source +=
        std::string(" (this radio's personality could not be kept: ") + std::strerror(errno) + ")";
}

}  // namespace

void cable_program(FleetCable& cable, const PersonalityFile& personality, int row_line) {
  FleetShared& shared = *cable.shared;
  cable.personality = personality;
  update(cable, [row_line](CableView& v) { v.assignment = "line " + std::to_string(row_line); });
  cable.record.row.source += " with line " + std::to_string(row_line) + " of " + shared.table;
  keep_personality(cable, personality);
  if (shared.stop.load()) {
    cable_refuse(cable, "stopped before the write");
    return;
  }
  set_phase(cable, CABLE_PREPARING);
  std::memset(&cable.image, 0, sizeof cable.image);
  CommPort& port = *cable.port;
  const TransferResult prepared = transfer_prepare(cable.image.bytes, port);
  if (prepared.status <= 0) {
    finish(
        cable, CABLE_FAILED,
        prepared.stopped     ? "stopped before the write; untouched"
        : !prepared.answered ? "no answer from the radio; untouched"
        : prepared.check.corrupt
            ? "the radio's type and tracking data read differently each time (the line corrupts data); untouched"
            : "the radio's type and tracking data could not be read; untouched",
        RECORD_UNCHANGED);
    return;
  }
  std::string refusal = radio_refusal(cable.image, cable.personality);
  BuildContext ctx;
  if (refusal.empty() && !build_image(cable.personality, cable.image, shared.pst_set, ctx))
    refusal = std::string("the plan cannot be built: ") + ctx.message;
  if (refusal.empty() && shared.stop.load()) refusal = "stopped before the write";
  if (!refusal.empty()) {
    link_end(port);
    cable_refuse(cable, refusal);
    return;
  }

  record_pending_write(&cable.record);
  set_phase(cable, CABLE_WRITING);
  const TransferResult written = link_write_image(cable.image.bytes, port);
  if (written.status <= 0) {
    link_end(port);
    const std::string sent = std::to_string(written.frames_sent) + " of " + std::to_string(FRAMES);
    finish(cable, CABLE_PARTLY,
           written.stopped
               ? "partly written: stopped by Ctrl-C after frame " + sent + restore_hint(cable)
               : "partly written: the line stopped taking frames after frame " + sent +
                     restore_hint(cable),
           RECORD_PARTLY);
    return;
  }
  set_phase(cable, CABLE_VERIFYING);
  const TransferResult same =
      link_verify_image(cable.image.bytes, cable.readback.bytes, IMAGE_SIZE, port);
  link_end(port);
  if (same.status == 1) {
    // A verify under way when Ctrl-C came goes on to its end: said so.
    finish(cable, CABLE_PROGRAMMED,
           shared.stop.load() ? "its verify was under way at Ctrl-C and went on to the end" : "",
           RECORD_VERIFIED);
  } else if (same.status == 0) {
    finish(cable, CABLE_UNPROVED,
           "verify failed: the radio's memory does not read back as written" + restore_hint(cable),
           RECORD_DIFFERS);
  } else {
    finish(
        cable, CABLE_UNPROVED,
        std::string(
            same.stopped ? "written, not verified: stopped by Ctrl-C"
            : same.check.corrupt
                ? "written, not verified: the read-back differed each time (the line corrupts data)"
                : "written, not verified: the read-back failed") +
            restore_hint(cable),
        RECORD_UNREAD);
  }
}
