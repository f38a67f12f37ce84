// The Yes/No warning of the service screens and their common key bars.
#include "maint/forms.h"

#include "screen/keys.h"

// Builds and runs the Yes/No warning form from a MaintWarning and hands the ending key back to the
// caller, next to the key tables the service screens share.
const KeyAction MAINT_NO_KEY_ACTIONS[FORM_KEY_COUNT] = {};

const char* const MAINT_PROG_KEY_LABELS[FORM_KEY_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, " Prog ", nullptr, nullptr, nullptr, " Help ", " Back "};

namespace {

const char* const CONFIRM_KEY_LABELS[FORM_KEY_COUNT] = {
    " Yes  ", " No   ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " Help ", " Back "};

// The title, the lines, the cursor, the question and the way to say no.
constexpr int CONFIRM_FIELDS = 1 + MAINT_WARNING_LINES + 3;

}  // namespace

int maint_confirm(const MaintWarning& warning) {
  // Without an edit buffer for the cursor field no form is shown, and the caller gets the same 0
  // as when the form cannot open.
  if (!warning.cursor_edit) return 0;
  Field fields[CONFIRM_FIELDS];
  int n = 0;
  fields[n++] = maint_label(2, warning.title_column, 0x04, warning.title);
  // A null line still takes up a label with empty text, so that n reaches CONFIRM_FIELDS and no
  // entry of the list points to an unset field.
  for (int i = 0; i < MAINT_WARNING_LINES; i++) {
    fields[n++] = maint_label(static_cast<uint8_t>(4 + i), warning.line_column, 0x02,
                              warning.lines[i] ? warning.lines[i] : "");
  }
  fields[n++] = maint_cursor(10, warning.cursor_column, warning.cursor_edit);
  fields[n++] = maint_label(12, warning.question_column, 0x02, warning.question);
  fields[n++] = maint_label(13, 22, 0x02, "No  - Press F2");
  Field* list[CONFIRM_FIELDS];
  // Fields, list and form are locals, which is enough because the form is closed before the
  // function returns.
  for (int i = 0; i < CONFIRM_FIELDS; i++) list[i] = &fields[i];

  Form form = {.top = 5,
               .left = 17,
               .bottom = 20,
               .right = 62,
               .field_count = CONFIRM_FIELDS,
               .key_labels = CONFIRM_KEY_LABELS,
               .key_actions = MAINT_NO_KEY_ACTIONS,
               .fields = list};
  if (!form_open(&form)) return 0;
  form_load(&form);
  form_paint(&form);
  // F1 and F2 give KC_DO and KC_DONT for this run only; the plain codes are put back before
  // returning.
  key_table_set(KC_ENTRY_F1, KC_DO);
  key_table_set(KC_ENTRY_F2, KC_DONT);
  const int key = form_run(&form, 0);
  form_close(&form);
  key_table_set(KC_ENTRY_F1, KC_F1);
  key_table_set(KC_ENTRY_F2, KC_F2);
  return key;
}
