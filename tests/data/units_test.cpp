/*
 * Checks the conversions between values as the personality file holds them and as the radio image
 * encodes them: tones, delays, counts and phone digits, plus the division helper that replaces a
 * quotient by a product. Encoding often loses precision or wraps in a narrow field, so the tables
 * state the stored value and the value read back separately instead of expecting a plain round
 * trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "data/encoding.h"

TEST(Type99, OneThousandHertz) {
  // Tones are given in tenths of a hertz. The period is 1535815.3 / 10000 = 153.58; the count is
  // 65535 - 153 = 0xFF66, and the fraction holds three whole sixths.
  Type99Tone tone = type99_encode(10000);
  EXPECT_EQ(tone.count, 0xFF66);
  EXPECT_EQ(tone.sixths, 3);
  EXPECT_EQ(tone.fine, 58);
  EXPECT_EQ(type99_decode(tone), 10000u);
}

TEST(Type99, ImageRecordsKeepTheFixedBytes) {
  RadioImage image{};
  int record = image_tone_record_offset(2, 3);
  EXPECT_EQ(record, 2233);
  // Fine bytes run on across groups of four: group 2, index 3 lies 4 + 3 = 7 bytes behind group 1,
  // index 0, so 2260 becomes 2267.
  EXPECT_EQ(image_tone_fine_offset(2, 3), 2267);
  EXPECT_EQ(image_tone_fine_offset(1, 0), 2260);
  image.bytes[record + 8] = 0x0F;
  image_put_type99_tone(image, 2, 3, type99_encode(10000));
  EXPECT_EQ(image.bytes[record], 0xFF);
  EXPECT_EQ(image.bytes[record + 1], 0x66);
  // The sixths go into the high nibble, and the 0x0F set beforehand must survive in the low one.
  EXPECT_EQ(image.bytes[record + 8], 0x3F);
  EXPECT_EQ(image.bytes[2267], 58);
  EXPECT_EQ(type99_decode(image_type99_tone(image, 2, 3)), 10000u);
}

TEST(Type99, RoundTripsAndTheLowLimit) {
  struct Case {
    unsigned tenths;
    unsigned decoded;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0},          // not set
      {2884, 0},       // below 288.5 Hz decodes as 0
      {2885, 2885},    {3300, 3300}, {5000, 5000}, {7110, 7110},
      {10000, 10000},  {12000, 12000},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(type99_decode(type99_encode(c.tenths)), c.decoded) << c.tenths;
  // A count of 0 means a period of 65535, about 23 Hz, which is far below the limit and so decodes
  // as no tone.
  EXPECT_EQ(type99_decode(Type99Tone{0, 0, 0}), 0u);
  EXPECT_EQ(type99_decode(Type99Tone{0xFFFF, 0, 0}), 0u);  // a zero period is no tone
  Type99Tone tiny = type99_encode(1);                      // q = 1535815.3: low 16 bits kept
  EXPECT_EQ(tiny.count, uint16_t(65535 - 1535815));
}

TEST(Units, DelaysAndCountsBothWays) {
  struct Case {
    const char* what;
    unsigned (*to_image)(unsigned);
    unsigned (*to_file)(unsigned);
    unsigned file;
    unsigned image;
    unsigned back;
  };
  // The table holds functions taking unsigned while this one takes int; a lambda without captures
  // converts to the needed pointer type.
  auto data_to_image = [](unsigned ms) { return data_delay_to_image(int(ms)); };
  // Steps are truncated, so values between them come back lower: 149 / 50 gives 2, which reads as
  // 100. Fields also wrap: 2560 / 10 = 256 does not fit in a byte, and 320 / 5 = 64 does not fit
  // in six bits, so both become 0.
  const Case cases[] = {
      {"data delay 100 ms", data_to_image, data_delay_to_file, 100, 120, 100},
      {"data delay 0", data_to_image, data_delay_to_file, 0, 0, 0},
      {"data delay 1 ms", data_to_image, data_delay_to_file, 1, 1, 1},
      {"KO Star delay 2550", kostar_delay_to_image, kostar_delay_to_file, 2550, 255, 2550},
      {"KO Star delay 15", kostar_delay_to_image, kostar_delay_to_file, 15, 1, 10},
      {"KO Star delay 2560 wraps", kostar_delay_to_image, kostar_delay_to_file, 2560, 0, 0},
      {"tone length 12.5 ms", tone_length_to_image, tone_length_to_file, 25, 1, 25},
      {"tone length 12 ms", tone_length_to_image, tone_length_to_file, 24, 0, 0},
      {"tone length 100 ms", tone_length_to_image, tone_length_to_file, 200, 8, 200},
      {"DTMF delay 149", dtmf_delay_to_image, dtmf_delay_to_file, 149, 2, 100},
      {"DTMF delay 500", dtmf_delay_to_image, dtmf_delay_to_file, 500, 10, 500},
      {"Cct 315", cct_to_image, cct_to_file, 315, 63, 315},
      {"Cct 17", cct_to_image, cct_to_file, 17, 3, 15},
      {"Cct 320 wraps", cct_to_image, cct_to_file, 320, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.to_image(c.file), c.image) << c.what;
    // Decoding starts from the expected image value, so an encoding failure does not hide or cause
    // one here.
    EXPECT_EQ(c.to_file(c.image), c.back) << c.what;
  }
  EXPECT_EQ(data_delay_to_image(-1), 0xFFFFu);  // a negative count keeps its low bits
}

TEST(Units, PhoneCharacters) {
  const char* text = "0123456789#*-";
  // The position in the text is the code itself, so '#' is 10, '*' is 11 and '-' is 12.
  for (unsigned n = 0; n < 13; ++n) {
    EXPECT_EQ(phone_nibble_of_char(text[n]), n);
    EXPECT_EQ(phone_char_of_nibble(n), text[n]);
  }
  EXPECT_EQ(phone_char_of_nibble(13), 0);
  EXPECT_EQ(phone_char_of_nibble(15), 0);
  // A character outside the set is not rejected: its low four bits are used, which makes 'A' the
  // same as '1'.
  EXPECT_EQ(phone_nibble_of_char('A'), 0x41u & 0xF);
}

TEST(Units, AQuotientByItsReciprocalTruncatesAsTheQuotient) {
  // Numerators on, next to and half way between whole multiples of each
  // divisor, where a product by the reciprocal can land on the other side
  // of a whole number from the quotient.
  const double divisors[] = {0.00125, 0.0125, 0.005, 0.00625, 10.0, 3.0};
  // The offset is added before truncation and moves the point where the result changes; -0.5 with
  // small numerators also covers negative results, which truncate towards zero.
  const double adds[] = {0.0, 0.1, 0.5, -0.5};
  for (double b : divisors)
    for (double add : adds)
      for (long k = -3; k < 200000; k += k < 100 ? 1 : 997) {
        const double on = double(k) * b;
        // The neighbouring doubles on both sides of a multiple are where one rounding error
        // changes the whole number.
        for (double a : {on, std::nextafter(on, 1e300), std::nextafter(on, -1e300), on + b / 2,
                         on - 0.1 * b, on + 0.9 * b}) {
          const double exact = a / b + add;
          // The helper's result may differ from the quotient in its last bits; what has to match
          // is the integer after truncation.
          ASSERT_EQ(int64_t(quotient_to_truncate(a, b, 1.0 / b, add)), int64_t(exact))
              << a << " / " << b << " + " << add;
        }
      }
  // Far from the range the product is trusted in, the quotient is used.
  EXPECT_EQ(quotient_to_truncate(1.0e12, 0.00125, 800.0, 0.1), 1.0e12 / 0.00125 + 0.1);
}
