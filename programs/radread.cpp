// radread personality-file: reads the radio's whole memory over the serial
// link, converts it into a personality file and stores it.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/history.h"
#include "backup/record.h"
#include "data/image.h"
#include "data/personality.h"
#include "settings/port.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "platform/cleanup.h"
#include "platform/cli.h"
#include "platform/clock.h"
#include "platform/term.h"
#include "radio/radio.h"
#include "reader/convert.h"
#include "platform/store.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/progress.h"

namespace {

constexpr const char* OVERWRITE_PROMPT = "File exists. Press 'Y' to overwrite, 'N' to quit.";
constexpr const char* READING_TEXT = "Reading radio personality.";

// Exit statuses without --status.
constexpr int EXIT_DONE = 0;    // file stored, or the user kept the old one
constexpr int EXIT_FAILED = 1;  // no radio, a failed read, or the store failed

void show_status(const char* status, void*) {
  message_box(MSG_ATTRIBUTE, status, MSG_STANDBY, nullptr);
}

// Asks before the existing file `path` is replaced: 1 on "Y" or "y", 0 on
// "N" or "n"; other keys are ignored. The box's second line names the file,
// or for a link the file it leads to ("x is a link to /y").
int overwrite_confirmed(const char* path) {
  char target[PATH_MAX];
  std::string named = path;
  if (store_link(path, target, sizeof target) == STORE_LINK_OWN)
    named += std::string(" is a link to ") + target;
  message_box(MSG_ATTRIBUTE, OVERWRITE_PROMPT, MSG_CHOICE, named.c_str());
  for (;;) {
    const int key = key_read();
    if (key == 'Y' || key == 'y') return 1;
    if (key == 'N' || key == 'n') return 0;
  }
}

int file_exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

// Set once the new file is in place; whether one was there before.
volatile sig_atomic_t file_stored = 0;
volatile sig_atomic_t file_was_there = 0;

// Clean-up entry: the outcome line when a signal ends the program.
void say_interrupted(void*) {
  if (cleanup_signal() == 0) return;
  const char* text = radio_interrupted_text(file_stored      ? RADIO_INTERRUPTED_STORED
                                            : file_was_there ? RADIO_INTERRUPTED_UNSTORED
                                                             : RADIO_INTERRUPTED_NO_FILE);
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

const char USAGE[] =
    "usage: radread [-p DEVICE] [--status] [--image OUT.img] personality-file\n"
    "       radread [-p DEVICE] [--status] --image OUT.img\n"
    "       radread --list-ports\n"
    "Reads the radio on the programming cable and stores its personality in\n"
    "personality-file (after asking, when the file exists).\n"
    "  -p, --port DEVICE  the cable's serial device (over TQ_COMn and zantq.ovr)\n"
    "      --image OUT.img  also keep the memory as read (6144 bytes) in OUT.img, a\n"
    "                     radio image for radprint --service, radtext diff and\n"
    "                     radwrite --image; alone, in place of the personality-file\n"
        "      --backup-dir DIR  keep the memory read in DIR (default $XDG_DATA_HOME/zantq/backups)\n"
    "      --no-backup    keep no copy (the service history still gets its row)\n"
    "      --status       exit status by outcome: 0 stored, 3 not replaced,\n"
    "                     4 no answer, 6 read broke off, 7 file, 8 port\n"
    "      --list-ports   list the serial devices and whether you may open them\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "The radio is on COM1 unless zantq.ovr says otherwise; TQ_COMn names the\n"
    "device of COM n. Exit status without --status: 0 stored (or the old file\n"
    "kept), 1 not stored, 2 usage.\n";

// With --status every outcome has its own exit status; without, 0 for a
// stored or kept file and 1 for anything else.
bool detailed_status = false;

// Ends the screen; a settings file passed over is named after it.
void end_screen() {
  screen_end();
  if (const char* warning = settings_warning())
    std::fprintf(stderr, "radread: warning: %s\n", warning);
}

int finish(int outcome) {
  if (detailed_status) return outcome;
  return outcome == CLI_EXIT_OK || outcome == CLI_EXIT_REFUSED ? EXIT_DONE : EXIT_FAILED;
}

// The read, its backup and the history row of the run.
RadioRun run;

// The read's progress in its box.
struct Shown {
  CommPort* port = nullptr;
  ProgressBox box;
};

void show_phase(RadioPhase phase, void* context) {
  Shown& shown = *static_cast<Shown*>(context);
  if (phase == RADIO_PHASE_READING) {
    shown.box = progress_box(READING_TEXT);
    link_set_progress(*shown.port, progress_box_show, &shown.box);
  } else {
    link_set_progress(*shown.port, nullptr, nullptr);
  }
}

// After the screen has closed: where the image is kept (or why it is not),
// the history row, then the outcome line.
void say(const std::string& outcome) {
  const OperationRecord& record = run.record;
  if (const char* backup = radio_backup(run))
    std::fprintf(stderr, "radread: %s\n", radio_say(RADIO_SAY_BACKUP_READ, backup).c_str());
  else if (record.saved.message[0] != '\0')
    std::fprintf(stderr, "radread: %s\n", record.saved.message);
  std::string message;
  if (!radio_finish(run, outcome, &message))
    std::fprintf(stderr, "radread: %s\n", radio_say(RADIO_SAY_NO_HISTORY, message).c_str());
  std::fprintf(stderr, "radread: %s\n", outcome.c_str());
}

// Where the read goes: the personality file, the radio image, or both.
struct Targets {
  const char* file = nullptr;   // the personality file
  const char* image = nullptr;  // --image: the memory as read
  const char* named() const { return file != nullptr ? file : image; }
};

// Nothing is replaced but the user's own regular file: a link planted in a
// shared folder, a device, a FIFO or a directory given by mistake (say the
// arguments of another program) is left alone, before the radio is
// touched. -1 to go on, else the exit status.
int refused_target(const char* path) {
  if (path == nullptr) return -1;
  char link_target[PATH_MAX];
  if (store_link(path, link_target, sizeof link_target) == STORE_LINK_FOREIGN) {
    char refusal[2 * PATH_MAX + 128];
    store_link_refusal(path, link_target, refusal, sizeof refusal);
    std::fprintf(stderr, "radread: %s; the radio was not read\n", refusal);
    return finish(CLI_EXIT_FILE);
  }
  struct stat target;
  if (stat(path, &target) == 0 && !S_ISREG(target.st_mode)) {
    std::fprintf(stderr, "radread: %s\n", radio_say(RADIO_SAY_NOT_REGULAR, path).c_str());
    return finish(CLI_EXIT_FILE);
  }
  return -1;
}

// An existing file is replaced only after the question; 1 to go on, 0
// after the screen has closed on "N".
int replace_confirmed(const char* path) {
  if (path == nullptr || !file_exists(path)) return 1;
  file_was_there = 1;
  if (overwrite_confirmed(path)) return 1;
  end_screen();
  std::fprintf(stderr, "radread: %s\n", radio_say(RADIO_SAY_KEPT, path).c_str());
  return 0;
}

// 1 when `a` and `b` name one file: the same words, or one existing file.
int same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (std::strcmp(a, b) == 0) return 1;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Stores what the read gave into the targets: the personality converted
// from the memory, the memory itself as a radio image. Returns the lines
// to say before the outcome, the outcome in *outcome, and 1 when every
// file was stored.
int store_targets(const Targets& targets, std::string* lines, std::string* outcome) {
  int ok = 1;
  if (targets.image != nullptr) {
    ok = store_file(targets.image, run.result.before.bytes, IMAGE_SIZE);
    *outcome = ok ? radio_say(RADIO_SAY_IMAGE_STORED, targets.image)
                  : radio_say(RADIO_SAY_NOT_STORED, targets.image, std::strerror(errno));
    if (targets.file == nullptr) {
      file_stored = ok;
      return ok;
    }
    *lines += "radread: " + *outcome + "\n";
  }
  static PersonalityFile personality;
  ConvertContext context;
  convert_image(run.result.before, run.result.identity.revision_text, personality, context,
                show_status, nullptr);
  if (!store_file(targets.file, personality_bytes(personality), PERS_SIZE)) {
    *outcome = radio_say(RADIO_SAY_NOT_STORED, targets.file, std::strerror(errno));
    return 0;
  }
  file_stored = 1;
  *outcome = radio_say(RADIO_SAY_STORED, targets.file, std::to_string(context.channels));
  return ok;
}

// On the open port: the radio read (nor is it read when a file could not
// be stored afterwards: a loop of links, a folder that cannot be written),
// converted and stored; the port closed. Returns the exit status.
int read_into(CommPort& port, const Targets& targets) {
  for (const char* path : {targets.file, targets.image}) {
    if (path == nullptr || store_check(path)) continue;
    const int why = errno;
    comm_close(port);
    end_screen();
    std::fprintf(stderr, "radread: %s\n",
                 radio_say(RADIO_SAY_NOT_WRITABLE, path, std::strerror(why)).c_str());
    return finish(CLI_EXIT_FILE);
  }
  Shown shown;
  shown.port = &port;
  run.hooks.phase = show_phase;
  run.hooks.context = &shown;
  const RadioOutcome read = radio_read(port, run);
  if (read != RADIO_OK) {
    comm_close(port);
    end_screen();
    say(radio_line(run));
    return finish(radio_outcome_row(read).status);
  }
  std::string lines, outcome;
  const int stored = store_targets(targets, &lines, &outcome);
  comm_close(port);
  end_screen();
  std::fputs(lines.c_str(), stderr);
  say(outcome);
  if (!stored) return finish(CLI_EXIT_FILE);
  if (run.result.areas.fails) {
    // Two reads agreed: this is what the radio holds, checksums and all.
    char areas[128];
    image_check_text(run.result.areas, areas, sizeof areas);
    // What puts the radio back: its last memory that was read whole and
    // passed its checks, from whichever bench took it.
    const std::string restore =
        radio_history_restore_command(history_serial_text(run.result.before.bytes));
    std::fprintf(stderr, "radread: %s\n",
                 radio_say(RADIO_SAY_CHECKSUMS_FAIL, areas, restore).c_str());
  }
  return finish(CLI_EXIT_OK);
}

// The radio on the port the command line and the settings give, read into
// the targets. The settings file lies beside the program; when the running
// executable cannot be found, beside the path it was started by (`argv0`,
// or in the current directory). Returns the exit status.
int read_radio(const CliRadioLine& line, const Targets& targets, const char* argv0) {
  char directory[SETTINGS_DIRECTORY_SIZE] = "";
  RunSettings settings;
  if (settings_program_directory(directory, sizeof directory) ||
      settings_directory(argv0, directory, sizeof directory))
    settings_load(directory, &settings);
  SettingsPort where;
  const int resolved = settings_port(line.device, settings.com_port, &where);
  BackupPlace place;
  backup_place(BackupOptions{line.backup.folder, line.backup.none ? 1 : 0}, directory, &place);
  if (place.warning[0] != '\0') std::fprintf(stderr, "radread: %s\n", place.warning);
  // The history names the file by a path that holds from anywhere; the
  // file may not be there yet.
  std::string named = targets.named();
  char cwd[PATH_MAX];
  if (!named.empty() && named[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
    named = std::string(cwd) + "/" + named;
  radio_begin(run, place, "radread", "read", where.device, named.c_str());
  run.who = RADIO_BY_READ;

  static CommPort port;
  if (!resolved || !comm_open_device(port, where.device)) {
    end_screen();
    std::fprintf(stderr, "radread: %s\n",
                 radio_outcome_line(RADIO_PORT_FAILED, RADIO_BY_READ,
                                    radio_port_failure(where, port, settings.com_port), nullptr)
                     .c_str());
    return finish(CLI_EXIT_PORT);
  }
  return read_into(port, targets);
}

}  // namespace

int main(int argc, char** argv) {
  CliRadioLine line;
  const int ended = cli_radio_command_line(argc, argv, "radread", USAGE, CLI_RADIO_FILE_OPTIONAL,
                                           CLI_RADIO_BACKUP | CLI_RADIO_SAVE_IMAGE, &line);
  if (ended >= 0) return ended;
  if (line.file == nullptr && line.image == nullptr)
    return cli_usage_error("radread", USAGE, "no personality-file given");
  if (line.file != nullptr && line.image != nullptr && same_file(line.file, line.image))
    return cli_usage_error("radread", USAGE, "--image and the personality-file name one file");
  if (line.device != nullptr && std::strlen(line.device) >= SETTINGS_DEVICE_SIZE)
    return cli_usage_error("radread", USAGE, "the device path is too long");
  detailed_status = line.status;
  Targets targets;
  targets.file = line.file;
  targets.image = line.image;
  for (const char* path : {targets.file, targets.image}) {
    const int refused = refused_target(path);
    if (refused >= 0) return refused;
  }

  // From the start on, Ctrl-C and hang-ups run the exit clean-up: the
  // terminal and the serial device are restored and a temporary file of the
  // store is removed.
  cleanup_signals_install();
  // A terminal that cannot show the screen (smaller than 80x25, unusable)
  // has had its line on standard error; the messages follow as lines.
  screen_start();
  link_show_notices(message_notice, nullptr);
  // Stopped by a signal, the outcome line still follows the restored screen.
  cleanup_add(say_interrupted, nullptr);
  if (!replace_confirmed(targets.file) || !replace_confirmed(targets.image))
    return finish(CLI_EXIT_REFUSED);
  return read_radio(line, targets, argv[0]);
}
