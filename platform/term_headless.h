#pragma once
// The headless backend's side for tests and benchmarks: keys fed in, the
// screen and the cursor read back, counters. A program never calls these;
// term_select(TERM_HEADLESS) makes term_open start this backend.
#include "platform/term.h"

// Empties the screen (blanks in 07h), the key list and the counters; cursor
// (0, 0) in overwrite shape; colour mode 3; 25 x 80; no hooks.
void term_headless_reset(void);

// Gives the headless terminal a new size (at most TERM_HEADLESS_MAX_ROWS x
// TERM_HEADLESS_MAX_COLUMNS; the cells become blanks) and, while the backend
// is open, handles it as a real terminal's resize: the last image shown
// again, then the resize hook.
inline constexpr int TERM_HEADLESS_MAX_ROWS = 100;
inline constexpr int TERM_HEADLESS_MAX_COLUMNS = 250;
void term_headless_resize(int rows, int columns);

// Video mode the headless backend reports (3 or 7).
void term_headless_set_mode(int mode);

// Appends keys (see TERM_SCAN) to the list that term_read_key takes from.
// Returns the number appended (the list holds 4096 keys at most).
int term_headless_feed(const int* keys, int count);

// Appends the characters of a text as keys.
int term_headless_feed_text(const char* text);

// Keys fed and not yet read.
int term_headless_keys_left(void);

// Calls hook(context) at the start of every headless key read, before a key
// is taken (a test can look at the screen while a message box waits). A
// null hook clears it.
void term_headless_set_read_hook(void (*hook)(void* context), void* context);

// Calls hook(context) after every headless present, with the new screen in
// place (a test can see a stand-by box that no key read waits under). A
// null hook clears it.
void term_headless_set_present_hook(void (*hook)(void* context), void* context);

// Reads of term_read_key that found the list used up.
int term_headless_keys_missed(void);

// Writes text into the headless screen directly, as if it had been on the
// screen before the program started (for the start/end tests).
void term_headless_put(int row, int column, const char* text, int attribute);

// Character and attribute shown at a screen cell; -1 outside the screen.
int term_headless_char(int row, int column);
int term_headless_attr(int row, int column);

// Copies length characters of a row from column into out (length + 1 bytes,
// NUL-terminated; cut at the right edge). Returns out.
char* term_headless_text(int row, int column, int length, char* out);

// Cursor position and shape as last presented.
void term_headless_cursor(int* row, int* column);
int term_headless_cursor_shape(void);

// Counters: term_bell calls, term_present calls.
int term_headless_bells(void);
int term_headless_presents(void);
