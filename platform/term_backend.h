#pragma once
// The three terminal backends as term.cpp dispatches to them. term.cpp
// decides where an image goes on the terminal; a backend draws what it is
// given.
#include <stdint.h>

// Draws rows x columns cells at (top, left) of the terminal, blanks around
// them, the hardware cursor at (cursor_row, cursor_column) of the terminal.
int curses_open(void);
void curses_close(void);
int curses_video_mode(void);
void curses_size(int* rows, int* columns);
void curses_draw(const uint8_t* cells, int rows, int columns, int top, int left, int cursor_row,
                 int cursor_column);
void curses_cursor_shape(int shape);
int curses_read_key(void);
void curses_bell(void);

void headless_capture(uint8_t* cells, int* cursor_row, int* cursor_column, int* cursor_shape);
int headless_video_mode(void);
void headless_size(int* rows, int* columns);
void headless_draw(const uint8_t* cells, int rows, int columns, int top, int left, int cursor_row,
                   int cursor_column);
void headless_cursor_shape(int shape);
int headless_read_key(void);
void headless_bell(void);

int line_read_key(void);
int line_message(const char* line1, const char* line2, const char* prompt);
int line_progress(const char* status, int percent);
void line_progress_end(void);

// A backend whose wait for a key a signal broke off asks this: 1 when that
// was a Ctrl-C to be read as the key 03h (term_interrupt_key).
int term_interrupt_pending(void);

// A backend that found the terminal's size changed calls this: the last
// image is shown again at the new size, then the program's resize hook runs.
void term_resized(void);

// 1 while the terminal is too small for the last image (it shows what size
// it needs instead): keys pressed then are dropped.
int term_too_small(void);

// Answer to a read after input has ended: 'N', then Esc, in turn; count is
// the number of such reads before this one.
int term_ended_key(int count);

// Code page 437 character as a Unicode code point (0 and FFh as a blank).
extern const uint16_t cp437_unicode[256];
