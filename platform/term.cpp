/*
 * Routes each screen, key and message call to the curses, headless or line backend. Two variables
 * hold the state: the backend chosen and whether it is open. The choice is settled by term_select
 * or by the first call that needs it, and stays until another term_select or a failed curses
 * start. Curses drawing and key reads need a successful term_open first, while the headless calls
 * work without one.
 */
#include "platform/term.h"

#include <unistd.h>

#include "platform/term_backend.h"

namespace {

int chosen = TERM_AUTO;
bool open_now = false;

int resolve(int backend) {
  // Any value other than these three, not just TERM_AUTO, falls through to the terminal test.
  if (backend == TERM_CURSES || backend == TERM_HEADLESS || backend == TERM_LINE) return backend;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return TERM_LINE;
  return TERM_CURSES;
}

}  // namespace

int term_ended_key(int count) { return (count % 2 == 0) ? 'N' : 0x1B; }

int term_select(int backend) {
  // While open the request is ignored, so term_close still ends the backend that was started.
  if (open_now) return chosen;
  chosen = resolve(backend);
  return chosen;
}

int term_backend(void) {
  if (chosen == TERM_AUTO) chosen = resolve(TERM_AUTO);
  return chosen;
}

int term_open(void) {
  if (open_now) return 1;
  int backend = term_backend();
  if (backend == TERM_CURSES && !curses_open()) {
    // open_now stays false, so a second term_open finds line mode chosen and returns 1.
    chosen = TERM_LINE;
    return 0;
  }
  open_now = true;
  return 1;
}

void term_close(void) {
  if (!open_now) return;
  if (chosen == TERM_CURSES) curses_close();
  open_now = false;
}

int term_is_open(void) { return open_now ? 1 : 0; }

int term_video_mode(void) {
  switch (term_backend()) {
    case TERM_CURSES: return open_now ? curses_video_mode() : 3;
    case TERM_HEADLESS: return headless_video_mode();
    default: return 3;
  }
}

void term_capture(uint8_t* cells, int* cursor_row, int* cursor_column, int* cursor_shape) {
  if (term_backend() == TERM_HEADLESS) {
    headless_capture(cells, cursor_row, cursor_column, cursor_shape);
    return;
  }
  for (int i = 0; i < TERM_CELLS; i++) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = 0x07;
  }
  *cursor_row = 0;
  *cursor_column = 0;
  *cursor_shape = 0x0607;
}

void term_present(const uint8_t* cells, int cursor_row, int cursor_column) {
  switch (term_backend()) {
    case TERM_CURSES:
      // Before curses_open has made its window there is nothing to draw in, so the image is
      // dropped.
      if (open_now) curses_present(cells, cursor_row, cursor_column);
      break;
    case TERM_HEADLESS: headless_present(cells, cursor_row, cursor_column); break;
    default: break;
  }
}

void term_cursor_shape(int shape) {
  switch (term_backend()) {
    case TERM_CURSES:
      if (open_now) curses_cursor_shape(shape);
      break;
    case TERM_HEADLESS: headless_cursor_shape(shape); break;
    default: break;
  }
}

int term_read_key(void) {
  switch (term_backend()) {
    case TERM_CURSES:
      if (open_now) return curses_read_key();
      // Curses chosen but not open: keys come from standard input, just as term_message then
      // writes its line.
      return line_read_key();
    case TERM_HEADLESS: return headless_read_key();
    default: return line_read_key();
  }
}

void term_bell(void) {
  switch (term_backend()) {
    case TERM_CURSES:
      if (open_now) curses_bell();
      break;
    case TERM_HEADLESS: headless_bell(); break;
    default: break;
  }
}

int term_message(const char* line1, const char* line2, const char* prompt) {
  int backend = term_backend();
  if (backend == TERM_LINE || (backend == TERM_CURSES && !open_now))
    return line_message(line1, line2, prompt);
  return 0;
}
