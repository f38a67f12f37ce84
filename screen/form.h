// Forms: static Form and Field records that describe a screen, and the engine
// that opens, loads, paints and runs them. The field editor (screen/field.h)
// edits one field at a time; form_run moves the cursor between fields.
#pragma once

#include <cstdint>

struct Window;
struct Form;

// Field flags.
enum : uint8_t {
  FIELD_CHOICE = 0x01,  // text keys ignored, Left/Right leave; the handler changes the text
  FIELD_SKIP = 0x02,    // painted but never entered; screens set and clear it at run time
  FIELD_LABEL = 0x04,   // fixed text: never entered, loaded or blanked
  FIELD_TOGGLE = 0x10,  // shows bit `limit` of a value byte; Tab/Shift-Tab flip it; type 'c'
  FIELD_UPPER = 0x20,   // text field: lower-case letters are typed as upper case
};

// Number of function-key slots (F1 to F10) of a form.
enum { FORM_KEY_COUNT = 10 };

// Field handler, called by the editor after the edit buffer has been
// converted into the value, with the key that is ending the edit (or PgUp,
// PgDn). Non-zero lets the cursor leave; 0 keeps it in the field and the
// edit restarts at the first character of the (possibly changed) buffer.
typedef int (*FieldHandler)(Window* window, void* value, char* edit, int key, int index);

// Key action for F1 to F8. Returning KC_F10 ends the edit with KC_F10 (and
// so the form); any other result goes on editing the same field.
typedef int (*KeyAction)(char* edit, int key, Form* form, int index);

// Form handler for PgUp and PgDn, called after the field's handler accepted;
// non-zero ends the edit, reported to form_run as KC_HOME.
typedef int (*FormHandler)(char* edit, int key, Form* form, int index);

// Members left out of an initialiser are zero or null: a row names only what
// it sets.
struct Field {
  uint8_t flags = 0;                // FIELD_* bits
  uint8_t reserved = 0;             // 0; not read
  uint8_t row = 0;                  // window row of the first character
  uint8_t column = 0;               // window column of the first character
  uint8_t minimum = 0;              // leaving keys are ignored while the position is below this
  uint8_t width = 0;                // characters shown, and the most that can be typed
  uint8_t limit = 0;                // toggle: bit number 0-7 in the value byte; else equal to width
  char type = 0;                    // 'b' 'c' 'd' 'f' 'i' 'u' 'z' 's' 'l' (upper case alike)
  uint8_t attribute = 0;            // PC text attribute
  uint8_t highlight = 0;            // ORed into attribute when painted and when the cursor leaves
  void* value = nullptr;            // variable shown and set; may be null
  const char* help_file = nullptr;  // field help file name; may be null
  const char* label = nullptr;      // label text, toggle alternatives "A/B", or prompt; may be null
  char* edit = nullptr;             // edit buffer, at least width + 1 bytes
  FieldHandler handler = nullptr;   // may be null (always accepts)
};

// A field's type letter in lower case: the letters B to U and Z mean the
// same as their lower-case forms; any other character comes back as it is.
char type_letter(char type);

struct Form {
  Window* window = nullptr;        // null until form_open, null again after form_close
  Window* frame_window = nullptr;  // null; when equal to window no active frame is drawn
  uint8_t top = 0;                 // screen row of the frame's top line
  uint8_t left = 0;                // screen column of the frame's left side
  uint8_t bottom = 0;              // screen row of the last interior row (frame line below it)
  uint8_t right = 0;               // screen column of the frame's right side
  uint16_t field_count = 0;        // entries in fields
  // FORM_KEY_COUNT labels for F1-F10; a null or empty label is an empty slot
  const char* const* key_labels = nullptr;
  const KeyAction* key_actions = nullptr;  // FORM_KEY_COUNT actions; entries may be null
  Field* const* fields = nullptr;   // reading order: row by row, left to right; null when none
  const char* help_file = nullptr;  // form help file name; may be null
  FormHandler handler = nullptr;    // PgUp/PgDn handler; may be null
};

// Creates the window (rows top to bottom + 1, columns left to right) and draws
// a single green frame around it; nothing reaches the screen image. 1, or 0
// after "OPEN: NULL Pointer ERROR" when already open or out of memory.
int form_open(Form* form);

// Deletes the window. 1, or 0 after "Close: NULL Pointer ERROR" when not open.
int form_close(Form* form);

// Formats every value of a non-label field into its edit buffer, cut to width
// and NUL-filled up to width. Fields without a value keep their buffer.
// Nothing is drawn. 1, or 0 for a null form.
int form_load(Form* form);

// Draws labels and edit buffers as plain text in (attribute | highlight),
// then copies the window into the screen image. 1, or 0 for a null form.
int form_paint(Form* form);

// Empties the edit buffer of every non-label field, draws it as width blanks
// in the field attribute, copies the window into the screen image. 1, or 0
// for a null form.
int form_blank(Form* form);

// Draws `inactive` with a single green frame and copies it to the screen
// image; draws `active` with a double light-cyan frame (unless its frame
// window is its window) and its key labels in the key bar. Either may be
// null. Nothing is refreshed. Returns 1.
int form_frame(Form* inactive, Form* active);

// Runs the open form from field `first` (0 when out of range) until a form
// exit key: KC_F10, KC_DONE, KC_DO, KC_DONT or 0xE3-0xEC, which it
// returns after drawing the form inactive. A null form shows
// "Get: NULL Pointer ERROR" and returns 0; so does a form with no enterable
// field (nothing would ever end it).
int form_run(Form* form, int first);
