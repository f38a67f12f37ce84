#pragma once
// What a program does to one radio on an open port: reads it, writes a
// personality into it or restores a backup image into it, each with the
// backup of what the radio held and the history row of the run. The program
// opens the port, gives the hooks (what a person sees of the phases, the
// questions, the failures to acknowledge) and shows the outcome; this layer
// picks the steps and their order and says nothing itself.

#include <string>
#include <vector>

#include "backup/record.h"
#include "compare/compare.h"
#include "data/image.h"
#include "data/personality.h"
#include "link/comm.h"
#include "link/partial.h"
#include "link/transfer.h"
#include "radio/outcome.h"
#include "settings/port.h"

// The steps of an operation, as the program shows them.
enum RadioPhase {
  RADIO_PHASE_READING,         // the whole memory is read (the backup, or radread's read)
  RADIO_PHASE_PREPARING,       // type and tracking data, for the build
  RADIO_PHASE_BUILD_OPTIONS,   // the builders, one by one
  RADIO_PHASE_BUILD_CHANNELS,
  RADIO_PHASE_BUILD_NAMES,
  RADIO_PHASE_WRITING,         // the 192 frames
  RADIO_PHASE_WRITTEN,         // the last frame was taken
  RADIO_PHASE_VERIFYING,       // the read-back
  RADIO_PHASE_DONE,            // the operation has ended (the progress goes)
};

// A question before the write.
enum RadioQuestionKind {
  RADIO_ASK_OTHER_TYPE,   // the personality is for another radio type
  RADIO_ASK_OTHER_RANGE,  // ... for another frequency range
  RADIO_ASK_SERIAL,       // a restore: the image's serial number is not the radio's
  RADIO_ASK_TYPE_RANGE,   // a restore: the image is of another type or range
  RADIO_ASK_TRACKING,     // a restore: the image's tracking data is not the radio's
  RADIO_ASK_CHECKSUMS,    // a restore: the image's checksums fail
};

struct RadioQuestion {
  RadioQuestionKind kind;
  const char* text;    // as a message box asks it ("... - Press 'Y' to Overwrite")
  const char* detail;  // its second line ("radio ..., file ..."), or nullptr
};

enum RadioAnswer {
  RADIO_ANSWER_NO,
  RADIO_ANSWER_YES,
  RADIO_ANSWER_NO_FORCE,  // no, because nobody can be asked: --force would say yes
};

struct RadioHooks {
  void (*phase)(RadioPhase phase, void* context) = nullptr;  // nullptr: not shown
  // nullptr: every question is answered no.
  RadioAnswer (*ask)(const RadioQuestion& question, void* context) = nullptr;
  // A failure the person acknowledges (a box that waits): "Verify Failed",
  // "The radio must have Tracking Data", the backup that cannot be saved
  // (`detail`: its folder). nullptr: not shown.
  void (*say)(const char* text, const char* detail, void* context) = nullptr;
  void* context = nullptr;
};

// How a write runs.
struct RadioWriteOptions {
  int skip_verify = 0;  // the settings skip the read-back (a pause instead)
  int pst_set = 0;      // TQ_PST is set: the other key map of 4-key radios
  int always_read = 0;  // read the radio before the write even without backups
  // The backup read, the build, the write and the proof under one
  // handshake: only the frames that differ from the memory just read are
  // sent, and what the plan sets is proved (link/partial.h).
  int one_handshake = 0;
  int full = 0;  // all 192 frames, and the whole memory read back (--full)
};

// What an operation found and did.
struct RadioResult {
  RadioOutcome outcome = RADIO_OK;
  std::string detail;       // the outcome's "{}": the device and why, the frames, a reason
  int answered = 0;         // the radio answered a handshake
  int frames_sent = 0;      // "G1" frames sent whole (0-192)
  ImageCheck areas = {};    // a read: the areas that fail in what was taken
  LinkIdentity identity = {};  // the revision the read found
  int have_before = 0;      // `before` holds the radio's memory as it was read
  RadioImage before = {};   // the memory before (the backup)
  RadioImage written = {};  // what was (or was to be) written
  RadioImage readback = {};  // the last read-back the radio answered whole
  int before_reads = 0;     // whole reads the backup took (1: its areas added up)
  int awake = 0;            // the radio is still in programming mode after that read
  uint8_t known[IMAGE_SIZE] = {};  // the bytes that read proves (link_known_bytes)
  int has_carried = 0;      // `written` was built over `before`:
  uint8_t carried[IMAGE_SIZE] = {};  // per byte the bits it carried over from it
  LinkPlan plan = {};       // the frames written and the bytes proved, of a write of the changes
  int partial = 0;          // the write sent only the changed frames
};

// One run on one radio: its hooks, its words, its backup and history row.
struct RadioRun {
  RadioHooks hooks;
  RadioWho who = RADIO_BY_WRITE;
  RadioWriteOptions options;
  OperationRecord record;
  RadioResult result;
  int recorded = 0;  // the radio was spoken to: the run gets a history row
};

// Starts the record of the run: where backups go, which program and
// operation ("read", "write", "restore"), the device and the source file.
void radio_begin(RadioRun& run, const BackupPlace& place, const char* program,
                 const char* operation, const char* device, const char* source);

// radread's read: the whole memory, checked, into result.before; "G9"; the
// backup saved (a backup that cannot be saved is not a failure of the read:
// record.saved.message says why). RADIO_OK or why not.
RadioOutcome radio_read(CommPort& port, RadioRun& run);

// Before a write: the whole memory read and saved as the backup, "G9"
// (without backups and without options.always_read nothing is read).
// RADIO_OK to go on; else the radio must not be written.
RadioOutcome radio_keep(CommPort& port, RadioRun& run);

// The write of `personality` (the run kept first, see radio_keep): type and
// tracking data prepared, the radio checked (the questions), the image
// built, written and read back; "G9" at the end. The outcome, with
// result.written holding the image.
RadioOutcome radio_write(CommPort& port, RadioRun& run, PersonalityFile& personality);

// The restore of a 6144-byte backup `image` as it is: the radio read (its
// doubts asked against what it holds), then, under the same handshake, only
// the frames that differ from that read, with the proof of every byte
// (options.full, or without backups: all 192 frames and the whole memory
// read back); "G9".
RadioOutcome radio_restore(CommPort& port, RadioRun& run, const uint8_t* image);

// The "{}" of RADIO_PORT_FAILED: the device as messages name it ("COM1
// (/dev/ttyS0)", or the path given) and why `port` did not open; for a
// device path too long to resolve (`where` empty), the COM port it came from.
std::string radio_port_failure(const SettingsPort& where, const CommPort& port, int com_number);

// What a write of `personality` would change in the radio, writing nothing:
// the radio read (the backup, as radio_keep), "G9", then the compare of what
// it holds with the image the write would build (compare_write_preview),
// into `changes`. RADIO_HOLDS_PLAN, RADIO_WOULD_CHANGE, or why not.
RadioOutcome radio_compare(CommPort& port, RadioRun& run, const PersonalityFile& personality,
                           std::vector<Change>* changes);

// The compare of radio_compare on a radio already read (result.before, as
// radio_keep left it), without a word to the radio.
RadioOutcome radio_compare_read(RadioRun& run, const PersonalityFile& personality,
                                std::vector<Change>* changes);

// The run's outcome line in its program's words.
std::string radio_line(const RadioRun& run);

// The path of the run's backup, or nullptr when none was saved.
const char* radio_backup(const RadioRun& run);

// Adds the run's history row (once): `outcome` is the line it keeps.
// Returns 1, or 0 with the reason in `message`.
int radio_finish(RadioRun& run, const std::string& outcome, std::string* message);
