// Field editor: typing, editing keys, toggles, choices, key actions, page
// keys and the handler's say on leaving.
#include <cstring>
#include <string>
#include <vector>

#include "screen/field.h"
#include "screen/form.h"
#include "tests/screen/forms_fixture.h"

namespace {

// Drives field_edit on small forms without a real terminal: raw keys are queued first, field_edit
// consumes them until one ends the edit, and the return code, text buffer, bound value and window
// cells are compared with the expected ones. The keys have to be queued before the call, and the
// last one must be able to leave the field. Handlers and actions are plain functions without a
// context argument of their own, so they report through globals that the tests reset before use.
// Text in a TestForm buffer carries over from one field_edit call to the next, and several tests
// build on that.
class FieldTest : public HeadlessScreen {};

struct EditCase {
  const char* name;
  char type;
  uint8_t flags;
  // The drawn text is compared with expected plus eight blanks, cut to this width, so width may
  // exceed the length of expected by at most eight.
  int width;
  const char* text;
  // Raw codes, not KC_ codes. The last key has to end the edit, because the test also checks that
  // the queue is empty afterwards.
  std::vector<int> keys;
  const char* expected;
  int end_key;  // the code field_edit returns
  int bells;
};

TEST_F(FieldTest, KeysEditTheBufferInPlace) {
  using namespace raw;
  // The cursor starts at position 0 in overwrite mode. Ctrl-Right goes behind the last character,
  // so in a full field of width 2 it stands at 2 and a typed 'C' is dropped without a bell.
  // Backspace on "123" at position 2 removes the '2' and leaves the cursor at 1 on the '3', which
  // a following 'X' overwrites: "1X". Right only leaves from behind the text, so "AB" takes two
  // moves and the third returns KC_RIGHT.
  const EditCase cases[] = {
      {"overwrite stops at the width",
       'c',
       0,
       2,
       "AB",
       {CTRL_RIGHT, 'C', ENTER},
       "AB",
       KC_ENTER,
       0},
      {"insert into a full field is ignored",
       'c',
       0,
       2,
       "AB",
       {INS, 'C', ENTER},
       "AB",
       KC_ENTER,
       0},
      {"insert in the middle", 'c', 0, 4, "ABC", {RIGHT, INS, 'X', ENTER}, "AXBC", KC_ENTER, 0},
      {"overwrite from the first character",
       'd',
       0,
       9,
       "150.00000",
       {'1', '4', ENTER},
       "140.00000",
       KC_ENTER,
       0},
      {"typing extends the text",
       'c',
       0,
       5,
       "AB",
       {CTRL_RIGHT, 'C', 'D', ENTER},
       "ABCD",
       KC_ENTER,
       0},
      {"backspace at the end", 'c', 0, 4, "12", {CTRL_RIGHT, BACKSPACE, ENTER}, "1", KC_ENTER, 0},
      {"backspace inside", 'c', 0, 4, "123", {RIGHT, RIGHT, BACKSPACE, ENTER}, "13", KC_ENTER, 0},
      {"backspace inside keeps the cursor on its character",
       'c',
       0,
       4,
       "123",
       {RIGHT, RIGHT, BACKSPACE, 'X', ENTER},
       "1X",
       KC_ENTER,
       0},
      {"backspace at position 0 does nothing",
       'c',
       0,
       4,
       "12",
       {BACKSPACE, ENTER},
       "12",
       KC_ENTER,
       0},
      {"del inside", 'c', 0, 4, "123", {RIGHT, DEL, ENTER}, "13", KC_ENTER, 0},
      {"del at the end does nothing", 'c', 0, 4, "12", {CTRL_RIGHT, DEL, ENTER}, "12", KC_ENTER, 0},
      {"ctrl-left goes to the start",
       'c',
       0,
       4,
       "123",
       {CTRL_RIGHT, CTRL_LEFT, 'X', ENTER},
       "X23",
       KC_ENTER,
       0},
      {"ctrl-x clears the field", 'c', 0, 5, "ABC", {RIGHT, CTRL_X, 'Z', ENTER}, "Z", KC_ENTER, 0},
      {"right at the end leaves", 'c', 0, 4, "AB", {RIGHT, RIGHT, RIGHT}, "AB", KC_RIGHT, 0},
      {"left at position 0 leaves", 'c', 0, 4, "AB", {RIGHT, LEFT, LEFT}, "AB", KC_LEFT, 0},
      {"every leaving key ends the edit", 'c', 0, 4, "AB", {CTRL_E}, "AB", KC_CTRL_E, 0},
      {"tab leaves a text field", 'c', 0, 4, "AB", {TAB}, "AB", KC_TAB, 0},
      {"shift-tab leaves a text field", 'c', 0, 4, "AB", {BACKTAB}, "AB", KC_BACKTAB, 0},
      {"upper-case field", 'c', FIELD_UPPER, 2, "", {'a', 'f', ENTER}, "AF", KC_ENTER, 0},
      {"lower case stays without FIELD_UPPER", 'c', 0, 2, "", {'a', ENTER}, "a", KC_ENTER, 0},
      {"a letter in a number field beeps",
       'd',
       0,
       9,
       "150.00000",
       {'x', '-', ENTER},
       "150.00000",
       KC_ENTER,
       2},
      {"digits and the point in a number field",
       'u',
       0,
       4,
       "",
       {'1', '.', '2', ENTER},
       "1.2",
       KC_ENTER,
       0},
      {"a percent sign is text", 'c', 0, 4, "", {'%', 'd', ENTER}, "%d", KC_ENTER, 0},
      {"choice fields ignore typing and editing keys",
       'c',
       FIELD_CHOICE,
       4,
       "ABC",
       {'x', CTRL_X, DEL, ENTER},
       "ABC",
       KC_ENTER,
       0},
      {"right leaves a choice field at once",
       'c',
       FIELD_CHOICE,
       4,
       "ABC",
       {RIGHT},
       "ABC",
       KC_RIGHT,
       0},
      {"unknown keys are ignored",
       'c',
       0,
       4,
       "AB",
       {TERM_SCAN + 0x85, F3, ENTER},
       "AB",
       KC_ENTER,
       0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm t;
    int i = t.add(3, 10, c.width, c.type, c.flags, c.text);
    Form* form = t.finish();
    ASSERT_EQ(form_open(form), 1);
    feed(c.keys);
    // The bell counter runs on across the cases, so only the difference from here belongs to this
    // case.
    int bells = term_headless_bells();
    EXPECT_EQ(field_edit(form, &t.field(i), i), c.end_key);
    EXPECT_EQ(t.text(i), c.expected);
    EXPECT_EQ(term_headless_bells() - bells, c.bells);
    EXPECT_EQ(term_headless_keys_left(), 0);
    // Leaving draws the field in attribute | highlight, padded to width.
    EXPECT_EQ(held(form->window, 3, 10, c.width),
              (std::string(c.expected) + "        ").substr(0, c.width));
    EXPECT_EQ(held_attr(form->window, 3, 10), 0x0E);
    form_close(form);
  }
}

// Runs one edit per type letter and checks the variables after the loop, when the forms are
// closed, so the results must have been written to the caller's storage and not just to the form.
TEST_F(FieldTest, LeavingConvertsTheTextIntoTheValue) {
  uint8_t b = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int32_t l32 = 0;
  double d = 0;
  float f = 0;
  // Index 2 starts as 'z', so the comparison below proves that a NUL was written behind "AB".
  // Index 3 is NUL from the start.
  char text[4] = "xyz";
  struct {
    char type;
    int width;
    const char* typed;
    // The pointer is untyped, so the variable must match the type letter: one byte for 'b', 16
    // bits for 'i' and 'u', 32 bits for 'l', a double for 'd' and a float for 'f'.
    void* value;
  } cases[] = {{'b', 3, "200", &b},      {'i', 5, "1234", &i16},   {'u', 5, "65535", &u16},
               {'l', 7, "123456", &l32}, {'d', 9, "851.0125", &d}, {'f', 6, "2.5", &f},
               {'c', 3, "AB", text}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    TestForm t;
    int n = t.add(3, 10, c.width, c.type);
    t.field(n).value = c.value;
    Form* form = t.finish();
    ASSERT_EQ(form_open(form), 1);
    term_headless_feed_text(c.typed);
    feed({raw::ENTER});
    field_edit(form, &t.field(n), n);
    form_close(form);
  }
  EXPECT_EQ(b, 200);
  EXPECT_EQ(i16, 1234);
  // 65535 is the largest 16-bit value and would not survive a conversion through a signed 16-bit
  // number.
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(l32, 123456);
  EXPECT_DOUBLE_EQ(d, 851.0125);
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_EQ(std::memcmp(text, "AB\0", 4), 0) << "padded with NUL up to width";
}

// The text of a toggle is derived from one bit. With 0x01 the bit is set and the text is "Y"; Tab
// clears it, giving 0x00 and "N", and Enter then leaves.
TEST_F(FieldTest, TabFlipsAToggleWithoutLeavingIt) {
  uint8_t flags = 0x01;
  TestForm t;
  int i = t.add(3, 10, 1, 'c', FIELD_TOGGLE);
  t.field(i).value = &flags;
  // For a toggle, limit is the number of the bit in the value and not a length; bit 0 is the mask
  // 0x01.
  t.field(i).limit = 0;
  t.field(i).label = "Y/N";
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  feed({raw::TAB});
  feed({raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(flags, 0x00);
  EXPECT_EQ(t.text(i), "N");

  // Shift-Tab flips as well, so the value returns from 0x00 to 0x01. The 'x' and the Backspace
  // must change nothing, and Down shows that other leaving keys still work.
  feed({raw::BACKTAB, 'x', raw::BACKSPACE, raw::DOWN});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_DOWN);
  EXPECT_EQ(flags, 0x01);
  EXPECT_EQ(t.text(i), "Y");
  form_close(form);
}

// What a handler saw when it was called.
struct Seen {
  int calls = 0;
  std::string text;
  double value = 0;
  int key = 0;
  std::string prompt;
  int field_attribute = 0;
  int shape = 0;
  // watch compares this with the calls counted so far. With 1, the first call gives 1 > 1 and
  // refuses, the second gives 2 > 1 and accepts.
  int refusals = 0;           // how many calls to refuse
  // Has to stay false when the field is bound to anything smaller than a double, such as the
  // one-byte toggle value, or watch would read past it.
  bool double_value = false;  // the value is a double to look at
};
Seen seen;

// Takes its snapshot during the edit, because the prompt, the editing attribute and the insert
// cursor are gone once field_edit returns. A later call overwrites the earlier snapshot; only the
// call count adds up.
int watch(Window* window, void* value, char* edit, int key, int) {
  ++seen.calls;
  seen.text = edit;
  seen.value = (value && seen.double_value) ? *static_cast<double*>(value) : 0;
  seen.key = key;
  seen.prompt.clear();
  // A cell is two bytes, character then attribute, hence the factor 2. Row rows - 2 is the last
  // one inside the frame, and columns 3 to 29 give 27 characters.
  for (int c = 3; c < 30; ++c)
    seen.prompt += static_cast<char>(window->cells[2 * ((window->rows - 2) * window->columns + c)]);
  // Row 3 and column 10 are fixed here, so a test that looks at this attribute must place its
  // field there.
  seen.field_attribute = window->cells[2 * (3 * window->columns + 10) + 1];
  seen.shape = term_headless_cursor_shape();
  // Nonzero lets the cursor leave the field, zero keeps the edit going.
  return seen.calls > seen.refusals;
}

// The value 150.0 is loaded as "150.00000". The refused Enter puts the cursor back from the end to
// position 0, so '2' replaces the '1' and the second Enter hands the handler "250.00000" and
// 250.0. Without the restart the '2' would find the field full and be dropped.
TEST_F(FieldTest, HandlerSeesTheConvertedValueAndARefusalRestartsAtTheFirstCharacter) {
  seen = Seen{};
  seen.refusals = 1;
  seen.double_value = true;
  double value = 150.0;
  TestForm t;
  int i = t.add(3, 10, 9, 'd');
  t.field(i).value = &value;
  t.field(i).handler = watch;
  t.field(i).label = "Enter frequency in MHz";
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  // Fills the text buffer from the bound value; the field was added without a text, and the edit
  // works on the buffer.
  form_load(form);
  // Enter at the end is refused; typing then starts at position 0 again.
  feed({raw::CTRL_RIGHT, raw::ENTER, '2', raw::INS, raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.text, "250.00000");
  EXPECT_DOUBLE_EQ(seen.value, 250.0);
  EXPECT_DOUBLE_EQ(value, 250.0);
  EXPECT_EQ(seen.key, KC_ENTER);
  EXPECT_EQ(seen.prompt, std::string("Enter frequency in MHz     "));
  EXPECT_EQ(seen.field_attribute, 0x60) << "editing attribute: black on the field colour";
  EXPECT_EQ(seen.shape, DISPLAY_CURSOR_INSERT) << "Ins shows the insert cursor";
  // Afterwards the prompt is blanked and the cursor is back to overwrite.
  EXPECT_EQ(held(form->window, form->window->rows - 2, 3, 22), std::string(22, ' '));
  EXPECT_EQ(held_attr(form->window, form->window->rows - 2, 3), 0x00);
  EXPECT_EQ(term_headless_cursor_shape(), DISPLAY_CURSOR_OVERWRITE);
  form_close(form);
}

TEST_F(FieldTest, TogglePromptIsShownWhileEditing) {
  seen = Seen{};
  uint8_t flags = 0;
  TestForm t;
  int i = t.add(3, 10, 1, 'c', FIELD_TOGGLE);
  t.field(i).value = &flags;
  t.field(i).label = "Y/N";
  t.field(i).limit = 0;
  t.field(i).handler = watch;
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  feed({raw::ENTER});
  field_edit(form, &t.field(i), i);
  // The label of a toggle names its two states and is not used as the prompt; a fixed instruction
  // appears instead. The snapshot ends after 27 characters, which is why the comparison stops in
  // mid-sentence.
  EXPECT_EQ(seen.prompt.substr(0, 27), "Press TAB to toggle, F9 for");
  EXPECT_EQ(held(form->window, form->window->rows - 2, 3, 32), std::string(32, ' '));
  form_close(form);
}

// Key actions: F1 puts a new text in, F2 ends the form.
int action_new_text(char* edit, int, Form*, int) {
  // The action writes straight into the edit buffer, so the new text must fit the field: three
  // characters in a width of 5.
  std::strcpy(edit, "NEW");
  return 0;
}
// A nonzero result ends the edit and becomes the return value of field_edit, while the 0 of the
// action above lets it continue.
int action_end(char*, int, Form*, int) { return KC_F10; }

// Slot 0 of the actions belongs to F1 and slot 1 to F2. After F1 the buffer holds "NEW" with the
// cursor at 0, so 'Y' makes it "YEW"; from the old end position it would have become "NEWY".
TEST_F(FieldTest, KeyActionsRunWithTheFormInactiveAndMayEndTheEdit) {
  TestForm t;
  int i = t.add(3, 10, 5, 'c', 0, "OLD");
  t.actions[0] = action_new_text;
  t.actions[1] = action_end;
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  // F1: the text is replaced and editing restarts at its first character.
  feed({raw::CTRL_RIGHT, raw::F1, 'Y', raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(t.text(i), "YEW");
  // F2 ends the edit with F10; F3 has no action and is ignored.
  feed({raw::F3, raw::F2});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_F10);
  form_close(form);
}

// Page keys: the form handler says whether the page changed.
int page_calls = 0;
int page_result = 0;
int page_handler(char*, int, Form*, int) {
  ++page_calls;
  return page_result;
}

std::vector<int> refused_keys;
// Refuses the two page keys and accepts the rest, so a later Enter can still end the edit.
// Recording the key first makes the refused calls visible too.
int refuse_pages(Window*, void*, char*, int key, int) {
  refused_keys.push_back(key);
  return key != KC_PGUP && key != KC_PGDN;
}

// The four runs share one buffer. "AB" becomes "AZ" because the ignored PgUp leaves the cursor at
// 1; in the next run PgDn resets it to 0, so 'Q' gives "QZ". The field handler is asked before the
// form handler, which is why page_calls stays at 2 in the last run.
TEST_F(FieldTest, PageKeysGoThroughTheFormHandler) {
  TestForm t;
  int i = t.add(3, 10, 4, 'c', 0, "AB");
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);

  // Without a form handler PgUp does nothing: the position stays.
  feed({raw::RIGHT, raw::PGUP, 'Z', raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(t.text(i), "AZ");

  // A handler that keeps the page: editing goes on from position 0.
  form->handler = page_handler;
  page_calls = 0;
  page_result = 0;
  feed({raw::RIGHT, raw::PGDN, 'Q', raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(page_calls, 1);
  EXPECT_EQ(t.text(i), "QZ");

  // A page change is reported as Home.
  page_result = 1;
  // One key is enough, since a changed page ends the edit at once.
  feed({raw::PGUP});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_HOME);
  EXPECT_EQ(page_calls, 2);

  // A field handler that refuses keeps the form handler from running.
  t.field(i).handler = refuse_pages;
  refused_keys.clear();
  feed({raw::PGDN, raw::ENTER});
  EXPECT_EQ(field_edit(form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(page_calls, 2);
  EXPECT_EQ(refused_keys, (std::vector<int>{KC_PGDN, KC_ENTER}));
  form_close(form);
}

TEST_F(FieldTest, LabelAndSkippedFieldsAreNotEdited) {
  TestForm t;
  int label = t.add(3, 10, 4, 'c', FIELD_LABEL);
  int skip = t.add(4, 10, 4, 'c', FIELD_SKIP);
  Form* form = t.finish();
  ASSERT_EQ(form_open(form), 1);
  feed({'A'});
  // Such a field answers with the move that brought the cursor to it.
  EXPECT_EQ(field_edit(form, &t.field(label), label), KC_RIGHT);
  // Handing the move back lets the caller continue in the same direction, so Left passes such a
  // field backwards instead of bouncing off it.
  for (int move : {KC_RIGHT, KC_UP, KC_LEFT}) {
    EXPECT_EQ(field_edit(form, &t.field(label), label, move), move);
    EXPECT_EQ(field_edit(form, &t.field(skip), skip, move), move);
  }
  // The queued 'A' is still there, so none of these calls read a key.
  EXPECT_EQ(term_headless_keys_left(), 1);
  form_close(form);
}

// The empty string ends the list and is not a choice. With four entries Tab goes from 3 to 0 and
// Shift-Tab from 0 to 3; another key such as Enter leaves index and text alone. The form is not
// opened here, so the function must cope without a window.
TEST_F(FieldTest, CycleChoiceStepsThroughTheListBothWays) {
  const char* const list[] = {"Lom Scan", "Lom System", "Rxn Scan", "Rxn System", ""};
  TestForm t;
  int i = t.add(3, 24, 10, 'c', FIELD_CHOICE, "Lom Scan");
  Form* form = t.finish();
  uint8_t choice = 0;
  const struct {
    int key;
    uint8_t choice;
    const char* text;
  } steps[] = {{KC_TAB, 1, "Lom System"},     {KC_TAB, 2, "Rxn Scan"},
               {KC_TAB, 3, "Rxn System"},     {KC_TAB, 0, "Lom Scan"},
               {KC_BACKTAB, 3, "Rxn System"}, {KC_BACKTAB, 2, "Rxn Scan"},
               {KC_ENTER, 2, "Rxn Scan"}};
  for (auto& s : steps) {
    field_cycle_choice(form, i, &choice, list, s.key);
    EXPECT_EQ(choice, s.choice);
    EXPECT_EQ(t.text(i), s.text);
  }
  // A text longer than the field is cut to its width.
  const char* const wide[] = {"A", "0123456789ABCDEF", ""};
  choice = 0;
  field_cycle_choice(form, i, &choice, wide, KC_TAB);
  EXPECT_EQ(t.text(i), "0123456789");
}

// A choice field whose handler cycles on Tab and keeps the cursor.
uint8_t cycle_index = 0;
// The handler receives a window but no form, and field_cycle_choice needs the form, so the test
// leaves it here.
Form* cycle_form = nullptr;
// Returns 0 on Tab so that the cursor stays after the text has changed; other keys return 1 and
// may leave.
int cycle_handler(Window*, void*, char*, int key, int index) {
  if (key != KC_TAB) return 1;
  const char* const list[] = {"One", "Two", "Three", ""};
  field_cycle_choice(cycle_form, index, &cycle_index, list, key);
  return 0;
}

// Two Tabs step the index from 0 through 1 to 2. "Three" fills the width of 5 exactly, and value
// has a sixth byte for the NUL. The text set by the handler must reach the buffer, the bound value
// and the window alike.
TEST_F(FieldTest, ChoiceHandlerChangesTheTextAndKeepsTheCursor) {
  TestForm t;
  char value[6] = "One";
  int i = t.add(3, 10, 5, 'c', FIELD_CHOICE, "One");
  t.field(i).handler = cycle_handler;
  t.field(i).value = value;
  cycle_form = t.finish();
  // Must agree with the initial text "One", because stepping starts from the index and not from
  // the text.
  cycle_index = 0;
  ASSERT_EQ(form_open(cycle_form), 1);
  feed({raw::TAB, raw::TAB, raw::ENTER});
  EXPECT_EQ(field_edit(cycle_form, &t.field(i), i), KC_ENTER);
  EXPECT_EQ(t.text(i), "Three");
  EXPECT_STREQ(value, "Three");
  EXPECT_EQ(held(cycle_form->window, 3, 10, 5), "Three");
  form_close(cycle_form);
}

}  // namespace
