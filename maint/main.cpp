// radmaint: the service program. It takes no options; only its own path is
// used, to find the settings file beside it.
#include <cstdio>
#include <unistd.h>

#include "maint/maint.h"
#include "platform/cleanup.h"
#include "platform/term.h"

int main(int, char** argv) {
  // The menu and the service screens are full-screen forms: without a
  // terminal there is nothing to show them on, and the radio is left alone.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "radmaint: needs a terminal (standard input and output)\n");
    return 2;
  }
  cleanup_signals_install();
  term_select(TERM_CURSES);
  return maint_run(argv[0]);
}
