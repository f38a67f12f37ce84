#pragma once
// The three terminal backends as term.cpp dispatches to them.
#include <stdint.h>

int curses_open(void);
void curses_close(void);
int curses_video_mode(void);
void curses_present(const uint8_t* cells, int cursor_row, int cursor_column);
void curses_cursor_shape(int shape);
int curses_read_key(void);
void curses_bell(void);

void headless_capture(uint8_t* cells, int* cursor_row, int* cursor_column, int* cursor_shape);
int headless_video_mode(void);
void headless_present(const uint8_t* cells, int cursor_row, int cursor_column);
void headless_cursor_shape(int shape);
int headless_read_key(void);
void headless_bell(void);

int line_read_key(void);
int line_message(const char* line1, const char* line2, const char* prompt);

// Answer to a read after input has ended: 'N', then Esc, in turn; count is
// the number of such reads before this one.
int term_ended_key(int count);

// Code page 437 character as a Unicode code point (0 and FFh as a blank).
extern const uint16_t cp437_unicode[256];
