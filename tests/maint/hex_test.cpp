// Byte values as two hex digits and back.
#include <gtest/gtest.h>

#include "maint/maint.h"

namespace {

// Higher bits are dropped: 511 is 0x1FF and gives "FF".
TEST(HexByteText, TwoUpperCaseDigitsOfTheLowByte) {
  struct {
    unsigned value;
    const char* text;
  } cases[] = {{0, "00"}, {10, "0A"}, {171, "AB"}, {255, "FF"}, {511, "FF"}, {256, "00"}};
  for (const auto& c : cases) EXPECT_STREQ(hex_byte_text(c.value), c.text) << c.value;
}

// The value is 16 times the first digit plus the second. Lower-case letters and missing characters
// count 300 too: "7" gives 112 + 300 = 412. A third character is ignored.
TEST(HexTextValue, NonDigitsCountThreeHundred) {
  struct {
    const char* text;
    unsigned value;
  } cases[] = {{"7F", 127},  {"00", 0},  {"FF", 255}, {"ff", 5100}, {"1G", 316},
               {"G1", 4801}, {"7", 412}, {"", 5100},  {"1F9", 31}};
  for (const auto& c : cases) EXPECT_EQ(hex_text_value(c.text), c.value) << '"' << c.text << '"';
}

TEST(HexTextValue, ReadsBackEveryByteText) {
  for (unsigned v = 0; v < 256; v++) EXPECT_EQ(hex_text_value(hex_byte_text(v)), v);
}

}  // namespace
