// One cable of a fleet run: its radio read (the read is the backup), then,
// once every radio is read and matched, its plan built over that read and
// only the frames that differ written and proved, the radio awake from the
// read to the end (or, for a compare, set against what the radio holds),
// and the history row of it all. Each cable keeps its own state;
// what a person sees of it is a CableView, copied under the run's lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backup/record.h"
#include "data/image.h"
#include "data/personality.h"
#include "link/comm.h"
#include "radio/radio.h"

enum CablePhase {
  CABLE_WAITING,    // not begun
  CABLE_READING,    // reading the radio's memory for its backup
  CABLE_READ,       // read; the others are still being read
  CABLE_PREPARING,  // type and tracking data for the build
  CABLE_WRITING,
  CABLE_VERIFYING,
  CABLE_DONE,
};
extern const char* const CABLE_PHASE_TEXTS[CABLE_DONE + 1];

enum CableOutcome {
  CABLE_PENDING,     // not yet known
  CABLE_PROGRAMMED,  // written and verified
  CABLE_REFUSED,     // left untouched: no row, a row that fits others, another radio type ...
  CABLE_FAILED,      // could not be read or prepared: untouched
  CABLE_PARTLY,      // a write began and did not complete: restore from the backup
  CABLE_UNPROVED,    // written, but the read-back failed or differs
  CABLE_HOLDS,       // a compare: the radio holds its plan; untouched
  CABLE_WOULD_CHANGE,  // a compare: a write would change it; untouched
};

// What a person sees of one cable.
struct CableView {
  std::string device;  // as given
  std::string
      serial;  // the radio's serial number as a person reads it ("\xXX" for others), once read
  std::string assignment;  // "line N" of its row, once matched
  int by_new_serial = 0;   // matched by the serial its row gives, which it held already
  CablePhase phase = CABLE_WAITING;
  int percent = 0;  // of the phase
  CableOutcome outcome = CABLE_PENDING;
  std::string reason;  // why, for every outcome but programmed (there: what else to know,
                       // or ""); the backup to restore
  std::string backup;  // the backup file, once saved
  std::string notice;  // the link's last failure notice ("Read failed. Check Connection.")
  int notices = 0;     // how many it has given
  std::vector<std::string> changes;  // a compare: what a write would change, one line each
  int frames = 0;        // the frames the radio took (of 192)
  std::string written;   // programmed: how much, as the outcome says it
                         // (" (2 of 192 frames written and read back)"; "" for all of them)
};

// What every cable of a run shares.
struct FleetShared {
  std::mutex lock;                  // guards every CableView and `events`
  std::vector<std::string> events;  // what changed, one line each, until the watcher takes them
  std::atomic<int> stop{0};         // set by a Ctrl-C: every cable ends at a safe point
  BackupPlace place;                // where backups and the history go
  std::string source;               // the plan's file, for the history
  std::string table;                // the assignment table's file, for the history
  int pst_set = 0;                  // TQ_PST is set: the other key map of 4-key radios
  int compare = 0;                  // each radio read and compared with its plan, none written
  int full = 0;                     // every radio gets all 192 frames and a whole read-back
};

struct FleetCable {
  FleetShared* shared = nullptr;
  CableView view;                  // under shared->lock
  std::string device_real;         // the device, symbolic links followed
  int by_position = 0;             // view.device is a USB position, device_real its device
  std::unique_ptr<CommPort> port;  // open from the read to the end of the cable's run
  // The radio's read (result.before is its backup), its write and its
  // history row.
  RadioRun run;
  PersonalityFile personality;  // the plan with the radio's row
  int read_ok = 0;              // the memory was read and its backup saved
};

// A cable for `device` in `shared`.
std::unique_ptr<FleetCable> cable_new(FleetShared* shared, const std::string& device);

// Reads the radio's whole memory and saves it as its backup. Sets read_ok;
// on failure the view's outcome says why and the history has its row. For
// a write the radio stays in programming mode until its cable ends.
void cable_read(FleetCable& cable);

// The radio's serial number text (up to its first NUL, blanks at its end
// left out), once read: what a row's radio_serial is compared with.
std::string cable_serial(const FleetCable& cable);

// Leaves the radio untouched for `reason` (a read radio: "G9", its history
// row).
void cable_refuse(FleetCable& cable, const std::string& reason);

// The row a radio got: its line, and whether it was matched by the serial
// the row gives (the radio held it already) rather than by its key.
struct CableRow {
  int line = 0;
  int by_new_serial = 0;
};

// Programs the read radio with `personality` (its plan with its row):
// checks the radio's type, range and tracking data, builds, writes,
// verifies; the outcome and the history row follow.
void cable_program(FleetCable& cable, const PersonalityFile& personality, CableRow row);

// What a write of `personality` (its plan with its row) would change in the
// read radio, field by field into the view, writing nothing; the outcome
// and the history row follow.
void cable_compare(FleetCable& cable, const PersonalityFile& personality, CableRow row);

// A copy of the view under the lock.
CableView cable_view(FleetCable& cable);
