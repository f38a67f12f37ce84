#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "data/personality.h"

namespace {

bool octal_code(unsigned code) {
  return code <= 777 && code % 10 <= 7 && code / 10 % 10 <= 7 && code / 100 <= 7;
}

}  // namespace

TEST(GuardTable, WordsOfCodesWithEveryHighDigit) {
  // Worked out by hand from the code rule, one code per high octal digit so
  // that each of the nine data bits is carried by some code: 0x800 | code
  // (nine binary digits), the Golay (23,12) parity with generator 0xC75 in
  // bits 12-22, the 23 bits reversed.
  struct Case {
    unsigned code;
    uint32_t word;
  } const rule_words[] = {
      {23, 0x640E37},  {57, 0x7A0BC3},  {115, 0x590EA7}, {172, 0x2F0FD0},
      {245, 0x528F8D}, {311, 0x498D8E}, {452, 0x2A4AF9}, {526, 0x354E96},
      {640, 0x02CEB7}, {754, 0x1BCF82}, {777, 0x7FCB56},
  };
  for (const Case& c : rule_words) EXPECT_EQ(guard_rule_word(c.code), c.word) << c.code;
  EXPECT_EQ(guard_rule_word(8), 0u);     // not octal
  EXPECT_EQ(guard_rule_word(1000), 0u);  // four digits

  // The rows keep those words; 172 keeps the shifted word of 057 and its
  // partner 036 its own.
  const Case rows[] = {
      {23, 0x640E37},  {115, 0x590EA7}, {152, 0x2B09BC}, {172, 0x7A0BC3}, {36, 0x3C0BE8},
      {245, 0x528F8D}, {311, 0x498D8E}, {452, 0x2A4AF9}, {526, 0x354E96}, {76, 0x3E08DE},
  };
  for (const Case& c : rows) {
    const DigitalGuardRow* row = guard_row_of_code(c.code);
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->code, c.code);
    EXPECT_EQ(row->word, c.word) << c.code;
  }
  for (const DigitalGuardRow& row : digital_guard_table) EXPECT_EQ(row.word >> 23, 0u) << row.code;

  // Codes with a high digit of 6 or 7 are only other codes: they take their
  // row's word, not their own (640 is 073's, 754 is 076's).
  EXPECT_EQ(guard_word_of_code(640, 0), 0x6E0B3Au);
  EXPECT_EQ(guard_word_of_code(754, 0), 0x3E08DEu);
  EXPECT_EQ(guard_word_of_code(754, 1), 0x060FB9u);  // partner 060
  EXPECT_EQ(guard_word_of_code(115, 1), 0x2B09BCu);  // partner 152
  EXPECT_EQ(guard_word_of_code(36, 1), 0x7A0BC3u);   // partner 172
  EXPECT_EQ(guard_word_of_code(172, 1), 0x3C0BE8u);  // partner 036
}

TEST(GuardTable, PartnersAreMutualAndCodesUnique) {
  std::set<unsigned> codes, words;
  for (const DigitalGuardRow& row : digital_guard_table) {
    EXPECT_TRUE(octal_code(row.code)) << row.code;
    EXPECT_TRUE(codes.insert(row.code).second) << "code twice: " << row.code;
    for (uint16_t other : row.others)
      if (other) {
        EXPECT_TRUE(codes.insert(other).second) << "code twice: " << other;
      }
    EXPECT_TRUE(words.insert(row.word).second) << "word twice: " << row.code;
    const DigitalGuardRow* partner = guard_row_partner(&row);
    ASSERT_NE(partner, nullptr) << row.code;
    EXPECT_EQ(partner->partner, row.code) << row.code;
  }
  EXPECT_EQ(sizeof digital_guard_table / sizeof digital_guard_table[0], size_t(104));
}

TEST(GuardTable, Lookups) {
  EXPECT_EQ(guard_row_of_code(23)->code, 23);
  EXPECT_EQ(guard_row_of_code(766)->code, 23);  // another code of 023
  EXPECT_EQ(guard_row_of_code(24), nullptr);
  EXPECT_EQ(guard_row_of_code(0), nullptr);
  EXPECT_EQ(guard_word_of_code(23, 0), 0x640E37u);
  EXPECT_EQ(guard_word_of_code(340, 1), 0x720DF8u);
  EXPECT_EQ(guard_word_of_code(36, 1), 0x7A0BC3u);  // partner 172
  EXPECT_EQ(guard_word_of_code(24, 1), 0u);
  EXPECT_EQ(guard_code_of_word(0x720DF8, 0), 47u);
  EXPECT_EQ(guard_code_of_word(0x720DF8, 1), 23u);
  EXPECT_EQ(guard_code_of_word(0x7A0BC3, 1), 36u);
  EXPECT_EQ(guard_code_of_word(0x123456, 1), 0u);
}

// The lookups read the table through an index; what they answer must be
// what reading the rows in order answers, for every number they can be
// asked about.
namespace {

const DigitalGuardRow* row_by_scan(unsigned code) {
  if (code == 0) return nullptr;
  for (const DigitalGuardRow& row : digital_guard_table)
    if (row.code == code) return &row;
  for (const DigitalGuardRow& row : digital_guard_table)
    for (uint16_t other : row.others)
      if (other != 0 && other == code) return &row;
  return nullptr;
}

const DigitalGuardRow* partner_by_scan(const DigitalGuardRow* row) {
  if (!row) return nullptr;
  for (const DigitalGuardRow& other : digital_guard_table)
    if (other.code == row->partner) return &other;
  return nullptr;
}

const DigitalGuardRow* word_by_scan(uint32_t word) {
  for (const DigitalGuardRow& row : digital_guard_table)
    if (row.word == word) return &row;
  return nullptr;
}

}  // namespace

TEST(GuardTable, IndexAnswersAsTheRowsInOrder) {
  for (unsigned code = 0; code <= 0x10000; ++code) {
    const DigitalGuardRow* row = row_by_scan(code);
    ASSERT_EQ(guard_row_of_code(code), row) << code;
    const DigitalGuardRow* partner = partner_by_scan(row);
    ASSERT_EQ(guard_word_of_code(code, 0), row ? row->word : 0u) << code;
    ASSERT_EQ(guard_word_of_code(code, 1), partner ? partner->word : 0u) << code;
  }
  EXPECT_EQ(guard_row_of_code(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(guard_row_partner(nullptr), nullptr);

  // Every row's word, every word one bit away from one, and the edges.
  std::vector<uint32_t> words = {0, 1, 0x7FFFFF, 0xFFFFFF, 0x1000000, 0xFFFFFFFFu};
  for (const DigitalGuardRow& row : digital_guard_table) {
    EXPECT_EQ(guard_row_partner(&row), partner_by_scan(&row)) << row.code;
    words.push_back(row.word);
    for (int bit = 0; bit < 32; ++bit) words.push_back(row.word ^ (1u << bit));
  }
  for (uint32_t word : words) {
    const DigitalGuardRow* row = word_by_scan(word);
    ASSERT_EQ(guard_row_of_word(word), row) << std::hex << word;
    ASSERT_EQ(guard_code_of_word(word, 0), row ? unsigned(row->code) : 0u) << std::hex << word;
    ASSERT_EQ(guard_code_of_word(word, 1), row ? unsigned(row->partner) : 0u) << std::hex << word;
  }
}

TEST(Guard, ToneRoundTripsOnBothSides) {
  // Every standard tone comes back unchanged through the timer counts and the
  // carry (transmit) and carry/borrow (receive) rules.
  const unsigned tones[] = {670,  693,  719,  744,  770,  797,  825,  854,  885,  915,
                            948,  974,  1000, 1035, 1072, 1109, 1148, 1188, 1230, 1273,
                            1318, 1365, 1413, 1462, 1514, 1567, 1598, 1622, 1655, 1679,
                            1713, 1738, 1773, 1799, 1835, 1862, 1897, 1928, 1966, 1995,
                            2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};
  for (unsigned v : tones) {
    for (int range : {0, 6, 10}) {
      uint8_t record[IMAGE_RECORD_SIZE] = {};
      ASSERT_EQ(guard_encode_transmit(record, GUARD_TONE, v), 1);
      ASSERT_EQ(guard_encode_receive(record, range, GUARD_TONE, v), 1);
      Guard tx = guard_decode_transmit(record), rx = guard_decode_receive(record, range);
      EXPECT_EQ(tx.kind, GUARD_TONE);
      EXPECT_EQ(tx.value, v) << "transmit " << v;
      EXPECT_EQ(rx.kind, GUARD_TONE);
      EXPECT_EQ(rx.value, v) << "receive " << v;
      EXPECT_EQ(bits_get(record, CHREC_TX_LOW_TONE), v <= 1050 ? 1u : 0u) << v;
    }
  }
}

TEST(Guard, HundredHertzOnBothSides) {
  uint8_t record[IMAGE_RECORD_SIZE] = {};
  guard_encode_receive(record, 0, GUARD_TONE, 1000);
  EXPECT_EQ(record[5], 155);
  EXPECT_EQ(record[6], 4);
  EXPECT_EQ(record[7], 0);
  EXPECT_EQ(record[21], 0);
  EXPECT_EQ(guard_decode_receive(record, 0).value, 1000u);

  guard_encode_transmit(record, GUARD_TONE, 1000);
  EXPECT_EQ(guard_transmit_tone_count(1000), 64383u);  // the timer gives 99.9 Hz
  EXPECT_EQ(record[8], 64383 >> 8);
  EXPECT_EQ(record[9], 64383 & 0xFF);
  EXPECT_EQ(record[10], 0);
  EXPECT_EQ(record[22], 0);
  EXPECT_EQ(guard_decode_transmit(record).value, 1000u);  // carried to 100.0
}

TEST(Guard, ReceiveToneShiftChangesAt122Point6) {
  uint8_t b5, b6;
  guard_receive_tone_bytes(1225, &b5, &b6);
  EXPECT_EQ(b6, 4);
  guard_receive_tone_bytes(1226, &b5, &b6);
  EXPECT_EQ(b6, 3);
}

TEST(Guard, DigitalCodesUseThePartnerByRangeAndSide) {
  struct Case {
    int range;
    unsigned code;
    uint32_t rx_word;  // the radio keeps
  };
  // clang-format off
  const Case cases[] = {
      {0, 23, 0x640E37},
      {1, 23, 0x640E37},
      {2, 23, 0x720DF8},
      {10, 23, 0x720DF8},
      {0, 766, 0x640E37},  // another code of 023 is written as 023
  };
  // clang-format on
  for (const Case& c : cases) {
    uint8_t record[IMAGE_RECORD_SIZE] = {};
    ASSERT_EQ(guard_encode_receive(record, c.range, GUARD_DIGITAL, c.code), 1);
    ASSERT_EQ(guard_encode_transmit(record, GUARD_DIGITAL_I, c.code), 1);
    EXPECT_EQ(chrec_guard_word(record, CHREC_RX_GUARD), c.rx_word) << c.range;
    EXPECT_EQ(chrec_guard_word(record, CHREC_TX_GUARD), 0x720DF8u) << c.range;
    Guard rx = guard_decode_receive(record, c.range), tx = guard_decode_transmit(record);
    EXPECT_EQ(rx.kind, GUARD_DIGITAL);
    EXPECT_EQ(rx.value, 23u) << c.range;
    EXPECT_EQ(tx.kind, GUARD_DIGITAL);
    EXPECT_EQ(tx.value, 23u) << c.range;
  }
}

TEST(Guard, NoGuardUnknownCodesAndUnknownWords) {
  uint8_t record[IMAGE_RECORD_SIZE];
  for (uint8_t& b : record) b = 0xFF;
  ASSERT_EQ(guard_encode_transmit(record, GUARD_TONE, 0), 1);
  ASSERT_EQ(guard_encode_receive(record, 0, GUARD_DIGITAL, 0), 1);
  EXPECT_EQ(chrec_guard_word(record, CHREC_TX_GUARD), 0u);
  EXPECT_EQ(chrec_guard_word(record, CHREC_RX_GUARD), 0u);
  EXPECT_EQ(guard_decode_transmit(record).kind, GUARD_NONE);
  EXPECT_EQ(guard_decode_receive(record, 0).kind, GUARD_NONE);

  EXPECT_EQ(guard_encode_transmit(record, GUARD_DIGITAL, 24), 0);  // no row: no guard bytes
  EXPECT_EQ(chrec_guard_word(record, CHREC_TX_GUARD), 0u);

  chrec_put_guard_word(record, CHREC_TX_GUARD, 0x000001);
  chrec_put_guard_word(record, CHREC_RX_GUARD, 0x000001);
  Guard tx = guard_decode_transmit(record), rx = guard_decode_receive(record, 3);
  EXPECT_EQ(tx.kind, GUARD_DIGITAL);
  EXPECT_EQ(tx.value, 0u);
  EXPECT_EQ(rx.kind, GUARD_DIGITAL);
  EXPECT_EQ(rx.value, 0u);

  // Receive: byte 7 bits 6-0 decide digital against tone, bit 7 does not.
  // 0x40 holds only bit 6; no row's word ends in it, so it is code 0.
  struct Case {
    uint8_t b5, b6, b7;
    int kind;
  } const receive[] = {
      {0x9B, 0x04, 0x40, GUARD_DIGITAL},
      {0x00, 0x00, 0x40, GUARD_DIGITAL},
      {0x9B, 0x04, 0xC0, GUARD_DIGITAL},
      {0x9B, 0x04, 0x80, GUARD_TONE},  // bit 7 alone: the tone of 100.0 Hz
  };
  for (const Case& c : receive) {
    uint8_t rec[IMAGE_RECORD_SIZE] = {};
    rec[5] = c.b5;
    rec[6] = c.b6;
    rec[7] = c.b7;
    for (int range : {0, 5}) {
      Guard g = guard_decode_receive(rec, range);
      EXPECT_EQ(g.kind, c.kind) << std::hex << int(c.b7) << " range " << range;
      EXPECT_EQ(g.value, c.kind == GUARD_TONE ? 1000u : 0u) << std::hex << int(c.b7);
    }
  }
}

TEST(Guard, DecodingAnyBytesStaysDefined) {
  // Whatever the radio holds, decoding ends with a number (the sanitizer
  // build checks that no conversion overflows).
  uint8_t record[IMAGE_RECORD_SIZE] = {};
  const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  for (uint8_t a : values)
    for (uint8_t b : values)
      for (uint8_t q : values) {
        record[5] = a;
        record[6] = b;
        record[7] = 0;
        record[21] = q;
        record[8] = a;
        record[9] = b;
        record[10] = 0;
        record[22] = q;
        Guard rx = guard_decode_receive(record, 5);
        Guard tx = guard_decode_transmit(record);
        EXPECT_LE(rx.kind, GUARD_TONE);
        EXPECT_LE(tx.kind, GUARD_TONE);
      }
}
