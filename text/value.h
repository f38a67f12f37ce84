// One value of the text form as a person types it into a cell of a table:
// named by its section and key ("kostar.id", "radio.serial"), or for a list
// by its element ("radio.text.3", "modes.dtmf.2"), and written in the unit
// the text shows (ms, s, Hz, hexadecimal digits, true or false). Used where
// a personality is changed one value at a time from outside the text, under
// the same rules as the text's import.
#pragma once

#include <string>

#include "data/personality.h"
#include "text/layout.h"

struct TextValueName {
  const TextSection* section = nullptr;
  const TextField* field = nullptr;
  int element = 0;  // 0 for a field of one value; 1.. for an element of a list
};

// Finds "section.key" (a field of one value) or "section.key.N" (element N,
// from 1, of a list field). Returns 1, or 0 when no field has that name, a
// list is named without its element, or the element is outside the list.
int text_value_find(const char* name, TextValueName* out);

// "section.key" or "section.key.N" of a found name.
std::string text_value_name(const TextValueName& name);

// Stores `value` into `pf` under the field's rule: a flag as true/false,
// yes/no or 1/0 (any case); a number in the shown unit (a decimal point
// only where the unit has one); two hexadecimal digits; a text as it is.
// Returns 1, or 0 with what is wrong and what is allowed in `error` (then
// `pf` is unchanged).
int text_value_set(PersonalityFile& pf, const TextValueName& name, const char* value,
                   std::string* error);

// The value of a found name as text_value_set takes it back: a flag as
// true/false, a number in the shown unit ("12.5"), two hexadecimal
// digits, a text as it stands.
std::string text_value_get(const PersonalityFile& pf, const TextValueName& name);

// What text_value_set allows for the name: "true or false", "0 to 63",
// "00 to FF", "at most 12 characters of ...".
std::string text_value_rule(const TextValueName& name);
