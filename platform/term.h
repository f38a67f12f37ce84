#pragma once
// Terminal backends behind the text screen: the screen layer hands over a
// screen image (two bytes a cell: code page 437 character, PC attribute)
// with the cursor, and takes keys back as DOS delivers them. The image is
// the 80x25 screen, or one of the terminal's own size for a program that
// draws at any size (term_whole_window).
//
// How an 80x25 image meets the terminal: on a larger one it is centred; on
// one of 80 columns and 24 rows it is shown without its spare row (see
// term_spare_row), everything else in place; on a smaller one the terminal
// shows what size it needs and keys are dropped until it has grown.
//
// Backends:
//   TERM_CURSES   a real terminal through ncursesw (alternate screen, colours,
//                 function keys); the program's terminal is restored on every
//                 way out.
//   TERM_HEADLESS an in-memory screen of a size a test sets (80x25 unless
//                 told) and a list of fed keys, for tests
//                 (platform/term_headless.h).
//   TERM_LINE     scripts and pipes: nothing is drawn, each message box is
//                 one line on standard error, keys come from standard input.
#include <stdint.h>

#include <atomic>

enum {
  TERM_AUTO = 0,  // line mode when stdin or stdout is not a terminal, else curses
  TERM_CURSES = 1,
  TERM_HEADLESS = 2,
  TERM_LINE = 3,
};

inline constexpr int TERM_ROWS = 25;
inline constexpr int TERM_COLUMNS = 80;
inline constexpr int TERM_CELLS = TERM_ROWS * TERM_COLUMNS;
inline constexpr int TERM_IMAGE_BYTES = TERM_CELLS * 2;  // 4000

// A key read from the backend is a DOS character (1 to 255) or an extended
// key: TERM_SCAN plus its scan code (what DOS delivers after a 0 prefix).
inline constexpr int TERM_SCAN = 0x100;

// Cursor shape as BIOS scan lines: start in the high byte, end in the low
// byte; start bit 5 (2000h) hides the cursor.
inline constexpr int TERM_CURSOR_HIDDEN = 0x2000;

// Chooses the backend for the next term_open (TERM_AUTO resolves at once by
// the rule above). Returns the backend chosen. Must not be called while open.
int term_select(int backend);

// The backend chosen (never TERM_AUTO after term_select or term_open).
int term_backend(void);

// What term_open does with a terminal smaller than the screen needs
// (term_minimum_size).
enum {
  TERM_SMALL_LINE = 0,    // line mode, after one line on standard error saying so
  TERM_SMALL_RESIZE = 1,  // asks the terminal for 80x25 (the xterm window-size
                          // request; the old size comes back at the end) and
                          // fails with a message when it still is too small
};
void term_small_policy(int policy);

// The one row of the 80x25 image that a terminal of 24 rows goes without
// (the rows below it move up one); -1, the default, for none, when the
// screen needs all 25 rows.
void term_spare_row(int row);

// With on = 1 the program draws images of the terminal's own size
// (term_size), and any terminal that can place the cursor will do: an image
// is shown from the top left corner, cut where the terminal is smaller.
// 0 (the default) for the 80x25 screen. Not changed while open.
void term_whole_window(int on);

// The smallest terminal term_open takes: 80 x 25, or 80 x 24 with a spare
// row, or 1 x 1 for a program that draws at the whole window.
void term_minimum_size(int* rows, int* columns);

// The terminal's size now, in rows and columns (the headless backend: the
// size a test gave it; line mode: 25 x 80).
void term_size(int* rows, int* columns);

// Calls hook(context) after the terminal changed its size and the last
// image was shown again at the new size (a program that draws at the
// terminal's size draws anew). A null hook clears it.
void term_set_resize_hook(void (*hook)(void* context), void* context);

// Starts the chosen backend. 1 on success. 0 when it cannot start (no
// terminal, TERM not set, terminal smaller than term_minimum_size, terminal
// set-up failed): a message saying why is on standard error and line mode is
// in use from then on.
int term_open(void);

// Ends the backend: the terminal is as it was before term_open.
void term_close(void);

// 1 between a successful term_open and term_close.
int term_is_open(void);

// Video mode the screen layer runs in: 3 (colour) or 7 (monochrome: the
// terminal has no colours, or NO_COLOR is set).
int term_video_mode(void);

// What the screen shows before the program draws anything: cells of the
// 80x25 screen (TERM_IMAGE_BYTES bytes), cursor position and shape. A real
// terminal's alternate screen starts blank (blanks in attribute 07h).
void term_capture(uint8_t* cells, int* cursor_row, int* cursor_column, int* cursor_shape);

// Shows an image of rows x columns cells with the hardware cursor at
// (cursor_row, cursor_column) of the image, as the first lines of this file
// say. Nothing in line mode.
void term_present(const uint8_t* cells, int rows, int columns, int cursor_row, int cursor_column);

// Sets the hardware cursor shape (BIOS scan lines, see TERM_CURSOR_HIDDEN):
// start 1, end 7 is the block of insert mode, 7-7 the line of overwrite mode.
void term_cursor_shape(int shape);

// Reads one key without echo, blocking (the line backend: one byte of
// standard input, a line feed read as Enter 0Dh; from a terminal the key as
// it is pressed, without Enter). When input has ended (line
// backend: end of file; headless: the fed keys are used up) it answers 'N',
// then Esc (1Bh), and so on in turn, so that every prompt loop ends.
int term_read_key(void);

// From now on a Ctrl-C that set *flag (cleanup_interrupt_flag hands the
// first SIGINT to it) comes back from term_read_key as the key 03h, and
// *flag goes back to 0, so that a full-screen program asks before it drops
// unsaved work. nullptr ends it.
void term_interrupt_key(std::atomic<int>* flag);

// A short tone (nothing in line mode).
void term_bell(void);

// Line mode only: writes a message box as one line on standard error (line
// 1, line 2 when not null, the prompt; control characters shown as '?') and
// returns 1. Other backends return 0 and write nothing.
int term_message(const char* line1, const char* line2, const char* prompt);

// The progress of a long transfer where boxes are lines: on a terminal one
// line that updates in place ("STATUS  42%"), ended at 100% or by the next
// line; on anything else a line at each tenth. Returns 1 when shown so, 0
// when the screen shows boxes.
int term_progress(const char* status, int percent);
