#include "fleet/cable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/encoding.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "writer/build.h"

const char* const CABLE_PHASE_TEXTS[CABLE_DONE + 1] = {"waiting",   "reading", "read",
                                                       "preparing", "writing", "verifying", "done"};
const char* const CABLE_OUTCOME_TEXTS[CABLE_UNPROVED + 1] = {
    "", "programmed", "untouched", "failed", "partly written", "not verified"};

namespace {

constexpr int FRAMES = IMAGE_SIZE / LINK_WRITE_BLOCK;

template <typename Change>
void update(FleetCable& cable, Change change) {
  std::lock_guard<std::mutex> hold(cable.shared->lock);
  change(cable.view);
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

// The end of a cable's run: its outcome on the view and its history row.
void finish(FleetCable& cable, CableOutcome outcome, const std::string& reason, RecordEnd end) {
  update(cable, [&](CableView& v) {
    v.phase = CABLE_DONE;
    v.outcome = outcome;
    v.reason = reason;
  });
  const std::string line = outcome == CABLE_PROGRAMMED ? "written to the radio and verified" : reason;
  std::string message;
  if (!record_finish(&cable.record, record_end_after(cable.record, end, cable.image.bytes),
                     line.c_str(), record_end_state(cable.record, end), &message))
    update(cable, [&](CableView& v) { v.reason += " (not kept in the service history: " + message + ")"; });
}

std::string restore_hint(const FleetCable& cable) {
  return cable.record.saved.path[0] != '\0' ? std::string(": restore from ") + cable.record.saved.path
                                            : ": no backup taken";
}

// ---- The link session of one cable ---------------------------------------------
// The link of today keeps its port, its results and its progress hook for
// the whole process: one cable speaks at a time.
std::mutex link_lock;

struct Session {
  std::unique_lock<std::mutex> hold{link_lock};
  bool open = false;
};

int session_open(Session& s, const char* device) {
  if (!comm_set_device(device)) return 0;
  s.open = comm_open(1) != 0;
  return s.open;
}

void session_close(Session& s) {
  if (s.open) comm_close(1);
  s.open = false;
  comm_set_device(nullptr);
}

}  // namespace

std::unique_ptr<FleetCable> cable_new(FleetShared* shared, const std::string& device) {
  std::unique_ptr<FleetCable> cable(new FleetCable());
  cable->shared = shared;
  cable->view.device = device;
  char real[PATH_MAX];
  cable->device_real = realpath(device.c_str(), real) != nullptr ? std::string(real) : device;
  return cable;
}

std::string cable_serial(const FleetCable& cable) {
  const uint8_t* field = cable.memory.bytes + IMAGE_SERIAL_NUMBER;
  size_t n = 0;
  while (n < IMAGE_SERIAL_NUMBER_SIZE && field[n] != 0) n++;
  return std::string(reinterpret_cast<const char*>(field), n);
}

CableView cable_view(FleetCable& cable) {
  std::lock_guard<std::mutex> hold(cable.shared->lock);
  return cable.view;
}

void cable_read(FleetCable& cable) {
  FleetShared& shared = *cable.shared;
  record_begin(&cable.record, shared.place, "radfleet", "write", cable.view.device.c_str(),
               shared.source.c_str());
  if (shared.stop.load()) {
    update(cable, [](CableView& v) {
      v.phase = CABLE_DONE;
      v.outcome = CABLE_FAILED;
      v.reason = "stopped before it was read; untouched";
    });
    return;
  }
  set_phase(cable, CABLE_READING);
  std::memset(&cable.memory, 0, sizeof cable.memory);
  Session s;
  if (!session_open(s, cable.view.device.c_str())) {
    update(cable, [&](CableView& v) {
      v.phase = CABLE_DONE;
      v.outcome = CABLE_FAILED;
      v.reason = "cannot open " + v.device + "; untouched";
    });
    return;
  }
  link_set_progress(progress, &cable);
  const int got = transfer_read(cable.memory.bytes, IMAGE_SIZE, LINK_FAMILY_TQ, 0);
  link_set_progress(nullptr, nullptr);
  const int answered = transfer_answered;
  const int corrupt = transfer_check.corrupt;
  if (got == IMAGE_SIZE) link_end(0);
  session_close(s);
  if (got != IMAGE_SIZE) {
    finish(cable, CABLE_FAILED,
           !answered ? "no answer from the radio; untouched"
           : corrupt ? "the radio's memory read differently each time (the line corrupts data); untouched"
                     : "the radio could not be read; untouched",
           RECORD_UNCHANGED);
    return;
  }
  update(cable, [&](CableView& v) { v.serial = cable_serial(cable); });
  if (!record_backup(&cable.record, cable.memory.bytes)) {
    finish(cable, CABLE_FAILED, std::string(cable.record.saved.message) + "; untouched", RECORD_UNCHANGED);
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
  const char* type_name = type >= 0 && type < RADIO_TYPE_COUNT ? RADIO_TYPE_NAMES[type] : "an unknown type";
  const char* range_name = range >= 0 && range < FREQ_RANGE_COUNT ? FREQ_RANGES[range].text : "an unknown range";
  return std::string(type_name) + ", " + range_name + " MHz";
}

// Why the radio as prepared must not get the personality, or "".
std::string radio_refusal(const RadioImage& prepared, const PersonalityFile& personality) {
  const int radio_type = (prepared.bytes[IMAGE_TYPE_RANGE] >> 4) - 1;
  const int radio_range = prepared.bytes[IMAGE_TYPE_RANGE] & 0x0F;
  const std::string both = " (the radio: " + radio_named(radio_type, radio_range) + "; the plan: " +
                           radio_named(int(personality_byte(personality, PF_RADIO_TYPE)),
                                       personality_range(personality)) + ")";
  switch (build_radio_check(prepared, personality)) {
    case BUILD_RADIO_NO_TRACKING: return "the radio has no tracking data";
    case BUILD_RADIO_OTHER_TYPE: return "the radio is of another type" + both;
    case BUILD_RADIO_OTHER_RANGE: return "the radio is on another frequency range" + both;
    default: return "";
  }
}

}  // namespace

void cable_program(FleetCable& cable, const PersonalityFile& personality, int row_line) {
  FleetShared& shared = *cable.shared;
  cable.personality = personality;
  update(cable, [row_line](CableView& v) { v.assignment = "line " + std::to_string(row_line); });
  if (shared.stop.load()) {
    cable_refuse(cable, "stopped before the write");
    return;
  }
  set_phase(cable, CABLE_PREPARING);
  std::memset(&cable.image, 0, sizeof cable.image);
  Session s;
  if (!session_open(s, cable.view.device.c_str())) {
    finish(cable, CABLE_FAILED, "cannot open " + cable.view.device + "; untouched", RECORD_UNCHANGED);
    return;
  }
  const int prepared = transfer_prepare(cable.image.bytes, IMAGE_SIZE, LINK_FAMILY_TQ, 0);
  if (prepared <= 0) {
    const int answered = transfer_answered;
    const int corrupt = transfer_check.corrupt;
    session_close(s);
    finish(cable, CABLE_FAILED,
           !answered ? "no answer from the radio; untouched"
           : corrupt ? "the radio's type and tracking data read differently each time (the line corrupts "
                       "data); untouched"
                     : "the radio's type and tracking data could not be read; untouched",
           RECORD_UNCHANGED);
    return;
  }
  const std::string refusal = radio_refusal(cable.image, cable.personality);
  BuildContext ctx;
  if (refusal.empty() && !build_image(cable.personality, cable.image, shared.pst_set, ctx)) {
    link_end(0);
    session_close(s);
    cable_refuse(cable, std::string("the plan cannot be built: ") + ctx.message);
    return;
  }
  if (!refusal.empty()) {
    link_end(0);
    session_close(s);
    cable_refuse(cable, refusal);
    return;
  }

  record_pending_write(&cable.record);
  set_phase(cable, CABLE_WRITING);
  link_set_progress(progress, &cable);
  const int written = link_write_image(cable.image.bytes, IMAGE_SIZE, 0, LINK_FAMILY_TQ);
  const int frames = link_frames_sent;
  if (written <= 0) {
    link_set_progress(nullptr, nullptr);
    link_end(0);
    session_close(s);
    finish(cable, CABLE_PARTLY,
           "partly written: the line stopped taking frames after frame " + std::to_string(frames) + " of " +
               std::to_string(FRAMES) + restore_hint(cable),
           RECORD_PARTLY);
    return;
  }
  set_phase(cable, CABLE_VERIFYING);
  const int same = link_verify_image(cable.image.bytes, cable.readback.bytes, IMAGE_SIZE, 0, LINK_FAMILY_TQ);
  const int corrupt = transfer_check.corrupt;
  link_set_progress(nullptr, nullptr);
  link_end(0);
  session_close(s);
  if (same == 1) {
    finish(cable, CABLE_PROGRAMMED, "", RECORD_VERIFIED);
  } else if (same == 0) {
    finish(cable, CABLE_UNPROVED, "verify failed: the radio's memory does not read back as written" +
                                      restore_hint(cable),
           RECORD_DIFFERS);
  } else {
    finish(cable, CABLE_UNPROVED,
           std::string(corrupt ? "written, not verified: the read-back differed each time (the line corrupts "
                                 "data)"
                               : "written, not verified: the read-back failed") +
               restore_hint(cable),
           RECORD_UNREAD);
  }
}
