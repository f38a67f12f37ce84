#include "screen/window.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/term.h"

// Zero rows and columns make win_new fall back to TERM_ROWS and TERM_COLUMNS. VIDEO_MODE_UNREAD
// (100) lies above 7, which is how display_start knows that the entry mode has still to be read.
VideoState video_state = {0, 0, 7, 7, VIDEO_MODE_UNREAD, 0, nullptr, nullptr, {}, 0, 0, ""};

namespace {

constexpr int PRINT_BUFFER = 400;
constexpr int PRINT_AT_BUFFER = 160;
constexpr int SCREEN_COLUMNS_MAX = 80;

// saved_screen is filled by term_capture and copied whole to and from the image cells, so the two
// sizes must agree.
static_assert(VIDEO_SAVED_BYTES == TERM_IMAGE_BYTES);

struct ModeEntry {
  int mode;
  const char* description;
};

const ModeEntry MODE_TABLE[] = {
    {3, "IBM PC  25x80  Color monitor mode 3 (color enabled)"},
    {7, "IBM PC  25x80  Monochrome monitor mode 7"},
};

struct BoxPieces {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr BoxPieces BOX_SINGLE = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BoxPieces BOX_DOUBLE = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Cells outside the window are dropped silently, so callers may draw past an edge. In an 80-column
// window, row 2, column 5 starts at byte 2 * (2 * 80 + 5) = 330.
void put_cell(Window* w, int row, int column, int character, int attribute) {
  if (row < 0 || row >= w->rows || column < 0 || column >= w->columns) return;
  uint8_t* cell = w->cells + WIN_CELL_BYTES * (row * w->columns + column);
  cell[0] = static_cast<uint8_t>(character);
  cell[1] = static_cast<uint8_t>(attribute);
}

// In mode 7 an attribute with background bits becomes plain 70h, losing its blink bit too: 9Fh
// gives 70h. 87h has no background bits and stays 87h.
int mono_rule(int attribute) {
  if (video_state.mode == VIDEO_MODE_MONO && (attribute & 0x70) != 0) return 0x70;
  return attribute & 0xFF;
}

// Ends the cursor's line: blanks to its end, next row, column 0; on the last
// row the cursor stays on that row.
int new_line(Window* w) {
  // Clearing comes first because it works on the cursor's present row; it leaves the column at the
  // right edge, so the column is reset last.
  win_clear_to_eol(w);
  if (w->cursor_row + 1 < w->rows) w->cursor_row++;
  w->cursor_column = 0;
  return 1;
}

int add_tab(Window* w) {
  // Distance to the next stop, 1 to 8: column 5 gives 3, and column 8, already on a stop, gives 8.
  int n = 8 - (w->cursor_column % 8);
  if (w->cursor_column + n >= w->columns) {
    // With 80 columns, a tab at column 72 just ends the line and leaves the cursor at column 0 of
    // the new one; there are no blanks left to write.
    bool started_on_stop = (n == 8);
    if (!new_line(w)) return 0;
    if (started_on_stop) return 1;
    // In a window too narrow for the blanks the tab fails, though the line has already been ended;
    // win_add_text stops there.
    if (n >= w->columns) return 0;
  }
  for (int i = 0; i < n; i++) put_cell(w, w->cursor_row, w->cursor_column + i, ' ', w->background);
  w->cursor_column = static_cast<int16_t>(w->cursor_column + n);
  return 1;
}

// Draws a run of pieces on one row from column left: first, count middles,
// last; cells outside the window are skipped.
void box_edge(Window* w, int row, int left, int count, int first, int middle, int last,
              int attribute) {
  int column = left;
  put_cell(w, row, column++, first, attribute);
  for (int i = 0; i < count; i++) put_cell(w, row, column++, middle, attribute);
  put_cell(w, row, column, last, attribute);
}

// Replaces the screen image and the work screen by windows of rows x
// columns, the image keeping what overlaps. 0 when they cannot be made.
int screen_windows(int rows, int columns) {
  Window* image = win_new(rows, columns, 0, 0);
  Window* work = win_new(rows, columns, 0, 0);
  if (image == nullptr || work == nullptr) {
    win_delete(image);
    win_delete(work);
    return 0;
  }
  win_copy(video_state.screen_image, image);
  image->cursor_row = video_state.screen_image->cursor_row;
  image->cursor_column = video_state.screen_image->cursor_column;
  win_delete(video_state.screen_image);
  win_delete(video_state.work_screen);
  video_state.screen_image = image;
  video_state.work_screen = work;
  video_state.rows = static_cast<int16_t>(rows);
  video_state.columns = static_cast<int16_t>(columns);
  return 1;
}

}  // namespace

int display_start(void) {
  video_state.default_attribute = 7;
  video_state.default_background = 7;
  term_spare_row(DISPLAY_SPARE_ROW);
  if (!term_open()) return 0;
  if (video_state.entry_mode > 7) video_state.entry_mode = static_cast<int16_t>(term_video_mode());
  video_state.mode = static_cast<int16_t>(term_video_mode());
  const char* description = "Unknown mode  -  assuming 25x80 momochrome";
  for (const ModeEntry& entry : MODE_TABLE)
    if (entry.mode == video_state.mode) description = entry.description;
  snprintf(video_state.mode_description, sizeof video_state.mode_description, "%s", description);
  video_state.rows = TERM_ROWS;
  video_state.columns = TERM_COLUMNS;

  Window* image = win_new(0, 0, 0, 0);
  if (image == nullptr) {
    term_close();
    video_state.columns = 0;
    return 0;
  }
  int row = 0, column = 0, shape = 0;
  term_capture(video_state.saved_screen, &row, &column, &shape);
  video_state.saved_cursor_position = static_cast<uint16_t>((row << 8) | (column & 0xFF));
  video_state.saved_cursor_shape = static_cast<uint16_t>(shape);
  memcpy(image->cells, video_state.saved_screen, VIDEO_SAVED_BYTES);

  Window* work = win_new(0, 0, 0, 0);
  if (work == nullptr) {
    win_delete(image);
    term_close();
    video_state.columns = 0;
    return 0;
  }
  video_state.screen_image = image;
  video_state.work_screen = work;
  return 1;
}

int display_fit(void) {
  Window* image = video_state.screen_image;
  if (image == nullptr || video_state.work_screen == nullptr) return 0;
  int rows = 0, columns = 0;
  term_size(&rows, &columns);
  if (rows < 1 || columns < 1 || rows > INT16_MAX || columns > INT16_MAX) return 0;
  if (rows == image->rows && columns == image->columns) return 0;
  return screen_windows(rows, columns);
}

int display_end(void) {
  if (video_state.screen_image == nullptr || video_state.work_screen == nullptr) return 0;
  // The saved screen is 80x25: a screen that followed the terminal's size
  // becomes that again.
  if ((video_state.rows != TERM_ROWS || video_state.columns != TERM_COLUMNS) &&
      !screen_windows(TERM_ROWS, TERM_COLUMNS))
    return 0;
  Window* image = video_state.screen_image;
  Window* work = video_state.work_screen;
  memcpy(image->cells, video_state.saved_screen, VIDEO_SAVED_BYTES);
  image->cursor_row = static_cast<int16_t>(video_state.saved_cursor_position >> 8);
  image->cursor_column = static_cast<int16_t>(video_state.saved_cursor_position & 0xFF);
  win_refresh(image);
  term_cursor_shape(video_state.saved_cursor_shape);
  term_close();
  win_delete(work);
  win_delete(image);
  video_state.screen_image = nullptr;
  video_state.work_screen = nullptr;
  return 1;
}

void display_cursor_shape(int shape) { term_cursor_shape(shape); }

Window* win_new(int rows, int columns, int top, int left) {
  int screen_rows = video_state.rows > 0 ? video_state.rows : TERM_ROWS;
  int screen_columns = video_state.columns > 0 ? video_state.columns : TERM_COLUMNS;
  // With 25 screen rows, rows 0 at top 5 gives 20 rows; at top 25 nothing is left and the result
  // is null.
  if (rows < 1) rows = screen_rows - top;
  if (columns < 1) columns = screen_columns - left;
  // The fields are int16_t, so larger values would be cut by the casts below. The limits also keep
  // the byte offsets of put_cell within a 32-bit int. A window may still reach past the screen;
  // win_copy clips it.
  if (rows < 1 || columns < 1 || rows > INT16_MAX || columns > INT16_MAX || top < INT16_MIN ||
      top > INT16_MAX || left < INT16_MIN || left > INT16_MAX)
    return nullptr;
  Window* w = static_cast<Window*>(malloc(sizeof(Window)));
  if (w == nullptr) return nullptr;
  size_t bytes =
      static_cast<size_t>(rows) * static_cast<size_t>(columns) * WIN_CELL_BYTES + WIN_SLACK_BYTES;
  w->cells = static_cast<uint8_t*>(malloc(bytes));
  if (w->cells == nullptr) {
    free(w);
    return nullptr;
  }
  memset(w->cells, 0, bytes);
  w->top = static_cast<int16_t>(top);
  w->left = static_cast<int16_t>(left);
  w->rows = static_cast<int16_t>(rows);
  w->columns = static_cast<int16_t>(columns);
  w->cursor_row = 0;
  w->cursor_column = 0;
  w->created = 1;
  w->shared_buffer = 0;
  w->attribute = video_state.default_attribute;
  w->background = video_state.default_background;
  // Needs the size, cells and background set above.
  win_erase(w);
  return w;
}

Window* win_new_rect(int top, int bottom, int left, int right) {
  // Both edges are included: rows 5 to 9 make 5 rows. A bottom above top gives a size below 1,
  // which win_new stretches to the screen's bottom.
  Window* w = win_new(bottom - top + 1, right - left + 1, top, left);
  if (w != nullptr) {
    w->cursor_row = 0;
    w->cursor_column = 0;
  }
  return w;
}

int win_delete(Window* window) {
  if (window == nullptr) return 1;
  if (!window->shared_buffer) free(window->cells);
  free(window);
  return 1;
}

int win_erase(Window* window) {
  if (window == nullptr) return 0;
  for (int i = 0; i < window->rows * window->columns; i++) {
    window->cells[2 * i] = ' ';
    window->cells[2 * i + 1] = window->background;
  }
  window->cursor_row = 0;
  window->cursor_column = 0;
  return 1;
}

int win_move(Window* window, int row, int column) {
  if (window == nullptr) return 0;
  if (row < 0 || row >= window->rows || column < 0 || column >= window->columns) return 0;
  window->cursor_row = static_cast<int16_t>(row);
  window->cursor_column = static_cast<int16_t>(column);
  return 1;
}

int win_add_char(Window* window, int character) {
  if (window == nullptr) return 0;
  Window* w = window;
  // The column has no upper check because win_clear_to_eol leaves it at the right edge, which is
  // handled further down.
  if (w->cursor_row < 0 || w->cursor_row >= w->rows || w->cursor_column < 0) return 0;
  // Brings a negative char value back to 0-255 before the comparisons.
  character &= 0xFF;
  if (character == '\r') {
    w->cursor_column = 0;
    return 1;
  }
  if (character == '\t') return add_tab(w);
  if (character == '\b') {
    // Backspace does not go back to the previous row; at column 0 it changes nothing and still
    // succeeds.
    if (w->cursor_column > 0) {
      if (w->cursor_column > w->columns) w->cursor_column = w->columns;
      w->cursor_column--;
      put_cell(w, w->cursor_row, w->cursor_column, ' ', w->background);
    }
    return 1;
  }
  // A cursor left past the right edge (win_clear_to_eol) ends its line first.
  if (w->cursor_column >= w->columns) new_line(w);
  // A line feed has no case of its own above, so it is stored as a cell like a printable
  // character.
  put_cell(w, w->cursor_row, w->cursor_column, character, w->attribute);
  w->cursor_column++;
  // Filling the last column ends the line at once, so on the last row the next character
  // overwrites column 0 of that same row.
  if (w->cursor_column >= w->columns) return new_line(w);
  return 1;
}

int win_add_text(Window* window, const char* text) {
  if (window == nullptr || text == nullptr) return 0;
  for (; *text != 0; text++)
    if (!win_add_char(window, static_cast<uint8_t>(*text))) return 0;
  return 1;
}

int win_print(Window* window, const char* format, ...) {
  char buffer[PRINT_BUFFER];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return win_add_text(window, buffer);
}

int win_text_at(Window* window, int attribute, int row, int column, const char* text) {
  if (window == nullptr) return 0;
  win_set_attr(window, attribute);
  win_move(window, row, column);
  int result = win_add_text(window, text);
  window->attribute = 0;
  return result;
}

int win_print_at(Window* window, int attribute, int row, int column, const char* format, ...) {
  char buffer[PRINT_AT_BUFFER];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return win_text_at(window, attribute, row, column, buffer);
}

int win_clear_to_eol(Window* window) {
  if (window == nullptr) return 0;
  // Starts at the cursor itself; a cursor already at the right edge clears nothing.
  for (int column = window->cursor_column; column < window->columns; column++)
    put_cell(window, window->cursor_row, column, ' ', window->background);
  window->cursor_column = window->columns;
  return 1;
}

int win_set_attr(Window* window, int attribute) {
  if (window == nullptr) return 0;
  window->attribute = static_cast<uint8_t>(mono_rule(attribute));
  // A null window also gives 0, so 0 does not tell failure from a stored attribute of 0.
  return window->attribute;
}

int win_copy(const Window* source, Window* target) {
  if (source == nullptr || target == nullptr) return 0;
  // The overlap is worked out in screen coordinates, with exclusive ends. A 10-row window at top
  // 20 copied to a 25-row image gives rows 20 to 25, so 5 rows are copied.
  int row_start = source->top > target->top ? source->top : target->top;
  int row_end = source->top + source->rows < target->top + target->rows
                    ? source->top + source->rows
                    : target->top + target->rows;
  int column_start = source->left > target->left ? source->left : target->left;
  int column_end = source->left + source->columns < target->left + target->columns
                       ? source->left + source->columns
                       : target->left + target->columns;
  if (row_start >= row_end || column_start >= column_end) return 1;
  size_t run = static_cast<size_t>(column_end - column_start) * WIN_CELL_BYTES;
  for (int row = row_start; row < row_end; row++) {
    // Subtracting each window's own top and left turns the screen position into an index in its
    // cells, as the row lengths may differ.
    const uint8_t* from = source->cells + WIN_CELL_BYTES * ((row - source->top) * source->columns +
                                                            (column_start - source->left));
    uint8_t* to = target->cells + WIN_CELL_BYTES * ((row - target->top) * target->columns +
                                                    (column_start - target->left));
    // memmove because source and target may use the same cells.
    memmove(to, from, run);
  }
  return 1;
}

int win_refresh(Window* window) {
  Window* image = video_state.screen_image;
  if (window == nullptr || image == nullptr) return 0;
  if (window != image) win_copy(window, image);
  term_present(image->cells, image->rows, image->columns, window->top + window->cursor_row,
               window->left + window->cursor_column);
  return 1;
}

int win_box(Window* window, int attribute, int style, int top, int bottom, int left, int right) {
  if (window == nullptr) return 0;
  const BoxPieces& p = (style == WIN_BOX_DOUBLE) ? BOX_DOUBLE : BOX_SINGLE;
  // Left 10 and right 20 give 9 pieces between the corners.
  int count = right - left - 1;
  if (count < 0) count = 0;
  box_edge(window, top, left, count, p.top_left, p.horizontal, p.top_right, attribute);
  box_edge(window, bottom, left, count, p.bottom_left, p.horizontal, p.bottom_right, attribute);
  for (int row = top + 1; row <= bottom - 1; row++) {
    put_cell(window, row, left, p.vertical, attribute);
    if (right >= 1 && right <= SCREEN_COLUMNS_MAX)
      put_cell(window, row, right, p.vertical, attribute);
  }
  window->attribute = 0;
  return 1;
}
