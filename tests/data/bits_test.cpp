// One-byte fixtures that pin bit order and byte order of the layouts.
#include <gtest/gtest.h>

#include "data/bits.h"
#include "data/image.h"
#include "data/personality.h"

TEST(Bits, FieldsReadFromTheLeastSignificantBit) {
  const uint8_t byte[1] = {0x12};
  // A BitField is byte, lowest bit, width. 0x12 is 0001 0010, so bits 4-7 give 1, bits 0-3 give 2,
  // bit 1 gives 1 and bits 5-7 give 0.
  EXPECT_EQ(bits_get(byte, BitField{0, 4, 4}), 1u);
  EXPECT_EQ(bits_get(byte, BitField{0, 0, 4}), 2u);
  EXPECT_EQ(bits_get(byte, BitField{0, 1, 1}), 1u);
  EXPECT_EQ(bits_get(byte, BitField{0, 5, 3}), 0u);
}

TEST(Bits, PutKeepsTheOtherBitsAndMasksTheValue) {
  uint8_t byte[1] = {0xFF};
  // Value 2 is 010 in the top three bits, so 1111 1111 becomes 0101 1111. The next put keeps that
  // 010 and stores 0xE1 & 0x1F = 1, giving 0100 0001.
  bits_put(byte, BitField{0, 5, 3}, 0x02);
  EXPECT_EQ(byte[0], 0x5F);
  bits_put(byte, BitField{0, 0, 5}, 0xE1);  // only the low five bits land
  EXPECT_EQ(byte[0], 0x41);
}

TEST(Bits, PersonalityWordsAreLittleEndian) {
  PersonalityFile pf;
  personality_clear(pf);
  personality_set_word(pf, PF_KOSTAR_ID, 0x3FFF);
  EXPECT_EQ(personality_bytes(pf)[PF_KOSTAR_ID], 0xFF);
  EXPECT_EQ(personality_bytes(pf)[PF_KOSTAR_ID + 1], 0x3F);
  personality_set_word(pf, PF_DATA_DELAY, 0x12345);  // keeps its low 16 bits
  EXPECT_EQ(personality_word(pf, PF_DATA_DELAY), 0x2345u);
}

TEST(Bits, ImageNumbersAreHighByteFirst) {
  RadioImage image{};
  // The opposite order to the personality file above, so the two kinds of word cannot be copied
  // byte for byte.
  image_put_word(image, IMAGE_DATA_DELAY, 0x0078);
  EXPECT_EQ(image.bytes[IMAGE_DATA_DELAY], 0x00);
  EXPECT_EQ(image.bytes[IMAGE_DATA_DELAY + 1], 0x78);
  EXPECT_EQ(image_get_word(image, IMAGE_DATA_DELAY), 0x78u);
}
