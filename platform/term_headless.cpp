// The headless backend: an in-memory screen and a list of fed keys.
#include <string.h>

#include "platform/term.h"
#include "platform/term_backend.h"

namespace {

// Keeps a screen, a cursor and a key queue in one static state, so a program can run without a
// terminal. The term_headless_ functions act from outside: they feed keys, draw text and read back
// what was shown. The headless_ functions act for the program: they present whole images, take
// keys and count bells. State is set up on first use through ensure_ready, or anew by
// term_headless_reset. A reset also clears both hooks, so hooks are installed after it.
constexpr int HEADLESS_KEYS = 4096;

struct HeadlessState {
  // Two bytes a cell, row by row: the character, then its attribute. Row 0, column 3 is at bytes 6
  // and 7.
  uint8_t cells[TERM_IMAGE_BYTES];
  int cursor_row;
  int cursor_column;
  int cursor_shape;
  int mode;
  // Does not wrap: key_count and key_next only move forward until a reset, so the size limits all
  // keys fed between two resets, read or not.
  int keys[HEADLESS_KEYS];
  int key_count;
  int key_next;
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
  return row >= 0 && row < TERM_ROWS && column >= 0 && column < TERM_COLUMNS;
}

}  // namespace

void term_headless_reset(void) {
  for (int i = 0; i < TERM_CELLS; i++) {
    state.cells[2 * i] = ' ';
    state.cells[2 * i + 1] = 0x07;
  }
  state.cursor_row = 0;
  state.cursor_column = 0;
  state.cursor_shape = 0x0707;
  state.mode = 3;
  // The old keys stay in the array, but with both indexes at 0 none of them can be read again.
  state.key_count = 0;
  state.key_next = 0;
  state.missed = 0;
  state.bells = 0;
  state.presents = 0;
  state_ready = true;
  read_hook = nullptr;
  read_hook_context = nullptr;
  present_hook = nullptr;
  present_hook_context = nullptr;
}

void term_headless_set_mode(int mode) {
  ensure_ready();
  // Anything other than 7 becomes 3.
  state.mode = (mode == 7) ? 7 : 3;
}

int term_headless_feed(const int* keys, int count) {
  ensure_ready();
  int added = 0;
  // Stops when the queue is full: with 4094 keys held, feeding 10 adds 2 and returns 2.
  for (int i = 0; i < count && state.key_count < HEADLESS_KEYS; i++) {
    state.keys[state.key_count++] = keys[i];
    added++;
  }
  return added;
}

int term_headless_feed_text(const char* text) {
  int added = 0;
  for (; text != nullptr && *text != 0; text++) {
    // Goes through uint8_t so that a byte above 0x7F gives a key of 128 to 255, not a negative
    // number where char is signed.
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
  // Text is cut at the right edge and does not wrap. A start outside the screen writes nothing,
  // even if later characters would fall inside.
  for (; text != nullptr && *text != 0 && inside(row, column); text++, column++) {
    int at = 2 * (row * TERM_COLUMNS + column);
    state.cells[at] = static_cast<uint8_t>(*text);
    state.cells[at + 1] = static_cast<uint8_t>(attribute);
  }
}

int term_headless_char(int row, int column) {
  ensure_ready();
  if (!inside(row, column)) return -1;
  return state.cells[2 * (row * TERM_COLUMNS + column)];
}

int term_headless_attr(int row, int column) {
  ensure_ready();
  if (!inside(row, column)) return -1;
  return state.cells[2 * (row * TERM_COLUMNS + column) + 1];
}

char* term_headless_text(int row, int column, int length, char* out) {
  ensure_ready();
  int n = 0;
  for (; n < length && inside(row, column + n); n++)
    out[n] = static_cast<char>(state.cells[2 * (row * TERM_COLUMNS + column + n)]);
  // A stop at the edge leaves n below length; out needs length + 1 bytes for the full case.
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
  memcpy(cells, state.cells, TERM_IMAGE_BYTES);
  *cursor_row = state.cursor_row;
  *cursor_column = state.cursor_column;
  *cursor_shape = state.cursor_shape;
}

int headless_video_mode(void) {
  ensure_ready();
  return state.mode;
}

void headless_present(const uint8_t* cells, int cursor_row, int cursor_column) {
  ensure_ready();
  memcpy(state.cells, cells, TERM_IMAGE_BYTES);
  state.cursor_row = cursor_row;
  state.cursor_column = cursor_column;
  state.presents++;
  // Called last, so the hook sees the new image, cursor and count.
  if (present_hook != nullptr) present_hook(present_hook_context);
}

void headless_cursor_shape(int shape) {
  ensure_ready();
  state.cursor_shape = shape;
}

int headless_read_key(void) {
  ensure_ready();
  // Runs before the queue is looked at, so the hook can feed the very key this read returns.
  if (read_hook != nullptr) read_hook(read_hook_context);
  if (state.key_next < state.key_count) return state.keys[state.key_next++];
  // The first read past the end passes 0, the next 1, and so on.
  return term_ended_key(state.missed++);
}

void headless_bell(void) {
  ensure_ready();
  state.bells++;
}
