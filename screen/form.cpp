// The form engine: opening, loading, painting, blanking, framing and running
// forms described by static Form and Field records.
#include "screen/form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen/field.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/window.h"

// Runs screens described by Form and Field records. form_open creates the window that painting,
// blanking and running need; form_load turns the variables into text in the edit buffers, and
// form_paint draws those buffers and copies the window into the screen image. form_run then passes
// one field at a time to field_edit and uses the key that ended the edit to choose the next field
// or to leave the form. The window pointer shows whether a form is open, and the fields' flags
// decide where the cursor may stop.
char type_letter(char type) {
  if ((type >= 'B' && type <= 'U') || type == 'Z') return static_cast<char>(type - 'A' + 'a');
  return type;
}

namespace {

constexpr int FORM_FRAME_INACTIVE = 0x02;  // single green line
constexpr int FORM_FRAME_ACTIVE = 0x0B;    // double light-cyan line
constexpr int FORM_TEXT_MAX = 64;          // longest formatted value

// Accepts null entries, so the searches below can test a slot before reading its row or column.
bool enterable(const Field* field) { return field && !(field->flags & (FIELD_LABEL | FIELD_SKIP)); }

void frame(Window* window, int attribute, int style) {
  win_box(window, attribute, style, 0, window->rows - 1, 0, window->columns - 1);
}

void load_field(Field* field) {
  if (!field->value) return;
  if (field->flags & FIELD_TOGGLE) {
    field_toggle_text(field);
    return;
  }
  // Starts empty so that a zero in most numeric types shows as a blank field; 's' and 'z' print
  // the 0.
  char text[FORM_TEXT_MAX] = "";
  const void* v = field->value;
  switch (type_letter(field->type)) {
    case 'b': {
      unsigned x = *static_cast<const uint8_t*>(v);
      if (x) snprintf(text, sizeof text, "%u", x);
      break;
    }
    // Reads at most width bytes, so a value that fills its array needs no closing NUL.
    case 'c': field_put_text(field, static_cast<const char*>(v), field->width); return;
    case 'd': {
      double x = *static_cast<const double*>(v);
      // Six decimals are printed and the text is later cut, not rounded: 2.999 becomes "2.999000"
      // and shows as "2.99" in a field of width 4.
      if (x != 0.0) snprintf(text, sizeof text, "%-f", x);
      break;
    }
    case 'f': {
      float x = *static_cast<const float*>(v);
      if (x != 0.0f) snprintf(text, sizeof text, "%-f", static_cast<double>(x));
      break;
    }
    case 'i': {
      int x = *static_cast<const int16_t*>(v);
      if (x) snprintf(text, sizeof text, "%d", x);
      break;
    }
    case 'u': {
      unsigned x = *static_cast<const uint16_t*>(v);
      if (x) snprintf(text, sizeof text, "%u", x);
      break;
    }
    case 's':
    case 'z':
      snprintf(text, sizeof text, "%u", static_cast<unsigned>(*static_cast<const uint16_t*>(v)));
      break;
    case 'l': {
      long x = *static_cast<const int32_t*>(v);
      if (x) snprintf(text, sizeof text, "%ld", x);
      break;
    }
    default: return;  // no conversion: the edit buffer stays as it is
  }
  // Passing the size of the local text keeps the copy inside it even when the field is wider.
  field_put_text(field, text, sizeof text);
}

// These keys must also be leaving keys of the field editor, which otherwise would not end the edit
// on them.
bool exit_key(int key) {
  int byte = key & 0xFF;
  return key == KC_F10 || key == KC_DONE || key == KC_DO || key == KC_DONT ||
         (key < 0 && byte >= 0xE3 && byte <= 0xEC);
}

int next_index(const Form* form, int i) { return i + 1 >= form->field_count ? 0 : i + 1; }
int previous_index(const Form* form, int i) { return i <= 0 ? form->field_count - 1 : i - 1; }

// Up: an enterable field on a row above `row`, searching back from the field
// before `current` (else from the last field); from there back to the first
// enterable field whose column is at most `goal`, else the field found first.
int move_up(const Form* form, int current, int row, int goal) {
  Field* const* f = form->fields;
  int start = -1;
  for (int i = current - 1; i >= 0; --i) {
    if (enterable(f[i]) && f[i]->row < row) {
      start = i;
      break;
    }
  }
  // Nothing lies above, so the search wraps to the end of the form. That last field may be a
  // label; form_run then steps back to an enterable one.
  if (start < 0) start = form->field_count - 1;
  for (int i = start; i >= 0; --i) {
    // With fields in columns 5, 30 and 50 on the row above and goal 40, the search starts at 50
    // and returns 30. It may run on into higher rows when no column fits.
    if (enterable(f[i]) && f[i]->column <= goal) return i;
  }
  return start;
}

// Down: an enterable field on a row below `row` after `current` (else the
// first enterable field); along its row, the field in column `goal`, or the
// nearest enterable one left of it.
int move_down(const Form* form, int current, int row, int goal) {
  Field* const* f = form->fields;
  int count = form->field_count;
  int found = -1;
  for (int i = current + 1; i < count; ++i) {
    if (enterable(f[i]) && f[i]->row > row) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    // Nothing lies below, so the move wraps to the first enterable field and then looks along that
    // field's row.
    for (int i = 0; i < count; ++i) {
      if (enterable(f[i])) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) return current;
  int target = f[found]->row;
  int best = found;
  int i = found;
  for (; i < count && f[i] && f[i]->row == target; ++i) {
    if (f[i]->column == goal && enterable(f[i])) return i;
    // Relies on the fields of a row being stored left to right. With columns 5, 30 and 50 and goal
    // 40, best is 30 when 50 is reached; if the first field is already past the goal, it is taken.
    if (f[i]->column > goal) return best;
    if (enterable(f[i])) best = i;
  }
  // The row ended before the goal column. The loop ran at least once, for the found field, so i -
  // 1 is a valid index.
  return enterable(f[i - 1]) ? i - 1 : best;
}

bool has_enterable(const Form* form) {
  if (!form->fields) return false;
  for (int i = 0; i < form->field_count; ++i) {
    if (enterable(form->fields[i])) return true;
  }
  return false;
}

}  // namespace

int form_open(Form* form) {
  // An open form is refused, since a second window would overwrite the only pointer to the first.
  if (!form || form->window) {
    message_box(MSG_ATTRIBUTE, "OPEN: NULL Pointer ERROR", MSG_WAIT, nullptr);
    return 0;
  }
  // The extra row below bottom holds the lower frame line.
  Window* window = win_new_rect(form->top, form->bottom + 1, form->left, form->right);
  if (!window) {
    message_box(MSG_ATTRIBUTE, "OPEN: NULL Pointer ERROR", MSG_WAIT, nullptr);
    return 0;
  }
  form->window = window;
  frame(window, FORM_FRAME_INACTIVE, 0);
  return 1;
}

int form_close(Form* form) {
  if (!form || !form->window) {
    message_box(MSG_ATTRIBUTE, "Close: NULL Pointer ERROR", MSG_WAIT, nullptr);
    return 0;
  }
  win_delete(form->window);
  // Clearing the pointer lets form_open accept the form again.
  form->window = nullptr;
  return 1;
}

int form_load(Form* form) {
  if (!form || !form->fields) return 0;
  for (int i = 0; i < form->field_count; ++i) {
    Field* field = form->fields[i];
    // Skipped fields are loaded too, because they are still painted.
    if (!field || (field->flags & FIELD_LABEL) || !field->edit) continue;
    load_field(field);
  }
  return 1;
}

int form_paint(Form* form) {
  if (!form || !form->window) return 0;
  for (int i = 0; form->fields && i < form->field_count; ++i) {
    const Field* field = form->fields[i];
    if (!field) continue;
    const char* text = (field->flags & FIELD_LABEL) ? field->label : field->edit;
    if (!text) continue;
    win_text_at(form->window, field->attribute | field->highlight, field->row, field->column, text);
  }
  return win_copy(form->window, video_state.screen_image);
}

int form_blank(Form* form) {
  if (!form || !form->window) return 0;
  for (int i = 0; form->fields && i < form->field_count; ++i) {
    Field* field = form->fields[i];
    if (!field || (field->flags & FIELD_LABEL) || !field->edit) continue;
    // Clears the terminator byte as well. The variables are not touched, so a later form_load
    // brings their text back.
    memset(field->edit, 0, static_cast<size_t>(field->width) + 1);
    win_print_at(form->window, field->attribute, field->row, field->column, "%-*.*s", field->width,
                 field->width, "");
  }
  return win_copy(form->window, video_state.screen_image);
}

int form_frame(Form* inactive, Form* active) {
  if (inactive && inactive->window) {
    frame(inactive->window, FORM_FRAME_INACTIVE, 0);
    // Only the inactive form is copied to the screen image here; the active one changes just in
    // its own window.
    win_copy(inactive->window, video_state.screen_image);
  }
  if (active && active->window) {
    if (active->window != active->frame_window)
      frame(active->window, FORM_FRAME_ACTIVE, WIN_BOX_DOUBLE);
    key_bar_draw(key_bar_window, active->key_labels);
  }
  return 1;
}

int form_run(Form* form, int first) {
  // Without an enterable field the skipping loop below would never end. This is checked only once,
  // so handlers that set FIELD_SKIP during the run must leave a field to stop at.
  if (!form || !form->window || !has_enterable(form)) {
    message_box(MSG_ATTRIBUTE, "Get: NULL Pointer ERROR", MSG_WAIT, nullptr);
    return 0;
  }
  Field* const* f = form->fields;
  int current = (first >= 0 && first < form->field_count) ? first : 0;
  int last = KC_RIGHT;
  int goal = 0;
  form_frame(nullptr, form);
  for (;;) {
    // Labels and skipped fields are passed in the direction of the last move, so Left does not
    // bounce forward off a label.
    bool backwards = last == KC_UP || last == KC_LEFT;
    while (!enterable(f[current])) {
      current = backwards ? previous_index(form, current) : next_index(form, current);
    }
    // The goal column is kept during a run of Up and Down moves, so the cursor returns to its
    // column after crossing a row that has no field there.
    if (last != KC_UP && last != KC_DOWN) goal = f[current]->column;
    int key = field_edit(form, f[current], current, last);
    last = key;
    int row = f[current]->row;
    if (key == KC_LEFT) {
      current = previous_index(form, current);
    } else if (key == KC_RIGHT) {
      current = next_index(form, current);
    } else if (key == KC_UP) {
      current = move_up(form, current, row, goal);
    } else if (key == KC_DOWN) {
      current = move_down(form, current, row, goal);
    } else if (key == KC_HOME) {
      // Resets the direction so that a label at index 0 is passed forwards. An accepted page
      // change also arrives here as KC_HOME.
      last = KC_RIGHT;
      current = 0;
    } else if (key == KC_END) {
      last = KC_RIGHT;
      current = form->field_count - 1;
      while (!enterable(f[current])) current = previous_index(form, current);
    } else if (exit_key(key)) {
      form_frame(form, nullptr);
      return key;
    } else {
      // Enter, Tab and the remaining leaving keys go to the next field, wrapping after the last.
      last = KC_RIGHT;
      current = next_index(form, current);
    }
  }
}
