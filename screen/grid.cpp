/*
 * Works out which part of a table fits on the screen, moves the cursor through it and draws it.
 * All state sits in the caller's Grid. Column arithmetic runs from frozen_width through
 * scroll_room to last_shown, which both the sideways scrolling and grid_places use, so the cursor
 * column is judged by the same rule that draws it. Cursor moves change row, column or top first
 * and then let grid_clamp restore the bounds, while the page moves shift top and row together
 * without it and so need a grid already clamped.
 */
#include "screen/grid.h"

#include <algorithm>
#include <cstring>

#include "screen/keys.h"
#include "screen/window.h"

namespace {

int frozen_of(const Grid& g) { return std::clamp(g.frozen, 0, g.column_count); }

// Cells the frozen columns take, their gaps included.
int frozen_width(const Grid& g) {
  int x = 0;
  // The gap after the last frozen column counts too, so the sum is where the first scrolling
  // column starts: widths 4 and 6 with gap 1 give 12.
  for (int c = 0; c < frozen_of(g); c++) x += g.columns[c].width + g.gap;
  return x;
}

// Cells left for the scrolling columns; the last cell of the grid is kept
// for the ">" that says more lie to the right.
int scroll_room(const Grid& g) { return g.width - 1 - frozen_width(g); }

// The last scrolling column shown when the view starts at `left`.
int last_shown(const Grid& g, int left) {
  int room = scroll_room(g);
  int c = left;
  for (; c < g.column_count; c++) {
    // The width is tested before the gap is taken off, because the last column needs no gap after
    // it. With room 20 and gap 1, widths 9 and 10 both fit; with room 19 only the first does.
    room -= g.columns[c].width;
    if (room < 0) break;
    room -= g.gap;
  }
  // A column wider than the whole room still counts as shown, so the view is never without a
  // scrolling column.
  return std::max(left, c - 1);
}

// Scrolls sideways so that the cursor column is in view.
void column_into_view(Grid* g) {
  const int frozen = frozen_of(*g);
  // Frozen columns are in view wherever the scrolling part stands, so left stays put.
  if (g->column < frozen) return;
  if (g->column < g->left) g->left = g->column;
  while (g->left < g->column && last_shown(*g, g->left) < g->column) g->left++;
}

void row_into_view(Grid* g) {
  if (g->row < g->top) g->top = g->row;
  // Scrolls just far enough to make the cursor row the last one shown: row 25 with 10 rows shown
  // gives top 16.
  if (g->row >= g->top + g->rows_shown) g->top = g->row - g->rows_shown + 1;
}

// Pads short text with blanks up to the width, so it also wipes what stood there; an empty text
// clears the cells. At most 255 cells are written.
void put_cut(Window* window, int attribute, int y, int x, const char* text, int width) {
  char cell[256];
  const int n = std::min<int>(width, sizeof cell - 1);
  std::memset(cell, ' ', static_cast<size_t>(n));
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(n));
  std::memcpy(cell, text, length);
  cell[n] = '\0';
  win_text_at(window, attribute, y, x, cell);
}

}  // namespace

void grid_clamp(Grid* g) {
  // The sizes are corrected first because the bounds of row, column and top are computed from
  // them.
  g->rows_shown = std::max(1, g->rows_shown);
  g->row_count = std::max(0, g->row_count);
  g->row = std::clamp(g->row, 0, std::max(0, g->row_count - 1));
  g->column = std::clamp(g->column, 0, std::max(0, g->column_count - 1));
  g->top = std::clamp(g->top, 0, std::max(0, g->row_count - 1));
  row_into_view(g);
  const int frozen = frozen_of(*g);
  // When every column is frozen the lower bound drops to the last column, which keeps it from
  // exceeding the upper one. With 3 columns all frozen, left becomes 2, below frozen, and
  // grid_places then places no scrolling columns.
  g->left = std::clamp(g->left, std::min(frozen, std::max(0, g->column_count - 1)),
                       std::max(0, g->column_count - 1));
  column_into_view(g);
}

int grid_places(const Grid& g, GridPlace* places) {
  int n = 0, x = 0;
  const int frozen = frozen_of(g);
  for (int c = 0; c < frozen && n < GRID_PLACES_MAX && x < g.width; c++) {
    places[n++] = GridPlace{c, x, std::min(g.columns[c].width, g.width - x)};
    x += g.columns[c].width + g.gap;
  }
  if (g.left < frozen || g.left >= g.column_count) return n;
  const int last = last_shown(g, g.left);
  // Stops one cell short of the width, unlike the frozen loop, to keep the last cell for the ">"
  // mark.
  for (int c = g.left; c <= last && n < GRID_PLACES_MAX && x < g.width - 1; c++) {
    places[n++] = GridPlace{c, x, std::min(g.columns[c].width, g.width - 1 - x)};
    x += g.columns[c].width + g.gap;
  }
  return n;
}

int grid_move(Grid* g, int key) {
  const Grid before = *g;
  const int last_row = std::max(0, g->row_count - 1);
  const int last_column = std::max(0, g->column_count - 1);
  if (key == KC_UP) {
    g->row = std::max(0, g->row - 1);
  } else if (key == KC_DOWN) {
    g->row = std::min(last_row, g->row + 1);
  } else if (key == KC_LEFT) {
    g->column = std::max(0, g->column - 1);
  } else if (key == KC_RIGHT) {
    g->column = std::min(last_column, g->column + 1);
  } else if (key == KC_HOME) {
    g->column = 0;
  } else if (key == KC_END) {
    g->column = last_column;
  } else if (key == KC_PGUP) {
    g->row = std::max(0, g->row - g->rows_shown);
    // The view moves along with the row, so the cursor keeps its place on the page unless the top
    // of the table is reached.
    g->top = std::max(0, g->top - g->rows_shown);
  } else if (key == KC_PGDN) {
    g->row = std::min(last_row, g->row + g->rows_shown);
    // Stops at the last full page: with 25 rows, 10 shown and top 10, top becomes 15, not 20.
    g->top = std::max(0, std::min(g->top + g->rows_shown, g->row_count - g->rows_shown));
  } else if (key == KC_TAB) {
    // At the last column of the last row neither branch applies and the cursor stays; Shift-Tab
    // does the same at the first cell.
    if (g->column < last_column)
      g->column++;
    else if (g->row < last_row)
      g->row++, g->column = 0;
  } else if (key == KC_BACKTAB) {
    if (g->column > 0)
      g->column--;
    else if (g->row > 0)
      g->row--, g->column = last_column;
  } else {
    // Leaves before grid_clamp, so an unknown key changes nothing at all.
    return 0;
  }
  grid_clamp(g);
  return g->row != before.row || g->column != before.column || g->top != before.top;
}

void grid_go(Grid* g, int row, int column) {
  g->row = row;
  g->column = column;
  grid_clamp(g);
}

int grid_page_up(Grid* g) {
  if (g->top == 0) return 0;
  const int on_page = g->row - g->top;
  g->top = std::max(0, g->top - g->rows_shown);
  g->row = g->top + on_page;
  return 1;
}

int grid_page_down(Grid* g, GridHasRow has_row, void* context) {
  const int next = g->top + g->rows_shown;
  // The bound is tested before the callback, so has_row is asked only about a row inside the
  // table.
  if (next + g->rows_shown > g->row_count || (has_row && !has_row(context, next))) return 0;
  const int on_page = g->row - g->top;
  g->top = next;
  g->row = next + on_page;
  return 1;
}

int grid_row_at(const Grid& g, int shown) {
  const int row = g.top + shown;
  return shown >= 0 && shown < g.rows_shown && row < g.row_count ? row : -1;
}

void grid_draw(Window* window, int y, int x, const Grid& g, GridCellText cell, void* context,
               const GridLook& look) {
  GridPlace places[GRID_PLACES_MAX];
  const int n = grid_places(g, places);
  // Blanks the header and all rows first, since the cells drawn later cover neither the gaps nor
  // the rows past the table.
  put_cut(window, look.header, y, x, "", g.width);
  for (int r = 0; r < g.rows_shown; r++) put_cut(window, look.cell, y + 1 + r, x, "", g.width);
  const int frozen = frozen_of(g);
  for (int i = 0; i < n; i++) {
    const GridPlace& p = places[i];
    const GridColumn& column = g.columns[p.column];
    char title[128] = "";
    if (column.mark)
      title[0] = column.mark, title[1] = '\0';
    // The limit leaves room for the mark and the closing NUL: 1 + 126 + 1 is 128.
    std::strncat(title, column.title ? column.title : "", sizeof title - 2);
    put_cut(window, look.header, y, x + p.x, title, p.width);
    for (int r = 0; r < g.rows_shown; r++) {
      const int row = grid_row_at(g, r);
      if (row < 0) continue;
      char text[256] = "";
      const int own = cell(context, row, p.column, text, sizeof text);
      int attribute = own ? own : p.column < frozen ? look.frozen : look.cell;
      // Comes last so that the cursor shows even on a cell whose callback gave its own attribute.
      if (row == g.row && p.column == g.column) attribute = look.cursor;
      put_cut(window, attribute, y + 1 + r, x + p.x, text, p.width);
    }
  }
  // "<" in the gap before the scrolling columns, ">" in the grid's last cell.
  if (g.left > frozen && frozen > 0 && g.gap > 0)
    win_text_at(window, look.more, y, x + frozen_width(g) - 1, "<");
  else if (g.left > frozen)
    win_text_at(window, look.more, y, x, "<");
  // The first two tests rule out grids with no scrolling columns, for which last_shown has no
  // meaning.
  if (g.left >= frozen && g.left < g.column_count && last_shown(g, g.left) < g.column_count - 1)
    win_text_at(window, look.more, y, x + g.width - 1, ">");
}
