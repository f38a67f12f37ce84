// The grid widget: scrolling that keeps the cursor in view, frozen columns
// that never scroll, page moves, and what it draws on the headless screen.
#include "screen/grid.h"

#include <cstdio>
#include <string>

#include "tests/screen/headless_fixture.h"

namespace {

// Ten columns of width 9 behind two frozen ones (3 and 8 wide): at 40
// cells three scrolling columns fit beside the frozen ones.
constexpr GridColumn COLUMNS[] = {
    {"Ch", 3, '#'}, {"Name", 8, 0}, {"c2", 9, '$'}, {"c3", 9, 0}, {"c4", 9, 0}, {"c5", 9, 0},
    {"c6", 9, 0},   {"c7", 9, 0},   {"c8", 9, 0},   {"c9", 9, 0}, {"c10", 9, 0}, {"c11", 9, 0},
};
constexpr int COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];

Grid make_grid(int rows, int width) {
  Grid g;
  g.columns = COLUMNS;
  g.column_count = COLUMN_COUNT;
  g.frozen = 2;
  g.row_count = rows;
  g.rows_shown = 5;
  g.width = width;
  g.left = 2;
  grid_clamp(&g);
  return g;
}

std::vector<int> shown_columns(const Grid& g) {
  GridPlace places[GRID_PLACES_MAX];
  const int n = grid_places(g, places);
  std::vector<int> out;
  for (int i = 0; i < n; i++) out.push_back(places[i].column);
  return out;
}

TEST(GridTest, FrozenColumnsStayWhileTheOthersScroll) {
  Grid g = make_grid(20, 40);
  // 3+1 + 8+1 frozen = 13; 26 cells left (one kept for ">"): two columns of 9+1.
  EXPECT_EQ(shown_columns(g), (std::vector<int>{0, 1, 2, 3}));
  for (int i = 0; i < 5; i++) grid_move(&g, KC_RIGHT);  // to column 5
  EXPECT_EQ(g.column, 5);
  EXPECT_EQ(shown_columns(g), (std::vector<int>{0, 1, 4, 5}));
  grid_move(&g, KC_END);
  EXPECT_EQ(shown_columns(g), (std::vector<int>{0, 1, 10, 11}));
  // Back onto a frozen column: the scrolled view stays where it was.
  grid_move(&g, KC_HOME);
  EXPECT_EQ(g.column, 0);
  EXPECT_EQ(shown_columns(g), (std::vector<int>{0, 1, 10, 11}));
  grid_move(&g, KC_RIGHT), grid_move(&g, KC_RIGHT);
  EXPECT_EQ(g.column, 2);
  EXPECT_EQ(shown_columns(g), (std::vector<int>{0, 1, 2, 3}));
  // A wide screen shows every column and never scrolls.
  Grid wide = make_grid(20, 132);
  grid_move(&wide, KC_END);
  EXPECT_EQ(shown_columns(wide).size(), size_t(COLUMN_COUNT));
}

TEST(GridTest, CursorMovesKeepItInViewAndStopAtTheEdges) {
  struct Case {
    const char* what;
    int start_row, start_column;
    int key;
    int moved, row, column, top;
  };
  const Case cases[] = {
      {"down inside the page", 0, 0, KC_DOWN, 1, 1, 0, 0},
      {"down off the page scrolls one row", 4, 0, KC_DOWN, 1, 5, 0, 1},
      {"up at the first row", 0, 3, KC_UP, 0, 0, 3, 0},
      {"down at the last row", 19, 0, KC_DOWN, 0, 19, 0, 15},
      {"left at the first column", 2, 0, KC_LEFT, 0, 2, 0, 0},
      {"tab at a row's end wraps", 2, COLUMN_COUNT - 1, KC_TAB, 1, 3, 0, 0},
      {"back-tab at a row's start wraps", 3, 0, KC_BACKTAB, 1, 2, COLUMN_COUNT - 1, 0},
      {"page down a page of rows", 1, 0, KC_PGDN, 1, 6, 0, 5},
      {"page down near the end", 17, 0, KC_PGDN, 1, 19, 0, 15},
      {"another key", 1, 1, 'x', 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    Grid g = make_grid(20, 40);
    grid_go(&g, c.start_row, c.start_column);
    EXPECT_EQ(grid_move(&g, c.key), c.moved) << c.what;
    EXPECT_EQ(g.row, c.row) << c.what;
    EXPECT_EQ(g.column, c.column) << c.what;
    EXPECT_EQ(g.top, c.top) << c.what;
  }
  // An empty table: every move is refused and the cursor stays at 0.
  Grid empty = make_grid(0, 40);
  EXPECT_EQ(grid_move(&empty, KC_DOWN), 0);
  EXPECT_EQ(empty.row, 0);
}

int first_rows(void* context, int row) { return row < *static_cast<int*>(context); }

TEST(GridTest, PagesMoveByWholePagesAndStopAtTheEndOrTheLastFilledRow) {
  Grid g;
  g.row_count = 64;
  g.rows_shown = 8;
  int filled = 20;
  EXPECT_EQ(grid_page_up(&g), 0);
  g.row = 3;
  EXPECT_EQ(grid_page_down(&g, first_rows, &filled), 1);
  EXPECT_EQ(g.top, 8);
  EXPECT_EQ(g.row, 11);  // the cursor keeps its place on the page
  EXPECT_EQ(grid_page_down(&g, first_rows, &filled), 1);
  EXPECT_EQ(g.top, 16);
  EXPECT_EQ(grid_page_down(&g, first_rows, &filled), 0);  // row 24 holds nothing
  EXPECT_EQ(g.top, 16);
  EXPECT_EQ(grid_row_at(g, 0), 16);
  EXPECT_EQ(grid_row_at(g, 8), -1);
  // Full to the last page: pages 1, 9, ..., 57 and no further.
  filled = 64;
  while (grid_page_down(&g, first_rows, &filled)) {
  }
  EXPECT_EQ(g.top, 56);
  EXPECT_EQ(grid_page_up(&g), 1);
  EXPECT_EQ(g.top, 48);
}

int cell_text(void*, int row, int column, char* out, size_t size) {
  std::snprintf(out, size, "r%dc%d", row, column);
  return 0;
}

using GridDrawTest = HeadlessScreen;

TEST_F(GridDrawTest, DrawsHeaderMarksRowsAndTheCursor) {
  Window* w = win_new(10, 40, 0, 0);
  ASSERT_NE(w, nullptr);
  Grid g = make_grid(20, 40);
  grid_go(&g, 6, 5);  // scrolled a row and three columns
  grid_draw(w, 0, 0, g, cell_text, nullptr);
  EXPECT_EQ(held(w, 0, 0, 40), "#Ch Name    <c4        c5              >");
  EXPECT_EQ(held(w, 1, 0, 40), "r2c r2c1     r2c4      r2c5             ");
  EXPECT_EQ(held_attr(w, 1, 0), 0x03);  // frozen
  EXPECT_EQ(held_attr(w, 1, 13), 0x07);
  EXPECT_EQ(held_attr(w, 5, 23), 0x70);  // row 6 column 5, the cursor
  EXPECT_EQ(held_attr(w, 5, 13), 0x07);
  // Rows past the table are blank.
  g.row_count = 4;
  grid_clamp(&g);
  grid_draw(w, 0, 0, g, cell_text, nullptr);
  EXPECT_EQ(held(w, 4, 0, 40), std::string(40, ' '));
  win_delete(w);
}

}  // namespace
