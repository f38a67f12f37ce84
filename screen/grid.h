// A grid: a table of rows and typed columns seen through a window of the
// screen, the htop-style panel of the screen layer. The grid keeps where the
// view stands (the first row shown, the first scrolling column shown) and
// where the cursor is; the rows themselves belong to the caller, who gives
// their cells through a callback. The first `frozen` columns stay on the
// left while the others scroll sideways; a header row names every column
// with its type mark. A grid scrolls a row at a time (the cursor stays in
// view) or pages a whole page at a time (the page's first row moves by
// the rows shown).
#pragma once

#include <cstddef>

struct Window;

struct GridColumn {
  const char* title;  // header text, cut to the width
  int width;          // cells of the column (at least 1)
  char mark;          // type mark shown before the title ('#' number, '?' flag ...); 0: none
};

struct Grid {
  const GridColumn* columns = nullptr;
  int column_count = 0;
  int frozen = 0;      // columns at the left that never scroll out of view
  int row_count = 0;   // rows of the table
  int rows_shown = 1;  // rows of one page (at least 1)
  int width = 80;      // screen cells the grid may fill
  int gap = 1;         // blank cells between two columns
  int top = 0;         // first row shown
  int left = 0;        // first scrolling column shown (frozen <= left < column_count)
  int row = 0;         // cursor row, 0 to row_count - 1 (0 when there are no rows)
  int column = 0;      // cursor column
};

// Where a shown column stands: its index and its first screen cell from the
// grid's left edge. `width` may be cut at the grid's right edge.
struct GridPlace {
  int column;
  int x;
  int width;
};

enum { GRID_PLACES_MAX = 64 };

// Puts the grid's numbers back inside their bounds after a change of
// row_count, rows_shown, width or the cursor: the cursor inside the table,
// its row and column in view. Every other grid function leaves them so.
void grid_clamp(Grid* grid);

// The columns shown, left to right: the frozen ones, then the scrolling
// ones from `left` while a whole column fits (at least one, cut if need be).
// Returns how many were placed into `places` (at most GRID_PLACES_MAX).
int grid_places(const Grid& grid, GridPlace* places);

// Moves the cursor for a cursor key (KC_UP, KC_DOWN, KC_LEFT, KC_RIGHT,
// KC_HOME: first column, KC_END: last column, KC_PGUP, KC_PGDN: a page of
// rows, KC_TAB/KC_BACKTAB: next/previous column, wrapping to the next or
// previous row) and scrolls so that it stays in view. 1 when the cursor
// moved; 0 at an edge or for another key (nothing changes).
int grid_move(Grid* grid, int key);

// Puts the cursor at (row, column), scrolled into view (clamped).
void grid_go(Grid* grid, int row, int column);

// Page moves of a paged grid: the page's first row moves by rows_shown.
// grid_page_up: 0 when already on the first page; grid_page_down: 0 when
// the last page (of row_count) is shown or `has_row` says the next page's
// first row holds nothing (null: every row holds something). 1 when the
// page moved (the cursor keeps its place on the page).
typedef int (*GridHasRow)(void* context, int row);
int grid_page_up(Grid* grid);
int grid_page_down(Grid* grid, GridHasRow has_row = nullptr, void* context = nullptr);

// The table row shown on screen row `shown` (0 to rows_shown - 1) of the
// page, or -1 when that place lies past the table.
int grid_row_at(const Grid& grid, int shown);

// Gives the text of cell (row, column) into `out` (`size` bytes, NUL-ended)
// and returns its attribute (0: the grid's own).
typedef int (*GridCellText)(void* context, int row, int column, char* out, size_t size);

struct GridLook {
  int header = 0x02;   // attribute of the header row
  int cell = 0x07;     // of a cell
  int frozen = 0x03;   // of a frozen cell
  int cursor = 0x70;   // of the cell under the cursor
  int more = 0x0E;     // of the "<" and ">" that say columns are out of view
};

// Draws the grid into `window` from window row `y`, column `x`: the header
// (a mark and the title of each shown column) on row y, rows_shown table
// rows under it (blank past the table), "<" before the scrolling columns
// when some lie out of view on the left and ">" after them when some lie
// on the right. Each text is cut to its column. Nothing is refreshed.
void grid_draw(Window* window, int y, int x, const Grid& grid, GridCellText cell, void* context,
               const GridLook& look = GridLook{});
