// radread personality-file: reads the radio's whole memory over the serial
// link, converts it into a personality file and stores it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/record.h"
#include "data/image.h"
#include "data/personality.h"
#include "data/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "platform/cleanup.h"
#include "platform/clock.h"
#include "platform/term.h"
#include "reader/convert.h"
#include "platform/store.h"
#include "screen/keys.h"
#include "screen/message.h"

namespace {

constexpr const char* OVERWRITE_PROMPT = "File exists. Press 'Y' to overwrite, 'N' to quit.";
constexpr const char* READING_TEXT = "Reading radio personality.";
constexpr int PROGRESS_CELLS = 30;
constexpr int PROGRESS_PERIOD_CS = 25;  // at most four redraws a second

// Exit statuses.
constexpr int EXIT_DONE = 0;    // file stored, or the user kept the old one
constexpr int EXIT_FAILED = 1;  // no radio, a failed read, or the store failed
constexpr int EXIT_USAGE = 2;

RadioImage image_buffer;
PersonalityFile personality_buffer;

struct Progress {
  int received;       // bytes of the memory reported so far
  int shown_percent;  // percentage last drawn, -1 before the first
  int64_t shown_at;   // when, in hundredths
};

// Shows how far the read is on the stand-by box's free row, whenever the
// percentage changes but at most four times a second (and at the end).
// Nothing in line mode: there each box is a line of its own.
void show_progress(int done, int expected, void* context) {
  Progress& progress = *static_cast<Progress*>(context);
  progress.received = done;
  if (term_backend() == TERM_LINE || !term_is_open() || expected <= 0) return;
  const int percent = static_cast<int>(static_cast<long>(done) * 100 / expected);
  const int64_t now = clock_hundredths();
  if (percent == progress.shown_percent) return;
  if (done != expected && progress.shown_percent >= 0 &&
      now - progress.shown_at < PROGRESS_PERIOD_CS)
    return;
  progress.shown_percent = percent;
  progress.shown_at = now;
  const int cells = static_cast<int>(static_cast<long>(done) * PROGRESS_CELLS / expected);
  char bar[PROGRESS_CELLS + 8];
  int n = 0;
  for (int i = 0; i < PROGRESS_CELLS; ++i) bar[n++] = i < cells ? '\xDB' : '\xB0';
  std::snprintf(bar + n, sizeof bar - n, " %3d%%", percent);
  message_box(MSG_ATTRIBUTE, READING_TEXT, MSG_STANDBY, bar);
}

void show_status(const char* status, void*) {
  message_box(MSG_ATTRIBUTE, status, MSG_STANDBY, nullptr);
}

// Asks before an existing file is replaced: 1 on "Y" or "y", 0 on "N" or
// "n"; other keys are ignored.
int overwrite_confirmed() {
  message_box(MSG_ATTRIBUTE, OVERWRITE_PROMPT, MSG_CHOICE, nullptr);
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

// Set once the new file is in place.
volatile sig_atomic_t file_stored = 0;

// Clean-up entry: the outcome line when a signal ends the program.
void say_interrupted(void*) {
  if (cleanup_signal() == 0) return;
  const char* text = file_stored ? "radread: interrupted after the file was stored\n"
                                 : "radread: interrupted; no file written, an old one is kept\n";
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// The backup of what was read and the history row of the run.
BackupOptions backup_options = {nullptr, 0};
OperationRecord read_record;

// Starts the record once the settings are known.
void keep_begin(const char* directory, const char* device, const char* path) {
  BackupPlace place;
  backup_place(backup_options, directory, &place);
  if (place.warning[0] != '\0') std::fprintf(stderr, "radread: %s\n", place.warning);
  record_begin(&read_record, place, "radread", "read", device, path);
}

// Adds the history row (after the screen has closed), and says where the
// image is kept or why it is not.
void keep_finish(const char* outcome) {
  if (read_record.saved.path[0] != '\0')
    std::fprintf(stderr, "radread: the radio's memory is kept in %s\n", read_record.saved.path);
  else if (read_record.saved.message[0] != '\0')
    std::fprintf(stderr, "radread: %s\n", read_record.saved.message);
  std::string message;
  if (!record_finish(&read_record, read_record.have_before ? read_record.before : nullptr, outcome,
                     "unchanged (read only)", &message))
    std::fprintf(stderr, "radread: not kept in the service history: %s\n", message.c_str());
}

// The outcome line, after the history row.
void finish(const char* outcome) {
  keep_finish(outcome);
  std::fprintf(stderr, "radread: %s\n", outcome);
}

void usage(FILE* out) {
  std::fprintf(out,
               "usage: radread personality-file\n"
               "Reads the radio on the programming cable and stores its personality\n"
               "in personality-file (the radio is on COM1 unless zantq.ovr beside the\n"
               "program says otherwise; TQ_COMn names the device of COM n).\n"
               "The memory read is kept as a backup with the service history.\n"
               "  --backup-dir DIR  keep it in DIR (default $XDG_DATA_HOME/zantq/backups)\n"
               "  --no-backup       keep no copy (the history still gets its row)\n");
}

}  // namespace

int main(int argc, char** argv) {
  char option_error[128];
  if (!backup_take_options(&argc, argv, &backup_options, option_error, sizeof option_error)) {
    std::fprintf(stderr, "radread: %s\n", option_error);
    usage(stderr);
    return EXIT_USAGE;
  }
  if (argc < 2 || argv[1][0] == '\0') {
    usage(stderr);
    return EXIT_USAGE;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(stdout);
    return EXIT_DONE;
  }
  const char* path = argv[1];
  // Only a regular file is ever replaced: a device, a FIFO or a directory
  // given by mistake (say the arguments of another program) is left alone,
  // before the radio is touched.
  struct stat target;
  if (stat(path, &target) == 0 && !S_ISREG(target.st_mode)) {
    std::fprintf(stderr, "radread: %s is not a regular file; the radio was not read\n", path);
    return EXIT_FAILED;
  }

  // From the start on, Ctrl-C and hang-ups run the exit clean-up: the
  // terminal and the serial device are restored and a temporary file of the
  // store is removed.
  cleanup_signals_install();

  // A terminal that cannot show the screen (smaller than 80x25, unusable)
  // has had its message on standard error: nothing has been done yet.
  if (!screen_start()) {
    std::fprintf(stderr, "radread: the screen cannot be used; the radio was not read\n");
    return EXIT_FAILED;
  }
  // Stopped by a signal, the outcome line still follows the restored screen.
  cleanup_add(say_interrupted, nullptr);
  std::memset(&image_buffer, 0, sizeof image_buffer);
  std::memset(&personality_buffer, 0, sizeof personality_buffer);

  if (file_exists(path) && !overwrite_confirmed()) {
    screen_end();
    std::fprintf(stderr, "radread: %s kept; the radio was not read\n", path);
    return EXIT_DONE;
  }

  // The settings file lies beside the program; when the running executable
  // cannot be found, beside the path it was started by (or in the current
  // directory).
  char directory[SETTINGS_DIRECTORY_SIZE];
  if (settings_program_directory(directory, sizeof directory) ||
      settings_directory(argv[0], directory, sizeof directory))
    settings_load(directory);
  const int port = com_port;
  const int port_index = port - 1;
  char device[COMM_PATH_SIZE];
  comm_device_path(port, device);
  keep_begin(directory, device, path);

  if (!comm_open(port)) {
    screen_end();
    std::fprintf(stderr, "radread: cannot open COM%d (%s); nothing read\n", port, device);
    return EXIT_FAILED;
  }

  // Nor is the radio read when the file could not be stored afterwards
  // (a loop of links, a folder that cannot be written).
  if (!store_check(path)) {
    const int why = errno;
    comm_close(port);
    screen_end();
    std::fprintf(stderr, "radread: cannot write %s: %s; the radio was not read\n", path, std::strerror(why));
    return EXIT_FAILED;
  }

  Progress progress = {0, -1, 0};
  link_set_progress(show_progress, &progress);
  const int got = transfer_read(image_buffer.bytes, IMAGE_SIZE, LINK_FAMILY_TQ, port_index);
  link_set_progress(nullptr, nullptr);
  if (got <= 0) {
    comm_close(port);
    screen_end();
    finish(!transfer_answered ? "no answer from the radio; no file written"
           : transfer_check.corrupt
               ? "the radio's memory read differently each time (the line corrupts data); no file written"
               : "the read of the radio failed part way; no file written");
    return EXIT_FAILED;
  }
  link_end(port_index);
  // The image read is kept as it came, before anything is made of it; a
  // backup that cannot be saved is reported, and the file is still stored.
  record_backup(&read_record, image_buffer.bytes);

  ConvertContext context;
  convert_image(image_buffer, link_identity.revision_text, personality_buffer, context,
                show_status, nullptr);
  const int stored = store_file(path, personality_bytes(personality_buffer), PERS_SIZE);
  const int store_errno = errno;
  file_stored = stored;

  comm_close(port);
  screen_end();
  char outcome[BACKUP_MESSAGE_SIZE];
  if (!stored) {
    std::snprintf(outcome, sizeof outcome, "cannot write %s: %s; nothing changed", path,
                  std::strerror(store_errno));
    finish(outcome);
    return EXIT_FAILED;
  }
  std::snprintf(outcome, sizeof outcome, "radio read into %s (%d channels)", path, context.channels);
  finish(outcome);
  if (transfer_check.areas.fails) {
    // Two reads agreed: this is what the radio holds, checksums and all.
    char areas[128];
    image_check_text(transfer_check.areas, areas, sizeof areas);
    std::fprintf(stderr, "radread: warning: the radio's own checksums fail in: %s (read twice alike)\n", areas);
  }
  return EXIT_DONE;
}
