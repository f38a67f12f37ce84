// Option header, key maps and mode header entries.
#include <gtest/gtest.h>

#include "tests/writer/fixture.h"

namespace {

// build() sets only the type and range and leaves other settings as the test made them. The
// builder can also write corrected values back into pf, so a later build in the same test may
// start from changed settings. In the bytes that top3() and keys() both read, the upper three bits
// hold a setting and the lower five a key map entry.
struct OptionBuild : ::testing::Test {
  PersonalityFile pf;
  RadioImage image;
  void build(int radio_type, int range, int pst_set = 0) {
    fixture::prepared_image(image, radio_type, range);
    personality_set_byte(pf, PF_RADIO_TYPE, unsigned(radio_type));
    personality_set_byte(pf, PF_RANGE, unsigned(range));
    build_option_data(pf, image, pst_set);
  }
  void SetUp() override { fixture::personality(pf, 1, 0); }
  unsigned top3(int byte) const { return image.bytes[byte] >> 5; }
  unsigned keys(int entry) const { return image.bytes[entry] & 0x1F; }
};

TEST_F(OptionBuild, TypeRangeByteAndHeaderChecksumForEveryType) {
  for (int type = 0; type < 4; type++) {
    for (int range : {0, 5, 10}) {
      // The settings are written again on each round because a build can replace the power-up mode
      // in the personality, as it does for type 2.
      personality_set_byte(pf, PF_POWERUP_MODE, 63);
      personality_set_byte(pf, PF_MIN_VOLUME, 45);
      personality_set_byte(pf, PF_RADIO_FLAGS, 0xFF);
      build(type, range);
      // The upper half holds the type plus one and the lower half the range, so type 2 on range 5
      // gives 0x35.
      EXPECT_EQ(image.bytes[0], ((type + 1) << 4) | range);
      EXPECT_EQ(fixture::area_sum(image, 0, 67), 0u) << type << " " << range;
    }
  }
}

TEST_F(OptionBuild, FourKeyRadioGetsModeOneAndCountOneButAllModeRecords) {
  for (int m = 1; m <= 3; m++) fixture::channel(pf, m, 1, 150.0, 150.0);
  personality_set_byte(pf, PF_POWERUP_MODE, 3);
  build(2, 0);
  // The builder changes the personality as well as the image: the 3 set above is replaced by 1.
  // Only the mode count and power-up mode are reduced, and all three mode headers are still
  // written.
  EXPECT_EQ(personality_byte(pf, PF_POWERUP_MODE), 1u);
  EXPECT_EQ(image_get_split6(image, IMAGE_POWERUP_MODE), 1u);
  EXPECT_EQ(image.bytes[IMAGE_MODE_COUNT], 1);
  for (int j = 0; j < 3; j++)
    EXPECT_EQ(bits_get(image.bytes + image_mode_header_offset(j), MODEHDR_MODE_NUMBER),
              unsigned(j + 1));
  // The entry after the last mode has mode number 0.
  EXPECT_EQ(image.bytes[image_mode_header_offset(3) + 6], 0);

  build(3, 0);
  EXPECT_EQ(image.bytes[IMAGE_MODE_COUNT], 3);
}

TEST_F(OptionBuild, PowerUpDefaultsAndSplitValues) {
  // Zero means unset for the power-up mode and channel, which become 1, but it is a valid minimum
  // volume and stays 0.
  personality_set_byte(pf, PF_POWERUP_MODE, 0);
  personality_set_byte(pf, PF_POWERUP_CHANNEL, 0);
  personality_set_byte(pf, PF_MIN_VOLUME, 0);
  build(1, 0);
  EXPECT_EQ(image_get_split6(image, IMAGE_POWERUP_MODE), 1u);
  EXPECT_EQ(image_get_split6(image, IMAGE_POWERUP_CHANNEL), 1u);
  EXPECT_EQ(personality_byte(pf, PF_POWERUP_CHANNEL), 1u);
  EXPECT_EQ(image_get_split6(image, IMAGE_MIN_VOLUME), 0u);

  // A six-bit value is split over two bytes, upper three bits first: 42 puts 5 in byte 4 and 2 in
  // byte 5, and 56 puts 7 in byte 10 and 0 in byte 11.
  personality_set_byte(pf, PF_POWERUP_MODE, 42);  // 101 010
  personality_set_byte(pf, PF_POWERUP_CHANNEL, 7);
  personality_set_byte(pf, PF_MIN_VOLUME, 56);
  build(1, 0);
  EXPECT_EQ(top3(4), 5u);
  EXPECT_EQ(top3(5), 2u);
  EXPECT_EQ(top3(6), 0u);
  EXPECT_EQ(top3(7), 7u);
  EXPECT_EQ(top3(10), 7u);
  EXPECT_EQ(top3(11), 0u);
  EXPECT_EQ(top3(8), 2u);
  EXPECT_EQ(top3(9), 4u);
}

// Each file flag alone, and where it lands.
TEST_F(OptionBuild, FlagBitsLandInTheirHeaderBits) {
  struct Case {
    BitField file;
    int byte;
    int bit;
  } cases[] = {
      {PF_POWERUP_KEYPAD, 12, 7},     {PF_TOP_BUTTON_DISABLED, 12, 6},
      {PF_POWERUP_PROGRAMMED, 12, 5}, {PF_DTMF_AUDIBLE, 13, 5},
      {PF_TX_BUSY_DISABLED, 14, 5},   {PF_LOCK_EMERGENCY, 15, 7},
      {PF_EMERGENCY_HOME_KEY, 15, 6}, {PF_EMERGENCY_KEY, 15, 5},
  };
  for (const Case& c : cases) {
    fixture::personality(pf, 1, 0);
    personality_set_bits(pf, PF_POWERUP_BEEP, 1);  // keeps byte 14 bit 7 clear
    personality_set_bits(pf, c.file, 1);
    build(1, 0);
    // All four bytes are compared, so a flag that also sets a bit elsewhere fails. A flag at bit 7
    // reads as 4 in the top three bits.
    for (int byte = 12; byte <= 15; byte++)
      EXPECT_EQ(top3(byte), byte == c.byte ? 1u << (c.bit - 5) : 0u) << "byte " << byte;
  }
}

TEST_F(OptionBuild, PowerUpBeepIsStoredInverted) {
  personality_set_bits(pf, PF_POWERUP_BEEP, 1);
  build(1, 0);
  EXPECT_EQ(image.bytes[14] & 0x80, 0);
  personality_set_bits(pf, PF_POWERUP_BEEP, 0);
  build(1, 0);
  EXPECT_EQ(image.bytes[14] & 0x80, 0x80);
}

TEST_F(OptionBuild, KeyMaps) {
  // The list holds each number from 0 to 31 once, and its second half is the first half plus 16.
  // For types 1 and 3 the pst argument makes no difference.
  const unsigned system[32] = {13, 12, 9,  8,  5,  4,  1,  0,  15, 14, 11, 10, 7,  6,  3,  2,
                               29, 28, 25, 24, 21, 20, 17, 16, 31, 30, 27, 26, 23, 22, 19, 18};
  for (int type : {1, 3}) {
    for (int pst : {0, 1}) {
      build(type, 0, pst);
      for (int n = 1; n <= 32; n++)
        EXPECT_EQ(keys(n), system[n - 1]) << "type " << type << " entry " << n;
    }
  }

  // The arrays have 33 elements so that entries 1 to 32 can be used as indexes directly.
  unsigned plain[33], pst[33];
  build(0, 0, 0);
  for (int n = 1; n <= 32; n++) plain[n] = keys(n);
  build(0, 0, 1);
  for (int n = 1; n <= 32; n++) pst[n] = keys(n);
  struct Entry {
    int n;
    unsigned plain, pst;
  } changed[] = {{7, 21, 30},  {8, 11, 11},  {15, 3, 15},  {16, 29, 3},
                 {23, 31, 21}, {24, 31, 16}, {31, 31, 15}, {32, 31, 29}};
  int differing = 0;
  for (int n = 1; n <= 32; n++) {
    // For type 0, entries that are not in the list hold 31 in both maps.
    unsigned want_plain = 31, want_pst = 31;
    for (const Entry& e : changed)
      if (e.n == n) {
        want_plain = e.plain;
        want_pst = e.pst;
      }
    EXPECT_EQ(plain[n], want_plain) << "entry " << n;
    EXPECT_EQ(pst[n], want_pst) << "entry " << n;
    differing += plain[n] != pst[n];
  }
  // The list has eight entries, but entry 8 is 11 in both maps, so seven differ.
  EXPECT_EQ(differing, 7);
}

TEST_F(OptionBuild, KeyMapKeepsTheValueBits) {
  // 63 sets all three value bits in both bytes, so a key map write that replaced the whole byte
  // would show.
  personality_set_byte(pf, PF_POWERUP_MODE, 63);
  build(1, 0);
  EXPECT_EQ(image.bytes[4], (7 << 5) | 8);
  EXPECT_EQ(image.bytes[5], (7 << 5) | 5);
}

TEST_F(OptionBuild, FixedBytes) {
  build(1, 0);
  // The four checks in this test cover bytes 33 to 66 without a gap, up to one byte before the end
  // of the area summed by the header checksum.
  const uint8_t settings[] = {0xA0, 0xAF, 0x9F, 0x7F};
  for (int k = 0; k < 4; k++) EXPECT_EQ(image.bytes[33 + k], settings[k]);
  const uint8_t nibbles[] = {0xF, 0xF, 6, 2, 3, 4, 5, 1, 0xF, 0xF, 0xF, 0xF};
  for (int k = 0; k < 12; k++) EXPECT_EQ(image.bytes[37 + k], nibbles[k]);
  for (int k = 49; k <= 58; k++) EXPECT_EQ(image.bytes[k], 0);
  const uint8_t tail[] = {0x40, 0x29, 0x00, 0x21, 0x80, 0x10, 0x00, 0x00};
  for (int k = 0; k < 8; k++) EXPECT_EQ(image.bytes[59 + k], tail[k]);
}

TEST_F(OptionBuild, ModeNameNumbers) {
  struct Case {
    const char* named;  // '1' = mode has a name
    unsigned numbers[8];
  } cases[] = {
      {"11111111", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"10100000", {1, 0, 2, 0, 0, 0, 0, 0}},
      {"01000001", {0, 1, 0, 0, 0, 0, 0, 2}},
      {"00000000", {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    fixture::personality(pf, 1, 0);
    for (int m = 1; m <= 8; m++) {
      // Each mode gets a channel because a mode without one would end the list, and the later
      // names could not be checked.
      fixture::channel(pf, m, 1, 150.0, 150.0);
      if (c.named[m - 1] == '1') personality_set_text(pf, pf_mode_name_text(m), "NAME");
    }
    build(1, 0);
    for (int j = 0; j < 8; j++) {
      const uint8_t* e = image.bytes + image_mode_header_offset(j);
      unsigned n = c.numbers[j];
      EXPECT_EQ(bits_get(e, MODEHDR_NAME_NUMBER), n) << c.named << " mode " << j + 1;
      // Name number 8 needs a fourth bit, which goes to byte 5 as 0x20, while the low three bits
      // sit above the mode number in byte 6. Name number 2 on mode 3 gives 0x43, and number 8 on
      // mode 8 gives 0x08.
      EXPECT_EQ(e[5], n == 8 ? 0x20 : 0x00);
      EXPECT_EQ(e[6], ((n & 7) << 5) | unsigned(j + 1));
      EXPECT_EQ(e[0] | e[1] | e[2] | e[3] | e[4] | e[8], 0);
    }
  }
}

}  // namespace
