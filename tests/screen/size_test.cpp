// The 80x25 screen on terminals of other sizes, and a screen that follows
// the terminal's own size, on the headless backend.
#include <string>

#include "tests/screen/headless_fixture.h"

namespace {

class TerminalSize : public HeadlessScreen {
 protected:
  void TearDown() override {
    HeadlessScreen::TearDown();
    term_whole_window(0);
    term_set_resize_hook(nullptr, nullptr);
  }

  // Starts the screen on a terminal of rows x columns.
  void start_at(int rows, int columns) {
    screen_end();
    term_headless_reset();
    term_headless_resize(rows, columns);
    ASSERT_EQ(screen_start(), 1);
  }

  // Every row of the screen says which it is ("row 7"); the cursor at (12, 40).
  static void draw_numbered_rows() {
    Window* w = win_new(0, 0, 0, 0);
    for (int row = 0; row < TERM_ROWS; row++)
      win_text_at(w, 0x07, row, 0, ("row " + std::to_string(row)).c_str());
    win_move(w, 12, 40);
    win_refresh(w);
    win_delete(w);
  }

  static std::pair<int, int> cursor() {
    int row = -1, column = -1;
    term_headless_cursor(&row, &column);
    return {row, column};
  }
};

TEST_F(TerminalSize, EachRowLandsWhereTheSizeSays) {
  constexpr const char* ENLARGE = "Enlarge the terminal to 80 columns by 24 rows.";
  struct Case {
    int rows, columns;
    int top, left;  // where screen row 0 lands; -1: the terminal is too small
    bool without_row_4;
  } cases[] = {
      {25, 80, 0, 0, false}, {24, 80, 0, 0, true},   {43, 132, 9, 26, false},
      {24, 90, 0, 5, true},  {23, 80, -1, 0, false}, {30, 79, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    start_at(c.rows, c.columns);
    draw_numbered_rows();
    if (c.top < 0) {
      EXPECT_EQ(shown(0, 0, 46), ENLARGE);
      EXPECT_EQ(shown(1, 0, 6), "      ");
      continue;
    }
    for (int row = 0; row < TERM_ROWS; row++) {
      const std::string name = "row " + std::to_string(row);
      const int at = c.top + row - (c.without_row_4 && row > DISPLAY_SPARE_ROW);
      if (c.without_row_4 && row == DISPLAY_SPARE_ROW)
        EXPECT_NE(shown(at, c.left, 6), name + " ") << "the spare row is left out";
      else
        EXPECT_EQ(shown(at, c.left, int(name.size())), name);
    }
    EXPECT_EQ(cursor(), std::make_pair(c.top + 12 - c.without_row_4, c.left + 40));
  }
}

// A message box waits for its key while the terminal shrinks to 80x24, then
// to 80x23, then grows back: the screen is drawn again at each size.
TEST_F(TerminalSize, AResizeWhileAKeyIsAwaitedRedrawsTheScreen) {
  static const char* const LABELS[SCREEN_KEY_SLOTS] = {" Recon"};
  screen_header(header_window, "maker", "title", "Maintenance", "L0-A");
  key_bar_draw(key_bar_window, LABELS);
  struct Seen {
    std::string key_names, box_line, enlarge, bottom_edge;
  } seen;
  term_headless_set_read_hook(
      [](void* context) {
        Seen& s = *static_cast<Seen*>(context);
        term_headless_resize(24, 80);
        s.key_names = shown(21, 0, 8);
        s.box_line = shown(11, 36, 8);
        term_headless_resize(23, 80);
        s.enlarge = shown(0, 0, 8);
        term_headless_resize(25, 80);
        s.bottom_edge = shown(4, 0, 2);
        term_headless_set_read_hook(nullptr, nullptr);
      },
      &seen);
  const int enter = 0x0D;
  term_headless_feed(&enter, 1);
  message_box(MSG_ATTRIBUTE, "One line", MSG_WAIT, nullptr);
  EXPECT_EQ(seen.key_names, "   F1   ");
  EXPECT_EQ(seen.box_line, "One line");
  EXPECT_EQ(seen.enlarge, "Enlarge ");
  EXPECT_EQ(seen.bottom_edge, "\xC0\xC4");
  EXPECT_EQ(shown(22, 0, 8), "   F1   ");
  EXPECT_EQ(term_headless_keys_left(), 0);
}

// A program that draws at the terminal's size: the screen image takes it,
// follows a resize, and the screen ends as the 80x25 one always does.
TEST_F(TerminalSize, AWholeWindowScreenFollowsTheTerminal) {
  screen_end();
  term_headless_reset();
  term_headless_put(3, 4, "shell", 0x07);
  term_headless_resize(30, 100);
  term_whole_window(1);
  ASSERT_EQ(screen_start(), 1);
  EXPECT_EQ(display_fit(), 1);
  EXPECT_EQ(display_fit(), 0) << "already the terminal's size";
  EXPECT_EQ(video_state.rows, 30);
  EXPECT_EQ(video_state.columns, 100);
  Window* w = win_new(0, 0, 0, 0);
  EXPECT_EQ(w->rows, 30);
  win_text_at(w, 0x07, 29, 90, "corner");
  win_refresh(w);
  win_delete(w);
  EXPECT_EQ(shown(29, 90, 6), "corner");
  message_box(MSG_ATTRIBUTE, "In the middle", MSG_STANDBY, nullptr);
  EXPECT_EQ(shown(2 + 10 + 2, 10 + 10 + 24, 13), "In the middle");

  int resizes = 0;
  term_set_resize_hook([](void* count) { ++*static_cast<int*>(count); }, &resizes);
  term_headless_resize(20, 60);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(shown(0, 0, 60), std::string(60, ' ')) << "the old image, from the top left";
  EXPECT_EQ(display_fit(), 1);
  EXPECT_EQ(video_state.rows, 20);
  ASSERT_EQ(screen_end(), 1);
  EXPECT_EQ(video_state.rows, TERM_ROWS);
  EXPECT_EQ(video_state.columns, TERM_COLUMNS);
}

}  // namespace
