// The Yes/No warning of the service screens and their common key bars.
#include "maint/forms.h"

#include "screen/keys.h"

const KeyAction MAINT_NO_KEY_ACTIONS[FORM_KEY_COUNT] = {};

const char* const MAINT_PROG_KEY_LABELS[FORM_KEY_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, " Prog ", nullptr, nullptr, nullptr, " Help ", " Back "};

namespace {

const char* const CONFIRM_KEY_LABELS[FORM_KEY_COUNT] = {
    " Yes  ", " No   ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " Help ", " Back "};

}  // namespace

int maint_confirm(Field* fields, int count) {
  if (!fields || count <= 0 || count > MAINT_CONFIRM_FIELDS_MAX) return 0;
  Field* list[MAINT_CONFIRM_FIELDS_MAX];
  for (int i = 0; i < count; i++) list[i] = &fields[i];
  Form form = {.top = 5,
               .left = 17,
               .bottom = 20,
               .right = 62,
               .field_count = static_cast<uint16_t>(count),
               .key_labels = CONFIRM_KEY_LABELS,
               .key_actions = MAINT_NO_KEY_ACTIONS,
               .fields = list};
  if (!form_open(&form)) return 0;
  form_load(&form);
  form_paint(&form);
  key_table_set(KC_ENTRY_F1, KC_DO);
  key_table_set(KC_ENTRY_F2, KC_DONT);
  const int key = form_run(&form, 0);
  form_close(&form);
  key_table_set(KC_ENTRY_F1, KC_F1);
  key_table_set(KC_ENTRY_F2, KC_F2);
  return key;
}
