// The text form's layout: which key of which section stands for which bytes
// of the personality file, in what unit, under what rule. Export, import
// and the clean-up of damaged values all walk these tables, so a field is
// described once.
#pragma once

#include <cstdint>
#include <string>

#include "data/personality.h"

enum TextKind : uint8_t {
  TK_BOOL,        // one bit of the byte at offset (bit `bit`)
  TK_BYTE,        // a byte, min..max
  TK_WORD,        // a word, min..max in steps of `step`
  TK_DECIMAL,     // a word shown divided by `scale` with one decimal (0.5 ms, 0.1 s, 0.1 Hz)
  TK_HEX,         // a byte as two hexadecimal digits
  TK_TEXT,        // a text field (`text`), characters of `charset`
  TK_MODE_BOOLS,  // per-mode bits byte: 8 booleans, modes 1..8
  TK_MODE_BYTES,  // 8 bytes, one per mode, min..max
  TK_DECIMALS,    // `count` words shown as TK_DECIMAL
  TK_HEXES,       // `count` bytes as hexadecimal
  TK_TEXTS,       // `count` text fields `text`, `text_stride` bytes apart
};

enum TextCharset : uint8_t {
  CHARSET_SHOWN,  // what the radio and the report show: printable ASCII, space to '~'
  CHARSET_PHONE,  // "0" to "9", "#", "*" and "-"
};

struct TextField {
  const char* key;
  TextKind kind;
  uint16_t offset;
  uint8_t bit;        // TK_BOOL
  uint8_t count;      // TK_DECIMALS, TK_HEXES, TK_TEXTS
  uint32_t min, max;  // in the file's unit
  uint16_t step;      // in the file's unit; 1 when any value between is allowed
  uint8_t scale;      // TK_DECIMAL(S): file units per shown unit (2 or 10)
  uint8_t zero_ok;    // 0 is allowed beside min..max
  PfText text;        // TK_TEXT(S)
  uint8_t charset;    // TK_TEXT(S)
  uint8_t text_stride;
};

struct TextSection {
  const char* name;
  const TextField* fields;
  int count;
  const char* comment;  // the line above the section's table
};

extern const TextSection TEXT_SECTIONS[];
// The channel line's numbers, under the same rules as the options.
extern const TextField CHANNEL_CCT_FIELD;  // 0 to 315 in steps of 5
extern const TextField CHANNEL_KEY_FIELD;  // 0 to 7
extern const int TEXT_SECTION_COUNT;

// The channel line's keys, in their fixed order.
enum ChannelKey {
  CK_CH,
  CK_TX,
  CK_RX,
  CK_TX_GUARD,
  CK_RX_GUARD,
  CK_CCT,
  CK_TNE,
  CK_HI,
  CK_KO,
  CK_SCN,
  CK_OS,
  CK_LIT,
  CK_T99,
  CK_TQ,
  CK_KEY,
  CK_TA,
  CK_RA,
  CK_NAME,
  CK_COUNT
};
extern const char* const CHANNEL_KEYS[CK_COUNT];
// The flag of each boolean key CK_TNE..CK_TQ, in the channel record.
extern const BitField CHANNEL_FLAGS[CK_TQ - CK_TNE + 1];

// The clean copy of `in`: every value that breaks its field's rules put
// back to an allowed one (0, none, false; a receive frequency to the lowest
// of the band), reserved bytes and bits zero, texts cut at their NUL with
// characters outside their set as '?', and only the modes and channels of
// the lists, at most 74 channels. What the text's named part carries.
void text_clean(const PersonalityFile& in, PersonalityFile& out);

// The bytes of the file the field covers, from field.offset: 1 for a flag's
// or a per-mode bits' byte, 2 a word, the whole text field(s), every element
// of a list.
int text_field_size(const TextField& field);
// Text field `i` (0-based) of a TK_TEXTS field.
PfText text_field_element(const TextField& field, int i);
// The values of a list field (eight for the per-mode ones), 1 for the rest.
int text_field_elements(const TextField& field);

// ---- Rules shared by export, import and clean-up -------------------------------
// 1 when `value` (file units) is allowed for a numeric field.
int text_number_ok(const TextField& field, uint32_t value);
// "0 to 63", "0 to 3187.5 in steps of 12.5", "0, or 288.5 to 6553.5".
std::string text_number_rule(const TextField& field);
// 1 when every character of the `length` bytes is of the charset.
int text_chars_ok(const char* text, int length, int charset);
const char* text_charset_rule(int charset);

// The guard as the text shows it: "None", "023", "100.0", "I023".
std::string text_guard_text(int kind, unsigned value);

// One value as the export writes it ("true", "12.5", "\"0A\"", "\"CH 1\""):
// `element` 0 for a field of one value, 1.. for an element of a list.
std::string text_field_value(const PersonalityFile& pf, const TextField& field, int element);
// The value of channel key `key` (CK_*) as the export writes it on the
// channel line of `range`, without its padding.
std::string text_channel_value(const PersonalityChannel& ch, int key, int range);

// Appends `s` to `out` as a TOML basic string, quotes included.
void text_quote(std::string& out, const char* s, int length);
