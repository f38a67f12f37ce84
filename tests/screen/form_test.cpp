// Form engine: open and close, load, paint, blank, frames and the cursor
// moves of form_run.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "screen/field.h"
#include "screen/form.h"
#include "tests/screen/forms_fixture.h"

namespace {

// Runs whole forms on the headless screen. form_run consumes queued keys and moves between fields,
// while field handlers append their index to the global visits, so that list is the path of the
// cursor. It has to be cleared before a run, and the queue has to end with a key that ends the
// form. The other tests call the open, close, load, paint, blank and frame functions directly and
// compare return values, buffers and window cells. Loading works on the buffers alone and is
// tested on unopened forms, whereas painting and running are tested on opened ones.
class FormTest : public HeadlessScreen {};

// Every field handler call records the field it was in, so a run shows the
// path the cursor took.
std::vector<int> visits;
// Returns 1 so that the key may take effect; a 0 would keep the cursor in the field.
int record_visit(Window*, void*, char*, int, int index) {
  visits.push_back(index);
  return 1;
}

// A grid of fields:
//   row 2: 0 (col 5)  1 (col 20)  2 (col 40)
//   row 4: 3 (col 5)  4 (col 20)  5 (col 40)
//   row 6:                  6 (col 30)  7 (col 50)
//   row 8: 8 (col 5)  9 (col 20)
void add_grid(TestForm& t) {
  // The position in this table becomes the field index, so the order must stay row by row and left
  // to right for the expected paths to hold.
  const int cells[][2] = {{2, 5},  {2, 20}, {2, 40}, {4, 5}, {4, 20},
                          {4, 40}, {6, 30}, {6, 50}, {8, 5}, {8, 20}};
  for (auto& c : cells) t.add(c[0], c[1], 3);
}

struct MoveCase {
  const char* name;
  bool only_last;  // fields 0-3 labels or skipped, field 4 the only enterable one
  // Passed to form_run as the starting field; it may be a label or lie outside the form.
  int first;
  std::vector<int> keys;  // F10 is appended
  // Begins with the field where the cursor first stops and is one longer than keys, because the
  // appended F10 is recorded too.
  std::vector<int> expected;
};

TEST_F(FormTest, CursorMovesFollowTheReadingOrderAndTheGoalColumn) {
  // Up and Down aim at the column where the run of moves began. From field 0 (column 5) three
  // Downs give 3, 6, 8: row 6 has nothing at or left of 5, so its first field is taken, but the
  // goal stays 5 and row 8 yields 8, where column 30 would have yielded 9. Up differs: from 8 it
  // passes over row 6 and lands on 3. From field 2 (column 40) Up wraps to row 8 and takes 9, the
  // last field not right of 40.
  const MoveCase cases[] = {
      {"right from the only enterable field wraps back to it",
       true,
       4,
       {raw::RIGHT, raw::RIGHT},
       {4, 4, 4}},
      {"left from the only enterable field wraps back to it", true, 4, {raw::LEFT}, {4, 4}},
      {"a start on a label skips forward", true, 0, {}, {4}},
      {"right and left step through the fields",
       false,
       0,
       {raw::RIGHT, raw::RIGHT, raw::LEFT},
       {0, 1, 2, 1}},
      {"left from the first field wraps to the last", false, 0, {raw::LEFT}, {0, 9}},
      {"right from the last field wraps to the first", false, 9, {raw::RIGHT}, {9, 0}},
      {"tab, shift-tab and enter all move on",
       false,
       0,
       {raw::TAB, raw::BACKTAB, raw::ENTER},
       {0, 1, 2, 3}},
      {"down keeps to the column", false, 1, {raw::DOWN}, {1, 4}},
      {"down from the last row wraps to the first", false, 9, {raw::DOWN}, {9, 1}},
      {"up from the first row wraps to the bottom", false, 1, {raw::UP}, {1, 9}},
      {"up from the first row takes the last field at most the goal column",
       false,
       2,
       {raw::UP},
       {2, 9}},
      {"down onto a row right of the goal takes its first field", false, 3, {raw::DOWN}, {3, 6}},
      {"a run of downs keeps the goal column",
       false,
       0,
       {raw::DOWN, raw::DOWN, raw::DOWN},
       {0, 3, 6, 8}},
      {"up onto a row right of the goal continues above", false, 8, {raw::UP}, {8, 3}},
      {"up keeps to the column", false, 9, {raw::UP, raw::UP}, {9, 4, 1}},
      {"home and end", false, 5, {raw::HOME, raw::END}, {5, 0, 9}},
      {"a first field out of range starts at field 0", false, 42, {}, {0}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm t;
    add_grid(t);
    for (auto& f : t.fields) f.handler = record_visit;
    if (c.only_last) {
      // Mixes both kinds that cannot be entered: 0 and 2 become labels, 1 and 3 skipped fields.
      // The loop below turns 5 to 9 into labels, leaving 4 alone.
      for (int i = 0; i < 4; ++i) t.field(i).flags = (i % 2) ? FIELD_SKIP : FIELD_LABEL;
      for (int i = 5; i < 10; ++i) t.field(i).flags = FIELD_LABEL;
    }
    Form* form = t.finish();
    ASSERT_EQ(form_open(form), 1);
    visits.clear();
    std::vector<int> keys = c.keys;
    keys.push_back(raw::F10);
    feed(keys);
    EXPECT_EQ(form_run(form, c.first), KC_F10);
    EXPECT_EQ(visits, c.expected);
    EXPECT_EQ(term_headless_keys_left(), 0);
    form_close(form);
  }
}

// Field 5's handler clears the skip bit of field 4 on its second visit.
Form* skip_form = nullptr;
// The push comes first, so the count includes the current visit. The bit is cleared before the
// pending move is carried out, which is why the Left that triggers it already stops at field 4.
int unskip_on_second_visit(Window*, void*, char*, int, int index) {
  visits.push_back(index);
  if (std::count(visits.begin(), visits.end(), 5) == 2) skip_form->fields[4]->flags &= ~FIELD_SKIP;
  return 1;
}

TEST_F(FormTest, SkippedFieldIsPaintedButEnteredOnlyOnceTheBitIsCleared) {
  TestForm t;
  add_grid(t);
  for (auto& f : t.fields) f.handler = unskip_on_second_visit;
  t.field(4).flags = FIELD_SKIP;
  std::strcpy(t.buffers[4].data(), "SKP");
  skip_form = t.finish();
  ASSERT_EQ(form_open(skip_form), 1);
  form_paint(skip_form);
  // Skipping concerns only the cursor; the text of the field is drawn like that of others.
  EXPECT_EQ(held(skip_form->window, 4, 20, 3), "SKP");
  // The handler counts the entries for field 5 in this list, so leftovers would clear the bit too
  // early.
  visits.clear();
  // 3 -> 5 (4 skipped); 5 -> 3 (left skips 4 backwards); 3 -> 5; then 4 is enterable.
  feed({raw::RIGHT, raw::LEFT, raw::RIGHT, raw::LEFT, raw::F10});
  EXPECT_EQ(form_run(skip_form, 3), KC_F10);
  EXPECT_EQ(visits, (std::vector<int>{3, 5, 3, 5, 4}));
  form_close(skip_form);
}

TEST_F(FormTest, FormEndsOnEveryExitKeyAndIsDrawnInactive) {
  TestForm t;
  t.add(3, 10, 4);
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  struct {
    int entry, code;
  } exits[] = {{KC_ENTRY_F10, KC_F10},        {KC_ENTRY_F5, KC_DO},
               {KC_ENTRY_F1, KC_DONT},        {KC_ENTRY_F2, KC_DONE},
               {KC_ENTRY_F3, key_code(0xE3)}, {KC_ENTRY_F4, key_code(0xEC)}};
  // Paired with exits by position: keys[i] must be the raw key of the table entry in exits[i], so
  // both arrays have to grow together.
  const int keys[] = {raw::F10, raw::F5, raw::F1, raw::F2, raw::F3, TERM_SCAN + 0x3E};
  for (size_t i = 0; i < std::size(exits); ++i) {
    // Takes back the previous assignment, so a code can only come from the one entry set next. The
    // form stays open and is run again each time.
    key_table_reset();
    key_table_set(exits[i].entry, exits[i].code);
    feed({keys[i]});
    EXPECT_EQ(form_run(form, 0), exits[i].code) << i;
    EXPECT_EQ(held_char(form->window, 0, 0), 0xDA) << "single frame after the run";
    EXPECT_EQ(held_attr(form->window, 0, 0), 0x02);
  }
  // Esc shares the F10 entry.
  key_table_reset();
  feed({raw::ESC});
  EXPECT_EQ(form_run(form, 0), KC_F10);
  form_close(form);
}

// The order matters: closing is refused before the form has been opened, opening is refused while
// it is open, and only then does the final close succeed.
TEST_F(FormTest, OpenCloseAndRunRefuseWithTheirMessages) {
  TestForm t;
  t.add(3, 10, 4, 'c', FIELD_LABEL);
  Form* form = t.finish();

  EXPECT_EQ(form_close(form), 0);
  EXPECT_TRUE(screen_shows("Close: NULL Pointer ERROR"));
  EXPECT_EQ(form_run(nullptr, 0), 0);
  EXPECT_TRUE(screen_shows("Get: NULL Pointer ERROR"));

  ASSERT_EQ(form_open(form), 1);
  Window* window = form->window;
  EXPECT_EQ(window->top, 5);
  EXPECT_EQ(window->rows, 17);
  EXPECT_EQ(window->columns, 80);
  EXPECT_EQ(held_char(window, 0, 0), 0xDA);
  // The window has 17 rows and 80 columns, so its last cell is row 16, column 79.
  EXPECT_EQ(held_char(window, 16, 79), 0xD9);
  EXPECT_EQ(held_attr(window, 16, 79), 0x02);

  EXPECT_EQ(form_open(form), 0);
  EXPECT_TRUE(screen_shows("OPEN: NULL Pointer ERROR"));
  EXPECT_EQ(form->window, window) << "a second open leaves the form as it was";

  // A form with nothing to enter would never end.
  EXPECT_EQ(form_run(form, 0), 0);
  EXPECT_EQ(form_close(form), 1);
  EXPECT_EQ(form->window, nullptr);
}

// form_frame takes the form that loses the active frame first and the one that gains it second;
// either may be null. The key bar columns checked are 1, 9 and 73, which lie on steps of eight.
TEST_F(FormTest, FrameMarksTheActiveFormAndFillsTheKeyBar) {
  TestForm t;
  t.add(3, 10, 4);
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  form_frame(nullptr, form);
  EXPECT_EQ(held_char(form->window, 0, 0), 0xC9);
  EXPECT_EQ(held_attr(form->window, 0, 0), 0x0B);
  EXPECT_EQ(held(key_bar_window, 1, 1, 6), " One  ");
  EXPECT_EQ(held(key_bar_window, 1, 73, 6), " Back ");
  EXPECT_EQ(held_attr(key_bar_window, 1, 9), 0x00) << "empty slot";
  form_frame(form, nullptr);
  EXPECT_EQ(held_char(form->window, 0, 0), 0xDA);

  // A form whose frame window is its window gets no active frame.
  form->frame_window = form->window;
  form_frame(nullptr, form);
  EXPECT_EQ(held_char(form->window, 0, 0), 0xDA);
  form->frame_window = nullptr;
  form_close(form);
}

struct LoadCase {
  const char* name;
  char type;
  uint8_t flags;
  int width;
  const char* label;
  const char* expected;
};

// The type letter decides how zero looks: the same zero16 is empty as 'u' but "0" as 'z' and 's'.
// Decimals fill the width, so 150.0 in 9 columns is "150.00000" and 2.5 in 4 is "2.50". The
// toggles test bit 2: 0x04 has only that bit set, 0xFB has all others.
TEST_F(FormTest, LoadFormatsEachTypeCutToWidth) {
  uint8_t byte_zero = 0, byte_seven = 7, toggle_set = 0x04, toggle_clear = 0xFB;
  int16_t minus_five = -5;
  uint16_t zero16 = 0, big16 = 65535;
  double zero = 0.0, d150 = 150.0;
  float f25 = 2.5f;
  int32_t minus_big = -70000;
  char text[] = "ABCDEF";
  struct {
    LoadCase c;
    void* value;
  } cases[] = {
      {{"b 0 is empty", 'b', 0, 3, nullptr, ""}, &byte_zero},
      {{"b 7", 'b', 0, 3, nullptr, "7"}, &byte_seven},
      {{"B reads like b", 'B', 0, 3, nullptr, "7"}, &byte_seven},
      {{"i -5", 'i', 0, 6, nullptr, "-5"}, &minus_five},
      {{"u 0 is empty", 'u', 0, 6, nullptr, ""}, &zero16},
      {{"u 65535", 'u', 0, 6, nullptr, "65535"}, &big16},
      {{"z 0 shows 0", 'z', 0, 6, nullptr, "0"}, &zero16},
      {{"s 0 shows 0", 's', 0, 6, nullptr, "0"}, &zero16},
      {{"l signed", 'l', 0, 8, nullptr, "-70000"}, &minus_big},
      {{"d 0.0 is empty", 'd', 0, 9, nullptr, ""}, &zero},
      {{"d 150.0 in width 9", 'd', 0, 9, nullptr, "150.00000"}, &d150},
      {{"f 2.5 in width 4", 'f', 0, 4, nullptr, "2.50"}, &f25},
      {{"c cut to width", 'c', 0, 3, nullptr, "ABC"}, text},
      {{"toggle bit set", 'c', FIELD_TOGGLE, 1, "Y/N", "Y"}, &toggle_set},
      {{"toggle bit clear", 'c', FIELD_TOGGLE, 1, "Y/N", "N"}, &toggle_clear},
      {{"wide toggle", 'c', FIELD_TOGGLE, 3, "Yes/No", "No"}, &toggle_clear},
  };
  for (auto& entry : cases) {
    const LoadCase& c = entry.c;
    SCOPED_TRACE(c.name);
    TestForm t;
    // The buffer starts full of 'z', so anything that loading fails to overwrite shows up in the
    // checks up to and including the terminator.
    int i = t.add(3, 10, c.width, c.type, c.flags, "zzzzzzzzz");
    t.field(i).value = entry.value;
    t.field(i).label = c.label;
    // limit is a bit number for toggles and the width for the other fields.
    t.field(i).limit = (c.flags & FIELD_TOGGLE) ? 2 : static_cast<uint8_t>(c.width);
    Form* form = t.finish();
    EXPECT_EQ(form_load(form), 1);
    EXPECT_EQ(t.text(i), c.expected);
    // The rest of the buffer is NUL up to width.
    for (int k = static_cast<int>(std::strlen(c.expected)); k <= c.width; ++k)
      EXPECT_EQ(t.buffers[0][k], 0);
  }
}

// Two different reasons to leave a buffer alone: the first field has no value pointer, the second
// has one but is a label, so the 5 must not replace "LBL".
TEST_F(FormTest, LoadLeavesLabelsAndFieldsWithoutValue) {
  TestForm t;
  int keep = t.add(3, 10, 4, 'u', 0, "KEEP");
  int label = t.add(4, 10, 4, 'u', FIELD_LABEL, "LBL");
  uint16_t five = 5;
  t.field(label).value = &five;
  Form* form = t.finish();
  EXPECT_EQ(form_load(form), 1);
  EXPECT_EQ(t.text(keep), "KEEP");
  EXPECT_EQ(t.text(label), "LBL");
  EXPECT_EQ(form_load(nullptr), 0);
}

TEST_F(FormTest, PaintShowsTextAsItIsAndBlankEmptiesTheValueFields) {
  TestForm t;
  // The percent signs would be read as conversions if the text were used as a format string.
  int percent = t.add(3, 10, 6, 'c', 0, "5%d%s");
  int label = t.add(3, 30, 0, 'c', FIELD_LABEL);
  t.field(label).label = "Label 100%";
  t.field(label).attribute = 0x02;
  t.field(label).highlight = 0;
  int number = t.add(5, 10, 4, 'u', 0, "1234");
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  EXPECT_EQ(form_paint(form), 1);
  EXPECT_EQ(held(form->window, 3, 10, 5), "5%d%s");
  EXPECT_EQ(held_attr(form->window, 3, 10), 0x0E) << "attribute with highlight";
  EXPECT_EQ(held(form->window, 3, 30, 10), "Label 100%");
  // The screen row is the window's top, 5, plus the row in the window, 5.
  EXPECT_EQ(held(video_state.screen_image, 5 + 5, 10, 4), "1234") << "copied into the screen image";

  // Blanking empties the buffers as well as the cells, so a later paint would not bring the old
  // text back.
  EXPECT_EQ(form_blank(form), 1);
  EXPECT_EQ(t.text(percent), "");
  EXPECT_EQ(t.text(number), "");
  EXPECT_EQ(held(form->window, 5, 10, 4), "    ");
  EXPECT_EQ(held_attr(form->window, 5, 10), 0x06) << "blanked without highlight";
  EXPECT_EQ(held(form->window, 3, 30, 10), "Label 100%") << "labels are not blanked";
  form_close(form);
}

}  // namespace
