// Help viewer: pages, status line, refusals, the two window widths, the
// messages for missing files, and help from inside a field.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/field.h"
#include "screen/form.h"
#include "screen/help.h"
#include "tests/screen/forms_fixture.h"

namespace {

// A help directory of its own for every test, with files written as DOS
// text (CR LF).
class HelpTest : public HeadlessScreen {
 protected:
  void SetUp() override {
    HeadlessScreen::SetUp();
    char pattern[] = "/tmp/tq-help-XXXXXX";
    // mkdtemp replaces the X's in the array itself, so pattern must be writable and holds the real
    // name only after this call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(help_set_directory(directory_.c_str()), 1);
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the files go first.
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(directory_.c_str());
    HeadlessScreen::TearDown();
  }

  void write(const std::string& name, const std::string& bytes) {
    std::string path = directory_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // TearDown unlinks what is recorded here; a test that creates anything without write() has to
    // remove it itself.
    files_.push_back(path);
  }

  // "Line 01" to "Line <count>", CR LF after each.
  void write_lines(const std::string& name, int count) {
    std::string text;
    char line[32];
    for (int i = 1; i <= count; ++i) {
      snprintf(line, sizeof line, "Line %02d\r\n", i);
      text += line;
    }
    write(name, text);
  }

  std::string directory_;
  std::vector<std::string> files_;
};

// The narrow window spans screen columns 20-60; text starts two columns in,
// on screen rows 6-18; the status line is screen row 20.
constexpr int TEXT_ROW = 6;
constexpr int NARROW_TEXT = 22;
// The wide frame starts at column 0, so the same inset of two columns gives 2.
constexpr int WIDE_TEXT = 2;
constexpr int STATUS_ROW = 20;

// A missing mark becomes seven blanks, which keeps the line at 18 + 7 + 7 = 32 characters. A mark
// left over from another page therefore fails the comparison.
std::string status(bool up, bool down) {
  return std::string("Active: [F10-Back]") + (up ? " [PgUp]" : "       ") +
         (down ? " [PgDn]" : "       ");
}

TEST_F(HelpTest, PagesThroughATwentyLineFile) {
  write_lines("twenty.hlp", 20);
  struct {
    const char* name;
    std::vector<int> keys;  // F10 appended
    const char* first_line;
    const char* last_line;  // text of screen row 6 + 12
    bool up, down;
    int bells;
  } cases[] = {
      {"first page", {}, "Line 01", "Line 13", false, true, 0},
      {"page down", {raw::PGDN}, "Line 14", "       ", true, false, 0},
      {"page down and back", {raw::PGDN, raw::PGUP}, "Line 01", "Line 13", false, true, 0},
      {"page down at the end refuses",
       {raw::PGDN, raw::PGDN, raw::ENTER},
       "Line 14",
       "       ",
       true,
       false,
       2},
      {"page up on the first page refuses",
       {raw::PGUP, raw::ENTER},
       "Line 01",
       "Line 13",
       false,
       true,
       2},
      {"home on the first page refuses",
       {raw::HOME, raw::ENTER},
       "Line 01",
       "Line 13",
       false,
       true,
       2},
      {"home from the second page", {raw::PGDN, raw::HOME}, "Line 01", "Line 13", false, true, 0},
      {"up and down refuse",
       {raw::UP, raw::ENTER, raw::DOWN, raw::ENTER},
       "Line 01",
       "Line 13",
       false,
       true,
       4},
      {"end goes to the last page", {raw::END}, "Line 14", "       ", true, false, 0},
      {"end on the last page refuses",
       {raw::END, raw::END, raw::ENTER},
       "Line 14",
       "       ",
       true,
       false,
       2},
      {"other keys beep", {'x', raw::F9}, "Line 01", "Line 13", false, true, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> keys = c.keys;
    keys.push_back(raw::F10);
    feed(keys);
    // The bell count runs on from case to case, so each case is measured from its own starting
    // value.
    int bells = term_headless_bells();
    help_show(nullptr, "twenty.hlp", KC_F9);
    EXPECT_EQ(term_headless_bells() - bells, c.bells);
    // A key left over would mean that help closed too early or that a message box did not take its
    // ENTER.
    EXPECT_EQ(term_headless_keys_left(), 0);
    // help_show has already returned, so these checks read the page it last left on the terminal.
    EXPECT_EQ(shown(TEXT_ROW, NARROW_TEXT, 7), c.first_line);
    EXPECT_EQ(shown(TEXT_ROW + 12, NARROW_TEXT, 7), c.last_line);
    EXPECT_EQ(shown(STATUS_ROW, NARROW_TEXT, 32), status(c.up, c.down));
  }
  // The second page ends with blank lines after "Line 20".
  feed({raw::PGDN, raw::F10});
  help_show(nullptr, "twenty.hlp", KC_F9);
  EXPECT_EQ(shown(TEXT_ROW + 6, NARROW_TEXT, 36), "Line 20" + std::string(29, ' '));
  EXPECT_EQ(shown(TEXT_ROW + 7, NARROW_TEXT, 36), std::string(36, ' '));
}

TEST_F(HelpTest, EveryRefusalShowsItsMessageOverTheSamePage) {
  write_lines("twenty.hlp", 20);
  struct {
    std::vector<int> keys;  // the last one is refused
    const char* message;
  } cases[] = {
      {{raw::PGDN, raw::PGDN}, "Cannot page down"},
      {{raw::PGUP}, "Cannot page up"},
      {{raw::HOME}, "Start of help reached."},
      {{raw::END, raw::END}, "End of help reached."},
      {{raw::UP}, "Cannot cursor up"},
      {{raw::DOWN}, "Cannot cursor down"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Declared inside the loop so that each case counts its reads from 0; the destructor takes the
    // hook out again before the next case.
    ScreenLog log;
    std::vector<int> keys = c.keys;
    keys.push_back(raw::ENTER);  // closes the message box
    keys.push_back(raw::F10);
    feed(keys);
    help_show(nullptr, "twenty.hlp", KC_F9);
    // With two PGDN keys, reads 0 and 1 fetch them, read 2 is the box waiting for ENTER and read 3
    // is help waiting for F10: four reads, which is box + 2.
    size_t box = c.keys.size();  // the read after the refused key is the box's
    ASSERT_EQ(log.screens.size(), box + 2);
    EXPECT_EQ(log.first_showing(c.message), static_cast<int>(box));
    EXPECT_NE(log.screens[box][14].find("Press enter to continue."), std::string::npos);
    // Around the box the help form is drawn inactive; afterwards the same
    // page is back with its double frame.
    EXPECT_EQ(log.char_at(box, 5, 20), 0xDA);
    EXPECT_EQ(log.char_at(box + 1, 5, 20), 0xC9);
    // Read box - 1 saw the page just before the refused key, and read box + 1 saw it after the
    // message closed.
    EXPECT_EQ(log.screens[box + 1][TEXT_ROW].substr(NARROW_TEXT, 7),
              log.screens[box - 1][TEXT_ROW].substr(NARROW_TEXT, 7));
    EXPECT_EQ(log.first_showing("Press enter"), static_cast<int>(box));
  }
}

TEST_F(HelpTest, EndAndPageUpWalkTheLineTable) {
  // Lines of different lengths, some longer than the narrow width.
  std::string text;
  // Every third line has 44 characters and takes two narrow rows. The 13 long lines and 27 short
  // ones make 53 rows, in pages that start at rows 0, 13, 26, 39 and 52.
  for (int i = 1; i <= 40; ++i) {
    char line[16];
    snprintf(line, sizeof line, "L%02d ", i);
    text += line + std::string(static_cast<size_t>(i % 3 == 0 ? 40 : 3), '.') + "\r\n";
  }
  write("mixed.hlp", text);
  feed({raw::F10});
  help_show(nullptr, "mixed.hlp", KC_F9);
  std::string first = shown(TEXT_ROW, NARROW_TEXT, 36);
  // END lands on the fifth page, so four PGUPs arrive exactly at the first. A fifth would be
  // refused and open a box for which no ENTER is fed.
  feed({raw::END, raw::PGUP, raw::PGUP, raw::PGUP, raw::PGUP, raw::F10});
  help_show(nullptr, "mixed.hlp", KC_F9);
  EXPECT_EQ(shown(TEXT_ROW, NARROW_TEXT, 36), first);
  EXPECT_EQ(shown(STATUS_ROW, NARROW_TEXT, 32), status(false, true));
  feed({raw::END, raw::F10});
  help_show(nullptr, "mixed.hlp", KC_F9);
  EXPECT_EQ(shown(STATUS_ROW, NARROW_TEXT, 32), status(true, false));
}

TEST_F(HelpTest, LongLinesContinueAndTheWindowWidthFollowsTheKey) {
  // One line of 100 characters: it splits into 36 + 36 + 28 in the narrow window and 75 + 25 in
  // the wide one, whose first row thus ends in three Cs.
  write("long.hlp",
        std::string(36, 'A') + std::string(36, 'B') + std::string(28, 'C') + "\r\nnext\r\n");
  feed({raw::F10});
  help_show(nullptr, "long.hlp", KC_F9);
  EXPECT_EQ(shown(TEXT_ROW, NARROW_TEXT, 36), std::string(36, 'A'));
  EXPECT_EQ(shown(TEXT_ROW + 1, NARROW_TEXT, 36), std::string(36, 'B'));
  EXPECT_EQ(shown(TEXT_ROW + 2, NARROW_TEXT, 36), std::string(28, 'C') + std::string(8, ' '));
  EXPECT_EQ(shown(TEXT_ROW + 3, NARROW_TEXT, 4), "next");
  EXPECT_EQ(term_headless_char(5, 20), 0xC9) << "narrow frame from column 20";
  EXPECT_EQ(term_headless_char(5, 60), 0xBB);
  EXPECT_EQ(term_headless_attr(5, 20), 0x0B);
  EXPECT_EQ(term_headless_char(21, 20), 0xC8) << "frame bottom on screen row 21";

  feed({raw::F10});
  // The key passed in picks the width: KC_F9 opened the narrow window above, and the same file
  // opens wide here.
  help_show(nullptr, "long.hlp", KC_SHIFT_F9);
  EXPECT_EQ(shown(TEXT_ROW, WIDE_TEXT, 75), std::string(36, 'A') + std::string(36, 'B') + "CCC");
  EXPECT_EQ(term_headless_char(5, 0), 0xC9) << "wide frame from column 0";
  EXPECT_EQ(term_headless_char(5, 79), 0xBB);
  EXPECT_EQ(shown(23, 73, 6), " Back ") << "the help's key labels";
}

TEST_F(HelpTest, TextIsShownAsItIs) {
  // No line end after the last character, a tab and a lone CR inside.
  write("raw.hlp", std::string("a\tb\rc 100%\r\nlast"));
  feed({raw::F10});
  help_show(nullptr, "raw.hlp", KC_F9);
  // The tab and the lone CR fill one cell each and do not end the line, and the percent sign is
  // plain text: ten characters give ten cells.
  EXPECT_EQ(shown(TEXT_ROW, NARROW_TEXT, 10), "a\tb\rc 100%");
  // A last line without CR LF is still shown, with the rest of its row blank.
  EXPECT_EQ(shown(TEXT_ROW + 1, NARROW_TEXT, 5), "last ");
  EXPECT_EQ(shown(STATUS_ROW, NARROW_TEXT, 32), status(false, false));

  // A Ctrl-Z ends a DOS text.
  write("ctrlz.hlp", std::string("shown\r\n\x1Ahidden\r\n"));
  feed({raw::F10});
  help_show(nullptr, "ctrlz.hlp", KC_F9);
  EXPECT_EQ(shown(TEXT_ROW, NARROW_TEXT, 5), "shown");
  EXPECT_EQ(shown(TEXT_ROW + 1, NARROW_TEXT, 6), "      ");
}

TEST_F(HelpTest, AVeryLongTextIsCutAtTheLineTable) {
  std::string text;
  // These are only 2100 bytes, so it is the number of lines that passes the limit, not the file
  // size. The first 500 rows are kept, and 38 full pages of 13 cover 494 of them.
  for (int i = 0; i < 700; ++i) text += "x\r\n";
  write("huge.hlp", text);
  feed({raw::END, raw::F10});
  help_show(nullptr, "huge.hlp", KC_F9);
  // Pages start every 13 lines; the last one starts at line 494 and shows
  // lines 494-499 only.
  EXPECT_EQ(shown(TEXT_ROW + 5, NARROW_TEXT, 1), "x");
  EXPECT_EQ(shown(TEXT_ROW + 6, NARROW_TEXT, 1), " ");
  EXPECT_EQ(shown(STATUS_ROW, NARROW_TEXT, 32), status(true, false));
  int bells = term_headless_bells();
  // END already stands on the last kept page, so PGDN is refused although the file goes on, and
  // ENTER closes the box before F10 is read.
  feed({raw::END, raw::PGDN, raw::ENTER, raw::F10});
  help_show(nullptr, "huge.hlp", KC_F9);
  EXPECT_EQ(term_headless_bells() - bells, 2) << "page down refused on the cut page";
}

TEST_F(HelpTest, FilesThatCannotBeShownSayWhy) {
  write("big.hlp", std::string(65036, 'x'));
  // This directory is not in files_, so the test removes it below; otherwise the rmdir in TearDown
  // would find its parent not empty.
  mkdir((directory_ + "/dir.hlp").c_str(), 0700);
  // A null or empty name, a missing .hlp file and a directory count as no help at all. A missing
  // file with another extension and a text that is too large get the other message.
  struct {
    const char* name;
    const char* message;
  } cases[] = {
      {nullptr, "Sorry, Help not available."},      {"", "Sorry, Help not available."},
      {"absent.hlp", "Sorry, Help not available."}, {"absent.txt", "Could not display file."},
      {"dir.hlp", "Sorry, Help not available."},    {"big.hlp", "Could not display file."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    term_headless_reset();
    feed({raw::ENTER});
    help_show(nullptr, c.name, KC_F9);
    EXPECT_TRUE(screen_shows(c.message));
    EXPECT_EQ(term_headless_keys_left(), 0) << "the message waits for a key";
  }
  rmdir((directory_ + "/dir.hlp").c_str());

  // A missing help directory.
  ASSERT_EQ(help_set_directory("/nonexistent/HELP"), 1);
  // Setting the directory succeeded although it does not exist; its absence shows only when a help
  // file is asked for.
  feed({raw::ENTER});
  help_show(nullptr, "pwr_hi.hlp", KC_F9);
  EXPECT_TRUE(screen_shows("Sorry, Help not available."));
}

TEST_F(HelpTest, HelpLeavesTheScreenImageAsItWas) {
  write_lines("twenty.hlp", 20);
  Window* image = video_state.screen_image;
  // Marks the character byte at row 10, column 30 of the 80-column image, a place the wide window
  // covers.
  image->cells[2 * (10 * 80 + 30)] = '#';
  feed({raw::F10});
  help_show(nullptr, "twenty.hlp", KC_SHIFT_F9);
  EXPECT_EQ(image->cells[2 * (10 * 80 + 30)], '#');
  EXPECT_EQ(image->cells[2 * (6 * 80 + 2)], ' ');
}

TEST_F(HelpTest, TheNarrowHelpLeavesNoFragmentsOfCutLinesBesideIt) {
  write_lines("twenty.hlp", 20);
  Window* image = video_state.screen_image;
  auto put = [&](int row, int column, const char* text) {
    for (int i = 0; text[i] != '\0'; i++) image->cells[2 * (row * 80 + column + i)] = text[i];
  };
  put(8, 17, "This program modifies");   // cut at the left edge (column 20)
  put(10, 18, "- AUTHORIZED");           // a lone dash before the edge
  put(12, 2, "Whole words");             // clear of the box
  put(14, 50, "critical data areas");    // cut at the right edge (column 60)
  // Copied before help runs, to compare with the image once help has closed.
  const std::string before = held(image, 8, 0, 80);
  // The gaps beside the window can be seen only while help is open, so the checks use the screen
  // logged at read 0, when help waits for F10.
  ScreenLog log;
  feed({raw::F10});
  help_show(nullptr, "twenty.hlp", KC_F9);
  ASSERT_FALSE(log.screens.empty());
  const std::vector<std::string>& shown = log.screens[0];
  // Without blanking, "Thi" would stand in columns 17-19 and, on row 14, "ta areas" in columns
  // 61-68: pieces of words that the frame cuts. Row 12 touches no edge and has to stay.
  EXPECT_EQ(shown[8].substr(17, 3), "   ");
  EXPECT_EQ(shown[10].substr(18, 2), "  ");
  EXPECT_EQ(shown[12].substr(2, 11), "Whole words");
  EXPECT_EQ(shown[14].substr(61, 8), "        ");
  EXPECT_EQ(held(image, 8, 0, 80), before) << "the screen comes back whole";
}

TEST_F(HelpTest, MissingHelpInAFieldLetsEditingGoOn) {
  ASSERT_EQ(help_set_directory("/nonexistent/HELP"), 1);
  // The form points into t's fields and buffers, so t must outlive form_close(). finish() has to
  // follow the last add(), because a growing vector may move its fields.
  TestForm t;
  int i = t.add(3, 10, 4, 'c', 0, "AB");
  t.field(i).help_file = "pwr_hi.hlp";
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  // Set before editing starts, so that the check at the end can tell whether the entry survived
  // the help request.
  key_table_set(KC_ENTRY_F10, KC_DONE);
  // RIGHT moves to the B, F9 brings up the message, the first ENTER closes it, Z replaces the B
  // and the last ENTER leaves the field.
  feed({raw::RIGHT, raw::F9, raw::ENTER, 'Z', raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(t.text(i), "AZ") << "the same field, the same position";
  EXPECT_EQ(key_table_get(KC_ENTRY_F10), KC_DONE) << "the F10 entry is restored";
  EXPECT_EQ(held_char(form->window, 0, 0), 0xC9) << "the form is active again";
  form_close(form);
}

TEST_F(HelpTest, F9ShowsTheFieldHelpNarrowAndOtherwiseTheFormHelpWide) {
  write("field.hlp", "field text\r\n");
  write("form.hlp", "form text\r\n");
  TestForm t;
  // The two fields differ only in place, text and help file: the second names none, so F9 there
  // falls back to the form's help and its wide window.
  int with_help = t.add(3, 10, 4, 'c', 0, "AB");
  int without_help = t.add(3, 20, 4, 'c', 0, "CD");
  t.field(with_help).help_file = "field.hlp";
  Form* form = t.finish();
  form->help_file = "form.hlp";
  ASSERT_EQ(form_open(form), 1);
  struct {
    const char* name;
    int index;
    int key;
    const char* text;
    int text_column;
    int left, right;  // screen columns of the help frame
  } cases[] = {
      {"F9 with field help", with_help, raw::F9, "field text", NARROW_TEXT, 20, 60},
      {"Shift-F9 with field help", with_help, raw::SHIFT_F9, "form text", WIDE_TEXT, 0, 79},
      {"F9 without field help", without_help, raw::F9, "form text", WIDE_TEXT, 0, 79},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenLog log;
    // Each case makes three reads: the help key in the field, F10 in the help window and ENTER
    // back in the field. Screen 1 therefore shows the help and screen 2 the form after it.
    feed({c.key, raw::F10, raw::ENTER});
    EXPECT_EQ(field_edit(form, &t.field(c.index), c.index), KC_ENTER);
    ASSERT_EQ(log.screens.size(), 3u);
    EXPECT_EQ(log.screens[1][TEXT_ROW].substr(static_cast<size_t>(c.text_column), strlen(c.text)),
              c.text);
    EXPECT_EQ(log.char_at(1, 5, c.left), 0xC9);
    EXPECT_EQ(log.char_at(1, 5, c.right), 0xBB);
    // Column 0 is the double side (0xBA) of the wide frame. The narrow frame starts at column 20,
    // so there the form's own side still shows, drawn single (0xB3) while the form is inactive.
    EXPECT_EQ(log.char_at(1, 10, 0), c.left == 0 ? 0xBA : 0xB3)
        << "the wide help's side, or the inactive form beside the narrow one";
    EXPECT_EQ(log.screens[1][23].substr(73, 6), " Back ");
    EXPECT_EQ(log.char_at(2, 5, 0), 0xC9) << "the form is active again afterwards";
    EXPECT_EQ(log.screens[2][23].substr(1, 6), " One  ");
  }
  form_close(form);
}

TEST_F(HelpTest, HelpInsideAFieldClosesWithEscWhateverF10Does) {
  write_lines("field.hlp", 3);
  TestForm t;
  int i = t.add(3, 10, 4, 'c', 0, "AB");
  t.field(i).help_file = "field.hlp";
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  key_table_set(KC_ENTRY_F10, KC_DONE);
  // ESC and F10 have to be used up by the two help requests. Q then replaces the A, because the
  // edit position is still the first character, and ENTER ends the edit with "QB".
  feed({raw::F9, raw::ESC, raw::SHIFT_F9, raw::F10, 'Q', raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(t.text(i), "QB");
  EXPECT_EQ(term_headless_keys_left(), 0);
  form_close(form);
}

}  // namespace
