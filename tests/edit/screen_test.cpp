// The editor's screen on the headless backend: what would not read back
// from a radio is marked in its cell and said under the grid while the
// cursor is on it.
#include <gtest/gtest.h>

#include <string>

#include "edit/screen.h"
#include "platform/term_headless.h"
#include "screen/message.h"
#include "text/layout.h"
#include "text/text.h"

namespace {

constexpr int STATUS_ROW = 21;  // the line under the grid on 80 x 25

std::string row_text(int row) {
  char out[128];
  return term_headless_text(row, 0, 80, out);
}

TEST(EditScreenTest, AValueThatWouldNotReadBackIsSaidUnderTheCursor) {
  term_select(TERM_HEADLESS);
  term_headless_reset();
  ASSERT_EQ(screen_start(), 1);
  ASSERT_EQ(edit_screen_open(), 1);
  static EditScreen s;
  PersonalityFile pf;
  PersonalitySource source;
  ASSERT_TRUE(personality_source_load(
      (std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.txt").c_str(), pf, source));
  edit_open(&s.doc, pf);
  s.file = EditFile{"plan.txt", 1};
  edit_screen_init(&s);
  std::string error;
  // 754 is taken (it is in the table) but is the same code word as 076.
  ASSERT_TRUE(edit_set_cell(&s.doc, 1, 2, CK_RX_GUARD, "754", &error)) << error;
  s.message.clear();
  edit_screen_draw(&s);
  grid_go(&s.grid, 1, 5);  // channel 2, rx_guard
  edit_screen_draw(&s);
  EXPECT_NE(row_text(STATUS_ROW).find("from a radio: 754 reads back as 076 (the same code word)"),
            std::string::npos)
      << row_text(STATUS_ROW);
  EXPECT_EQ(term_headless_attr(STATUS_ROW, 1), 0x0E);
  // One row up, a value that reads back: its help instead.
  grid_go(&s.grid, 0, 5);
  edit_screen_draw(&s);
  EXPECT_NE(row_text(STATUS_ROW).find("rx_guard: receive channel guard"), std::string::npos)
      << row_text(STATUS_ROW);
  edit_screen_close();
  screen_end();
}

}  // namespace
