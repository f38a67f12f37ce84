/*
 * Checks message boxes, the screen header, the key bar and the key table against a headless
 * terminal that runs in memory. A test queues keys where it needs them, calls the function and
 * then reads cells, attributes, bells and unread keys back from the terminal. What the terminal
 * shows and what video_state.screen_image holds are separate: a message box reaches the first but
 * is not left in the second, so a later window refresh wipes it. The key tests feed raw terminal
 * keys, read them with key_read and change the translation with key_table_set.
 */
#include <string.h>

#include "tests/screen/headless_fixture.h"

namespace {

using MessageTest = HeadlessScreen;
using KeyTest = HeadlessScreen;

// The odd length shows how centring rounds. Columns 10 to 70 have their middle at 40, and 25 / 2 =
// 12, so the text must start at 40 - 12 = 28.
constexpr char TEXT25[] = "Failed to open the file..";  // 25 characters

// The frame of a box from screen row top to bottom, columns 10 to 70.
void expect_frame(int top, int bottom) {
  // Characters are code page 437 values: DA, BF, C0 and D9 are the corners, C4 and B3 the
  // horizontal and vertical lines.
  EXPECT_EQ(term_headless_char(top, 10), 0xDA);
  EXPECT_EQ(term_headless_char(top, 40), 0xC4);
  EXPECT_EQ(term_headless_char(top, 70), 0xBF);
  EXPECT_EQ(term_headless_char(bottom, 10), 0xC0);
  EXPECT_EQ(term_headless_char(bottom, 70), 0xD9);
  // The corner rows are left out, since column 10 and column 70 hold corners there and not B3.
  for (int row = top + 1; row < bottom; row++) {
    EXPECT_EQ(term_headless_char(row, 10), 0xB3) << row;
    EXPECT_EQ(term_headless_char(row, 70), 0xB3) << row;
  }
  EXPECT_EQ(term_headless_attr(top, 10), 0x4F);
  // No second corner may lie directly below or above, which would mean a box one row off or
  // remains of another one.
  EXPECT_NE(term_headless_char(bottom + 1, 10), 0xC0);
  EXPECT_NE(term_headless_char(top - 1, 10), 0xDA);
}

TEST_F(MessageTest, WaitBoxGeometryPromptBeepAndKey) {
  // 26 counts the terminating zero. If the text is edited to another length, the columns expected
  // below no longer fit.
  static_assert(sizeof TEXT25 == 26);
  // Two keys are queued so that reading one can be told from emptying the queue.
  term_headless_feed_text("xq");
  ASSERT_EQ(message_box(0x0E, TEXT25, MSG_WAIT, nullptr), 1);
  expect_frame(10, 16);
  EXPECT_EQ(shown(12, 28, 25), TEXT25);
  EXPECT_EQ(term_headless_attr(12, 28), 0x0E);
  EXPECT_EQ(shown(12, 27, 1), " ");
  EXPECT_EQ(shown(14, 27, 24), "Press enter to continue.");
  EXPECT_EQ(term_headless_attr(14, 27), 0x0E);
  // Starting from -1, a call that leaves the variables alone cannot pass for a real position.
  int row = -1, column = -1;
  term_headless_cursor(&row, &column);
  EXPECT_EQ(row, 14);
  // The cursor waits right behind the prompt: 24 characters from column 27 end at 50, so it stands
  // at 51.
  EXPECT_EQ(column, 51);
  EXPECT_EQ(term_headless_bells(), 1);
  EXPECT_EQ(term_headless_keys_left(), 1);  // one key read and dropped

  // The screen image is back as before; the terminal keeps the box until
  // the next refresh.
  EXPECT_EQ(held(video_state.screen_image, 12, 28, 6), "      ");
  // The window covers just five cells of row 0, yet its refresh clears the box at rows 10 to 16: a
  // refresh shows the whole screen image, not only the window's own cells.
  Window* w = win_new(1, 5, 0, 0);
  win_refresh(w);
  EXPECT_EQ(shown(12, 28, 6), "      ");
  EXPECT_EQ(term_headless_char(10, 10), ' ');
  win_delete(w);
}

TEST_F(MessageTest, ReadHookSeesTheWaitingBox) {
  struct Seen {
    std::string text;
    int calls = 0;
  } seen;
  // The box stays on the terminal after message_box returns, so looking afterwards could not prove
  // that it was drawn before the wait. The hook looks at the moment the key is read.
  term_headless_set_read_hook(
      [](void* context) {
        Seen* s = static_cast<Seen*>(context);
        s->calls++;
        s->text = shown(12, 30, 20);
      },
      &seen);
  message_box(0x0E, "Cannot page down.", MSG_WAIT, nullptr);
  // Taking the hook away stops the counting, so the second box must leave calls at 1 and the text
  // at that of the first.
  term_headless_set_read_hook(nullptr, nullptr);
  message_box(0x0E, "Again", MSG_WAIT, nullptr);
  EXPECT_EQ(seen.calls, 1);
  // The 17 characters start at 40 - 8 = 32. Reading 20 cells from column 30 therefore gives two
  // blanks, the text and one blank.
  EXPECT_EQ(seen.text, "  Cannot page down. ");
}

TEST_F(MessageTest, SecondLineMakesTheBoxTaller) {
  struct Case {
    const char* line1;
    const char* line2;
    int column;  // screen column of both lines
  };
  // The first line alone sets the column for both. "Short" gives 40 - 5 / 2 = 38, and the longer
  // second line starts at 38 too instead of being centred by itself.
  const Case cases[] = {
      {"Failed to Restore initialized Comm Port.", "   ERROR:  Interrupts still active     ", 20},
      {"Short", "A second, longer line", 38},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(message_box(0x0E, c.line1, MSG_STANDBY, c.line2), 1);
    expect_frame(10, 17);
    EXPECT_EQ(shown(12, c.column, strlen(c.line1)), c.line1);
    EXPECT_EQ(shown(13, c.column, strlen(c.line2)), c.line2);
    // The second line pushes the prompt down from row 14 to row 15 and the bottom edge from 16 to
    // 17; row 14 stays blank as the gap.
    EXPECT_EQ(shown(15, 32, 16), "Please Stand By.");
    EXPECT_EQ(shown(14, 32, 16), std::string(16, ' '));
  }
  EXPECT_EQ(term_headless_bells(), 0);
}

TEST_F(MessageTest, ModesPromptsAndWhichOnesWait) {
  struct Case {
    int mode;
    const char* prompt;
    int column;  // screen column
    int bells;
  };
  // Unknown modes, here 7 and -1, behave like MSG_STANDBY. Prompt columns are not worked out from
  // the length: the 20 characters of the choice prompt start at 32, just as the 16 of the stand-by
  // prompt do.
  const Case cases[] = {
      {MSG_STANDBY, "Please Stand By.", 32, 0},
      {MSG_CHOICE, "Please enter choice.", 32, 1},
      {MSG_YESNO, "Press 'Y' to continue, 'N' to return.", 22, 1},
      {7, "Please Stand By.", 32, 0},
      {-1, "Please Stand By.", 32, 0},
  };
  for (const Case& c : cases) {
    // Without the reset, bells and the unread "y" of the case before would add to the counts
    // checked below.
    term_headless_reset();
    term_headless_feed_text("y");
    ASSERT_EQ(message_box(0x0E, "Question", c.mode, nullptr), 1);
    EXPECT_EQ(shown(14, c.column, strlen(c.prompt)), c.prompt) << c.mode;
    EXPECT_EQ(term_headless_bells(), c.bells) << c.mode;
    // MSG_CHOICE and MSG_YESNO ring and show a prompt but leave the answer in the queue, so the
    // caller has to read it.
    EXPECT_EQ(term_headless_keys_left(), 1) << c.mode;  // nothing read
  }
}

TEST_F(MessageTest, StandByBoxStaysThroughTheNextBoxOnly) {
  Window* w = win_new(0, 0, 0, 0);
  // This text goes into the screen image at row 0, outside the box, to show that what the image
  // holds survives both boxes.
  win_print_at(w, 0x07, 0, 0, "under");
  win_refresh(w);
  message_box(0x0E, "Reading radio", MSG_STANDBY, nullptr);
  EXPECT_EQ(shown(12, 34, 13), "Reading radio");
  message_box(0x0E, "Converting options", MSG_STANDBY, nullptr);
  EXPECT_EQ(shown(12, 31, 18), "Converting options");
  EXPECT_EQ(shown(12, 29, 2), "  ");  // the first box's text is gone
  EXPECT_EQ(shown(0, 0, 5), "under");
  win_delete(w);
}

TEST_F(MessageTest, LinesTooLongForTheBox) {
  std::string line61(61, 'a');
  std::string line62(62, 'b');
  // 62 / 2 = 31 puts the start at column 9, one left of the box. The line is then not shown at
  // all, and the frame stays whole.
  message_box(0x0E, line62.c_str(), MSG_STANDBY, nullptr);
  EXPECT_EQ(shown(12, 10, 1), "\xB3");
  EXPECT_EQ(shown(12, 11, 5), "     ");
  // 61 / 2 = 30 gives column 10, which is still inside. The text fills columns 10 to 70 and covers
  // both sides of the frame on its row.
  message_box(0x0E, line61.c_str(), MSG_STANDBY, nullptr);
  EXPECT_EQ(shown(12, 10, 61), line61);
  EXPECT_EQ(shown(13, 10, 1), "\xB3");  // the box ends its row at the window edge
}

TEST_F(MessageTest, PercentInMessagesIsShownAsIs) {
  // Used as a printf format, this text would fetch arguments that were not passed, and %n would
  // even write through one. Messages must go through the plain text path.
  message_box(0x0E, "File %s%n%d.per exists", MSG_STANDBY, "100%");
  EXPECT_EQ(shown(12, 29, 22), "File %s%n%d.per exists");
  EXPECT_EQ(shown(13, 29, 4), "100%");
}

TEST_F(MessageTest, HeaderLayout) {
  ASSERT_EQ(screen_header(header_window, "ZAN Service", "ZAN TQ RADIO PROGRAMMING (3.0)",
                          "Maintenance", "L0-A"),
            1);
  // A one-cell window in the bottom right corner is enough to bring the whole screen image, header
  // included, to the terminal.
  Window* w = win_new(1, 1, 24, 79);
  win_refresh(w);
  win_delete(w);
  EXPECT_EQ(term_headless_char(0, 0), 0xDA);
  EXPECT_EQ(term_headless_char(0, 79), 0xBF);
  EXPECT_EQ(term_headless_attr(0, 0), 0x02);
  EXPECT_EQ(term_headless_char(4, 0), 0xC0);
  EXPECT_EQ(term_headless_char(4, 79), 0xD9);
  // A second frame sits inside the first: the outer one spans rows 0 to 4 and columns 0 to 79, the
  // inner one rows 1 to 3 and columns 1 to 78.
  EXPECT_EQ(term_headless_char(1, 1), 0xDA);
  EXPECT_EQ(term_headless_char(3, 78), 0xD9);
  EXPECT_EQ(term_headless_attr(1, 1), 0x30);
  EXPECT_EQ(term_headless_char(2, 0), 0xB3);
  EXPECT_EQ(term_headless_char(2, 1), 0xB3);
  EXPECT_EQ(shown(0, 2, 11), "ZAN Service");
  // Centred on 80 columns: 40 - 30 / 2 = 25.
  EXPECT_EQ(shown(2, 25, 30), "ZAN TQ RADIO PROGRAMMING (3.0)");
  EXPECT_EQ(shown(2, 5, 11), "Maintenance");
  EXPECT_EQ(shown(2, 71, 4), "L0-A");
  EXPECT_EQ(term_headless_attr(2, 71), 0x0F);
  EXPECT_EQ(term_headless_attr(0, 2), 0x0F);
  EXPECT_EQ(term_headless_char(2, 78), 0xB3);
  EXPECT_EQ(term_headless_char(5, 0), ' ');
}

TEST_F(MessageTest, KeyBarWithEmptySlots) {
  // An empty string and a null pointer both stand for a slot without a label; slots 3 to 7 cover
  // the two forms.
  const char* labels[SCREEN_KEY_SLOTS] = {" Back ", " Help ", " Prog ", "",       nullptr,
                                          nullptr,  nullptr,  nullptr,  " Yes  ", " No   "};
  ASSERT_EQ(key_bar_draw(key_bar_window, labels), 1);
  win_refresh(video_state.screen_image);
  EXPECT_EQ(shown(22, 1, 6), "  F1  ");
  EXPECT_EQ(shown(22, 73, 6), "  F10 ");
  EXPECT_EQ(shown(23, 1, 6), " Back ");
  EXPECT_EQ(shown(23, 65, 6), " Yes  ");
  EXPECT_EQ(term_headless_attr(23, 1), 0x30);
  // Slots count from 0 and are 8 columns apart, so slot 3 is F4 at column 1 + 8 * 3 = 25. An
  // unused slot keeps its key name in colour, while its label cells are blank with attribute 0.
  for (int slot = 3; slot <= 7; slot++) {
    int column = 1 + 8 * slot;
    EXPECT_EQ(shown(22, column, 6), std::string("  F") + char('1' + slot) + "  ") << slot;
    EXPECT_EQ(term_headless_attr(22, column), 0x30) << slot;
    EXPECT_EQ(shown(23, column, 6), "      ") << slot;
    EXPECT_EQ(term_headless_attr(23, column), 0x00) << slot;
  }
  EXPECT_EQ(shown(24, 15, 49), "Press F9 for field help, Shift F9 for window help");
  EXPECT_EQ(term_headless_attr(24, 15), 0x07);
  // A message box over the key bar leaves it in the screen image.
  message_box(0x0E, "Over", MSG_STANDBY, nullptr);
  EXPECT_EQ(held(video_state.screen_image, 23, 1, 6), " Back ");
}

// A key is a character code or, for keys without one, TERM_SCAN plus a scan code. In the result, 0
// means that the key has no code.
struct KeyCase {
  int key;   // as the terminal delivers it
  int code;  // what key_read gives
};

TEST_F(KeyTest, InitialTable) {
  const KeyCase cases[] = {
      {'a', 'a'},
      {' ', ' '},
      {'~', '~'},
      {'+', '+'},
      {'-', '-'},
      {0x0D, KC_ENTER},
      {0x09, KC_TAB},
      {TERM_SCAN + 0x0F, KC_BACKTAB},
      {0x0F, KC_BACKTAB},  // Ctrl-O shares the Shift-Tab entry
      {0x08, KC_BACKSPACE},
      {0x18, KC_CTRL_X},
      {0x7F, KC_CTRL_X},
      {0x05, KC_CTRL_E},
      {0x1A, 0},
      {0x1B, KC_F10},
      {TERM_SCAN + 0x44, KC_F10},
      {TERM_SCAN + 0x3B, KC_F1},
      {TERM_SCAN + 0x42, KC_F8},
      {TERM_SCAN + 0x43, KC_F9},
      {TERM_SCAN + 0x5C, KC_SHIFT_F9},
      {TERM_SCAN + 0x5B, 0},  // Shift-F8
      {TERM_SCAN + 0x47, KC_HOME},
      {TERM_SCAN + 0x48, KC_UP},
      {TERM_SCAN + 0x49, KC_PGUP},
      {TERM_SCAN + 0x4B, KC_LEFT},
      {TERM_SCAN + 0x4D, KC_RIGHT},
      {TERM_SCAN + 0x4F, KC_END},
      {TERM_SCAN + 0x50, KC_DOWN},
      {TERM_SCAN + 0x51, KC_PGDN},
      {TERM_SCAN + 0x52, KC_INS},
      {TERM_SCAN + 0x53, KC_DEL},
      {TERM_SCAN + 0x73, KC_CTRL_LEFT},
      {TERM_SCAN + 0x74, KC_CTRL_RIGHT},
      {TERM_SCAN + 0x75, 0},
      {TERM_SCAN + 0x72, 0},
      {0x82, 0},  // a character outside ASCII
  };
  for (const KeyCase& c : cases) {
    // One key at a time ties a wrong code to the key that caused it.
    term_headless_feed(&c.key, 1);
    EXPECT_EQ(key_read(), c.code) << std::hex << c.key;
  }
  EXPECT_EQ(KC_F10, -40);
  // Being negative, the code cannot be mistaken for a typed character.
  EXPECT_LT(KC_DO, 0);
}

TEST_F(KeyTest, PatchedEntries) {
  // Named variables are needed because term_headless_feed takes the address of the keys.
  const int f5 = TERM_SCAN + 0x3F, plus = '+', esc = 0x1B, f10 = TERM_SCAN + 0x44;
  ASSERT_EQ(key_table_set(KC_ENTRY_F5, KC_DO), 1);
  term_headless_feed(&f5, 1);
  EXPECT_EQ(key_read(), KC_DO);
  key_table_set(KC_ENTRY_F5, KC_F5);
  term_headless_feed(&f5, 1);
  EXPECT_EQ(key_read(), KC_F5);

  key_table_set(KC_ENTRY_PLUS, KC_DOWN);
  term_headless_feed(&plus, 1);
  EXPECT_EQ(key_read(), KC_DOWN);
  // Zero in this entry does not silence the key: the character comes through as itself.
  key_table_set(KC_ENTRY_PLUS, 0);
  term_headless_feed(&plus, 1);
  EXPECT_EQ(key_read(), '+');

  // Esc follows the F10 entry, whichever name sets it.
  key_table_set(KC_ENTRY_F10, KC_DONE);
  term_headless_feed(&esc, 1);
  EXPECT_EQ(key_read(), KC_DONE);
  // Written under the Esc name and read through the F10 key, which proves the sharing in the other
  // direction as well.
  key_table_set(KC_ENTRY_ESC, KC_F10);
  term_headless_feed(&f10, 1);
  EXPECT_EQ(key_read(), KC_F10);
  EXPECT_EQ(key_table_get(KC_ENTRY_ESC), KC_F10);

  // An index outside the table is refused with 0, and reading one also gives 0, which looks the
  // same as an empty entry.
  EXPECT_EQ(key_table_set(256, KC_DO), 0);
  EXPECT_EQ(key_table_set(-1, KC_DO), 0);
  EXPECT_EQ(key_table_get(300), 0);
}

TEST_F(KeyTest, UsedUpKeysEndEveryLoop) {
  // No key was fed. The reads alternate between 'N' and KC_F10, so a loop waiting for either one
  // ends instead of hanging the test run, and the missed count tells that it happened.
  EXPECT_EQ(key_read(), 'N');
  EXPECT_EQ(key_read(), KC_F10);
  EXPECT_EQ(key_read(), 'N');
  EXPECT_EQ(term_headless_keys_missed(), 3);
}

}  // namespace
