/*
 * Routes screen output, keys, messages and progress to one of three backends: curses, headless or
 * plain line mode. The backend is settled by term_select, or on first use by term_backend, and
 * stays fixed while the terminal is open. Each presented image is copied into shared state and
 * drawn from there, so that a resize can draw it again without the caller. Curses draws only
 * between term_open and term_close; outside them its keys, messages and progress go through the
 * line functions.
 */
#include "platform/term.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "platform/term_backend.h"

namespace {

constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

int chosen = TERM_AUTO;
bool open_now = false;
// A negative value means that no row may be dropped.
int spare_row = -1;
bool whole_window = false;
void (*resize_hook)(void*) = nullptr;
void* resize_context = nullptr;
std::atomic<int>* interrupt_key_flag = nullptr;

// The image last presented, kept to be shown again when the terminal
// changes its size.
struct Image {
  // Two bytes a cell, character then attribute, row after row: rows * columns * 2 bytes in all.
  std::vector<uint8_t> cells;
  int rows = 0;
  int columns = 0;
  int cursor_row = 0;
  int cursor_column = 0;
};
Image last;
bool too_small = false;

// A backend named outright is taken as it is; any other value is decided by the descriptors. Both
// input and output must be terminals for curses, so redirecting either one gives line mode.
int resolve(int backend) {
  if (backend == TERM_CURSES || backend == TERM_HEADLESS || backend == TERM_LINE) return backend;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return TERM_LINE;
  return TERM_CURSES;
}

// Whether a backend that draws is in use.
bool drawing() { return chosen == TERM_HEADLESS || (chosen == TERM_CURSES && open_now); }

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Where an image goes on the terminal when it does not fit whole: without
// its spare row, cut to the terminal (a whole-window image), or in its place
// the size the terminal needs. The cursor in the terminal's rows and columns.
struct View {
  Image shown;
  int top = 0;
  int left = 0;
};

View view_of(const Image& image, int term_rows, int term_columns) {
  View v;
  Image& out = v.shown;
  // Folding drops the spare row to gain one line: an image of 25 rows by 80 columns with a spare
  // row fits a terminal of 24 by 80, but not one of 23 rows or 79 columns.
  const bool fold = !whole_window && spare_row >= 0 && spare_row < image.rows &&
                    image.rows - 1 <= term_rows && image.columns <= term_columns;
  too_small = !whole_window && !fold;
  if (too_small) {
    int need_rows = 0, need_columns = 0;
    term_minimum_size(&need_rows, &need_columns);
    char text[96];
    snprintf(text, sizeof text, "Enlarge the terminal to %d columns by %d rows.", need_columns,
             need_rows);
    out.rows = 1;
    out.columns = clamp(int(strlen(text)), 0, term_columns);
    for (int c = 0; c < out.columns; c++) {
      out.cells.push_back(static_cast<uint8_t>(text[c]));
      out.cells.push_back(BLANK_ATTRIBUTE);
    }
    out.cursor_column = clamp(out.columns, 0, term_columns - 1);
    return v;
  }
  out.rows = clamp(image.rows - (fold ? 1 : 0), 0, term_rows);
  out.columns = clamp(image.columns, 0, term_columns);
  if (fold) v.left = (term_columns - out.columns) / 2;
  out.cells.reserve(size_t(out.rows) * size_t(out.columns) * 2);
  // `row` walks the source and `kept` counts the rows copied; they part once the spare row is
  // skipped.
  for (int row = 0, kept = 0; row < image.rows && kept < out.rows; row++) {
    if (fold && row == spare_row) continue;
    // The step between rows is the full image width even when fewer columns are copied, so a
    // narrow terminal cuts off the right side and the rows stay aligned.
    const uint8_t* from = image.cells.data() + size_t(row) * size_t(image.columns) * 2;
    out.cells.insert(out.cells.end(), from, from + size_t(out.columns) * 2);
    kept++;
  }
  // Rows below the dropped one move up by one, and the cursor with them. A cursor on the spare row
  // keeps its number; if that was the last row, 24 of 0 to 24, the clamp below brings it to 23.
  const int cursor_row =
      fold && image.cursor_row > spare_row ? image.cursor_row - 1 : image.cursor_row;
  out.cursor_row = clamp(cursor_row, 0, out.rows - 1);
  out.cursor_column = v.left + clamp(image.cursor_column, 0, out.columns - 1);
  return v;
}

// Draws rows x columns cells at (top, left), the cursor at (cursor_row,
// cursor_column) of the terminal.
void draw(const uint8_t* cells, int rows, int columns, int top, int left, int cursor_row,
          int cursor_column) {
  if (chosen == TERM_CURSES)
    curses_draw(cells, rows, columns, top, left, cursor_row, cursor_column);
  else
    headless_draw(cells, rows, columns, top, left, cursor_row, cursor_column);
}

void show_last() {
  if (last.rows == 0 || !drawing()) return;
  int rows = 0, columns = 0;
  term_size(&rows, &columns);
  if (last.rows > rows || last.columns > columns) {
    const View v = view_of(last, rows, columns);
    const Image& s = v.shown;
    draw(s.cells.data(), s.rows, s.columns, v.top, v.left, s.cursor_row, s.cursor_column);
    return;
  }
  // The whole image shows: centred, or from the top left corner for a
  // program that draws at the terminal's size.
  too_small = false;
  // An odd remainder leaves the extra line below: 25 rows on a terminal of 30 start at row 2, with
  // three free rows under them.
  const int top = whole_window ? 0 : (rows - last.rows) / 2;
  const int left = whole_window ? 0 : (columns - last.columns) / 2;
  draw(last.cells.data(), last.rows, last.columns, top, left,
       top + clamp(last.cursor_row, 0, last.rows - 1),
       left + clamp(last.cursor_column, 0, last.columns - 1));
}

}  // namespace

// Alternates with the count: 0 gives 'N', 1 gives Esc, 2 gives 'N' again.
int term_ended_key(int count) { return (count % 2 == 0) ? 'N' : 0x1B; }

int term_select(int backend) {
  if (open_now) return chosen;
  chosen = resolve(backend);
  return chosen;
}

int term_backend(void) {
  if (chosen == TERM_AUTO) chosen = resolve(TERM_AUTO);
  return chosen;
}

void term_spare_row(int row) { spare_row = row; }

void term_whole_window(int on) {
  if (!open_now) whole_window = on != 0;
}

void term_minimum_size(int* rows, int* columns) {
  if (whole_window) {
    *rows = 1;
    *columns = 1;
    return;
  }
  *rows = spare_row >= 0 ? TERM_ROWS - 1 : TERM_ROWS;
  *columns = TERM_COLUMNS;
}

// The fixed size stands for line mode and for curses while it is not open.
void term_size(int* rows, int* columns) {
  *rows = TERM_ROWS;
  *columns = TERM_COLUMNS;
  if (term_backend() == TERM_HEADLESS)
    headless_size(rows, columns);
  else if (chosen == TERM_CURSES && open_now)
    curses_size(rows, columns);
}

void term_set_resize_hook(void (*hook)(void* context), void* context) {
  resize_hook = hook;
  resize_context = hook != nullptr ? context : nullptr;
}

// The redraw comes first, so that when an image is on show the hook finds term_too_small already
// settled for the new size.
void term_resized(void) {
  show_last();
  if (resize_hook != nullptr) resize_hook(resize_context);
}

int term_too_small(void) { return too_small ? 1 : 0; }

int term_open(void) {
  if (open_now) return 1;
  int backend = term_backend();
  if (backend == TERM_CURSES && !curses_open()) {
    // The fallback sticks: later calls use line mode, and another term_open succeeds in it without
    // trying curses, unless term_select chooses again.
    chosen = TERM_LINE;
    return 0;
  }
  last = Image();
  too_small = false;
  open_now = true;
  return 1;
}

void term_close(void) {
  // Done before the open check, because line progress is written while curses is closed, when the
  // function would otherwise return early.
  line_progress_end();
  if (!open_now) return;
  if (chosen == TERM_CURSES) curses_close();
  open_now = false;
  last = Image();
  too_small = false;
}

int term_is_open(void) { return open_now ? 1 : 0; }

int term_video_mode(void) {
  switch (term_backend()) {
    case TERM_CURSES: return open_now ? curses_video_mode() : 3;
    case TERM_HEADLESS: return headless_video_mode();
    default: return 3;
  }
}

// `cells` must hold 2 * TERM_CELLS bytes; without the headless backend it is filled with blanks,
// not with the last image.
void term_capture(uint8_t* cells, int* cursor_row, int* cursor_column, int* cursor_shape) {
  if (term_backend() == TERM_HEADLESS) {
    headless_capture(cells, cursor_row, cursor_column, cursor_shape);
    return;
  }
  for (int i = 0; i < TERM_CELLS; i++) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = BLANK_ATTRIBUTE;
  }
  *cursor_row = 0;
  *cursor_column = 0;
  *cursor_shape = 0x0607;
}

void term_present(const uint8_t* cells, int rows, int columns, int cursor_row, int cursor_column) {
  if (term_backend() == TERM_LINE || rows < 1 || columns < 1) return;
  // The copy lets the caller reuse its buffer at once. With curses not yet open the image is
  // stored but not drawn, and term_open then discards it.
  last.cells.assign(cells, cells + size_t(rows) * size_t(columns) * 2);
  last.rows = rows;
  last.columns = columns;
  last.cursor_row = cursor_row;
  last.cursor_column = cursor_column;
  show_last();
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

void term_interrupt_key(std::atomic<int>* flag) { interrupt_key_flag = flag; }

int term_interrupt_pending(void) {
  // Reading and clearing are one atomic step, so a press arriving in between is not lost; several
  // presses before a call count as one.
  return interrupt_key_flag && interrupt_key_flag->exchange(0) != 0;
}

int term_read_key(void) {
  // A Ctrl-C that came while the program was busy.
  if (term_interrupt_pending()) return 0x03;
  switch (term_backend()) {
    case TERM_CURSES:
      if (open_now) return curses_read_key();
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

// When a drawing backend is active nothing is printed and the result is 0, leaving the caller to
// show the message on its own screen.
int term_message(const char* line1, const char* line2, const char* prompt) {
  int backend = term_backend();
  if (backend == TERM_LINE || (backend == TERM_CURSES && !open_now))
    return line_message(line1, line2, prompt);
  return 0;
}

int term_progress(const char* status, int percent) {
  int backend = term_backend();
  if (backend == TERM_LINE || (backend == TERM_CURSES && !open_now))
    return line_progress(status, percent);
  return 0;
}
