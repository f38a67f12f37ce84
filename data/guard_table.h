// The 104 digital channel-guard codes: per row the code, up to four other
// codes that mean the same code, the partner code and the 24-bit word the
// radio keeps. Codes are their three octal digits read as a decimal number
// (023 is 23), as the personality file stores them.
#pragma once

#include <cstdint>

constexpr int GUARD_TABLE_ROWS = 104;
constexpr int GUARD_OTHER_CODES = 4;

struct DigitalGuardRow {
  uint16_t code;
  uint16_t others[GUARD_OTHER_CODES];  // 0 = none
  uint16_t partner;
  uint32_t word;  // 24 bits
};

extern const DigitalGuardRow digital_guard_table[GUARD_TABLE_ROWS];

// The word the code rule gives for `code` (octal digits as decimal, each
// 0..7): data 0x800 | code, Golay (23,12) parity with generator 0xC75 in
// bits 12-22, the 23 bits in reverse order. 0 for a code that is not three
// octal digits.
uint32_t guard_rule_word(unsigned code);

// The first row whose code is `code`, else the first that lists it among
// its other codes; nullptr when none.
const DigitalGuardRow* guard_row_of_code(unsigned code);
// The first row (in table order) whose word is `word`; nullptr when none.
const DigitalGuardRow* guard_row_of_word(uint32_t word);
// The row whose code is the row's partner; nullptr when none.
const DigitalGuardRow* guard_row_partner(const DigitalGuardRow* row);

// The word for a code as the builder looks it up: the row of `code` (by code,
// then by other code), with `use_partner` the word of that row's partner.
// 0 when the code or its partner is in no row.
uint32_t guard_word_of_code(unsigned code, int use_partner);
// The code for a word as the reader looks it up: the first row with the
// word gives its partner code with `use_partner`, else its own code. 0 when
// no row has the word.
unsigned guard_code_of_word(uint32_t word, int use_partner);

// The 50 standard tone frequencies of tone channel guard, in tenths of a
// hertz (670 is 67.0 Hz), lowest first: what a pick list offers.
constexpr int STANDARD_TONE_COUNT = 50;
extern const uint16_t standard_tones[STANDARD_TONE_COUNT];
