// radmaint: the service program. Besides -p/--port, --list-ports, --help,
// --version and the backup options (--backup-dir DIR, --no-backup) it takes
// nothing; its own path finds the settings file.
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "backup/record.h"
#include "compare/compare.h"
#include "backup/backup.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "platform/cleanup.h"
#include "platform/cli.h"
#include "platform/term.h"
#include "screen/help.h"

namespace {

// Clean-up's last word: a signal that ends a service write.
void say_interrupted(void*) {
  const char* line = maint_keep_interrupted();
  if (cleanup_signal() == 0 || line == nullptr) return;
  ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
  (void)ignored;
}

const char USAGE[] =
    "usage: radmaint [-p DEVICE] [--backup-dir DIR | --no-backup]\n"
    "       radmaint --list-ports\n"
    "The service program for authorised service personnel: reconfigures\n"
    "channel levels, calibrates, programs tracking data, sets radio type and\n"
    "band. Needs a terminal of 80 x 24 or more.\n"
    "  -p, --port DEVICE  the cable's serial device (over TQ_COMn and zantq.ovr)\n"
    "      --list-ports   list the serial devices and whether you may open them\n"
    "      --backup-dir DIR  keep the radio's memory before each write in DIR\n"
    "      --no-backup    no copy of the radio before a write (not advised)\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n";

}  // namespace

int main(int argc, char** argv) {
  // Each write's history row keeps what it changed, field by field.
  record_keep_changes(compare_memory_changes);
  CliRadioLine line;
  const int ended = cli_radio_command_line(argc, argv, "radmaint", USAGE, CLI_RADIO_NONE,
                                           CLI_RADIO_BACKUP, &line);
  if (ended >= 0) return ended;
  maint_backup_options = BackupOptions{line.backup.folder, line.backup.none ? 1 : 0};
  if (!maint_set_device(line.device))
    return cli_usage_error("radmaint", USAGE, "the device path is too long");

  // The menu and the service screens are full-screen forms: without a
  // terminal there is nothing to show them on, and the radio is left alone.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "radmaint: needs a terminal (standard input and output)\n");
    return CLI_EXIT_USAGE;
  }
  cleanup_signals_install();
  // A signal during a service write says what the radio may hold, after
  // the terminal is restored.
  cleanup_final(say_interrupted, nullptr);
  term_select(TERM_CURSES);
  // A terminal smaller than 80x24 is asked to grow to 80x25 first.
  term_small_policy(TERM_SMALL_RESIZE);
  // The settings file lies beside the running executable, wherever the
  // program was started from; the typed path only when that is unknown.
  static char executable[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length > 0) executable[length] = '\0';
  const int status = maint_run(length > 0 ? executable : argv[0]);
  // What could not be said on the screen follows it.
  if (maint_keep_history_error()[0] != '\0')
    std::fprintf(stderr, "radmaint: not added to the service history: %s\n",
                 maint_keep_history_error());
  if (const char* warning = settings_warning())
    std::fprintf(stderr, "radmaint: warning: %s\n", warning);
  if (const char* missed = help_missed())
    std::fprintf(stderr, "radmaint: help was not available: there is no %s\n", missed);
  return status;
}
