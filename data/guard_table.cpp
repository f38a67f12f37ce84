/*
 * Maps digital guard codes to their 23-bit words and back, using a constant table and an index
 * that are both built at compile time. Each row's word is computed from a code by packing its
 * octal digits, adding Golay parity and reversing the bits. Lookups by code go through a direct
 * array, lookups by word through a hash table, and both end at a row, from which the partner row
 * can be reached. Failed lookups give a null row, which the outer functions turn into 0. Nothing
 * changes at run time.
 */
#include "data/guard_table.h"

#include <functional>

namespace {

// The nine binary digits of a code written as three octal digits (23 for
// 023); 0xFFFF when a digit is not octal or the code has more than three.
constexpr unsigned octal_bits(unsigned code) {
  // Codes are decimal numbers whose digits are read as octal, so the table must be written without
  // leading zeros: 023 in C++ would be 19. Code 23 yields binary 010 011, or 0x13.
  unsigned d0 = code % 10, d1 = code / 10 % 10, d2 = code / 100 % 10;
  // Valid results need nine bits at most, so 0xFFFF cannot be mistaken for one.
  if (code > 777 || d0 > 7 || d1 > 7 || d2 > 7) return 0xFFFF;
  return (d2 << 6) | (d1 << 3) | d0;
}

constexpr uint32_t GOLAY_GENERATOR = 0xC75;

// Systematic Golay (23,12): the 12 data bits in bits 0-11, the 11 parity
// bits in bits 12-22.
constexpr uint32_t golay_codeword(uint32_t data) {
  uint32_t c = data;
  for (int i = 0; i < 12; ++i) {
    // The generator is odd, so the exclusive-or clears the low bit before the shift drops it.
    // After twelve rounds c is an 11-bit remainder, which fits exactly above the data.
    if (c & 1u) c ^= GOLAY_GENERATOR;
    c >>= 1;
  }
  return (c << 12) | data;
}

constexpr uint32_t reverse23(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 23; ++i)
    if ((v >> i) & 1u) r |= 1u << (22 - i);
  return r;
}

constexpr uint32_t rule(unsigned code) {
  unsigned bits = octal_bits(code);
  if (bits == 0xFFFF) return 0;
  // Setting bit 11 fixes the top three data bits at 100 and makes the word of a valid code
  // nonzero, which is what lets 0 stand for no word.
  return reverse23(golay_codeword(0x800u | bits));
}

// Traced through: 57 packs to 0x2F, the data becomes 0x82F, and after the reversal those twelve
// bits lie backwards in bits 22 to 11 of the word.
static_assert(rule(57) == 0x7A0BC3, "the code rule gives 057 its known word");

}  // namespace

// Code 172 keeps the word of 057: the same code word cyclically shifted.
constexpr DigitalGuardRow digital_guard_table[GUARD_TABLE_ROWS] = {
    {23, {340, 766, 0, 0}, 47, rule(23)},
    {25, {0, 0, 0, 0}, 176, rule(25)},
    {26, {566, 0, 0, 0}, 237, rule(26)},
    {31, {374, 643, 0, 0}, 37, rule(31)},
    {32, {0, 0, 0, 0}, 51, rule(32)},
    {36, {137, 0, 0, 0}, 172, rule(36)},
    {37, {560, 627, 0, 0}, 31, rule(37)},
    {43, {355, 0, 0, 0}, 222, rule(43)},
    {47, {375, 707, 0, 0}, 23, rule(47)},
    {51, {520, 771, 0, 0}, 32, rule(51)},
    {53, {0, 0, 0, 0}, 452, rule(53)},
    {54, {405, 675, 0, 0}, 133, rule(54)},
    {56, {465, 656, 0, 0}, 331, rule(56)},
    {60, {116, 737, 0, 0}, 76, rule(60)},
    {65, {301, 0, 0, 0}, 271, rule(65)},
    {66, {734, 0, 0, 0}, 217, rule(66)},
    {67, {516, 720, 0, 0}, 276, rule(67)},
    {71, {603, 717, 746, 0}, 147, rule(71)},
    {72, {470, 701, 0, 0}, 245, rule(72)},
    {73, {640, 0, 0, 0}, 224, rule(73)},
    {74, {360, 721, 0, 0}, 142, rule(74)},
    {75, {501, 624, 0, 0}, 123, rule(75)},
    {76, {203, 754, 0, 0}, 60, rule(76)},
    {104, {226, 557, 0, 0}, 117, rule(104)},
    {107, {365, 0, 0, 0}, 125, rule(107)},
    {114, {327, 615, 0, 0}, 136, rule(114)},
    {115, {534, 674, 0, 0}, 152, rule(115)},
    {117, {411, 756, 0, 0}, 104, rule(117)},
    {122, {535, 0, 0, 0}, 225, rule(122)},
    {123, {632, 657, 0, 0}, 75, rule(123)},
    {125, {173, 0, 0, 0}, 107, rule(125)},
    {127, {412, 441, 711, 0}, 143, rule(127)},
    {130, {364, 641, 0, 0}, 131, rule(130)},
    {131, {572, 702, 0, 0}, 130, rule(131)},
    {132, {605, 634, 714, 0}, 317, rule(132)},
    {133, {413, 620, 0, 0}, 54, rule(133)},
    {134, {273, 0, 0, 0}, 223, rule(134)},
    {135, {205, 610, 0, 0}, 213, rule(135)},
    {136, {502, 712, 0, 0}, 114, rule(136)},
    {142, {174, 270, 0, 0}, 74, rule(142)},
    {143, {333, 0, 0, 0}, 127, rule(143)},
    {144, {466, 666, 0, 0}, 363, rule(144)},
    {145, {525, 0, 0, 0}, 274, rule(145)},
    {147, {303, 306, 761, 0}, 71, rule(147)},
    {150, {256, 703, 0, 0}, 307, rule(150)},
    {152, {366, 415, 0, 0}, 115, rule(152)},
    {153, {606, 630, 0, 0}, 231, rule(153)},
    {155, {233, 660, 0, 0}, 447, rule(155)},
    {156, {517, 741, 0, 0}, 171, rule(156)},
    {157, {322, 503, 0, 0}, 162, rule(157)},
    {161, {345, 532, 0, 0}, 324, rule(161)},
    {162, {416, 0, 0, 0}, 157, rule(162)},
    {163, {460, 607, 654, 0}, 312, rule(163)},
    {164, {207, 732, 0, 0}, 227, rule(164)},
    {165, {354, 0, 0, 0}, 236, rule(165)},
    {171, {265, 426, 0, 0}, 156, rule(171)},
    {172, {0, 0, 0, 0}, 36, rule(57)},
    {176, {244, 417, 0, 0}, 25, rule(176)},
    {212, {253, 0, 0, 0}, 356, rule(212)},
    {213, {263, 736, 0, 0}, 135, rule(213)},
    {217, {371, 453, 530, 0}, 66, rule(217)},
    {222, {445, 457, 575, 0}, 43, rule(222)},
    {223, {350, 475, 750, 0}, 134, rule(223)},
    {224, {313, 506, 574, 0}, 73, rule(224)},
    {225, {536, 0, 0, 0}, 122, rule(225)},
    {227, {261, 567, 0, 0}, 164, rule(227)},
    {231, {504, 631, 636, 745}, 153, rule(231)},
    {234, {423, 563, 621, 713}, 315, rule(234)},
    {235, {611, 671, 723, 0}, 262, rule(235)},
    {236, {251, 704, 742, 0}, 165, rule(236)},
    {237, {464, 642, 772, 0}, 26, rule(237)},
    {243, {267, 342, 0, 0}, 351, rule(243)},
    {245, {370, 554, 0, 0}, 72, rule(245)},
    {246, {542, 653, 0, 0}, 523, rule(246)},
    {252, {661, 0, 0, 0}, 462, rule(252)},
    {254, {314, 612, 706, 0}, 346, rule(254)},
    {255, {425, 0, 0, 0}, 446, rule(255)},
    {262, {316, 431, 730, 0}, 235, rule(262)},
    {266, {655, 0, 0, 0}, 454, rule(266)},
    {271, {427, 510, 762, 0}, 65, rule(271)},
    {274, {652, 0, 0, 0}, 145, rule(274)},
    {276, {326, 432, 0, 0}, 67, rule(276)},
    {307, {362, 565, 0, 0}, 150, rule(307)},
    {311, {330, 456, 561, 0}, 344, rule(311)},
    {312, {515, 663, 743, 0}, 163, rule(312)},
    {315, {321, 673, 0, 0}, 234, rule(315)},
    {317, {546, 614, 751, 0}, 132, rule(317)},
    {324, {343, 570, 0, 0}, 161, rule(324)},
    {325, {550, 626, 0, 0}, 526, rule(325)},
    {331, {372, 507, 0, 0}, 56, rule(331)},
    {332, {433, 552, 0, 0}, 455, rule(332)},
    {344, {471, 664, 715, 0}, 311, rule(344)},
    {346, {616, 635, 724, 0}, 254, rule(346)},
    {351, {353, 435, 0, 0}, 243, rule(351)},
    {356, {521, 0, 0, 0}, 212, rule(356)},
    {363, {436, 443, 444, 662}, 144, rule(363)},
    {446, {467, 511, 672, 0}, 255, rule(446)},
    {447, {473, 474, 731, 744}, 155, rule(447)},
    {452, {524, 765, 0, 0}, 53, rule(452)},
    {454, {513, 545, 564, 0}, 266, rule(454)},
    {455, {533, 551, 0, 0}, 332, rule(455)},
    {462, {472, 623, 725, 0}, 252, rule(462)},
    {523, {647, 726, 0, 0}, 246, rule(523)},
    {526, {562, 645, 0, 0}, 325, rule(526)},
};

namespace {

// The table indexed once, when the program is compiled: the row of every
// code (its own code first, else the first row that lists it as another
// code, so the table's order decides as it always has), each row's partner
// row, and the row of every word (the first row that has it).
constexpr int GUARD_CODE_LIMIT = 778;  // codes are 0..777
// Marks an absent row in each of the three index arrays, so a real row number must stay below it.
constexpr uint8_t NO_ROW = 0xFF;
static_assert(GUARD_TABLE_ROWS < NO_ROW, "a row number fits a byte");

struct WordEntry {
  uint32_t word;
  uint8_t row;
};

// Words are found by open addressing: a multiplicative hash picks a slot,
// and a word that finds its slot taken tries the next ones.
constexpr int WORD_SLOTS = 512;
constexpr int WORD_SLOT_BITS = 9;
static_assert(1 << WORD_SLOT_BITS == WORD_SLOTS, "slots are a power of two");
// The probe loop in guard_row_of_word ends only at a match or an empty slot. Empty slots are
// therefore required for it to finish on an unknown word, and keeping at least three quarters of
// them free also keeps the probes short.
static_assert(WORD_SLOTS >= 4 * GUARD_TABLE_ROWS, "the slots stay mostly empty");

constexpr unsigned word_slot(uint32_t word) {
  // The product wraps modulo 2^32 by design of unsigned arithmetic, and its top nine bits give a
  // slot from 0 to 511. Building and searching must use this same function, or stored words would
  // not be found.
  return unsigned((word * 0x9E3779B1u) >> (32 - WORD_SLOT_BITS));
}

// Rows are held as byte numbers instead of pointers; row_at turns them into pointers on lookup.
struct GuardIndex {
  uint8_t row_of_code[GUARD_CODE_LIMIT];
  uint8_t partner_row[GUARD_TABLE_ROWS];
  WordEntry by_word[WORD_SLOTS];  // row NO_ROW: an empty slot
  bool codes_fit;
};

constexpr GuardIndex make_index() {
  GuardIndex x{};
  // Cleared when a code or alternate is 778 or more. Such a code is skipped instead of indexing
  // past row_of_code, and the static_assert after the build then stops compilation.
  x.codes_fit = true;
  for (uint8_t& r : x.row_of_code) r = NO_ROW;
  for (int i = 0; i < GUARD_TABLE_ROWS; ++i) {
    const unsigned code = digital_guard_table[i].code;
    if (code >= GUARD_CODE_LIMIT)
      x.codes_fit = false;
    else if (code != 0 && x.row_of_code[code] == NO_ROW)
      x.row_of_code[code] = uint8_t(i);
  }
  // This pass must follow the one over main codes, so that an alternate cannot claim a code that
  // has a row of its own. Zeros only fill unused places in the list and are skipped.
  for (int i = 0; i < GUARD_TABLE_ROWS; ++i)
    for (uint16_t other : digital_guard_table[i].others) {
      if (other >= GUARD_CODE_LIMIT)
        x.codes_fit = false;
      else if (other != 0 && x.row_of_code[other] == NO_ROW)
        x.row_of_code[other] = uint8_t(i);
    }
  for (int i = 0; i < GUARD_TABLE_ROWS; ++i) {
    x.partner_row[i] = NO_ROW;
    // Partners are stored in the table as codes and resolved here to row numbers: row 23 names 47,
    // and row 47 names 23. A partner code without a row would leave NO_ROW.
    for (int k = 0; k < GUARD_TABLE_ROWS; ++k)
      if (digital_guard_table[k].code == digital_guard_table[i].partner) {
        x.partner_row[i] = uint8_t(k);
        break;
      }
  }
  // Insertion in table order keeps the first row of a word and drops the
  // later ones.
  for (WordEntry& slot : x.by_word) slot = WordEntry{0, NO_ROW};
  for (int i = 0; i < GUARD_TABLE_ROWS; ++i) {
    const uint32_t word = digital_guard_table[i].word;
    // Probing stops at an empty slot or at the same word, and only an empty slot is written, so a
    // repeated word leaves the earlier row in place. The step wraps from slot 511 to 0.
    unsigned at = word_slot(word);
    while (x.by_word[at].row != NO_ROW && x.by_word[at].word != word) at = (at + 1) % WORD_SLOTS;
    if (x.by_word[at].row == NO_ROW) x.by_word[at] = WordEntry{word, uint8_t(i)};
  }
  return x;
}

constexpr GuardIndex guard_index = make_index();
static_assert(guard_index.codes_fit, "every code of the table is three octal digits");

const DigitalGuardRow* row_at(uint8_t row) {
  return row == NO_ROW ? nullptr : &digital_guard_table[row];
}

}  // namespace

// Works for any octal code, whether or not the table lists it: 57 gives 0x7A0BC3 although
// guard_row_of_code(57) finds no row.
uint32_t guard_rule_word(unsigned code) { return rule(code); }

const DigitalGuardRow* guard_row_of_code(unsigned code) {
  // The upper bound protects the array access, and 0 is refused because it means no code.
  if (code == 0 || code >= GUARD_CODE_LIMIT) return nullptr;
  return row_at(guard_index.row_of_code[code]);
}

const DigitalGuardRow* guard_row_of_word(uint32_t word) {
  for (unsigned at = word_slot(word);; at = (at + 1) % WORD_SLOTS) {
    const WordEntry& slot = guard_index.by_word[at];
    // Emptiness is judged by the row and not by the word, since an empty slot also holds word 0.
    if (slot.row == NO_ROW) return nullptr;
    if (slot.word == word) return &digital_guard_table[slot.row];
  }
}

const DigitalGuardRow* guard_row_partner(const DigitalGuardRow* row) {
  if (!row) return nullptr;
  // Comparing unrelated pointers with < gives an unspecified result, while std::less guarantees a
  // total order. The subtraction further down is defined only for a pointer into the table, so
  // this test has to come first.
  const std::less<const DigitalGuardRow*> before;
  if (before(row, digital_guard_table) || !before(row, digital_guard_table + GUARD_TABLE_ROWS)) {
    // A row that is not one of the table's: its partner by code.
    for (const DigitalGuardRow& other : digital_guard_table)
      if (other.code == row->partner) return &other;
    return nullptr;
  }
  return row_at(guard_index.partner_row[row - digital_guard_table]);
}

uint32_t guard_word_of_code(unsigned code, int use_partner) {
  const DigitalGuardRow* row = guard_row_of_code(code);
  // guard_row_partner passes null through, so an unknown code reaches the return as 0 with or
  // without the partner. Code 23 with use_partner gives the word of row 47, and so does its
  // alternate 340.
  if (use_partner) row = guard_row_partner(row);
  return row ? row->word : 0;
}

unsigned guard_code_of_word(uint32_t word, int use_partner) {
  const DigitalGuardRow* row = guard_row_of_word(word);
  if (!row) return 0;
  // Undoes guard_word_of_code when called with the same use_partner: the word of row 47 gives 23
  // with it and 47 without. An alternate code is not recovered, because the result is the main
  // code of a row.
  return use_partner ? row->partner : row->code;
}

// Tenths of a hertz in ascending order, the unit the tone encoders take, so 670 is 67.0 Hz. The
// list must fill STANDARD_TONE_COUNT, since missing entries would become 0, which the encoders
// treat as no guard.
const uint16_t standard_tones[STANDARD_TONE_COUNT] = {
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000,
    1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567,
    1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
    1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541,
};
