// radwrite personality-file: builds the radio's memory from a personality
// file around the radio's own type byte and tracking data, writes it into
// the radio and reads it back to verify it; radwrite --image restores a
// backup. The steps are the radio layer's; this program shows them.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/backup.h"
#include "backup/record.h"
#include "compare/compare.h"
#include "compare/readback.h"
#include "data/image.h"
#include "data/personality.h"
#include "settings/port.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/transfer.h"
#include "platform/cleanup.h"
#include "platform/cli.h"
#include "platform/env.h"
#include "platform/term.h"
#include "radio/radio.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "text/text.h"
#include "writer/build.h"

namespace {

constexpr const char* PROGRAM = "radwrite";
constexpr int EXIT_STATUS = 1;  // in every case, success or failure (without --status)

constexpr const char* TEXT_NO_FILE = "File does not exist. Cannot continue";
constexpr const char* TEXT_DIRECTORY = "(that is a directory, not a personality file)";
constexpr const char* TEXT_UNREADABLE = "Cannot read the personality file. Cannot continue";
constexpr const char* TEXT_SHORT = "Personality file is too short. Cannot continue";
constexpr const char* TEXT_LONG = "Personality file is too long. Cannot continue";
constexpr const char* TEXT_TEXT_ERRORS = "The personality text has errors. Cannot continue";
constexpr const char* TEXT_NOT_IMAGE = "Not a 6144-byte radio image. Cannot continue";
constexpr const char* TEXT_WILL_NOT_READ_BACK = "Some values will not read back as written";
constexpr const char* TEXT_STRICT = "Some values will not read back as written. Cannot continue";
constexpr const char* TEXT_AN_IMAGE = "A radio image, not a personality file. Cannot continue";
constexpr const char* TEXT_RESTORE_IMAGE = "radwrite --image restores a radio image";
constexpr const char* TEXT_RESTORE_FORCE = "Write this image anyway with --force";
constexpr const char* TEXT_READING = "Reading radio personality.";
constexpr const char* TEXT_BUILD_OPTIONS = "Building option data";
constexpr const char* TEXT_BUILD_CHANNELS = "Building channel data";
constexpr const char* TEXT_BUILD_NAMES = "Building name data";
constexpr const char* TEXT_WRITING = "Writing personality to radio";
constexpr const char* TEXT_VERIFYING = "Verifying write";

const char USAGE[] =
    "usage: radwrite [-p DEVICE] [--status] [--full] [--strict]\n"
    "                [--backup-dir DIR | --no-backup] personality-file\n"
    "       radwrite [-p DEVICE] [--status] --compare personality-file\n"
    "       radwrite [-p DEVICE] [--status] [--full]\n"
    "                [--backup-dir DIR | --no-backup] --image BACKUP.img [--force]\n"
    "       radwrite --list-ports\n"
    "Writes the personality file (or its text, see radtext) into the radio on\n"
    "the programming cable and reads it back to verify it. Under one handshake\n"
    "the radio is read (the backup), then only the frames that differ from it\n"
    "are written, and every byte is proved by that read or read back.\n"
    "      --full         write all 192 frames and read the whole memory back\n"
    "      --compare      read the radio and print what a write would change;\n"
    "                     write nothing (--status: 0 it holds the file, 11 not)\n"
    "      --strict       a value the radio will not read back as written is an\n"
    "                     error: nothing is written (what only the file keeps is not)\n"
    "  -p, --port DEVICE  the cable's serial device (over TQ_COMn and zantq.ovr)\n"
    "      --backup-dir DIR  keep the radio's memory before the write in DIR\n"
    "      --no-backup    no copy of the radio before the write (not advised)\n"
    "      --image FILE   restore a backup: its 6144 bytes as they are, only the\n"
    "                     frames that differ from the radio written (as above)\n"
    "      --force        with --image in line mode: write an image that is another\n"
    "                     radio's, holds other tracking data or fails its checksums\n"
    "      --status       exit status by outcome: 0 written and verified,\n"
    "                     3 refused, 4 no answer, 5 verify failed, 6 write broke\n"
    "                     off, 7 file, 8 port, 9 written, verify skipped,\n"
    "                     10 written, read-back failed, 11 --compare: a write\n"
    "                     would change the radio\n"
    "      --list-ports   list the serial devices and whether you may open them\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "The radio is on COM1 unless zantq.ovr says otherwise; TQ_COMn names the\n"
    "device of COM n; TQ_PST set programs the other key map of 4-key radios.\n"
    "Without --status the exit status is 1 in every case (2 for usage).\n";

// How far the radio was changed, for the outcome line of an interrupted run.
volatile sig_atomic_t interrupted_as = RADIO_INTERRUPTED_UNWRITTEN;
// Once the frames go out, what the clean-up says instead, made beforehand
// with the command that restores the radio (a handler only writes it).
RadioInterruptedLine interrupted_line;

// Clean-up entry: the outcome line when a signal ends the program.
void say_interrupted(void*) {
  if (cleanup_signal() == 0) return;
  const char* kept = radio_interrupted_kept(interrupted_line);
  const char* text = kept != nullptr
                         ? kept
                         : radio_interrupted_text(static_cast<RadioInterrupted>(interrupted_as));
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// What the screen shows of a run: the phases in boxes with their progress,
// the questions as boxes that take 'Y'.
struct Shown {
  CommPort* port = nullptr;
  ProgressBox box;
  bool force = false;  // --force: a restore's doubts are answered yes
  const RadioRun* run = nullptr;  // its backup, for what an interruption says
};

// What the clean-up says from now on (`when` the frames are going or gone).
void interrupted_write(const Shown& shown, RadioInterrupted when) {
  radio_interrupted_keep(interrupted_line, PROGRAM, when, shown.port->path,
                         shown.run != nullptr ? shown.run->record.saved.path : "",
                         "write the file again");
  interrupted_as = when;
}

void status(const char* text) { message_box(MSG_ATTRIBUTE, text, MSG_STANDBY, nullptr); }

void with_progress(Shown& shown, const char* text) {
  shown.box = progress_box(text);
  link_set_progress(*shown.port, progress_box_show, &shown.box);
}

void show_phase(RadioPhase phase, void* context) {
  Shown& shown = *static_cast<Shown*>(context);
  switch (phase) {
    case RADIO_PHASE_READING: with_progress(shown, TEXT_READING); break;
    case RADIO_PHASE_BUILD_OPTIONS: status(TEXT_BUILD_OPTIONS); break;
    case RADIO_PHASE_BUILD_CHANNELS: status(TEXT_BUILD_CHANNELS); break;
    case RADIO_PHASE_BUILD_NAMES: status(TEXT_BUILD_NAMES); break;
    case RADIO_PHASE_WRITING:
      status(TEXT_WRITING);
      interrupted_write(shown, RADIO_INTERRUPTED_WRITING);
      with_progress(shown, TEXT_WRITING);
      break;
    case RADIO_PHASE_WRITTEN:
      interrupted_write(shown, RADIO_INTERRUPTED_WRITTEN);
      link_set_progress(*shown.port, nullptr, nullptr);
      break;
    case RADIO_PHASE_VERIFYING:
      status(TEXT_VERIFYING);
      with_progress(shown, TEXT_VERIFYING);
      break;
    default: link_set_progress(*shown.port, nullptr, nullptr); break;
  }
}

// 'Y' or 'y' goes on. A restore's doubts in line mode are refused unless
// --force says yes: nobody is there to answer.
RadioAnswer ask(const RadioQuestion& question, void* context) {
  const Shown& shown = *static_cast<const Shown*>(context);
  const bool restore = question.kind != RADIO_ASK_OTHER_TYPE && question.kind != RADIO_ASK_OTHER_RANGE;
  if (restore && shown.force) return RADIO_ANSWER_YES;
  if (restore && term_backend() == TERM_LINE) {
    message_box(MSG_ATTRIBUTE, question.text, MSG_WAIT, TEXT_RESTORE_FORCE);
    return RADIO_ANSWER_NO_FORCE;
  }
  message_box(MSG_ATTRIBUTE, question.text, MSG_CHOICE, question.detail);
  const int key = key_read();
  return key == 'Y' || key == 'y' ? RADIO_ANSWER_YES : RADIO_ANSWER_NO;
}

void say(const char* text, const char* detail, void*) {
  message_box(MSG_ATTRIBUTE, text, MSG_WAIT, detail);
}

// TQ_PST set (not empty): the other key map of 4-key radios.
bool pst_set() {
  const char* pst = env_lookup("TQ_PST");
  return pst != nullptr && pst[0] != '\0';
}

// The file to write: a personality (binary or text) or a restore's image.
struct Source {
  const char* path = nullptr;
  bool restore = false;
  PersonalityFile personality;
  PersonalitySource form;  // which form the file was, and a text's findings
  RadioImage image;
};

// The text's findings and what will not read back as written, said before
// the radio is spoken to: in line mode as their lines at once (then not
// again at the end; --strict refuses them); on the screen, when `to_see`
// values would not read back as written (beyond what only the file keeps),
// as a question, the list following when the screen closes. 1 to go on, 0
// when the user does not confirm (*outcome says so).
int say_findings_now(Source& source, int to_see, std::string* outcome) {
  std::vector<TextMessage>& messages = source.form.result.messages;
  if (messages.empty()) return 1;
  if (term_backend() == TERM_LINE || !term_is_open()) {
    for (const TextMessage& m : messages)
      std::fprintf(stderr, "%s\n", text_message_line(source.path, m).c_str());
    messages.clear();
    return 1;
  }
  if (to_see == 0) return 1;
  const std::string count = std::to_string(to_see);
  message_box(MSG_ATTRIBUTE, TEXT_WILL_NOT_READ_BACK, MSG_YESNO,
              (count + " value(s), listed when the screen closes").c_str());
  const int key = key_read();
  if (key == 'Y' || key == 'y') return 1;
  *outcome = radio_say(RADIO_SAY_NOT_CONFIRMED, count);
  return 0;
}

// Loads the personality read-only. Returns 1 when all 14060 bytes were read
// or the text imported; 0 after its error box, with the outcome line (with
// `strict`, also when the radio will not read a value back as written).
int load_personality(Source& source, bool strict, std::string* outcome) {
  const char* path = source.path;
  struct stat info;
  const bool exists = stat(path, &info) == 0;
  const bool directory = exists && S_ISDIR(info.st_mode);
  if (!exists || directory) {
    message_box(MSG_ATTRIBUTE, TEXT_NO_FILE, MSG_WAIT, directory ? TEXT_DIRECTORY : nullptr);
    *outcome = radio_say(directory ? RADIO_SAY_DIRECTORY : RADIO_SAY_NO_FILE, path);
    return 0;
  }
  if (!personality_source_load(path, source.personality, source.form)) {
    if (source.form.is_text) {
      const std::string errors = std::to_string(source.form.result.errors);
      message_box(MSG_ATTRIBUTE, TEXT_TEXT_ERRORS, MSG_WAIT,
                  (errors + " error(s), listed when the screen closes").c_str());
      *outcome = radio_say(RADIO_SAY_TEXT_ERRORS, errors);
      return 0;
    }
    if (source.form.is_image) {
      message_box(MSG_ATTRIBUTE, TEXT_AN_IMAGE, MSG_WAIT, TEXT_RESTORE_IMAGE);
      *outcome = radio_say(RADIO_SAY_AN_IMAGE, text_radio_image_note(path));
      return 0;
    }
    const char* reason = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    message_box(MSG_ATTRIBUTE, TEXT_UNREADABLE, MSG_WAIT, reason);
    *outcome = radio_say(RADIO_SAY_UNREADABLE, path, reason);
    return 0;
  }
  const long got = source.form.bytes_read;
  if (!source.form.is_text && got < PERS_SIZE) {
    const std::string of = std::to_string(got) + " of " + std::to_string(PERS_SIZE) + " bytes";
    message_box(MSG_ATTRIBUTE, TEXT_SHORT, MSG_WAIT, of.c_str());
    *outcome = radio_say(RADIO_SAY_SHORT, path, std::to_string(got), std::to_string(PERS_SIZE));
    return 0;
  }
  // Bytes after the 14060 are no part of a personality: a file of two
  // joined, or another kind of file, is not written into a radio.
  if (!source.form.is_text && source.form.size > PERS_SIZE) {
    const std::string size = std::to_string(source.form.size);
    message_box(MSG_ATTRIBUTE, TEXT_LONG, MSG_WAIT,
                (size + " bytes, not " + std::to_string(PERS_SIZE)).c_str());
    *outcome = radio_say(RADIO_SAY_LONG, path, size, std::to_string(PERS_SIZE));
    return 0;
  }
  BuildContext ctx;
  build_context_init(ctx);
  if (!build_check_personality(source.personality, ctx)) {
    message_box(MSG_ATTRIBUTE, ctx.message, MSG_WAIT, "Cannot continue");
    *outcome = radio_say(RADIO_SAY_REFUSED_FILE, ctx.message);
    return 0;
  }
  // What the radio would not give back as written: warnings at their
  // places, listed with the text's own when the screen closes.
  std::vector<ReadbackNote> notes;
  readback_check(source.personality, pst_set(), notes);
  for (const TextMessage& m : readback_messages(notes, source.form.result, strict))
    source.form.result.messages.push_back(m);
  int to_see = 0;  // what changes the radio against the plan, not what only the file keeps
  for (const ReadbackNote& note : notes) to_see += !note.file_only;
  if (strict && to_see > 0) {
    const std::string count = std::to_string(to_see);
    message_box(MSG_ATTRIBUTE, TEXT_STRICT, MSG_WAIT,
                (count + " value(s), listed when the screen closes").c_str());
    *outcome = radio_say(RADIO_SAY_STRICT, count);
    return 0;
  }
  return say_findings_now(source, to_see, outcome);
}

// Loads a restore's image after its checks.
int load_image(Source& source, std::string* outcome) {
  char message[BACKUP_MESSAGE_SIZE];
  if (backup_load(source.path, source.image.bytes, message, sizeof message)) return 1;
  message_box(MSG_ATTRIBUTE, TEXT_NOT_IMAGE, MSG_WAIT, nullptr);
  *outcome = radio_say(RADIO_SAY_NOT_IMAGE, message);
  return 0;
}

// After the screen: the findings of a personality text as compilers print
// them, the warnings, where the backup is, the history row and the outcome
// line. The exit status: the outcome's own with --status, else 1.
int finish(int result, bool detailed, const Source& source, const char* keep_warning,
           RadioRun* run, const std::string& line) {
  screen_end();
  for (const TextMessage& m : source.form.result.messages)
    std::fprintf(stderr, "%s\n", text_message_line(source.path, m).c_str());
  if (const char* warning = settings_warning())
    std::fprintf(stderr, "radwrite: warning: %s\n", warning);
  if (keep_warning[0] != '\0') std::fprintf(stderr, "radwrite: %s\n", keep_warning);
  if (run != nullptr) {
    // Before a write, or only the memory as read when no frame went out.
    if (const char* backup = radio_backup(*run))
      std::fprintf(stderr, "radwrite: %s\n",
                   radio_say(run->result.frames_sent > 0 ? RADIO_SAY_BACKUP_BEFORE
                                                         : RADIO_SAY_BACKUP_READ,
                             backup)
                       .c_str());
    std::string message;
    if (!radio_finish(*run, line, &message))
      std::fprintf(stderr, "radwrite: %s\n", radio_say(RADIO_SAY_NO_HISTORY, message).c_str());
  }
  if (run != nullptr)
    std::fprintf(stderr, "radwrite: %s: %s\n", source.path, line.c_str());
  else
    std::fprintf(stderr, "radwrite: %s\n", line.c_str());
  return detailed ? result : EXIT_STATUS;
}

// The command line into `line`: -1 to go on, else the status to end with.
int command_line(int argc, char** argv, CliRadioLine* line) {
  const int ended = cli_radio_command_line(argc, argv, PROGRAM, USAGE, CLI_RADIO_FILE_OPTIONAL,
                                           CLI_RADIO_BACKUP | CLI_RADIO_RESTORE | CLI_RADIO_WRITE,
                                           line);
  if (ended >= 0) return ended;
  if (line->compare && (line->image != nullptr || line->full || line->backup.none))
    return cli_usage_error(PROGRAM, USAGE, "--compare takes a personality file, nothing written");
  if (line->strict && line->image != nullptr)
    return cli_usage_error(PROGRAM, USAGE, "--strict checks a personality file; --image is written as it is");
  if (line->image == nullptr && line->file == nullptr)
    return cli_usage_error(PROGRAM, USAGE, "no personality-file given");
  if (line->image != nullptr && line->file != nullptr) {
    const std::string beside =
        std::string("--image takes the place of the personality file (") + line->file + ")";
    return cli_usage_error(PROGRAM, USAGE, beside.c_str());
  }
  if (line->device != nullptr && std::strlen(line->device) >= SETTINGS_DEVICE_SIZE)
    return cli_usage_error(PROGRAM, USAGE, "the device path is too long");
  return -1;
}

// The loaded `source` into the radio on the port the command line and the
// settings give: its run through the radio layer, then finish().
int write_radio(const CliRadioLine& line, Source& source) {
  char directory[SETTINGS_DIRECTORY_SIZE];
  if (!settings_program_directory(directory, sizeof directory)) directory[0] = 0;
  RunSettings settings;
  settings_load(directory, &settings);
  SettingsPort where;
  const int resolved = settings_port(line.device, settings.com_port, &where);

  static RadioRun run;
  BackupPlace place;
  backup_place(BackupOptions{line.backup.folder, line.backup.none ? 1 : 0}, directory, &place);
  // The history names the file written by a path that holds from anywhere.
  char full[PATH_MAX];
  const char* named = realpath(source.path, full) != nullptr ? full : source.path;
  radio_begin(run, place, PROGRAM,
              line.compare ? "compare" : source.restore ? "restore" : "write", where.device, named);
  run.who = RADIO_BY_WRITE;
  run.options.skip_verify = settings.skip_verify;
  run.options.pst_set = pst_set();
  run.options.one_handshake = 1;
  run.options.full = line.full;

  static CommPort port;
  if (!resolved || !comm_open_device(port, where.device))
    return finish(CLI_EXIT_PORT, line.status, source, place.warning, nullptr,
                  radio_outcome_line(RADIO_PORT_FAILED, RADIO_BY_WRITE,
                                     radio_port_failure(where, port, settings.com_port), nullptr));
  Shown shown;
  shown.port = &port;
  shown.force = line.force;
  shown.run = &run;
  run.hooks = RadioHooks{show_phase, ask, say, &shown};
  std::vector<Change> changes;
  const RadioOutcome done = line.compare ? radio_compare(port, run, source.personality, &changes)
                            : source.restore ? radio_restore(port, run, source.image.bytes)
                            : radio_keep(port, run) == RADIO_OK
                                ? radio_write(port, run, source.personality)
                                : run.result.outcome;
  comm_close(port);
  // What a write would change, one line each, on standard output.
  screen_end();
  for (const Change& change : changes) std::printf("%s\n", compare_line(change).c_str());
  std::fflush(stdout);
  return finish(radio_outcome_row(done).status, line.status, source, place.warning, &run,
                radio_line(run));
}

}  // namespace

int main(int argc, char** argv) {
  // Each write's history row keeps what it changed, field by field.
  record_keep_changes(compare_memory_changes);
  CliRadioLine line;
  const int ended = command_line(argc, argv, &line);
  if (ended >= 0) return ended;

  static Source source;
  source.restore = line.image != nullptr;
  source.path = source.restore ? line.image : line.file;

  // A terminal that cannot show the screen (smaller than 80x24, unusable)
  // has had its line on standard error; the messages follow as lines.
  screen_start();
  link_show_notices(message_notice, nullptr);
  // Stopped by a signal, the outcome line still follows the restored screen.
  cleanup_add(say_interrupted, nullptr);

  std::string outcome;
  if (!(source.restore ? load_image(source, &outcome) : load_personality(source, line.strict, &outcome)))
    return finish(CLI_EXIT_FILE, line.status, source, "", nullptr, outcome);
  return write_radio(line, source);
}
