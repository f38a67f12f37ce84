// radmaint: the service program. Its own path is used to find the settings
// file beside it; its only options are those of the backups (--backup-dir
// DIR, --no-backup).
#include <climits>
#include <cstdio>
#include <unistd.h>

#include "backup/backup.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "platform/cleanup.h"
#include "platform/term.h"

int main(int argc, char** argv) {
  char message[128];
  if (!backup_take_options(&argc, argv, &maint_backup_options, message, sizeof message)) {
    std::fprintf(stderr, "radmaint: %s\n", message);
    return 2;
  }
  // The menu and the service screens are full-screen forms: without a
  // terminal there is nothing to show them on, and the radio is left alone.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "radmaint: needs a terminal (standard input and output)\n");
    return 2;
  }
  cleanup_signals_install();
  term_select(TERM_CURSES);
  // The settings file lies beside the running executable, wherever the
  // program was started from; the typed path only when that is unknown.
  static char executable[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  int status;
  if (length > 0) {
    executable[length] = '\0';
    status = maint_run(executable);
  } else {
    status = maint_run(argv[0]);
  }
  if (maint_keep_history_error()[0] != '\0')
    std::fprintf(stderr, "radmaint: not kept in the service history: %s\n", maint_keep_history_error());
  return status;
}
