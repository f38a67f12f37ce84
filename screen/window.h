#pragma once
// Windows: off-screen rectangles of character/attribute cells (code page 437
// character, then PC attribute: foreground bits 0-3, background bits 4-6,
// blink bit 7). Nothing reaches the terminal until win_refresh copies a
// window into the screen image and presents the whole image. Positions are
// (row, column), 0-based. Results: 1 success, 0 failure (or null).
#include <stdint.h>

struct Window {
  int16_t top;   // screen row of the window's row 0
  int16_t left;  // screen column of the window's column 0
  int16_t rows;
  int16_t columns;
  int16_t cursor_row;     // row of the next character, within the window
  int16_t cursor_column;  // column of the next character
  uint8_t created;        // 1 once created
  uint8_t shared_buffer;  // non-zero: cells are not freed with the window
  uint8_t attribute;      // attribute written with each character
  uint8_t background;     // attribute of the blanks of erase, tab, backspace
  uint8_t* cells;         // rows x columns cells, row after row, 2 bytes each
};

inline constexpr int WIN_CELL_BYTES = 2;
inline constexpr int WIN_SLACK_BYTES = 100;  // allocated past the last cell

inline constexpr int WIN_BOX_DOUBLE = 1;  // win_box style; any other: single

// Video state of the program (one, global).
inline constexpr int VIDEO_MODE_UNREAD = 100;
inline constexpr int VIDEO_MODE_COLOUR = 3;
inline constexpr int VIDEO_MODE_MONO = 7;
inline constexpr int VIDEO_SAVED_BYTES = 4000;
inline constexpr int VIDEO_DESCRIPTION_SIZE = 82;

struct VideoState {
  int16_t rows;                             // 25 after display_start (display_fit: the terminal's)
  int16_t columns;                          // 80 after display_start; 0 before
  uint8_t default_attribute;                // attribute of new windows
  uint8_t default_background;               // background of new windows
  int16_t entry_mode;                       // mode found at start-up (VIDEO_MODE_UNREAD before)
  int16_t mode;                             // mode in use: 3 colour, 7 monochrome
  Window* screen_image;                     // full-screen window mirroring the terminal
  Window* work_screen;                      // full-screen window to save the screen image in
  uint8_t saved_screen[VIDEO_SAVED_BYTES];  // cells shown before start-up
  uint16_t saved_cursor_position;           // row in the high byte, column in the low
  uint16_t saved_cursor_shape;              // start scan line high byte, end low byte
  char mode_description[VIDEO_DESCRIPTION_SIZE];
};

extern VideoState video_state;

// The row of the 80x25 screen that a terminal of 24 rows does without: the
// header's bottom edge. No screen writes text there (the header's texts are
// on rows 0 and 2, every form and box starts below it), so everything else
// stays in view, each row at a fixed place.
inline constexpr int DISPLAY_SPARE_ROW = 4;

// Starts the terminal backend (platform/term.h), fixes 25 rows and 80
// columns, takes the mode (3, or 7 for a monochrome terminal), saves what
// the screen showed and creates the screen image (a copy of it) and the work
// screen. 1 on success; 0 after undoing what was done.
int display_start(void);

// For a program that draws at the terminal's own size (term_whole_window):
// gives the screen image and the work screen the terminal's size now
// (video_state.rows and columns follow), keeping what overlaps. 1 when the
// size changed, so that windows made for the old size are made again; 0 when
// it had not, or the new windows could not be made (the old ones stay).
int display_fit(void);

// Puts the saved screen back, restores the cursor shape and position, ends
// the backend and frees the screen image and the work screen. 1 when both
// windows were freed (0 when display_start had not run).
int display_end(void);

// Sets the hardware cursor shape (BIOS scan lines: start in the high byte,
// end in the low byte). DISPLAY_CURSOR_INSERT and DISPLAY_CURSOR_OVERWRITE
// are the two shapes of the field editor.
inline constexpr int DISPLAY_CURSOR_INSERT = 0x0107;
inline constexpr int DISPLAY_CURSOR_OVERWRITE = 0x0707;
void display_cursor_shape(int shape);

// New window of rows x columns at (top, left); rows below 1 reach the bottom
// of the screen, columns below 1 its right edge. Cursor (0, 0), default
// attribute and background, erased. Null when out of memory.
Window* win_new(int rows, int columns, int top, int left);

// win_new(bottom - top + 1, right - left + 1, top, left).
Window* win_new_rect(int top, int bottom, int left, int right);

// Frees the window (and its cells unless shared). Null is ignored. 1.
int win_delete(Window* window);

// Every cell a blank in the background attribute; cursor (0, 0). 1.
int win_erase(Window* window);

// Moves the cursor: 1; 0 and the cursor stays when (row, column) is outside.
int win_move(Window* window, int row, int column);

// Adds one character at the cursor: CR to column 0, tab to the next multiple
// of 8 (a tab that reaches the right edge ends the line first), backspace
// blanks the cell before the cursor, anything else is written with the
// window attribute. Past the right edge the line ends (cleared to its end);
// on the last row the cursor stays on that row, which is written over.
// 0 when a tab cannot advance or the cursor lies outside the window.
int win_add_char(Window* window, int character);

// Adds the characters of text until its end or a failing add; 1 if all were
// added. The text is not a format.
int win_add_text(Window* window, const char* text);

// printf into a 400-byte buffer (longer results are cut), then win_add_text.
int win_print(Window* window, const char* format, ...) __attribute__((format(printf, 2, 3)));

// printf into a 160-byte buffer (longer results are cut); the attribute is
// set by the monochrome rule; the cursor moves to (row, column), or stays
// when that fails; the text is added; then the attribute becomes 0 (black on
// black until a new one is set). Result of the add.
int win_print_at(Window* window, int attribute, int row, int column, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// win_print_at for plain text: a % in text is shown as it stands.
int win_text_at(Window* window, int attribute, int row, int column, const char* text);

// Blanks from the cursor to the end of its row; cursor column = columns. 1.
int win_clear_to_eol(Window* window);

// Sets the window attribute; in mode 7 an attribute with a background
// colour (mask 70h) becomes 70h. Returns the attribute stored.
int win_set_attr(Window* window, int attribute);

// Copies the cells where the two windows overlap on the screen from source
// into target. Cursors and attributes are untouched. 1 (also when nothing
// overlaps); 0 for a null window.
int win_copy(const Window* source, Window* target);

// Copies the window into the screen image and presents the whole image
// with the hardware cursor at the window's cursor. 1; 0 before
// display_start.
int win_refresh(Window* window);

// Draws a frame inside the window from (top, left) to (bottom, right) in
// attribute (style WIN_BOX_DOUBLE: double lines; else single), clipped to
// the window; the right side only when right lies between 1 and 80. Then
// the window attribute becomes 0. 1.
int win_box(Window* window, int attribute, int style, int top, int bottom, int left, int right);
