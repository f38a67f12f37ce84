// Field editor: edits one field of a running form in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/keys.h"

struct Form;
struct Field;

// Edits field `index` of the running form: prompt, editing attribute, insert
// and overwrite, toggles, choices, help on F9/Shift-F9, key actions F1-F8,
// PgUp/PgDn through the form handler, conversion into the value and the
// field handler's check. Returns the key that ended the edit (KC_HOME after
// an accepted page change). `last_move` is the key that moved the cursor
// here (KC_RIGHT when the form starts); a label or skipped field is not
// edited and the result is `last_move`, so the cursor goes on the same way.
int field_edit(Form* form, Field* field, int index, int last_move = KC_RIGHT);

// key_read with the field's typing rules: in toggle and choice fields and for
// non-printable keys the code as read; in text fields ('c', 'C') printable
// characters, upper-cased with FIELD_UPPER; in other fields only '0'-'9' and
// '.', any other printable character beeps and is dropped.
int field_read_key(const Field* field);

// For choice-field handlers: `list` is a set of texts ended by an empty text,
// `*choice` the caller's index into it. KC_TAB selects the next text (after
// the last, the first), KC_BACKTAB the previous; the selection is copied into
// the edit buffer of field `index` (cut to its width). Other keys change
// nothing.
void field_cycle_choice(Form* form, int index, uint8_t* choice, const char* const* list, int key);

// Copies at most the field's width of the `available` characters of `text`
// into its edit buffer and fills the rest of it up to width (and the byte
// after) with NUL bytes.
void field_put_text(Field* field, const char* text, size_t available);

// Sets a toggle field's edit buffer from bit `limit` of its value byte: the
// first alternative of the label (its first width characters) when the bit is
// set, the second (the width characters after the first and one separator)
// when it is clear or the value is null.
void field_toggle_text(Field* field);
