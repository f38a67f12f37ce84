// radwrite personality-file: builds the radio's memory from a personality
// file around the radio's own type byte and tracking data, writes it into
// the radio and reads it back to verify it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/record.h"
#include "compare/compare.h"
#include "compare/readback.h"
#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "data/radio_model.h"
#include "data/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "platform/cleanup.h"
#include "platform/cli.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/term.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "text/text.h"
#include "writer/build.h"
#include "programs/radwrite_keep.h"

namespace {

constexpr int EXIT_STATUS = 1;       // in every case, success or failure (without --status)
constexpr int PST_SETTING_MAX = 25;  // characters of TQ_PST kept
constexpr int VERIFY_SKIP_PAUSE_CS = 30;

constexpr const char* TEXT_NO_FILE = "File does not exist. Cannot continue";
constexpr const char* TEXT_DIRECTORY = "(that is a directory, not a personality file)";
constexpr const char* TEXT_UNREADABLE = "Cannot read the personality file. Cannot continue";
constexpr const char* TEXT_SHORT = "Personality file is too short. Cannot continue";
constexpr const char* TEXT_LONG = "Personality file is too long. Cannot continue";
constexpr const char* TEXT_TEXT_ERRORS = "The personality text has errors. Cannot continue";
constexpr const char* TEXT_BUILD_OPTIONS = "Building option data";
constexpr const char* TEXT_BUILD_CHANNELS = "Building channel data";
constexpr const char* TEXT_BUILD_NAMES = "Building name data";
constexpr const char* TEXT_WRITING = "Writing personality to radio";
constexpr const char* TEXT_VERIFYING = "Verifying write";
constexpr const char* TEXT_VERIFY_FAILED = "Verify Failed";
constexpr const char* TEXT_READING = "Reading radio personality.";

PersonalityFile personality_buffer;
PersonalitySource personality_source;  // which form the file was, and a text's findings
RadioImage image_buffer;
RadioImage readback_buffer;
char pst_setting[PST_SETTING_MAX + 1];
KeepEnd run_end = KEEP_UNCHANGED;  // what the radio holds, for the history

void status(const char* text) { message_box(MSG_ATTRIBUTE, text, MSG_STANDBY, nullptr); }

// Shows a question about overwriting the radio and reads one key: 1 for
// 'Y' or 'y', 0 for any other key.
int overwrite_confirmed(const char* question, const char* detail) {
  message_box(MSG_ATTRIBUTE, question, MSG_CHOICE, detail);
  int key = key_read();
  return key == 'Y' || key == 'y';
}

// A type and range in few words: "RXN System 150-174".
std::string briefly_named(int type, int range) {
  std::string type_name = radio_model_name(type, "type ?");
  type_name = type_name.substr(0, type_name.find(" ("));
  std::string range_name = range >= 0 && range < FREQ_RANGE_COUNT ? FREQ_RANGES[range].text : "?";
  for (size_t at; (at = range_name.find(' ')) != std::string::npos;) range_name.erase(at, 1);
  return type_name + " " + range_name;
}

// The second line of the question about another type or range, in the
// width of a message box: "radio RXN System 150-174, file LOM Scan 136-160".
std::string question_detail() {
  const uint8_t type_range = image_buffer.bytes[IMAGE_TYPE_RANGE];
  return "radio " + briefly_named(image_radio_type(type_range), type_range & 0x0F) + ", file " +
         briefly_named(int(personality_byte(personality_buffer, PF_RADIO_TYPE)),
                       personality_range(personality_buffer));
}

// The radio check on the prepared image. Returns 1 to go on; 0 with the
// reason in `why` to stop.
int radio_check(const char** why) {
  switch (build_radio_check(image_buffer, personality_buffer)) {
    case BUILD_RADIO_NO_TRACKING:
      message_box(MSG_ATTRIBUTE, BUILD_TEXT_NO_TRACKING, MSG_WAIT, nullptr);
      *why = "the radio has no tracking data";
      return 0;
    case BUILD_RADIO_OTHER_TYPE:
      *why = "the radio is of another type";
      return overwrite_confirmed(BUILD_TEXT_OTHER_TYPE, question_detail().c_str());
    case BUILD_RADIO_OTHER_RANGE:
      *why = "the radio is on another frequency range";
      return overwrite_confirmed(BUILD_TEXT_OTHER_RANGE, question_detail().c_str());
    default: return 1;
  }
}

// How far the radio was changed, for the outcome line of an interrupted run.
enum { PHASE_UNTOUCHED, PHASE_WRITING, PHASE_WRITTEN };
volatile sig_atomic_t write_phase = PHASE_UNTOUCHED;

// Clean-up entry: the outcome line when a signal ends the program.
void say_interrupted(void*) {
  if (cleanup_signal() == 0) return;
  const char* text =
      write_phase == PHASE_UNTOUCHED ? "radwrite: interrupted; nothing written\n"
      : write_phase == PHASE_WRITING
          ? "radwrite: interrupted while writing; the radio's memory is incomplete: write the file again\n"
          : "radwrite: interrupted after the write; the radio was not verified\n";
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Loads the personality, a binary file or its text form, read-only. Returns
// 1 when all 14060 bytes were read or the text imported; 0 after its error
// box, with the outcome line in `outcome`.
int load_personality(const char* path, char* outcome, size_t size) {
  struct stat info;
  const bool exists = stat(path, &info) == 0;
  const bool directory = exists && S_ISDIR(info.st_mode);
  if (!exists || directory) {
    message_box(MSG_ATTRIBUTE, TEXT_NO_FILE, MSG_WAIT, directory ? TEXT_DIRECTORY : nullptr);
    if (directory)
      std::snprintf(outcome, size, "%s is a directory, not a personality file; nothing written",
                    path);
    else
      std::snprintf(outcome, size, "%s does not exist; nothing written", path);
    return 0;
  }
  if (!personality_source_load(path, personality_buffer, personality_source)) {
    if (personality_source.is_text) {
      char line2[64];
      std::snprintf(line2, sizeof line2, "%d error(s), listed when the screen closes",
                    personality_source.result.errors);
      message_box(MSG_ATTRIBUTE, TEXT_TEXT_ERRORS, MSG_WAIT, line2);
      std::snprintf(outcome, size, "%d error(s) in the personality text; nothing written",
                    personality_source.result.errors);
      return 0;
    }
    const char* reason = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    message_box(MSG_ATTRIBUTE, TEXT_UNREADABLE, MSG_WAIT, reason);
    std::snprintf(outcome, size, "cannot read %s: %s; nothing written", path, reason);
    return 0;
  }
  const long got = personality_source.bytes_read;
  if (!personality_source.is_text && got < PERS_SIZE) {
    char line2[64];
    std::snprintf(line2, sizeof line2, "%ld of %d bytes", got, PERS_SIZE);
    message_box(MSG_ATTRIBUTE, TEXT_SHORT, MSG_WAIT, line2);
    std::snprintf(outcome, size, "%s holds %ld of %d bytes; nothing written", path, got, PERS_SIZE);
    return 0;
  }
  // Bytes after the 14060 are no part of a personality: a file of two
  // joined, or another kind of file, is not written into a radio.
  if (!personality_source.is_text && personality_source.size > PERS_SIZE) {
    char line2[64];
    std::snprintf(line2, sizeof line2, "%ld bytes, not %d", personality_source.size, PERS_SIZE);
    message_box(MSG_ATTRIBUTE, TEXT_LONG, MSG_WAIT, line2);
    std::snprintf(outcome, size,
                  "%s holds %ld bytes: those after the %d of a personality file are not one; "
                  "nothing written",
                  path, personality_source.size, PERS_SIZE);
    return 0;
  }
  return 1;
}

// The findings of a personality text, as compilers print them, once the
// screen is closed.
void print_text_messages(const char* path) {
  for (const TextMessage& m : personality_source.result.messages)
    std::fprintf(stderr, "%s\n", text_message_line(path, m).c_str());
}

// The command that puts back what the radio held before this write: its
// backup through this cable, ready to copy into a shell.
std::string restore_command(const KeepRun& run) {
  const char* backup = run.record.saved.path;
  if (backup[0] == '\0') return "no backup taken: write the file again";
  return "restore with radwrite -p " + cli_shell_word(run.record.row.port) + " --image " +
         cli_shell_word(backup);
}

// Everything from the open port to "G9"; the port is open on entry and is
// closed by the caller. Returns the outcome (a CliStatus) with its line in
// `outcome`.
int program_radio(CommPort& port, BuildContext& ctx, char* outcome, size_t size) {
  // First the radio's whole memory is read and kept; a restore then asks
  // before an image that does not fit the radio.
  ProgressBox reading = progress_box(TEXT_READING);
  int answered = 0;
  if (!keep_before_write(port, progress_box_show, &reading, outcome, size, &answered))
    return answered ? CLI_EXIT_REFUSED : CLI_EXIT_NO_ANSWER;
  const bool restore = keep.image_path != nullptr;
  if (restore && !keep_restore_confirmed(image_buffer.bytes, outcome, size))
    return CLI_EXIT_REFUSED;

  // A restore writes its image as it is: the prepared bytes are not used.
  uint8_t* prepared = restore ? readback_buffer.bytes : image_buffer.bytes;
  const TransferResult prepare = transfer_prepare(prepared, port);
  if (prepare.status <= 0) {
    if (!prepare.answered) {
      std::snprintf(outcome, size, "no answer from the radio; nothing written");
      return CLI_EXIT_NO_ANSWER;
    }
    std::snprintf(
        outcome, size, "%s",
        prepare.check.corrupt
            ? "the radio's type and tracking data read differently each time (the line corrupts "
              "data); nothing written"
            : "the radio's type and tracking data could not be read; nothing written");
    return CLI_EXIT_INTERRUPTED;
  }

  // The type and tracking data read twice alike must be as the whole memory
  // read moments before: a line that garbles a place of each "G4" reply
  // alike gives two reads that agree and are wrong.
  const OperationRecord& kept = keep.record;
  if (!restore && kept.have_before &&
      (image_buffer.bytes[IMAGE_TYPE_RANGE] != kept.before[IMAGE_TYPE_RANGE] ||
       std::memcmp(image_buffer.bytes + IMAGE_TRACKING, kept.before + IMAGE_TRACKING,
                   IMAGE_TRACKING_SIZE) != 0)) {
    std::snprintf(outcome, size,
                  "the radio's type and tracking data read alike twice, and not as its whole "
                  "memory read just before (the line garbles them); nothing written");
    link_end(port);
    return CLI_EXIT_INTERRUPTED;
  }

  const char* why = nullptr;
  if (!restore && !radio_check(&why)) {
    std::snprintf(outcome, size, "refused: %s; nothing written", why);
    link_end(port);
    return CLI_EXIT_REFUSED;
  }

  if (!restore) {
    status(TEXT_BUILD_OPTIONS);
    build_option_data(personality_buffer, image_buffer, pst_setting[0] != 0);
    status(TEXT_BUILD_CHANNELS);
    build_channel_data(personality_buffer, image_buffer, ctx);
    status(TEXT_BUILD_NAMES);
    build_name_data(personality_buffer, image_buffer);
  }

  status(TEXT_WRITING);
  write_phase = PHASE_WRITING;
  run_end = KEEP_PARTLY;
  ProgressBox progress = progress_box(TEXT_WRITING);
  link_set_progress(port, progress_box_show, &progress);
  const TransferResult written = link_write_image(image_buffer.bytes, port);
  link_set_progress(port, nullptr, nullptr);
  if (written.status <= 0) {
    std::snprintf(
        outcome, size,
        "partly written: the line stopped taking frames after frame %d of %d; the radio's "
        "memory is incomplete: write the file again",
        written.frames_sent, IMAGE_SIZE / LINK_WRITE_BLOCK);
    link_end(port);
    return CLI_EXIT_INTERRUPTED;
  }

  write_phase = PHASE_WRITTEN;
  int result = CLI_EXIT_OK;
  if (skip_verify) {
    run_end = KEEP_UNVERIFIED;
    comm_delay(VERIFY_SKIP_PAUSE_CS);
    std::snprintf(outcome, size, "written to the radio; verify skipped (zantq.ovr)");
    result = CLI_EXIT_UNVERIFIED;
  } else {
    status(TEXT_VERIFYING);
    progress = progress_box(TEXT_VERIFYING);
    link_set_progress(port, progress_box_show, &progress);
    const TransferResult verify =
        link_verify_image(image_buffer.bytes, readback_buffer.bytes, IMAGE_SIZE, port);
    link_set_progress(port, nullptr, nullptr);
    const int same = verify.status;
    run_end = same == 1 ? KEEP_VERIFIED : same == 0 ? KEEP_DIFFERS : KEEP_UNREAD;
    if (same == 1) {
      std::snprintf(outcome, size, "written to the radio and verified");
    } else if (!verify.stopped && verify.check.silent) {
      // No answer at all to the read-back: the radio may have stopped at any
      // frame, a device (a USB adapter's buffer) takes them all either way.
      message_box(MSG_ATTRIBUTE, TEXT_VERIFY_FAILED, MSG_WAIT, nullptr);
      run_end = KEEP_MAYBE_PARTLY;
      const std::string restore_with = restore_command(keep);
      std::snprintf(outcome, size,
                    "may be partly written: the radio stopped answering after the frames were "
                    "sent; %s",
                    restore_with.c_str());
      result = CLI_EXIT_INTERRUPTED;
    } else {
      message_box(MSG_ATTRIBUTE, TEXT_VERIFY_FAILED, MSG_WAIT, nullptr);
      const bool tracking_changed =
          same == 0 && std::memcmp(readback_buffer.bytes + IMAGE_TRACKING,
                                   image_buffer.bytes + IMAGE_TRACKING, IMAGE_TRACKING_SIZE) != 0;
      std::snprintf(
          outcome, size, "%s; %s",
          same != 0          ? (verify.check.corrupt
                                    ? "written, not verified: the read-back differed each time (the line "
                                      "corrupts data)"
                                    : "written, not verified: the read-back failed (the radio stopped "
                                      "answering, or the line garbled a character)")
          : tracking_changed ? "verify failed: the radio's tracking data reads back changed"
                             : "verify failed: the radio's memory does not read back as written",
          restore_command(keep).c_str());
      // A difference proved by the read-back, or a write left unproved.
      result = same == 0 ? CLI_EXIT_VERIFY : CLI_EXIT_UNREAD;
    }
  }
  link_end(port);
  return result;
}

const char USAGE[] =
    "usage: radwrite [-p DEVICE] [--status] [--backup-dir DIR | --no-backup] personality-file\n"
    "       radwrite [-p DEVICE] [--status] [--backup-dir DIR] --image BACKUP.img [--force]\n"
    "       radwrite --list-ports\n"
    "Writes the personality file (or its text, see radtext) into the radio on\n"
    "the programming cable and reads it back to verify it.\n"
    "  -p, --port DEVICE  the cable's serial device (over TQ_COMn and zantq.ovr)\n"
    "      --backup-dir DIR  keep the radio's memory before the write in DIR\n"
    "      --no-backup    no copy of the radio before the write (not advised)\n"
    "      --image FILE   restore a backup: write its 6144 bytes as they are\n"
    "      --force        with --image in line mode: write an image of another radio\n"
    "      --status       exit status by outcome: 0 written and verified,\n"
    "                     3 refused, 4 no answer, 5 verify failed, 6 write broke\n"
    "                     off, 7 file, 8 port, 9 written, verify skipped,\n"
    "                     10 written, read-back failed\n"
    "      --list-ports   list the serial devices and whether you may open them\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "The radio is on COM1 unless zantq.ovr says otherwise; TQ_COMn names the\n"
    "device of COM n; TQ_PST set programs the other key map of 4-key radios.\n"
    "Without --status the exit status is 1 in every case (2 for usage).\n";

bool detailed_status = false;
bool keeping = false;                         // the backup and history record has begun
char keep_warning[BACKUP_MESSAGE_SIZE] = "";  // about the backup settings

// The findings of a personality text and the outcome line on standard
// error, after the screen has gone, and the exit status: the outcome's own
// with --status, else 1.
int finish(int result, const char* path, const char* line, const char* history_outcome = nullptr) {
  screen_end();
  print_text_messages(path);
  if (const char* warning = settings_warning())
    std::fprintf(stderr, "radwrite: warning: %s\n", warning);
  if (keep_warning[0] != 0) std::fprintf(stderr, "radwrite: %s\n", keep_warning);
  if (keeping)
    keep_finish(run_end, image_buffer.bytes, history_outcome != nullptr ? history_outcome : line);
  std::fprintf(stderr, "radwrite: %s\n", line);
  return detailed_status ? result : EXIT_STATUS;
}

}  // namespace

int main(int argc, char** argv) {
  // Each write's history row keeps what it changed, field by field.
  record_keep_changes(compare_memory_changes);
  CliRadioLine line;
  int ended = cli_radio_command_line(argc, argv, "radwrite", USAGE, CLI_RADIO_FILE_OPTIONAL,
                                     CLI_RADIO_BACKUP | CLI_RADIO_RESTORE, &line);
  if (ended >= 0) return ended;
  keep.options = BackupOptions{line.backup.folder, line.backup.none ? 1 : 0};
  keep.image_path = line.image;
  keep.force = line.force ? 1 : 0;
  if (keep.image_path == nullptr && line.file == nullptr)
    return cli_usage_error("radwrite", USAGE, "no personality-file given");
  if (keep.image_path != nullptr && line.file != nullptr) {
    char beside[PATH_MAX + 64];
    std::snprintf(beside, sizeof beside, "--image takes the place of the personality file (%s)",
                  line.file);
    return cli_usage_error("radwrite", USAGE, beside);
  }
  if (line.device != nullptr && !comm_set_device(line.device))
    return cli_usage_error("radwrite", USAGE, "the device path is too long");
  detailed_status = line.status;
  const char* path = keep.image_path != nullptr ? keep.image_path : line.file;

  pst_setting[0] = 0;
  if (const char* pst = env_lookup("TQ_PST"))
    std::snprintf(pst_setting, sizeof pst_setting, "%s", pst);

  // A terminal that cannot show the screen (smaller than 80x24, unusable)
  // has had its line on standard error; the messages follow as lines.
  screen_start();
  link_set_notice(message_notice, nullptr);
  // Stopped by a signal, the outcome line still follows the restored screen.
  cleanup_add(say_interrupted, nullptr);

  char outcome[512];
  std::memset(&image_buffer, 0, sizeof image_buffer);
  personality_clear(personality_buffer);
  if (keep.image_path != nullptr ? !keep_load_image(image_buffer.bytes, outcome, sizeof outcome)
                                 : !load_personality(path, outcome, sizeof outcome))
    return finish(CLI_EXIT_FILE, path, outcome);

  BuildContext ctx;
  build_context_init(ctx);
  if (keep.image_path == nullptr && !build_check_personality(personality_buffer, ctx)) {
    message_box(MSG_ATTRIBUTE, ctx.message, MSG_WAIT, "Cannot continue");
    std::snprintf(outcome, sizeof outcome, "refused: %s; nothing written", ctx.message);
    return finish(CLI_EXIT_FILE, path, outcome);
  }
  // What the radio would not give back as written: warnings at their
  // places, listed with the text's own when the screen closes.
  if (keep.image_path == nullptr) {
    std::vector<ReadbackNote> notes;
    readback_check(personality_buffer, pst_setting[0] != 0, notes);
    for (const TextMessage& m : readback_messages(notes, personality_source.result, 0))
      personality_source.result.messages.push_back(m);
  }

  char directory[SETTINGS_DIRECTORY_SIZE];
  if (!settings_program_directory(directory, sizeof directory)) directory[0] = 0;
  settings_load(directory);
  const int port_number = com_port;
  char device[COMM_PATH_SIZE];
  comm_device_path(port_number, device);
  keep_begin(directory, device, path, keep_warning, sizeof keep_warning);

  CommPort* port = comm_open(port_number);
  if (port == nullptr) {
    std::snprintf(outcome, sizeof outcome, "cannot open COM%d (%s); nothing written", port_number,
                  device);
    return finish(CLI_EXIT_PORT, path, outcome);
  }
  keeping = true;
  int result = program_radio(*port, ctx, outcome, sizeof outcome);
  comm_close(*port);
  char outcome_line[PATH_MAX + 600];
  std::snprintf(outcome_line, sizeof outcome_line, "%s: %s", path, outcome);
  return finish(result, path, outcome_line, outcome);
}
