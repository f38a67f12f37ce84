// The curses backend (being written): refuses to start for now.
#include <stdio.h>

#include "platform/term_backend.h"

int curses_open(void) {
  fprintf(stderr, "The full-screen terminal is not available yet.\n");
  return 0;
}
void curses_close(void) {}
int curses_video_mode(void) { return 3; }
void curses_present(const uint8_t*, int, int) {}
void curses_cursor_shape(int) {}
int curses_read_key(void) { return 0x1B; }
void curses_bell(void) {}
