/*
 * Checks the window layer: creating windows, writing text and boxes into them, copying,
 * refreshing, and starting and ending the screen. Output passes through three stages, and the
 * tests look at each: a window's own cells, then video_state.screen_image, then the terminal. held
 * reads the cells of a window or of the image, while shown reads the terminal, which changes on a
 * refresh and not on a write. A cell is two bytes, the character and then its attribute, which is
 * why the tests index cells by twice the position.
 */
#include <string.h>

#include "tests/screen/headless_fixture.h"

namespace {

using WindowTest = HeadlessScreen;

// A size of 0 or less asks for the rest of the screen from the given position. From top 5 and left
// 10 that leaves 25 - 5 = 20 rows and 80 - 10 = 70 columns.
struct NewCase {
  int rows, columns, top, left;
  int want_rows, want_columns;
};

TEST_F(WindowTest, NewWindowSizesAndDefaults) {
  const NewCase cases[] = {
      {0, 0, 0, 0, 25, 80},    // whole screen
      {3, 80, 22, 0, 3, 80},   // rows 22 to 24
      {-1, 0, 5, 10, 20, 70},  // to the bottom and the right edge
      {5, 81, 0, 0, 5, 81},    // wider than the screen is allowed
  };
  for (const NewCase& c : cases) {
    Window* w = win_new(c.rows, c.columns, c.top, c.left);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rows, c.want_rows) << c.rows << "x" << c.columns;
    EXPECT_EQ(w->columns, c.want_columns) << c.rows << "x" << c.columns;
    EXPECT_EQ(w->top, c.top);
    EXPECT_EQ(w->left, c.left);
    EXPECT_EQ(w->cursor_row, 0);
    EXPECT_EQ(w->cursor_column, 0);
    EXPECT_EQ(w->created, 1);
    EXPECT_EQ(w->shared_buffer, 0);
    EXPECT_EQ(w->attribute, 7);
    EXPECT_EQ(w->background, 7);
    // Looking at the last cells shows that the blanks and attribute 7 reach the end of the buffer,
    // not just its start.
    EXPECT_EQ(held(w, w->rows - 1, w->columns - 3, 3), "   ");
    EXPECT_EQ(held_attr(w, w->rows - 1, w->columns - 1), 7);
    win_delete(w);
  }
  // Sizes left for the window below 1: no window.
  EXPECT_EQ(win_new(0, 10, 30, 0), nullptr);
  EXPECT_EQ(win_new(5, 0, 0, 85), nullptr);
  // The arguments are top, bottom, left and right, with both edges included: 21 - 5 + 1 = 17 rows
  // and 77 - 2 + 1 = 76 columns.
  Window* r = win_new_rect(5, 21, 2, 77);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rows, 17);
  EXPECT_EQ(r->columns, 76);
  win_delete(r);
}

TEST_F(WindowTest, AddCharWrapsAndWritesOverLastRow) {
  Window* w = win_new(2, 4, 0, 0);
  w->background = 0x10;
  // Four characters fill row 0 and the fifth wraps, which leaves the cursor behind it at row 1,
  // column 1.
  EXPECT_EQ(win_add_text(w, "abcde"), 1);
  EXPECT_EQ(held(w, 0, 0, 4), "abcd");
  EXPECT_EQ(held(w, 1, 0, 1), "e");
  EXPECT_EQ(w->cursor_row, 1);
  EXPECT_EQ(w->cursor_column, 1);
  // Filling the last row keeps the cursor on it, at column 0.
  EXPECT_EQ(win_add_text(w, "fgh"), 1);
  EXPECT_EQ(w->cursor_row, 1);
  EXPECT_EQ(w->cursor_column, 0);
  // The window does not scroll. After "efgh" has filled the last row, new text starts over on that
  // row, row 0 stays as it was, and the call still reports success.
  EXPECT_EQ(win_add_text(w, "XY"), 1);
  EXPECT_EQ(held(w, 1, 0, 4), "XYgh");
  EXPECT_EQ(held(w, 0, 0, 4), "abcd");
  win_delete(w);
}

// One editing case on a two-row window: the text is fed character by character from start_column
// in row 0.
struct EditCase {
  const char* name;
  int width;
  int start_column;
  const char* text;
  int result;
  int row, column;   // cursor afterwards
  const char* row0;  // row 0 afterwards ('.' stands for untouched cells)
  const char* row1;
};

TEST_F(WindowTest, TabBackspaceAndCarriageReturn) {
  // Tab stops are 8 apart. From column 5 a tab blanks 5 to 7, so z lands on 8 and the cursor on 9.
  // In a window of 6 columns no stop lies ahead: the line is blanked to its end, the cursor goes
  // to the next row and the call returns 0.
  const EditCase cases[] = {
      {"tab at 5 writes 3 blanks", 16, 5, "\tz", 1, 0, 9, ".....   z.......", "................"},
      {"tab from a stop", 16, 0, "\tz", 1, 0, 9, "        z.......", "................"},
      {"tab past the edge ends the line", 8, 5, "\tz", 1, 1, 4, ".....   ", "   z...."},
      {"tab from the last stop", 16, 8, "\tz", 1, 1, 1, "........        ", "z..............."},
      {"tab wider than the window", 6, 2, "\t", 0, 1, 0, "..    ", "......"},
      {"backspace blanks the cell before", 8, 3, "\b", 1, 0, 2, ".. .....", "........"},
      {"backspace at column 0", 8, 0, "\b", 1, 0, 0, "........", "........"},
      {"carriage return", 8, 5, "\rq", 1, 0, 1, "q.......", "........"},
  };
  for (const EditCase& c : cases) {
    Window* w = win_new(2, c.width, 0, 0);
    // Only the character bytes are set to dots, so a blank written by a tab or backspace can be
    // told from a cell nobody touched.
    for (int r = 0; r < 2; r++)
      for (int col = 0; col < c.width; col++) w->cells[2 * (r * c.width + col)] = '.';
    w->cursor_column = static_cast<int16_t>(c.start_column);
    int result = 1;
    // Stops at the first refusal, so result belongs to the character that failed.
    for (const char* p = c.text; *p != 0 && result; p++) result = win_add_char(w, *p);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(w->cursor_row, c.row) << c.name;
    EXPECT_EQ(w->cursor_column, c.column) << c.name;
    EXPECT_EQ(held(w, 0, 0, c.width), std::string(c.row0)) << c.name;
    EXPECT_EQ(held(w, 1, 0, c.width), std::string(c.row1)) << c.name;
    win_delete(w);
  }
}

TEST_F(WindowTest, CursorLeftPastTheEdgeStartsTheNextLine) {
  Window* w = win_new(3, 6, 0, 0);
  win_add_text(w, "ab");
  win_clear_to_eol(w);
  // The cursor now stands one past the last column, 5, where no cell exists. The next character
  // has to wrap before it is stored.
  EXPECT_EQ(w->cursor_column, 6);
  EXPECT_EQ(win_add_char(w, 'c'), 1);
  EXPECT_EQ(held(w, 1, 0, 1), "c");
  // The cell after the last one of the window is never written.
  Window* last = win_new(1, 3, 0, 0);
  // Three cells take bytes 0 to 5, so byte 6 carries a marker that a write without the wrap would
  // destroy.
  last->cells[6] = 0x55;
  win_clear_to_eol(last);
  win_add_char(last, 'z');
  EXPECT_EQ(last->cells[6], 0x55);
  // With no further row to wrap to, the character goes to column 0 of the same row.
  EXPECT_EQ(held(last, 0, 0, 1), "z");
  win_delete(last);
  win_delete(w);
}

TEST_F(WindowTest, MoveOutsideKeepsCursorAndPrintAtWritesThere) {
  Window* w = win_new(4, 10, 0, 0);
  ASSERT_EQ(win_move(w, 1, 2), 1);
  // One step outside on each side: valid rows are 0 to 3 and valid columns 0 to 9.
  const int bad[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 10}};
  for (const auto& b : bad) {
    EXPECT_EQ(win_move(w, b[0], b[1]), 0);
    EXPECT_EQ(w->cursor_row, 1);
    EXPECT_EQ(w->cursor_column, 2);
  }
  // Position 9, 9 is refused as in win_move, but the text is printed all the same, at the cursor
  // left at 1, 2. A return of 1 thus does not prove that the position was good.
  EXPECT_EQ(win_print_at(w, 0x1E, 9, 9, "%d%%", 42), 1);
  EXPECT_EQ(held(w, 1, 2, 3), "42%");
  EXPECT_EQ(held_attr(w, 1, 2), 0x1E);
  // Printing with an attribute leaves the window's attribute at 0 instead of restoring the old
  // one, so code that relies on it must set it again.
  EXPECT_EQ(w->attribute, 0);
  // Plain text keeps its % signs.
  win_text_at(w, 0x07, 2, 0, "%s%d");
  EXPECT_EQ(held(w, 2, 0, 4), "%s%d");
  win_delete(w);
}

TEST_F(WindowTest, PrintCutsLongResultsToItsBuffer) {
  Window* w = win_new(0, 0, 0, 0);
  char long_text[600];
  memset(long_text, 'x', sizeof long_text - 1);
  long_text[sizeof long_text - 1] = 0;
  // The text is 599 characters long, well beyond the 399 that are kept.
  win_print(w, "%s", long_text);
  // 399 characters: four rows of 80 and 79 on the fifth.
  EXPECT_EQ(w->cursor_row, 4);
  EXPECT_EQ(w->cursor_column, 79);
  win_print_at(w, 7, 10, 0, "%s", long_text);
  // win_print_at cuts earlier than win_print: from row 10, 80 characters fill the row and 79 more
  // end on row 11, so 159 are kept.
  EXPECT_EQ(w->cursor_row, 11);
  EXPECT_EQ(w->cursor_column, 79);
  win_delete(w);
}

TEST_F(WindowTest, BoxPiecesAndRightEdgeZero) {
  Window* w = win_new(4, 10, 0, 0);
  win_set_attr(w, 0x07);
  // After the attribute and the style come top, bottom, left and right, relative to the window and
  // with both edges included.
  EXPECT_EQ(win_box(w, 0x4F, 0, 0, 3, 0, 9), 1);
  // The 7 set above is gone: drawing a box leaves the attribute at 0, as win_print_at does.
  EXPECT_EQ(w->attribute, 0);
  const int single_top[] = {0xDA, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xBF};
  for (int c = 0; c < 10; c++) EXPECT_EQ(held_char(w, 0, c), single_top[c]) << c;
  EXPECT_EQ(held_char(w, 3, 0), 0xC0);
  EXPECT_EQ(held_char(w, 3, 9), 0xD9);
  EXPECT_EQ(held_char(w, 1, 0), 0xB3);
  EXPECT_EQ(held_char(w, 2, 9), 0xB3);
  EXPECT_EQ(held_attr(w, 2, 9), 0x4F);
  EXPECT_EQ(held_char(w, 1, 1), ' ');

  // Erasing first keeps pieces of the single frame from being taken for parts of the next box.
  win_erase(w);
  win_box(w, 0x0B, WIN_BOX_DOUBLE, 0, 3, 2, 6);
  EXPECT_EQ(held_char(w, 0, 2), 0xC9);
  EXPECT_EQ(held_char(w, 0, 4), 0xCD);
  EXPECT_EQ(held_char(w, 0, 6), 0xBB);
  EXPECT_EQ(held_char(w, 3, 2), 0xC8);
  EXPECT_EQ(held_char(w, 3, 6), 0xBC);
  EXPECT_EQ(held_char(w, 2, 6), 0xBA);

  // Right edge 0: the edges are the two corners, and no right side.
  win_erase(w);
  win_box(w, 0x02, 0, 0, 3, 0, 0);
  EXPECT_EQ(held_char(w, 0, 0), 0xDA);
  EXPECT_EQ(held_char(w, 0, 1), 0xBF);
  EXPECT_EQ(held_char(w, 1, 0), 0xB3);
  // Just the left side is drawn between the corner rows; the rest of the row must be blank, column
  // 1 included.
  for (int c = 1; c < 10; c++) EXPECT_EQ(held_char(w, 1, c), ' ') << c;
  win_delete(w);
}

TEST_F(WindowTest, BoxLargerThanTheWindowIsClipped) {
  Window* w = win_new(2, 5, 0, 0);
  w->cells[2 * 10] = 0x55;  // first byte past the cells
  win_box(w, 0x07, 0, 0, 6, 0, 40);
  // The right corner would be at column 40, so the window's last column shows plain line and no
  // corner is moved in to fit.
  EXPECT_EQ(held_char(w, 0, 4), 0xC4);
  EXPECT_EQ(held_char(w, 1, 0), 0xB3);
  // Rows 2 to 6 of the box lie outside the window; storing them would run over this marker.
  EXPECT_EQ(w->cells[2 * 10], 0x55);
  win_delete(w);
}

TEST_F(WindowTest, CopyClipsByScreenPosition) {
  Window* wide = win_new(1, 81, 0, 0);
  // Letters that change from column to column reveal a copy shifted by one, which a single
  // repeated character would hide.
  for (int c = 0; c < 81; c++) wide->cells[2 * c] = static_cast<uint8_t>('A' + c % 26);
  win_refresh(wide);
  // 78 is 3 * 26, so the last two screen columns show 'A' and 'B'.
  EXPECT_EQ(shown(0, 78, 2), std::string() + char('A' + 78 % 26) + char('A' + 79 % 26));
  // Column 80 of the window must be dropped; copied as one long run it would turn up at the start
  // of row 1.
  EXPECT_EQ(shown(1, 0, 1), " ");
  // Partly off the top-left: only the part on the screen arrives.
  Window* off = win_new(3, 3, -2, -1);
  win_erase(off);
  // The digits number the cells by row: 123, 456, 789. With the window at row -2 and column -1,
  // screen cell 0, 0 is window row 2, column 1, which is the 8.
  for (int i = 0; i < 9; i++) off->cells[2 * i] = static_cast<uint8_t>('1' + i);
  win_copy(off, video_state.screen_image);
  // "89" comes from this window; the C is what the wide window left in the image at column 2.
  EXPECT_EQ(held(video_state.screen_image, 0, 0, 3), "89C");
  // No overlap: nothing is copied.
  Window* away = win_new(2, 2, 30, 0);
  // Copying nothing counts as success, so a result of 1 does not mean that something was drawn.
  EXPECT_EQ(win_copy(away, video_state.screen_image), 1);
  win_delete(away);
  win_delete(off);
  win_delete(wide);
}

TEST_F(WindowTest, RefreshShowsOnlyAfterRefreshAndPlacesCursor) {
  Window* w = win_new(2, 10, 5, 20);
  win_print_at(w, 0x1F, 1, 3, "hi");
  EXPECT_EQ(shown(6, 23, 2), "  ");
  win_refresh(w);
  EXPECT_EQ(shown(6, 23, 2), "hi");
  EXPECT_EQ(term_headless_attr(6, 23), 0x1F);
  int row = -1, column = -1;
  term_headless_cursor(&row, &column);
  EXPECT_EQ(row, 6);
  // Window position plus cursor: row 5 + 1 = 6, and column 20 + 3 + 2 characters = 25.
  EXPECT_EQ(column, 25);
  // A deleted window stays on the terminal until the next refresh.
  win_delete(w);
  EXPECT_EQ(shown(6, 23, 2), "hi");
}

TEST_F(WindowTest, MonochromeRule) {
  // In monochrome an attribute with any of the bits 70h set becomes 70h, and others stay. 9Eh has
  // 10h set and changes; 8Fh has just the top bit above its low half and is kept.
  const int cases[][3] = {
      // attribute, colour mode, monochrome mode
      {0x4F, 0x4F, 0x70}, {0x30, 0x30, 0x70}, {0x0E, 0x0E, 0x0E},
      {0x8F, 0x8F, 0x8F}, {0x00, 0x00, 0x00}, {0x9E, 0x9E, 0x70},
  };
  for (int mode : {3, 7}) {
    // The fixture's screen is already running, so it has to end before another mode can be
    // started.
    screen_end();
    start(mode);
    Window* w = win_new(2, 10, 0, 0);
    for (const auto& c : cases) {
      int want = mode == 7 ? c[2] : c[1];
      // win_set_attr returns the attribute really put in use, which may differ from the one asked
      // for.
      EXPECT_EQ(win_set_attr(w, c[0]), want) << std::hex << c[0] << " mode " << mode;
      win_print_at(w, c[0], 0, 0, "x");
      EXPECT_EQ(held_attr(w, 0, 0), want) << std::hex << c[0] << " mode " << mode;
    }
    win_delete(w);
  }
  // Confirms that the last round truly ran in mode 7.
  EXPECT_EQ(video_state.mode, 7);
}

TEST_F(WindowTest, EndPutsBackWhatWasShownBefore) {
  // The text must be on the terminal before screen_start, which reads it into the screen image, so
  // the fixture's own start is undone first.
  screen_end();
  term_headless_reset();
  term_headless_put(3, 4, "shell prompt $", 0x07);
  term_headless_put(24, 0, "last line", 0x1E);
  ASSERT_EQ(screen_start(), 1);
  EXPECT_EQ(held(video_state.screen_image, 3, 4, 14), "shell prompt $");
  // Changes the shape so that its return to the overwrite cursor at the end can be seen.
  display_cursor_shape(DISPLAY_CURSOR_INSERT);
  Window* w = win_new(0, 0, 0, 0);
  win_print(w, "covered");
  win_refresh(w);
  win_delete(w);
  EXPECT_EQ(shown(0, 0, 7), "covered");
  ASSERT_EQ(screen_end(), 1);
  EXPECT_EQ(shown(3, 4, 14), "shell prompt $");
  EXPECT_EQ(shown(0, 0, 7), "       ");
  EXPECT_EQ(term_headless_attr(24, 0), 0x1E);
  int row = -1, column = -1;
  term_headless_cursor(&row, &column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(term_headless_cursor_shape(), DISPLAY_CURSOR_OVERWRITE);
  EXPECT_EQ(video_state.screen_image, nullptr);
  // screen_end has already ended the display, so ending it once more is refused.
  EXPECT_EQ(display_end(), 0);
}

TEST_F(WindowTest, NullWindowsAreRefused) {
  EXPECT_EQ(win_add_char(nullptr, 'a'), 0);
  EXPECT_EQ(win_print_at(nullptr, 7, 0, 0, "x"), 0);
  EXPECT_EQ(win_copy(nullptr, video_state.screen_image), 0);
  EXPECT_EQ(win_refresh(nullptr), 0);
  // Deleting null succeeds while the other calls refuse it, so cleanup code needs no test for a
  // window that was not made.
  EXPECT_EQ(win_delete(nullptr), 1);
}

}  // namespace
