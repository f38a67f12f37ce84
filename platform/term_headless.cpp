// The headless backend: an in-memory screen and a list of fed keys.
#include <string.h>

#include <vector>

#include "platform/term_headless.h"
#include "platform/term_backend.h"

namespace {

// Room for keys over the whole time since the last reset: reading moves key_next on but frees no
// slot, so keys already read still count against it.
constexpr int HEADLESS_KEYS = 4096;

struct HeadlessState {
  std::vector<uint8_t> cells;  // rows x columns
  int rows;
  int columns;
  int cursor_row;
  int cursor_column;
  int cursor_shape;
  int mode;
  int keys[HEADLESS_KEYS];
  int key_count;
  int key_next;
  // Reads made after the fed keys ran out. It doubles as the count given to term_ended_key, so the
  // alternation of answers starts anew after a reset.
  int missed;
  int bells;
  int presents;
};

HeadlessState state;
bool state_ready = false;
void (*read_hook)(void*) = nullptr;
void* read_hook_context = nullptr;
void (*present_hook)(void*) = nullptr;
void* present_hook_context = nullptr;

void ensure_ready() {
  if (!state_ready) term_headless_reset();
}

bool inside(int row, int column) {
  return row >= 0 && row < state.rows && column >= 0 && column < state.columns;
}

// Does no range check, so callers test inside() first. Two bytes a cell: at 80 columns, row 1
// column 2 starts at byte 2 * (80 + 2) = 164. The pointer must not be kept across blank(), which
// may move the storage.
uint8_t* cell(int row, int column) {
  return state.cells.data() + 2 * (size_t(row) * size_t(state.columns) + size_t(column));
}

void blank(int rows, int columns) {
  state.rows = rows;
  state.columns = columns;
  state.cells.assign(size_t(rows) * size_t(columns) * 2, ' ');
  // The fill above wrote a blank into both bytes of each cell; the odd ones are attributes and
  // become 07h here.
  for (size_t i = 1; i < state.cells.size(); i += 2) state.cells[i] = 0x07;
}

}  // namespace

void term_headless_reset(void) {
  blank(TERM_ROWS, TERM_COLUMNS);
  state.cursor_row = 0;
  state.cursor_column = 0;
  state.cursor_shape = 0x0707;
  state.mode = 3;
  state.key_count = 0;
  state.key_next = 0;
  state.missed = 0;
  state.bells = 0;
  state.presents = 0;
  // Hooks are dropped along with the screen and keys, so a test installs its hooks after the
  // reset.
  state_ready = true;
  read_hook = nullptr;
  read_hook_context = nullptr;
  present_hook = nullptr;
  present_hook_context = nullptr;
}

void term_headless_resize(int rows, int columns) {
  ensure_ready();
  if (rows < 1 || columns < 1 || rows > TERM_HEADLESS_MAX_ROWS ||
      columns > TERM_HEADLESS_MAX_COLUMNS)
    return;
  blank(rows, columns);
  // The screen is blank at this point; while the backend is open, term_resized has the last image
  // shown again at the new size, as after a real size change.
  if (term_backend() == TERM_HEADLESS && term_is_open()) term_resized();
}

void term_headless_set_mode(int mode) {
  ensure_ready();
  state.mode = (mode == 7) ? 7 : 3;
}

int term_headless_feed(const int* keys, int count) {
  ensure_ready();
  int added = 0;
  // Stops when the list is full, so a result below count tells the caller how many keys were
  // taken.
  for (int i = 0; i < count && state.key_count < HEADLESS_KEYS; i++) {
    state.keys[state.key_count++] = keys[i];
    added++;
  }
  return added;
}

int term_headless_feed_text(const char* text) {
  int added = 0;
  for (; text != nullptr && *text != 0; text++) {
    // Through uint8_t, so that a character above 7Fh becomes a key from 128 to 255 and not a
    // negative number.
    int key = static_cast<uint8_t>(*text);
    if (term_headless_feed(&key, 1) != 1) break;
    added++;
  }
  return added;
}

int term_headless_keys_left(void) {
  ensure_ready();
  return state.key_count - state.key_next;
}

void term_headless_set_present_hook(void (*hook)(void* context), void* context) {
  present_hook = hook;
  present_hook_context = hook != nullptr ? context : nullptr;
}

void term_headless_set_read_hook(void (*hook)(void* context), void* context) {
  read_hook = hook;
  read_hook_context = hook != nullptr ? context : nullptr;
}

int term_headless_keys_missed(void) {
  ensure_ready();
  return state.missed;
}

void term_headless_put(int row, int column, const char* text, int attribute) {
  ensure_ready();
  // Text is cut at the right edge and does not wrap; a start outside the screen writes nothing.
  for (; text != nullptr && *text != 0 && inside(row, column); text++, column++) {
    cell(row, column)[0] = static_cast<uint8_t>(*text);
    cell(row, column)[1] = static_cast<uint8_t>(attribute);
  }
}

int term_headless_char(int row, int column) {
  ensure_ready();
  // -1 cannot be mistaken for a cell, whose bytes are 0 to 255.
  if (!inside(row, column)) return -1;
  return cell(row, column)[0];
}

int term_headless_attr(int row, int column) {
  ensure_ready();
  if (!inside(row, column)) return -1;
  return cell(row, column)[1];
}

// out needs length + 1 bytes. The text ends early at the right edge: 5 characters asked for at
// column 78 of 80 give 2.
char* term_headless_text(int row, int column, int length, char* out) {
  ensure_ready();
  int n = 0;
  for (; n < length && inside(row, column + n); n++)
    out[n] = static_cast<char>(cell(row, column + n)[0]);
  out[n] = 0;
  return out;
}

void term_headless_cursor(int* row, int* column) {
  ensure_ready();
  *row = state.cursor_row;
  *column = state.cursor_column;
}

int term_headless_cursor_shape(void) {
  ensure_ready();
  return state.cursor_shape;
}

int term_headless_bells(void) {
  ensure_ready();
  return state.bells;
}

int term_headless_presents(void) {
  ensure_ready();
  return state.presents;
}

void headless_capture(uint8_t* cells, int* cursor_row, int* cursor_column, int* cursor_shape) {
  ensure_ready();
  // The caller's buffer is always 80x25: a smaller screen is filled up with blanks in 07h, a
  // larger one gives its top left part.
  for (int row = 0; row < TERM_ROWS; row++)
    for (int column = 0; column < TERM_COLUMNS; column++) {
      uint8_t* to = cells + 2 * (row * TERM_COLUMNS + column);
      to[0] = inside(row, column) ? cell(row, column)[0] : ' ';
      to[1] = inside(row, column) ? cell(row, column)[1] : 0x07;
    }
  *cursor_row = state.cursor_row;
  *cursor_column = state.cursor_column;
  *cursor_shape = state.cursor_shape;
}

int headless_video_mode(void) {
  ensure_ready();
  return state.mode;
}

void headless_size(int* rows, int* columns) {
  ensure_ready();
  *rows = state.rows;
  *columns = state.columns;
}

void headless_draw(const uint8_t* cells, int rows, int columns, int top, int left, int cursor_row,
                   int cursor_column) {
  ensure_ready();
  // An image of another size leaves cells around it, which would still show the previous image.
  if (rows != state.rows || columns != state.columns) blank(state.rows, state.columns);
  for (int row = 0; row < rows; row++)
    if (inside(top + row, left) && inside(top + row, left + columns - 1))
      memcpy(cell(top + row, left), cells + 2 * size_t(row) * size_t(columns), size_t(columns) * 2);
  state.cursor_row = cursor_row;
  state.cursor_column = cursor_column;
  state.presents++;
  // Runs last, so the hook finds the new cells, cursor and count in place.
  if (present_hook != nullptr) present_hook(present_hook_context);
}

void headless_cursor_shape(int shape) {
  ensure_ready();
  state.cursor_shape = shape;
}

int headless_read_key(void) {
  ensure_ready();
  // Runs before the list is looked at, so a key the hook feeds can answer this same read.
  if (read_hook != nullptr) read_hook(read_hook_context);
  if (state.key_next < state.key_count) return state.keys[state.key_next++];
  return term_ended_key(state.missed++);
}

void headless_bell(void) {
  ensure_ready();
  state.bells++;
}
