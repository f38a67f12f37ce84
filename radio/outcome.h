#pragma once
// How an operation on a radio ended, as one code, and the one table of the
// words every program says it in: the outcome line ("no answer from the
// radio; nothing written"), what the radio holds now (for the history), the
// exit status that --status gives, and how a fleet counts it.

#include <climits>
#include <csignal>
#include <string>

#include "backup/record.h"

enum RadioOutcome {
  RADIO_OK,  // the step went through; the operation goes on

  // Nothing was written: the radio holds what it held.
  RADIO_PORT_FAILED,        // the device could not be opened: {device and why}
  RADIO_NO_ANSWER,          // the radio never answered the wake-up
  RADIO_READ_BROKE,         // it answered; the read of its memory broke off
  RADIO_READ_CORRUPT,       // no two of three reads of its memory agreed
  RADIO_BACKUP_FAILED,      // the backup could not be saved: {why, naming the folder}
  RADIO_PREPARE_BROKE,      // the type and tracking read broke off
  RADIO_PREPARE_CORRUPT,    // no two of three type and tracking reads agreed
  RADIO_NO_TRACKING,        // the radio has no tracking data
  RADIO_OTHER_TYPE,         // another radio type, and the question said no: {both named}
  RADIO_OTHER_RANGE,        // another frequency range, likewise: {both named}
  RADIO_NOT_BUILT,          // the personality cannot be built: {why}
  RADIO_DOUBT_SERIAL,       // a restore: another serial number, and the answer was no
  RADIO_DOUBT_TYPE,         // a restore: another type or range
  RADIO_DOUBT_TRACKING,     // a restore: other tracking data than the radio's: {what differs}
  RADIO_DOUBT_CHECKSUM,     // a restore: the image's checksums fail
  RADIO_STOPPED_UNREAD,     // the stop flag, before the radio was read
  RADIO_STOPPED_READING,    // the stop flag, while it was read
  RADIO_STOPPED_UNWRITTEN,  // the stop flag, before the first frame
  RADIO_TRACKING_DISAGREES, // the type and tracking reads agree, not with the whole memory
  RADIO_HOLDS_PLAN,         // a compare: the radio holds what the write would write
  RADIO_WOULD_CHANGE,       // a compare: a write would change {how many values}
  RADIO_NOT_ASSIGNED,       // a fleet's own refusal (no row, a row that fits others): {why}

  // Frames went out.
  RADIO_PARTLY,             // the line stopped taking frames: {frames sent}
  RADIO_STOPPED_WRITING,    // the stop flag between two frames: {frames sent}
  RADIO_STOPPED_ANSWERING,  // every frame went out; the radio did not answer the read-back
  RADIO_VERIFIED,           // written and read back equal
  RADIO_ALREADY_HOLDS,      // nothing differed: no frame sent, what was to be written proved
  RADIO_UNVERIFIED,         // written; the settings skip the verify
  RADIO_DIFFERS,            // written; the radio holds something else
  RADIO_TRACKING_CHANGED,   // written; its tracking data reads back changed
  RADIO_UNREAD,             // written; the read-back broke off
  RADIO_UNREAD_CORRUPT,     // written; no two read-backs agreed
  RADIO_STOPPED_VERIFYING,  // written; the stop flag ended the read-back

  // A service screen's own frames (the history's words only).
  RADIO_FRAMES_WRITTEN,     // every frame taken and read back
  RADIO_FRAMES_INCOMPLETE,  // a frame was not taken, or did not read back

  RADIO_OUTCOME_COUNT
};

// Whose words an outcome line is in: the tail that says what was left
// undone differs between a write, a read and a cable of a fleet.
enum RadioWho { RADIO_BY_WRITE, RADIO_BY_READ, RADIO_BY_FLEET };

// How a fleet counts a cable that ended so.
enum RadioClass {
  RADIO_CLASS_GOES_ON,  // RADIO_OK
  RADIO_CLASS_FAILED,   // untouched: the radio could not be read or prepared
  RADIO_CLASS_REFUSED,  // untouched on purpose
  RADIO_CLASS_PARTLY,   // a write began and did not complete
  RADIO_CLASS_UNPROVED, // written, not proved
  RADIO_CLASS_DONE,     // written and proved (or written as asked)
};

struct RadioOutcomeRow {
  RadioOutcome code;
  const char* text;    // the outcome line; "{}" takes the detail
  RecordEnd end;       // what the radio holds after it
  int status;          // the exit status (CliStatus) under --status
  RadioClass kind;
};

// The row of `code`.
const RadioOutcomeRow& radio_outcome_row(RadioOutcome code);

// The outcome line: "refused: " before a refusal (a fleet's report says
// that itself), the row's text with `detail` in its "{}", then what the
// program left undone in its own words (`who`). A radio that may be changed
// is put back from `backup` (nullptr or "" when none was taken): a write
// names the command that restores it through `device`, a fleet the file.
std::string radio_outcome_line(RadioOutcome code, RadioWho who, const std::string& detail,
                               const char* backup, const char* device = nullptr);

// The command that writes the backup `backup` back into the radio on
// `device`, ready to copy into a shell ("restore with radwrite -p ...
// --image ..."), or what to do when no backup was taken.
std::string radio_restore_command(const char* device, const char* backup);

// The command that restores a radio of serial number `serial` (as the
// history keeps it, "" when unknown) from its last good memory, from
// whichever bench took it.
std::string radio_history_restore_command(const std::string& serial);

// The lines the programs say about their own files and runs, beside the
// radio's outcomes; "{}" takes the arguments of radio_say in order.
enum RadioSaying {
  RADIO_SAY_NO_FILE,           // {file} does not exist; nothing written
  RADIO_SAY_DIRECTORY,         // {file} is a directory, not a personality file; ...
  RADIO_SAY_UNREADABLE,        // cannot read {file}: {why}; nothing written
  RADIO_SAY_SHORT,             // {file} holds {got} of {size} bytes; nothing written
  RADIO_SAY_LONG,              // {file} holds {got} bytes: those after the {size} ...
  RADIO_SAY_TEXT_ERRORS,       // {count} error(s) in the personality text; ...
  RADIO_SAY_STRICT,            // {count} value(s) will not read back as written (--strict); ...
  RADIO_SAY_NOT_CONFIRMED,     // {count} value(s) will not read back as written, not ...
  RADIO_SAY_REFUSED_FILE,      // refused: {why}; nothing written
  RADIO_SAY_NOT_IMAGE,         // {why}; nothing written (a restore's image)
  RADIO_SAY_AN_IMAGE,          // {what the image is}; nothing written (an image as the file)
  RADIO_SAY_NOT_REGULAR,       // {file} is not a regular file; the radio was not read
  RADIO_SAY_KEPT,              // {file} kept; the radio was not read
  RADIO_SAY_NOT_WRITABLE,      // cannot write {file}: {why}; the radio was not read
  RADIO_SAY_STORED,            // radio read into {file} ({n} channels)
  RADIO_SAY_IMAGE_STORED,      // radio read into {file} (its whole memory, a radio image)
  RADIO_SAY_NOT_STORED,        // cannot write {file}: {why}; nothing changed
  RADIO_SAY_CHECKSUMS_FAIL,    // warning: the radio's own checksums fail in: {areas} ...
                               // its last good memory: {radio_history_restore_command}
  RADIO_SAY_BACKUP_BEFORE,     // the radio's memory before the write is kept in {path}
  RADIO_SAY_BACKUP_READ,       // the radio's memory is kept in {path}
  RADIO_SAY_NO_HISTORY,        // not added to the service history: {why}
  RADIO_SAY_VERIFIED_AT_STOP,  // a fleet's verify that went on past Ctrl-C
  RADIO_SAY_COUNT
};

// The saying with its "{}" filled in order.
std::string radio_say(RadioSaying saying, const std::string& a = "", const std::string& b = "",
                      const std::string& c = "");

// What a signal's clean-up says: fixed texts, safe to write from a handler.
enum RadioInterrupted {
  RADIO_INTERRUPTED_UNWRITTEN,  // radwrite, before the first frame
  RADIO_INTERRUPTED_WRITING,    // radwrite, among the frames
  RADIO_INTERRUPTED_WRITTEN,    // radwrite, after the last frame
  RADIO_INTERRUPTED_UNSTORED,   // radread, before the file was stored, over an old one
  RADIO_INTERRUPTED_STORED,     // radread, after
  RADIO_INTERRUPTED_NO_FILE,    // radread, before the file was stored, where none was
  RADIO_INTERRUPTED_COUNT
};
const char* radio_interrupted_text(RadioInterrupted when);

// What the clean-up of `program` says when a signal ends a write once its
// frames have begun to go out: nothing proves what the radio took, so it
// may be partly written; `again` (what writes it anew, nullptr for none) or
// the restore of its backup (`device`, `backup`: "" when none was taken).
// Made before the frames go, for a handler to write as it is.
std::string radio_interrupted_write(const char* program, RadioInterrupted when,
                                    const char* device, const char* backup,
                                    const char* again);

// That line kept for a handler, which only reads it: made by
// radio_interrupted_keep before the frames go, taken back when the write
// has ended.
struct RadioInterruptedLine {
  char text[3 * PATH_MAX];
  volatile sig_atomic_t set;
};
void radio_interrupted_keep(RadioInterruptedLine& line, const char* program,
                            RadioInterrupted when, const char* device, const char* backup,
                            const char* again);
void radio_interrupted_clear(RadioInterruptedLine& line);
// The line kept, or nullptr.
const char* radio_interrupted_kept(const RadioInterruptedLine& line);
