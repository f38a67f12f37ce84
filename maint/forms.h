// The pieces the service screens' forms are made of: the label row, the
// field the cursor waits in, the common key bars, and the Yes/No warning
// that stands before a write.
#pragma once

#include <cstdint>
#include <string>

#include "screen/form.h"

// A fixed text at (row, column), painted in `attribute` | `highlight`, as
// wide as the text.
constexpr Field maint_label(uint8_t row, uint8_t column, uint8_t attribute, const char* text,
                            uint8_t highlight = 0) {
  const auto width = static_cast<uint8_t>(std::char_traits<char>::length(text));
  return Field{.flags = FIELD_LABEL,
               .row = row,
               .column = column,
               .width = width,
               .limit = width,
               .type = 'c',
               .attribute = attribute,
               .highlight = highlight,
               .label = text};
}

// An empty one-character field, drawn black on black, where the cursor waits
// on a form that has nothing to type; F9 shows `help_file` (may be null).
constexpr Field maint_cursor(uint8_t row, uint8_t column, char* edit,
                             const char* help_file = nullptr) {
  return Field{.row = row,
               .column = column,
               .width = 1,
               .limit = 1,
               .type = 'c',
               .help_file = help_file,
               .edit = edit};
}

// No key actions (every F1-F8 entry null).
extern const KeyAction MAINT_NO_KEY_ACTIONS[FORM_KEY_COUNT];

// The key bar of a screen that writes on F5: " Prog ", " Help ", " Back ".
extern const char* const MAINT_PROG_KEY_LABELS[FORM_KEY_COUNT];

// The texts of a Yes/No warning and where they stand; the form places them:
// the title on row 2 in red, the lines from row 4 on, the cursor on row 10,
// the question (which names F1) on row 12 over "No  - Press F2".
constexpr int MAINT_WARNING_LINES = 7;
struct MaintWarning {
  uint8_t title_column;
  const char* title;
  uint8_t line_column;
  const char* lines[MAINT_WARNING_LINES];
  uint8_t cursor_column;
  char* cursor_edit;  // its edit buffer (2 bytes), the screen's own from one warning to the next
  uint8_t question_column;
  const char* question;
};

// Shows `warning` in the middle of the screen with F1 " Yes  " and
// F2 " No   ", F1 and F2 standing for KC_DO and KC_DONT while it runs.
// Returns the key that ended it (KC_DO for Yes, KC_DONT for No, KC_F10 to go
// back), after closing it and giving F1 and F2 back their own codes; 0 when
// the form could not open (its message shown; nothing changed).
int maint_confirm(const MaintWarning& warning);
