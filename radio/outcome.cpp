// The one table of what the programs say about a radio and their files.
#include "radio/outcome.h"

#include <cstdio>

#include "platform/cli.h"

namespace {

// Turns outcome codes into the words shown to the user, and ties each code to a history state, an
// exit code and a class. radio_outcome_line takes a row from this table, fills its "{}" with the
// detail, and picks a prefix and an ending from the row's class and from who is speaking.
// radio_say and radio_interrupted_text draw on tables of their own. For an interrupted write,
// radio_interrupted_keep builds the line ahead of time, and radio_interrupted_kept hands it back
// until radio_interrupted_clear is called.
constexpr RadioOutcomeRow ROWS[RADIO_OUTCOME_COUNT] = {
    {RADIO_OK, "", RECORD_UNCHANGED, CLI_EXIT_OK, RADIO_CLASS_GOES_ON},
    {RADIO_PORT_FAILED, "cannot open {}", RECORD_UNCHANGED, CLI_EXIT_PORT, RADIO_CLASS_FAILED},
    {RADIO_NO_ANSWER, "no answer from the radio", RECORD_UNCHANGED, CLI_EXIT_NO_ANSWER,
     RADIO_CLASS_FAILED},
    {RADIO_READ_BROKE, "the read of the radio failed part way", RECORD_UNCHANGED,
     CLI_EXIT_INTERRUPTED, RADIO_CLASS_FAILED},
    {RADIO_READ_CORRUPT, "the radio's memory read differently each time (the line corrupts data)",
     RECORD_UNCHANGED, CLI_EXIT_INTERRUPTED, RADIO_CLASS_FAILED},
    {RADIO_BACKUP_FAILED, "{}", RECORD_UNCHANGED, CLI_EXIT_REFUSED, RADIO_CLASS_FAILED},
    {RADIO_PREPARE_BROKE, "the radio's type and tracking data could not be read", RECORD_UNCHANGED,
     CLI_EXIT_INTERRUPTED, RADIO_CLASS_FAILED},
    {RADIO_PREPARE_CORRUPT,
     "the radio's type and tracking data read differently each time (the line corrupts data)",
     RECORD_UNCHANGED, CLI_EXIT_INTERRUPTED, RADIO_CLASS_FAILED},
    {RADIO_NO_TRACKING, "the radio has no tracking data", RECORD_UNCHANGED, CLI_EXIT_REFUSED,
     RADIO_CLASS_REFUSED},
    {RADIO_OTHER_TYPE, "the radio is of another type{}", RECORD_UNCHANGED, CLI_EXIT_REFUSED,
     RADIO_CLASS_REFUSED},
    {RADIO_OTHER_RANGE, "the radio is on another frequency range{}", RECORD_UNCHANGED,
     CLI_EXIT_REFUSED, RADIO_CLASS_REFUSED},
    {RADIO_NOT_BUILT, "the plan cannot be built: {}", RECORD_UNCHANGED, CLI_EXIT_REFUSED,
     RADIO_CLASS_REFUSED},
    {RADIO_DOUBT_SERIAL, "the image's serial number is not the radio's{}", RECORD_UNCHANGED,
     CLI_EXIT_REFUSED, RADIO_CLASS_REFUSED},
    {RADIO_DOUBT_TYPE, "the image is of another radio type or range{}", RECORD_UNCHANGED,
     CLI_EXIT_REFUSED, RADIO_CLASS_REFUSED},
    {RADIO_DOUBT_TRACKING,
     "the image's tracking data is not the radio's: it would replace the radio's alignment{}",
     RECORD_UNCHANGED, CLI_EXIT_REFUSED, RADIO_CLASS_REFUSED},
    {RADIO_DOUBT_CHECKSUM, "the image's checksums fail{}", RECORD_UNCHANGED, CLI_EXIT_REFUSED,
     RADIO_CLASS_REFUSED},
    {RADIO_STOPPED_UNREAD, "stopped before it was read", RECORD_UNCHANGED, CLI_EXIT_INTERRUPTED,
     RADIO_CLASS_FAILED},
    {RADIO_STOPPED_READING, "stopped while it was read", RECORD_UNCHANGED, CLI_EXIT_INTERRUPTED,
     RADIO_CLASS_FAILED},
    {RADIO_STOPPED_UNWRITTEN, "stopped before the write", RECORD_UNCHANGED, CLI_EXIT_INTERRUPTED,
     RADIO_CLASS_REFUSED},
    {RADIO_TRACKING_DISAGREES,
     "the radio's type and tracking data read alike twice, and not as its whole memory read just "
     "before (the line garbles them)",
     RECORD_UNCHANGED, CLI_EXIT_INTERRUPTED, RADIO_CLASS_FAILED},
    {RADIO_HOLDS_PLAN, "the radio holds the personality", RECORD_UNCHANGED, CLI_EXIT_OK,
     RADIO_CLASS_GOES_ON},
    {RADIO_WOULD_CHANGE, "a write would change {} in the radio", RECORD_UNCHANGED, CLI_EXIT_DIFFERS,
     RADIO_CLASS_GOES_ON},
    {RADIO_NOT_ASSIGNED, "{}", RECORD_UNCHANGED, CLI_EXIT_REFUSED, RADIO_CLASS_REFUSED},
    {RADIO_PARTLY, "partly written: the line stopped taking frames after frame {}", RECORD_PARTLY,
     CLI_EXIT_INTERRUPTED, RADIO_CLASS_PARTLY},
    {RADIO_STOPPED_WRITING, "partly written: stopped by Ctrl-C after frame {}", RECORD_PARTLY,
     CLI_EXIT_INTERRUPTED, RADIO_CLASS_PARTLY},
    {RADIO_STOPPED_ANSWERING,
     "may be partly written: the radio stopped answering after the frames were sent",
     RECORD_MAYBE_PARTLY, CLI_EXIT_INTERRUPTED, RADIO_CLASS_PARTLY},
    {RADIO_VERIFIED, "written to the radio and verified{}", RECORD_VERIFIED, CLI_EXIT_OK,
     RADIO_CLASS_DONE},
    {RADIO_ALREADY_HOLDS, "the radio already holds it, verified{}", RECORD_UNCHANGED, CLI_EXIT_OK,
     RADIO_CLASS_DONE},
    {RADIO_UNVERIFIED, "written to the radio; verify skipped (zantq.ovr)", RECORD_UNVERIFIED,
     CLI_EXIT_UNVERIFIED, RADIO_CLASS_DONE},
    {RADIO_DIFFERS, "verify failed: the radio's memory does not read back as written",
     RECORD_DIFFERS, CLI_EXIT_VERIFY, RADIO_CLASS_UNPROVED},
    {RADIO_TRACKING_CHANGED, "verify failed: the radio's tracking data reads back changed",
     RECORD_DIFFERS, CLI_EXIT_VERIFY, RADIO_CLASS_UNPROVED},
    {RADIO_UNREAD,
     "written, not verified: the read-back failed (the radio stopped answering, or the line "
     "garbled a character)",
     RECORD_UNREAD, CLI_EXIT_UNREAD, RADIO_CLASS_UNPROVED},
    {RADIO_UNREAD_CORRUPT,
     "written, not verified: the read-back differed each time (the line corrupts data)",
     RECORD_UNREAD, CLI_EXIT_UNREAD, RADIO_CLASS_UNPROVED},
    {RADIO_STOPPED_VERIFYING, "written, not verified: stopped by Ctrl-C", RECORD_UNREAD,
     CLI_EXIT_UNREAD, RADIO_CLASS_UNPROVED},
    {RADIO_FRAMES_WRITTEN, "written to the radio{}", RECORD_UNREAD, CLI_EXIT_OK, RADIO_CLASS_DONE},
    {RADIO_FRAMES_INCOMPLETE, "the write did not complete", RECORD_PARTLY, CLI_EXIT_INTERRUPTED,
     RADIO_CLASS_PARTLY},
};

// ROWS is indexed by code, so a misplaced row would give one outcome the text and exit code of
// another. Two swapped rows fail here at compile time, and so does a row missing at the end: it is
// zero-filled, and its code 0 does not equal its index.
constexpr bool rows_in_order() {
  for (int i = 0; i < RADIO_OUTCOME_COUNT; ++i)
    if (ROWS[i].code != i) return false;
  return true;
}
static_assert(rows_in_order(), "a row for every outcome, in the order of the codes");

// What each program left undone, by the class of the outcome.
struct Tails {
  const char* untouched;  // nothing was written
  const char* partly;     // a write began and did not complete
};
// Indexed by RadioWho, so the order must follow that enum. The nullptr for fleet must never be
// appended to a string; radio_outcome_line handles a changed radio of the fleet before it reaches
// `partly`.
constexpr Tails TAILS[] = {
    {"; nothing written", "; the radio's memory is incomplete: write the file again"},  // write
    {"; no file written", ""},                                                            // read
    {"; untouched", nullptr},  // fleet: where the radio is restored from
};

// Indexed by RadioSaying, with no code in the entries to check the order against: a new saying
// must be placed at the same position in both. An entry can use up to three "{}", the number of
// arguments radio_say passes on.
constexpr const char* SAYINGS[RADIO_SAY_COUNT] = {
    "{} does not exist; nothing written",
    "{} is a directory, not a personality file; nothing written",
    "cannot read {}: {}; nothing written",
    "{} holds {} of {} bytes; nothing written",
    "{} holds {} bytes: those after the {} of a personality file are not one; nothing written",
    "{} error(s) in the personality text; nothing written",
    "{} value(s) will not read back as written (--strict); nothing written",
    "{} value(s) will not read back as written, not confirmed; nothing written",
    "refused: {}; nothing written",
    "{}; nothing written",
    "{}; nothing written",
    "{} is not a regular file; the radio was not read",
    "{} kept; the radio was not read",
    "cannot write {}: {}; the radio was not read",
    "radio read into {} ({} channels)",
    "radio read into {} (its whole memory, a radio image)",
    "cannot write {}: {}; nothing changed",
    "warning: the radio's own checksums fail in: {} (read twice alike); its last good memory: {}",
    "the radio's memory before the write is kept in {}",
    "the radio's memory is kept in {}",
    "not added to the service history: {}",
    "its verify was under way at Ctrl-C and went on to the end",
};

// These texts are handed out as they stand, without passing through fill(), so they carry their
// own program name and newline and cannot hold a "{}".
constexpr const char* INTERRUPTED[RADIO_INTERRUPTED_COUNT] = {
    "radwrite: interrupted; nothing written\n",
    "radwrite: interrupted while writing; the radio's memory is incomplete: write the file "
    "again\n",
    "radwrite: interrupted after the write; the radio was not verified\n",
    "radread: interrupted; no file written, an old one is kept\n",
    "radread: interrupted after the file was stored\n",
    "radread: interrupted; no file written\n",
};

// `text` with each "{}" replaced by the next of `args`.
std::string fill(const char* text, const std::string* args, int count) {
  std::string out;
  int next = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Looking at p[1] is within bounds even on the last character, where it is the terminating
    // zero. A lone brace is copied like any other character.
    if (p[0] == '{' && p[1] == '}') {
      // Arguments are used strictly from left to right: "{} holds {} of {} bytes" with "a", "5"
      // and "9" gives "a holds 5 of 9 bytes". A "{}" with no argument left vanishes, and surplus
      // arguments are ignored. Inserted text is not scanned again, so a file name containing "{}"
      // survives.
      if (next < count) out += args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

const RadioOutcomeRow& radio_outcome_row(RadioOutcome code) {
  // A code outside the table gets the row of RADIO_OK, whose text is empty. The reference is to
  // the static table and stays valid for the whole run.
  return ROWS[code >= 0 && code < RADIO_OUTCOME_COUNT ? code : RADIO_OK];
}

std::string radio_outcome_line(RadioOutcome code, RadioWho who, const std::string& detail,
                               const char* backup, const char* device) {
  const RadioOutcomeRow& row = radio_outcome_row(code);
  // With an empty detail, RADIO_OTHER_TYPE reads "refused: the radio is of another type; nothing
  // written" for a write, but "the radio is of another type; untouched" for the fleet, which takes
  // no prefix.
  std::string line = row.kind == RADIO_CLASS_REFUSED && who != RADIO_BY_FLEET ? "refused: " : "";
  line += fill(row.text, &detail, 1);
  const Tails& tails = TAILS[who];
  // The two classes after which the radio may no longer hold what it held before. They need advice
  // on recovery instead of a "nothing written" ending.
  const bool changed = row.kind == RADIO_CLASS_PARTLY || row.kind == RADIO_CLASS_UNPROVED;
  // Outcomes that merely go on get this ending too: RADIO_HOLDS_PLAN for a write ends in ";
  // nothing written". RADIO_CLASS_DONE matches none of the branches, so its line ends with the
  // row's own text.
  if (!changed && row.kind != RADIO_CLASS_DONE) {
    line += tails.untouched;
  } else if (changed && who == RADIO_BY_FLEET) {
    line += backup != nullptr && backup[0] != '\0' ? std::string(": restore from ") + backup
                                                   : std::string(": no backup taken");
  } else if (code == RADIO_PARTLY || code == RADIO_STOPPED_WRITING) {
    // The frames the radio did not take are missing: the file again.
    line += tails.partly;
  } else if (changed) {
    // Nothing proves what the radio holds now: what it held before.
    line += "; " + radio_restore_command(device, backup);
  }
  return line;
}

std::string radio_restore_command(const char* device, const char* backup) {
  // A null and an empty path both mean that there is no backup. The wording follows the "; " that
  // radio_outcome_line puts before it.
  if (backup == nullptr || backup[0] == '\0') return "no backup taken: write the file again";
  // Device and path go through cli_shell_word because the result is a command to be typed into a
  // shell. A null device becomes an empty word.
  return "restore with radwrite -p " + cli_shell_word(device != nullptr ? device : "") +
         " --image " + cli_shell_word(backup);
}

std::string radio_history_restore_command(const std::string& serial) {
  // Without a serial number the word SERIAL stands in the command as a placeholder for the user to
  // replace.
  return "radhistory restore " + (serial.empty() ? std::string("SERIAL") : cli_shell_word(serial));
}

std::string radio_say(RadioSaying saying, const std::string& a, const std::string& b,
                      const std::string& c) {
  const std::string args[] = {a, b, c};
  // All three arguments are passed every time, and a text with fewer "{}" drops the rest. A saying
  // outside the table falls back to the first text.
  return fill(SAYINGS[saying >= 0 && saying < RADIO_SAY_COUNT ? saying : 0], args, 3);
}

const char* radio_interrupted_text(RadioInterrupted when) {
  return INTERRUPTED[when >= 0 && when < RADIO_INTERRUPTED_COUNT ? when : 0];
}

// Builds the line from two independent choices, `again` and the backup. With `again` "write the
// file again" and no backup it ends "; the radio may be partly written: write the file again (no
// backup taken)". With both it offers `again`, then ", or " and the restore command.
std::string radio_interrupted_write(const char* program, RadioInterrupted when,
                                    const char* device, const char* backup,
                                    const char* again) {
  // The frames a program has handed to the line may still be on their way,
  // or lost with it: until they are read back nothing is known of them.
  std::string line = std::string(program) + ": " +
                     (when == RADIO_INTERRUPTED_WRITTEN ? "interrupted before the write was read back"
                                                        : "interrupted while writing") +
                     "; the radio may be partly written";
  const bool backed_up = backup != nullptr && backup[0] != '\0';
  if (again != nullptr) line += std::string(": ") + again + (backed_up ? ", or " : "");
  else if (backed_up) line += ": ";
  // The backup is tested before the call, so radio_restore_command's own words for a missing
  // backup do not appear in this line.
  line += backed_up ? radio_restore_command(device, backup) : " (no backup taken)";
  return line + "\n";
}

void radio_interrupted_keep(RadioInterruptedLine& line, const char* program,
                            RadioInterrupted when, const char* device, const char* backup,
                            const char* again) {
  // The flag goes down before the text is touched and comes up only once the copy is complete. In
  // another order radio_interrupted_kept could return a half-copied line.
  line.set = 0;
  const std::string text = radio_interrupted_write(program, when, device, backup, again);
  // The fixed buffer lets the line be fetched later without any allocation. A longer text is cut
  // to fit and still terminated, and the "%s" keeps a percent sign in a path from being read as a
  // format.
  std::snprintf(line.text, sizeof line.text, "%s", text.c_str());
  line.set = 1;
}

// Only the flag is lowered; the old text stays in the buffer but is no longer handed out.
void radio_interrupted_clear(RadioInterruptedLine& line) { line.set = 0; }

// The pointer leads into `line` itself, so it holds only while `line` exists, and the next
// radio_interrupted_keep overwrites what it shows. nullptr means that no line is kept.
const char* radio_interrupted_kept(const RadioInterruptedLine& line) {
  return line.set ? line.text : nullptr;
}
