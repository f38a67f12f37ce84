/*
 * Converts one setting between the text a person types and the bytes of a personality.
 * text_value_find turns a dotted name into a section, a field of the layout tables and an element
 * number; the other functions work from that result, so a name must be found before it is set,
 * read or described. Setting, reading and describing switch on the field's kind, which decides how
 * the bytes are reached and which rule applies. A value is parsed and checked in full before
 * anything is stored, so a refused one leaves the personality as it was.
 */
#include "text/value.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "data/bits.h"

namespace {

// A new list kind has to be added here too, or text_value_find would refuse its elements.
bool is_list(const TextField& field) {
  switch (field.kind) {
    case TK_MODE_BOOLS:
    case TK_MODE_BYTES:
    case TK_DECIMALS:
    case TK_HEXES:
    case TK_TEXTS: return true;
    default: return false;
  }
}

// The result tells only whether the word was recognised; the flag goes through `out`, so "no"
// returns 1 with false stored.
int flag_of(const char* value, bool* out) {
  static const char* const YES[] = {"true", "yes", "1"};
  static const char* const NO[] = {"false", "no", "0"};
  for (const char* word : YES)
    if (strcasecmp(value, word) == 0) return *out = true, 1;
  for (const char* word : NO)
    if (strcasecmp(value, word) == 0) return *out = false, 1;
  return 0;
}

// A decimal number in the shown unit as file units (shown x scale), exact:
// 0 when it is not a number or does not come to a whole count of units.
int units_of(const char* value, int scale, uint32_t* out) {
  // The digits after the point are kept as an integer over a power of ten, so no floating-point
  // rounding enters. At scale 10, "12.5" gives whole 12, fraction 5 and tenths 10; scaled is 50,
  // and 120 + 5 makes 125 units.
  uint64_t whole = 0, fraction = 0, tenths = 1;
  const char* p = value;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); p++) {
    whole = whole * 10 + uint64_t(*p - '0');
    // Stops a long row of digits before the 64-bit arithmetic could wrap.
    if (whole > 0xFFFFFF) return 0;
  }
  if (*p == '.') {
    p++;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); p++) {
      // Six digits may follow the point; a seventh is refused even when it is zero.
      if (tenths >= 1000000) return 0;
      fraction = fraction * 10 + uint64_t(*p - '0');
      tenths *= 10;
    }
  }
  if (*p != '\0') return 0;
  const uint64_t scaled = fraction * uint64_t(scale);
  // A remainder means the value lies between two units: "0.25" at scale 10 gives 250 over 100 and
  // is refused, not rounded.
  if (scaled % tenths != 0) return 0;
  const uint64_t units = whole * uint64_t(scale) + scaled / tenths;
  if (units > 0xFFFF) return 0;
  *out = uint32_t(units);
  return 1;
}

int hex_of(const char* value, uint8_t* out) {
  // strtoul alone would also take a blank or a sign, as in " 5" or "+5", so both characters are
  // tested first.
  if (std::strlen(value) != 2 || !std::isxdigit(static_cast<unsigned char>(value[0])) ||
      !std::isxdigit(static_cast<unsigned char>(value[1])))
    return 0;
  *out = uint8_t(std::strtoul(value, nullptr, 16));
  return 1;
}

}  // namespace

int text_value_find(const char* name, TextValueName* out) {
  for (int s = 0; s < TEXT_SECTION_COUNT; s++) {
    const TextSection& section = TEXT_SECTIONS[s];
    const size_t prefix = std::strlen(section.name);
    // The dot test keeps a section whose name merely begins the typed one from matching.
    if (std::strncmp(name, section.name, prefix) != 0 || name[prefix] != '.') continue;
    const char* key = name + prefix + 1;
    for (int f = 0; f < section.count; f++) {
      const TextField& field = section.fields[f];
      const size_t length = std::strlen(field.key);
      if (std::strncmp(key, field.key, length) != 0) continue;
      const char* rest = key + length;
      int element = 0;
      if (*rest == '.') {
        char* end = nullptr;
        const long n = std::strtol(rest + 1, &end, 10);
        // strtol skips blanks and accepts signs, hence the digit test. A suffix that is no plain
        // number only rules out this field, and the search goes on.
        if (!std::isdigit(static_cast<unsigned char>(rest[1])) || *end != '\0') continue;
        if (n < 1 || n > text_field_elements(field)) return 0;
        element = int(n);
      } else if (*rest != '\0') {
        // The field's key is just the beginning of the typed one; a later field may have the
        // longer key.
        continue;
      }
      if (is_list(field) != (element != 0)) return 0;
      *out = TextValueName{&section, &field, element};
      return 1;
    }
  }
  return 0;
}

std::string text_value_name(const TextValueName& name) {
  std::string text = name.section->name;
  text += '.';
  text += name.field->key;
  if (name.element != 0) {
    text += '.';
    text += std::to_string(name.element);
  }
  return text;
}

int text_value_set(PersonalityFile& pf, const TextValueName& name, const char* value,
                   std::string* error) {
  const TextField& field = *name.field;
  // This is -1 for a field of one value, so only the list kinds may use it.
  const int i = name.element - 1;  // the element of a list
  uint8_t* bytes = personality_bytes(pf);
  std::string said = text_value_name(name);
  said += " = \"";
  said += value;
  said += '"';
  bool flag;
  uint32_t number;
  uint8_t hex;
  switch (field.kind) {
    case TK_BOOL:
    case TK_MODE_BOOLS:
      if (!flag_of(value, &flag)) {
        *error = said + ": true or false is needed";
        return 0;
      }
      // A list of flags shares one byte, element N in bit N - 1: "modes.dtmf.2" is bit 1 of the
      // byte at the field's offset.
      bits_put(bytes, BitField{field.offset, uint8_t(field.kind == TK_BOOL ? field.bit : i), 1},
               flag ? 1u : 0u);
      return 1;
    case TK_HEX:
    case TK_HEXES:
      if (!hex_of(value, &hex)) {
        *error = said + ": two hexadecimal digits are needed (00 to FF)";
        return 0;
      }
      bytes[field.offset + (field.kind == TK_HEX ? 0 : i)] = hex;
      return 1;
    case TK_TEXT:
    case TK_TEXTS: {
      const PfText text = field.kind == TK_TEXT ? field.text : text_field_element(field, i);
      const int length = int(std::strlen(value));
      if (!text_chars_ok(value, length, field.charset)) {
        *error = said + " holds a character the radio cannot take (" +
                 text_charset_rule(field.charset) + ")";
        return 0;
      }
      if (length > text.max) {
        *error = said + " is too long (at most " + std::to_string(text.max) + " characters)";
        return 0;
      }
      personality_set_text(pf, text, value);
      return 1;
    }
    default: break;
  }
  // The order matters: `number` is set only when units_of succeeds, and the field's rule is tested
  // in file units, after scaling.
  if (!units_of(value, field.scale, &number) || !text_number_ok(field, number)) {
    *error = said + " is not allowed (" + text_number_rule(field) + ")";
    return 0;
  }
  switch (field.kind) {
    case TK_BYTE: bytes[field.offset] = uint8_t(number); break;
    case TK_MODE_BYTES: bytes[field.offset + i] = uint8_t(number); break;
    // Each element is a word of two bytes, so element 3 lies 4 bytes past the field's offset.
    case TK_DECIMALS: personality_set_word(pf, field.offset + 2 * i, number); break;
    default: personality_set_word(pf, field.offset, number); break;  // TK_WORD, TK_DECIMAL
  }
  return 1;
}

std::string text_value_get(const PersonalityFile& pf, const TextValueName& name) {
  const TextField& field = *name.field;
  const int i = name.element - 1;
  const uint8_t* bytes = personality_bytes(pf);
  char buffer[64];
  unsigned number = 0;
  switch (field.kind) {
    case TK_BOOL: return (bytes[field.offset] >> field.bit) & 1 ? "true" : "false";
    case TK_MODE_BOOLS: return (bytes[field.offset] >> i) & 1 ? "true" : "false";
    case TK_HEX:
    case TK_HEXES:
      std::snprintf(buffer, sizeof buffer, "%02X", bytes[field.offset + (field.kind == TK_HEX ? 0 : i)]);
      return buffer;
    case TK_TEXT:
    case TK_TEXTS: {
      const PfText text = field.kind == TK_TEXT ? field.text : text_field_element(field, i);
      char out[256];
      // A text that might not fit the local buffer is given as empty instead of being cut.
      if (text.size >= int(sizeof out)) return "";
      personality_text(pf, text, out);
      return out;
    }
    case TK_BYTE: number = bytes[field.offset]; break;
    case TK_MODE_BYTES: number = bytes[field.offset + i]; break;
    case TK_DECIMALS: number = personality_word(pf, field.offset + 2 * i); break;
    default: number = personality_word(pf, field.offset); break;
  }
  if (field.kind == TK_DECIMAL || field.kind == TK_DECIMALS) {
    // Turns file units back into tenths of the shown unit: 125 at scale 10 gives 125 tenths,
    // printed as "12.5".
    const unsigned tenths = number * 10 / field.scale;
    std::snprintf(buffer, sizeof buffer, "%u.%u", tenths / 10, tenths % 10);
  } else {
    std::snprintf(buffer, sizeof buffer, "%u", number);
  }
  return buffer;
}

std::string text_value_rule(const TextValueName& name) {
  const TextField& field = *name.field;
  switch (field.kind) {
    case TK_BOOL:
    case TK_MODE_BOOLS: return "true or false";
    case TK_HEX:
    case TK_HEXES: return "00 to FF";
    case TK_TEXT:
    case TK_TEXTS: {
      // The limit shown for a list is that of its first element, whichever element was named.
      const PfText text = field.kind == TK_TEXT ? field.text : text_field_element(field, 0);
      return "at most " + std::to_string(text.max) + " characters, " +
             text_charset_rule(field.charset);
    }
    default: return text_number_rule(field);
  }
}
