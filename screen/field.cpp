// The field editor: edits one field of a running form in place.
#include "screen/field.h"

#include <cstdlib>
#include <cstring>

#include "screen/form.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/window.h"

namespace {

// Reads keys one at a time and applies each to the field's edit buffer and to the window, while
// the variable behind the field is set only when a leaving or page key is handled. field_edit runs
// the loop and shares one Edit record with the helpers, which keep 0 <= position <= length <=
// width while typing. An ending key goes through accept, which converts the text and asks the
// field's handler; a refusal restarts the edit on the same buffer. Toggles work the other way
// round: each flip changes the value byte at once and the text is made from it.
constexpr int FIELD_PROMPT_ATTRIBUTE = 0x04;  // red on black
constexpr int FIELD_PROMPT_COLUMN = 3;
// Must equal the length of FIELD_TOGGLE_PROMPT, because leave wipes the prompt by printing this
// many blanks; a longer prompt would leave its tail in the window.
constexpr int FIELD_TOGGLE_PROMPT_BLANKS = 32;
constexpr const char FIELD_TOGGLE_PROMPT[] = "Press TAB to toggle, F9 for help";

bool printable(int key) { return key >= 0x20 && key <= 0x7E; }

bool text_field(const Field* field) { return type_letter(field->type) == 'c'; }

// Converts the edit buffer into the value by the field's type letter.
void convert(Field* field) {
  if (!field->value) return;
  const char* text = field->edit;
  void* v = field->value;
  switch (type_letter(field->type)) {
    // An empty buffer gives 0, and a number too large for the type keeps only its low bits: "300"
    // in a 'b' field is stored as 44.
    case 'b': *static_cast<uint8_t*>(v) = static_cast<uint8_t>(strtoul(text, nullptr, 10)); break;
    case 'c': {
      size_t width = field->width;
      // The value is a fixed array of width bytes: a text that fills it is stored without a
      // closing NUL, a shorter one is padded. With width 4, "AB" becomes A, B, 0, 0.
      size_t n = strnlen(text, width);
      char* out = static_cast<char*>(v);
      if (strncmp(out, text, width) == 0) break;  // unchanged (choice texts may be constant)
      memmove(out, text, n);
      memset(out + n, 0, width - n);
      break;
    }
    case 'd': *static_cast<double*>(v) = strtod(text, nullptr); break;
    case 'f': *static_cast<float*>(v) = strtof(text, nullptr); break;
    case 'i': *static_cast<int16_t*>(v) = static_cast<int16_t>(strtol(text, nullptr, 10)); break;
    case 's':
    case 'u':
    case 'z': *static_cast<uint16_t*>(v) = static_cast<uint16_t>(strtoul(text, nullptr, 10)); break;
    case 'l': *static_cast<int32_t*>(v) = static_cast<int32_t>(strtol(text, nullptr, 10)); break;
    default: break;  // no conversion for other letters
  }
}

// Keys that exit_key in the form engine accepts must be listed here too, or pressing them would
// not end the edit. Left and Right are absent because in a text they leave only from its ends.
bool leaving_key(int key) {
  int byte = key & 0xFF;
  return key == KC_TAB || key == KC_BACKTAB || key == KC_UP || key == KC_DOWN || key == KC_HOME ||
         key == KC_END || key == KC_ENTER || key == KC_CTRL_E || key == KC_F10 || key == KC_DONE ||
         key == KC_DO || key == KC_DONT || (key < 0 && byte >= 0xE3 && byte <= 0xEC);
}

// F1 to F8 and the two codes after them (C2h, C3h): the slot of the form's
// key actions, or -1.
int action_slot(int key) {
  int byte = key & 0xFF;
  // The upper bound keeps the slot inside the FORM_KEY_COUNT entries of key_actions.
  if (key < 0 && byte >= (KC_F1 & 0xFF) && byte < (KC_F1 & 0xFF) + FORM_KEY_COUNT) {
    return byte - (KC_F1 & 0xFF);
  }
  return -1;
}

// One edit of one field: the buffer, its position and length, the window.
struct Edit {
  Form* form;
  Field* field;
  Window* window;
  int index;
  int attribute;  // editing attribute
  int width;
  int position;
  int length;
  bool insert;
};

// The trailing blank erases the old last character after the text has become one shorter. The text
// is passed as an argument, so a typed percent sign is not taken as a format.
void draw_text(Edit& e, int attribute, int from, const char* text, int trailing_blank) {
  win_print_at(e.window, attribute, e.field->row, e.field->column + from, "%s%s", text,
               trailing_blank ? " " : "");
  win_set_attr(e.window, e.attribute);
}

// The whole field, padded with blanks to its width.
void draw_field(Edit& e, int attribute) {
  win_print_at(e.window, attribute, e.field->row, e.field->column, "%-*.*s", e.width, e.width,
               e.field->edit);
  win_set_attr(e.window, e.attribute);
}

void place_cursor(Edit& e) { win_move(e.window, e.field->row, e.field->column + e.position); }

// Redraws the text in the editing attribute and starts again at its first
// character.
void restart(Edit& e) {
  // Handlers and key actions may have rewritten the buffer, so the NUL at width is set before
  // strlen measures it. The buffer therefore needs width + 1 bytes.
  e.field->edit[e.width] = 0;
  e.length = static_cast<int>(strlen(e.field->edit));
  draw_field(e, e.attribute);
  e.position = 0;
  place_cursor(e);
}

void type_character(Edit& e, int key) {
  char* text = e.field->edit;
  // At the end of the text insert mode has nothing to shift, so it falls through to the overwrite
  // code below, which appends.
  if (e.insert && e.position < e.length) {
    if (e.length >= e.width) return;
    // The count includes the closing NUL: typing B at position 1 of "AC" moves two bytes and gives
    // "ABC". A full field drops the key instead.
    memmove(text + e.position + 1, text + e.position,
            static_cast<size_t>(e.length - e.position + 1));
    text[e.position] = static_cast<char>(key);
    draw_text(e, e.attribute, e.position, text + e.position, 0);
    ++e.position;
    ++e.length;
    return;
  }
  if (e.position >= e.width) return;
  text[e.position] = static_cast<char>(key);
  char shown[2] = {static_cast<char>(key), 0};
  draw_text(e, e.attribute, e.position, shown, 0);
  ++e.position;
  // Only a character typed at the old end lengthens the text and needs a new NUL.
  if (e.position > e.length) {
    e.length = e.position;
    text[e.length] = 0;
  }
}

void backspace(Edit& e) {
  if (e.position <= 0) return;
  char* text = e.field->edit;
  if (e.position < e.length) {
    // "ABC" with the cursor at 2 moves C and the NUL one place left, giving "AC" with the cursor
    // at 1.
    memmove(text + e.position - 1, text + e.position,
            static_cast<size_t>(e.length - e.position + 1));
    draw_text(e, e.attribute, 0, text, 1);
  } else {
    text[e.position - 1] = 0;
    draw_text(e, e.attribute, e.position - 1, "", 1);
  }
  --e.position;
  e.length = static_cast<int>(strlen(text));
}

void delete_character(Edit& e) {
  if (e.length <= 0 || e.position >= e.length) return;
  char* text = e.field->edit;
  memmove(text + e.position, text + e.position + 1, static_cast<size_t>(e.length - e.position));
  draw_text(e, e.attribute, e.position, text + e.position, 1);
  --e.length;
}

void show_help(Edit& e, int key) {
  int saved = key_table_get(KC_ENTRY_F10);
  // The help viewer returns only on KC_F10, so the F10 entry must give that code while it is open,
  // whatever the screen has set; the saved entry is put back afterwards.
  key_table_set(KC_ENTRY_F10, KC_F10);
  // This copies the window into the screen image, which the viewer saves and later restores, so
  // the text typed so far is part of it.
  form_frame(e.form, nullptr);
  if (key == KC_F9 && e.field->help_file) {
    help_show(e.window, e.field->help_file, KC_F9);
  } else {
    help_show(e.window, e.form->help_file, KC_SHIFT_F9);
  }
  form_frame(nullptr, e.form);
  win_set_attr(e.window, e.attribute);
  key_table_set(KC_ENTRY_F10, saved);
  place_cursor(e);
}

// Flips the toggle's bit and shows the matching alternative.
void flip_toggle(Edit& e) {
  // The caller has checked that the value is not null. Only one bit changes, so several toggles
  // can share a byte: limit 3 flips 0x08.
  uint8_t* value = static_cast<uint8_t*>(e.field->value);
  *value = static_cast<uint8_t>(*value ^ (1u << (e.field->limit & 7)));
  field_toggle_text(e.field);
  e.length = static_cast<int>(strlen(e.field->edit));
  if (e.position > e.length) e.position = e.length;
  draw_field(e, e.attribute);
  place_cursor(e);
  win_refresh(e.window);
}

// Runs the form's key action for `slot`. True when the edit ends (the action
// returned KC_F10).
bool run_action(Edit& e, int slot, int key) {
  const KeyAction* actions = e.form->key_actions;
  if (!actions || !actions[slot]) return false;
  form_frame(e.form, nullptr);
  // The action gets the text as typed, but no conversion has been done for it: the field's
  // variable may still hold the older value.
  int result = actions[slot](e.field->edit, key, e.form, e.index);
  form_frame(nullptr, e.form);
  win_set_attr(e.window, e.attribute);
  if (result == KC_F10) {
    // The action may have changed the buffer, and accept cuts the text at e.length, so the length
    // is measured again first.
    e.field->edit[e.width] = 0;
    e.length = static_cast<int>(strlen(e.field->edit));
    return true;
  }
  restart(e);
  return false;
}

// PgUp/PgDn through the form handler. True when the handler accepted and the
// edit ends (reported as KC_HOME).
bool page(Edit& e, int key) {
  if (!e.form->handler) return false;
  Field* field = e.field;
  // The handlers expect the current value, so conversion comes first. A toggle is left out because
  // its byte is already current and converting would write the label text over it.
  if (!(field->flags & FIELD_TOGGLE)) convert(field);
  bool accepted =
      !field->handler || field->handler(e.window, field->value, field->edit, key, e.index);
  // The form handler runs only after the field handler has accepted. The restart below follows
  // either result, since both handlers may change the buffer.
  bool ended = accepted && e.form->handler(field->edit, key, e.form, e.index) != 0;
  restart(e);
  if (ended) form_frame(nullptr, e.form);
  return ended;
}

// The edit ends with `key` unless the field's handler refuses it.
bool accept(Edit& e, int key) {
  Field* field = e.field;
  field->edit[e.length] = 0;
  if (!(field->flags & FIELD_TOGGLE)) convert(field);
  if (!field->handler || field->handler(e.window, field->value, field->edit, key, e.index))
    return true;
  restart(e);
  return false;
}

void leave(Edit& e) {
  Field* field = e.field;
  win_set_attr(e.window, 0);
  // The last window row holds the frame line, so the prompt is on the row above it.
  int prompt_row = e.window->rows - 2;
  int blanks = 0;
  if (field->flags & FIELD_TOGGLE) {
    blanks = FIELD_TOGGLE_PROMPT_BLANKS;
  } else if (field->label) {
    blanks = static_cast<int>(strlen(field->label));
  }
  if (blanks > 0) win_print_at(e.window, 0x00, prompt_row, FIELD_PROMPT_COLUMN, "%*s", blanks, "");
  e.attribute = field->attribute | field->highlight;
  draw_field(e, e.attribute);
  win_set_attr(e.window, 0);
  display_cursor_shape(DISPLAY_CURSOR_OVERWRITE);
}

}  // namespace

int field_read_key(const Field* field) {
  for (;;) {
    int key = key_read();
    // Toggles and choices get printable keys back without a beep; field_edit then ignores them.
    if (!printable(key) || (field->flags & (FIELD_TOGGLE | FIELD_CHOICE))) return key;
    if (text_field(field)) {
      if ((field->flags & FIELD_UPPER) && key >= 'a' && key <= 'z') key = key - 'a' + 'A';
      return key;
    }
    if ((key >= '0' && key <= '9') || key == '.') return key;
    key_beep();
  }
}

int field_edit(Form* form, Field* field, int index, int last_move) {
  if (!form || !field || !form->window || !field->edit ||
      (field->flags & (FIELD_LABEL | FIELD_SKIP))) {
    return last_move;
  }
  // The field's foreground colour becomes the background under black text, without its bright bit:
  // 0x0E gives (0x0E & 0x07) << 4 = 0x60.
  Edit e{form, field, form->window, index, (field->attribute & 0x07) << 4, field->width,
         0,    0,     false};
  bool toggle = field->flags & FIELD_TOGGLE;
  bool fixed = field->flags & (FIELD_TOGGLE | FIELD_CHOICE);
  int prompt_row = e.window->rows - 2;

  if (toggle) {
    win_text_at(e.window, FIELD_PROMPT_ATTRIBUTE, prompt_row, FIELD_PROMPT_COLUMN,
                FIELD_TOGGLE_PROMPT);
    field_toggle_text(field);
  } else if (field->label) {
    win_text_at(e.window, FIELD_PROMPT_ATTRIBUTE, prompt_row, FIELD_PROMPT_COLUMN, field->label);
  }
  restart(e);
  display_cursor_shape(DISPLAY_CURSOR_OVERWRITE);

  int key = 0;
  for (;;) {
    win_refresh(e.window);
    key = field_read_key(field);
    if (printable(key)) {
      if (!fixed) type_character(e, key);
      place_cursor(e);
      continue;
    }
    if (key == KC_F9 || key == KC_SHIFT_F9) {
      show_help(e, key);
      continue;
    }
    // Without a value there is nothing to flip, and Tab goes on to be an ordinary leaving key.
    if ((key == KC_TAB || key == KC_BACKTAB) && toggle && field->value) {
      flip_toggle(e);
      continue;
    }
    bool ends = false;
    if (key == KC_LEFT) {
      if (fixed || e.position == 0) {
        ends = e.position >= field->minimum;
      } else {
        --e.position;
      }
    } else if (key == KC_RIGHT) {
      if (fixed || e.position >= e.length) {
        ends = e.position >= field->minimum;
      } else {
        ++e.position;
      }
    } else if (leaving_key(key)) {
      // The minimum is compared with the cursor position, not the text length: with minimum 3 and
      // "ABCD" loaded, Enter does nothing until the cursor has moved from 0 to 3.
      ends = e.position >= field->minimum;
    } else if (int slot = action_slot(key); slot >= 0) {
      if (run_action(e, slot, key)) {
        // The function key is reported as KC_F10 so that form_run ends the form; accept can still
        // refuse it.
        key = KC_F10;
        ends = true;
      }
    } else if (key == KC_PGUP || key == KC_PGDN) {
      if (page(e, key)) {
        key = KC_HOME;
        // Skips accept, because page has already converted the value and called the field's
        // handler.
        break;
      }
      continue;
    } else if (!fixed) {
      if (key == KC_CTRL_LEFT) {
        e.position = 0;
      } else if (key == KC_CTRL_RIGHT) {
        e.position = e.length;
      } else if (key == KC_CTRL_X) {
        memset(field->edit, 0, static_cast<size_t>(e.width));
        e.position = e.length = 0;
        draw_field(e, e.attribute);
      } else if (key == KC_BACKSPACE) {
        backspace(e);
      } else if (key == KC_DEL) {
        delete_character(e);
      } else if (key == KC_INS) {
        e.insert = !e.insert;
        display_cursor_shape(e.insert ? DISPLAY_CURSOR_INSERT : DISPLAY_CURSOR_OVERWRITE);
      }
    }
    if (ends && accept(e, key)) break;
    place_cursor(e);
  }
  leave(e);
  return key;
}

void field_cycle_choice(Form* form, int index, uint8_t* choice, const char* const* list, int key) {
  if (!form || !form->fields || index < 0 || index >= form->field_count || !choice || !list) return;
  if (key != KC_TAB && key != KC_BACKTAB) return;
  // The list must end with a null or empty entry.
  int count = 0;
  while (list[count] && list[count][0]) ++count;
  if (count == 0) return;
  int at = *choice;
  if (key == KC_TAB) {
    // An index outside the list is brought back into it: with three texts, a stored 7 becomes 0 on
    // Tab and 2 on Shift-Tab.
    at = at + 1 >= count ? 0 : at + 1;
  } else {
    at = (at <= 0 || at >= count) ? count - 1 : at - 1;
  }
  *choice = static_cast<uint8_t>(at);
  Field* field = form->fields[index];
  if (!field || !field->edit) return;
  // Only the buffer changes here. A handler that then returns 0 makes accept restart the edit,
  // which draws the new text.
  field_put_text(field, list[at], field->width);
}

void field_put_text(Field* field, const char* text, size_t available) {
  size_t width = field->width;
  size_t n = strnlen(text, available < width ? available : width);
  memcpy(field->edit, text, n);
  // Clears through the byte at width: for width 5 and "AB", four NULs follow the two characters.
  memset(field->edit + n, 0, width + 1 - n);
}

void field_toggle_text(Field* field) {
  const uint8_t* value = static_cast<const uint8_t*>(field->value);
  bool set = value && (*value >> (field->limit & 7) & 1);
  const char* label = field->label ? field->label : "";
  size_t width = field->width;
  size_t length = strlen(label);
  if (set) {
    field_put_text(field, label, length);
  } else if (length > width) {
    // With width 3 and label "Yes/No", a set bit shows "Yes" and a clear bit starts at offset 4
    // and shows "No". A label no longer than the width has no second text, so a clear bit shows an
    // empty field.
    field_put_text(field, label + width + 1, length - width - 1);
  } else {
    field_put_text(field, "", 0);
  }
}
