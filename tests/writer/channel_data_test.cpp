// The options block: general options, KO Star words, mode table flags, Type 99
// tone data, cue bytes and data delay.
#include <gtest/gtest.h>

#include "tests/writer/fixture.h"

namespace {

// SetUp gives each test a sixteen-key radio with one channel in mode 1. A test may call build()
// several times: the image and context start afresh each time, but `pf` stays, including whatever
// the last build wrote back into it.
struct ChannelDataBuild : ::testing::Test {
  PersonalityFile pf;
  RadioImage image;
  BuildContext ctx;
  void SetUp() override {
    fixture::personality(pf, 1, 0);
    fixture::channel(pf, 1, 1, 150.0, 150.0);
  }
  void build() {
    // Type and range are read from `pf` on every call, so a test that switches to a four-key
    // personality also gets a matching image.
    fixture::prepared_image(image, int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf));
    // build_channel_data is called on its own here, without build_image around it, so the context
    // has to be initialized first.
    build_context_init(ctx);
    build_channel_data(pf, image, ctx);
  }
  const uint8_t* entry(int i) const { return image.bytes + image_mode_entry_offset(i); }
};

// Reference words from an implementation of the check code written apart
// from this one.
TEST(KoStarWord, WordsAndCheckCodes) {
  // The low eight id bits go in byte 1, the next three in the low bits of byte 0 and the top three
  // in the top bits of byte 2, whose lowest bit is the form. Id 1234 is 0x4D2, giving 0x74, 0xD2,
  // 0x00. Byte 3 is the check code.
  struct Case {
    unsigned id;
    uint8_t form0[4], form1[4];
  } cases[] = {
      {0, {0x70, 0x00, 0x00, 0x73}, {0x70, 0x00, 0x01, 0xCF}},
      {1, {0x70, 0x01, 0x00, 0x4D}, {0x70, 0x01, 0x01, 0xF1}},
      {1234, {0x74, 0xD2, 0x00, 0x44}, {0x74, 0xD2, 0x01, 0xF8}},
      {4096, {0x70, 0x00, 0x40, 0x4B}, {0x70, 0x00, 0x41, 0xF7}},
      {16383, {0x77, 0xFF, 0xE0, 0x5B}, {0x77, 0xFF, 0xE1, 0xE7}},
  };
  for (const Case& c : cases) {
    uint8_t w[4];
    build_ko_star_word(c.id, 0, w);
    for (int k = 0; k < 4; k++) EXPECT_EQ(w[k], c.form0[k]) << c.id << " form 0 byte " << k;
    build_ko_star_word(c.id, 1, w);
    for (int k = 0; k < 4; k++) EXPECT_EQ(w[k], c.form1[k]) << c.id << " form 1 byte " << k;
  }
  // The calibration words carry 40 and 41 in byte 2.
  const uint8_t cal0[4] = {0x70, 0x00, 0x40, 0x40};
  const uint8_t cal1[4] = {0x70, 0x00, 0x41, 0xC0};
  // Byte 3 takes part in the check code. These words share their first three bytes with id 4096
  // above, whose check bytes are 4B and F7; with 40 and C0 in byte 3 the results are 4B xor 40 =
  // 0B and F7 xor C0 = 37.
  EXPECT_EQ(build_ko_star_check_code(cal0), 0x0B);
  EXPECT_EQ(build_ko_star_check_code(cal1), 0x37);
}

TEST_F(ChannelDataBuild, KoStarWordsInTheImage) {
  // The highest id that fits in fourteen bits, so every id bit of both words is set.
  personality_set_word(pf, PF_KOSTAR_ID, 16383);
  build();
  const uint8_t form0[4] = {0x77, 0xFF, 0xE0, 0x5B};
  const uint8_t form1[4] = {0x77, 0xFF, 0xE1, 0xE7};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(image.bytes[IMAGE_KOSTAR_ID_FORM0 + k], form0[k]);
    EXPECT_EQ(image.bytes[IMAGE_KOSTAR_ID_FORM1 + k], form1[k]);
  }
}

TEST_F(ChannelDataBuild, ScanFlagsAndDelays) {
  // The image orders the scan flags differently from the file, so each bit is tried alone.
  // PF_SCAN_FURTHER has no counterpart and must leave the byte 0.
  struct Case {
    BitField file;
    uint8_t image_bits;
  } cases[] = {
      {PF_SCAN_ENABLED, 0x01},     {PF_SCAN_WITH_GUARD, 0x10}, {PF_SCAN_RESUME_AFTER_TX, 0x40},
      {PF_SCAN_FIXED_LIST, 0x20},  {PF_SCAN_FURTHER, 0x00},    {PF_SCAN_P1_FIXED, 0x04},
      {PF_SCAN_P1_SELECTED, 0x08},
  };
  for (const Case& c : cases) {
    // Clears the bit of the previous case, so that exactly one flag is set for each build.
    personality_set_byte(pf, PF_SCAN_FLAGS, 0);
    personality_set_bits(pf, c.file, 1);
    build();
    EXPECT_EQ(image.bytes[IMAGE_SCAN_FLAGS], c.image_bits) << "file bit " << int(c.file.shift);
  }

  personality_set_word(pf, PF_RX_HANG_DELAY, 300);  // low byte 44
  personality_set_word(pf, PF_RESUME_DELAY, 25);
  personality_set_word(pf, PF_KOSTAR_DELAY, 369);
  personality_set_word(pf, PF_DATA_DELAY, 100);
  build();
  EXPECT_EQ(image.bytes[IMAGE_RX_HANG_DELAY], 44);
  EXPECT_EQ(image.bytes[IMAGE_RESUME_DELAY], 25);
  // This delay is stored in tens and the remainder is cut off: 369 gives 36, not 37.
  EXPECT_EQ(image.bytes[IMAGE_KOSTAR_START_DELAY], 36);
  EXPECT_EQ(image.bytes[IMAGE_DATA_DELAY], 0x00);
  // One unit is 0.8333 ms and the word is stored high byte first: 100 / 0.8333 is 120, or 0x0078.
  EXPECT_EQ(image.bytes[IMAGE_DATA_DELAY + 1], 120);
  // Above 32767 ms the word is still a plain count of milliseconds.
  personality_set_word(pf, PF_DATA_DELAY, 41665);
  build();
  // 41665 / 0.8333 is 50000, or 0xC350. A unit of exactly 5/6 ms would give 49998, or 0xC34E, so
  // this value also pins down the constant.
  EXPECT_EQ(image.bytes[IMAGE_DATA_DELAY], 0xC3);
  EXPECT_EQ(image.bytes[IMAGE_DATA_DELAY + 1], 0x50);
}

TEST_F(ChannelDataBuild, CueBytesAndChecksum) {
  // Eight different values, from 0xA1 to 0xD2, so two swapped bytes would be noticed.
  for (int k = 0; k < 8; k++) personality_set_byte(pf, PF_CUE_BYTES + k, unsigned(0xA1 + 7 * k));
  personality_set_word(pf, PF_KOSTAR_ID, 777);
  personality_set_tone(pf, 1, 0, 12345);
  build();
  for (int k = 0; k < 8; k++) EXPECT_EQ(image.bytes[IMAGE_CUE_BYTES + k], 0xA1 + 7 * k);
  EXPECT_EQ(fixture::area_sum(image, 2048, 2319), 0u);
}

// A four-key radio has a single mode and no group 2. The file asks for more than that, and the
// build must cut it down in the image and, for the emergency mode and the DTMF bits, in the
// personality too.
TEST_F(ChannelDataBuild, FourKeyRadio) {
  fixture::personality(pf, 0, 0);
  fixture::channel(pf, 1, 1, 150.0, 150.0);
  personality_set_bits(pf, PF_EMERGENCY_PROGRAMMED, 1);
  personality_set_byte(pf, PF_EMERGENCY_MODE, 4);
  personality_set_byte(pf, PF_EMERGENCY_CHANNEL, 9);
  personality_set_bits(pf, PF_HOME_RADIO_WIDE, 1);
  personality_set_byte(pf, PF_HOME_MODE, 2);
  personality_set_byte(pf, PF_HOME_CHANNELS, 3);
  personality_set_byte(pf, PF_DTMF_MODES, 0xFF);
  for (int k = 0; k < 4; k++) personality_set_tone(pf, 2, k, 10000);
  build();
  EXPECT_EQ(image.bytes[IMAGE_EMERGENCY_MODE], 1);
  EXPECT_EQ(image.bytes[IMAGE_EMERGENCY_CHANNEL], 9);
  // The corrected mode is written back, so after a build the personality agrees with its image.
  EXPECT_EQ(personality_byte(pf, PF_EMERGENCY_MODE), 1u);
  EXPECT_EQ(image.bytes[IMAGE_HOME_MODE], 0);
  EXPECT_EQ(image.bytes[IMAGE_HOME_CHANNEL], 0);
  EXPECT_EQ(personality_byte(pf, PF_DTMF_MODES), 1u);
  // Bit 7 of an entry's flags is DTMF. Only mode 1 keeps it, although the file had all eight set.
  EXPECT_EQ(entry(0)[MODETAB_FLAGS] & 0x80, 0x80);
  for (int i = 1; i < 8; i++) EXPECT_EQ(entry(i)[MODETAB_FLAGS] & 0x80, 0);
  // The timing bytes and the four tone records of ten bytes are checked as one run. The fine bytes
  // lie elsewhere and are checked separately below.
  for (int k = IMAGE_GROUP2_TIMING; k < IMAGE_GROUP2_TONES + 40; k++)
    EXPECT_EQ(image.bytes[k], 0) << k;
  for (int k = 0; k < 4; k++) EXPECT_EQ(image.bytes[image_tone_fine_offset(2, k)], 0);
}

TEST_F(ChannelDataBuild, EmergencyAndHomeChannels) {
  personality_set_byte(pf, PF_EMERGENCY_MODE, 4);
  personality_set_byte(pf, PF_EMERGENCY_CHANNEL, 9);
  personality_set_byte(pf, PF_HOME_MODE, 2);
  personality_set_byte(pf, PF_HOME_CHANNELS, 3);
  build();  // emergency selected, home channel per mode
  // Without their flags the stored numbers stay out of the image, so values left over in the file
  // have no effect.
  EXPECT_EQ(image.bytes[IMAGE_EMERGENCY_MODE], 0);
  EXPECT_EQ(image.bytes[IMAGE_EMERGENCY_CHANNEL], 0);
  EXPECT_EQ(image.bytes[IMAGE_HOME_MODE], 0);
  EXPECT_EQ(image.bytes[IMAGE_HOME_CHANNEL], 0);

  // Only the two flags change between the builds. The sixteen-key radio keeps emergency mode 4,
  // which the four-key radio turns into 1.
  personality_set_bits(pf, PF_EMERGENCY_PROGRAMMED, 1);
  personality_set_bits(pf, PF_HOME_RADIO_WIDE, 1);
  build();
  EXPECT_EQ(image.bytes[IMAGE_EMERGENCY_MODE], 4);
  EXPECT_EQ(image.bytes[IMAGE_EMERGENCY_CHANNEL], 9);
  EXPECT_EQ(image.bytes[IMAGE_HOME_MODE], 2);
  // The radio-wide home channel comes from the first entry of the home channel list, even though
  // the home mode is 2.
  EXPECT_EQ(image.bytes[IMAGE_HOME_CHANNEL], 3);
}

TEST_F(ChannelDataBuild, ModeTableBytesForAllEightEntries) {
  for (int i = 0; i < 8; i++) {
    personality_set_byte(pf, PF_HOME_CHANNELS + i, unsigned(10 + i));
    personality_set_byte(pf, PF_PRIORITY1 + i, unsigned(20 + i));
    personality_set_byte(pf, PF_PRIORITY2 + i, unsigned(30 + i));
  }
  // Mode 1 KO format with everything; mode 2 Type 99 with group decode,
  // super decode (dropped), group 2, channel guard; mode 8 only DTMF.
  personality_set_byte(pf, PF_MODE_KOFMT, 0x01);
  personality_set_byte(pf, PF_MODE_INDV, 0x01);
  personality_set_byte(pf, PF_MODE_GRPDEC, 0x03);
  personality_set_byte(pf, PF_MODE_SUPER, 0x03);
  personality_set_byte(pf, PF_MODE_QUIK, 0x01);
  personality_set_byte(pf, PF_MODE_GROUP, 0x02);
  personality_set_byte(pf, PF_MODE_WCG, 0x02);
  personality_set_byte(pf, PF_DTMF_MODES, 0x80);
  build();
  // Bit 4 marks a mode that is not in KO format, so even unused entries carry 0x10. Mode 1 has the
  // four KO options in the low nibble. Mode 2 adds group decode 0x04 and two more bits for group 2
  // and channel guard, making 0x74. Mode 8 is 0x10 plus DTMF 0x80.
  const uint8_t flags[8] = {0x0F, 0x74, 0x10, 0x10, 0x10, 0x10, 0x10, 0x90};
  for (int i = 0; i < 8; i++) {
    // Home and priority channels are written for all eight entries, including modes without a
    // channel.
    EXPECT_EQ(entry(i)[MODETAB_HOME], 10 + i);
    EXPECT_EQ(entry(i)[MODETAB_PRIORITY1], 20 + i);
    EXPECT_EQ(entry(i)[MODETAB_PRIORITY2], 30 + i);
    EXPECT_EQ(entry(i)[MODETAB_FLAGS], flags[i]) << "entry " << i;
  }
  EXPECT_EQ(entry(0)[MODETAB_COUNT], 1);
  EXPECT_EQ(entry(1)[MODETAB_COUNT], 0);

  personality_set_bits(pf, PF_SCAN_P1_SELECTED, 1);
  build();
  for (int i = 0; i < 8; i++) EXPECT_EQ(entry(i)[MODETAB_PRIORITY1], 0);
}

TEST_F(ChannelDataBuild, Type99ToneRecordAndTiming) {
  personality_set_byte(pf, PF_MODE_KOFMT, 0xFF);                      // no tone D defaults
  for (int k = 0; k < 4; k++) personality_set_tone(pf, 1, k, 10000);  // 1000.0 Hz
  build();
  const uint8_t record[10] = {0xFF, 0x66, 0x02, 0x2C, 0x00, 0x64, 0x01, 0x96, 0x30, 0x32};
  for (int k = 0; k < 4; k++) {
    for (int i = 0; i < 10; i++)
      EXPECT_EQ(image.bytes[image_tone_record_offset(1, k) + i], record[i]) << k << " " << i;
    EXPECT_EQ(image.bytes[image_tone_fine_offset(1, k)], 58);
  }
  // T = 0.05 s: 0.3 s gives 11, 4.0 s gives 159, 1.6 / T = 32, B and D 16.
  const uint8_t timing[8] = {16, 32, 32, 11, 11, 11, 11, 159};
  for (int i = 0; i < 8; i++) EXPECT_EQ(image.bytes[IMAGE_GROUP1_TIMING + i], timing[i]) << i;

  // Reloading the personality clears the four tones set above, so that only the first one is set
  // here.
  fixture::personality(pf, 1, 0);
  fixture::channel(pf, 1, 1, 150.0, 150.0);
  personality_set_byte(pf, PF_MODE_KOFMT, 0xFF);
  personality_set_tone(pf, 1, 0, 15000);  // 1500.0 Hz: T = 1/30 s
  build();
  // A duration of n times T is stored as 2n - 1. At 1500.0 Hz, 0.3 s is 9 times T and gives 17; at
  // 1000.0 Hz it is 6 times and gives 11, and 4.0 s is 80 times and gives 159.
  EXPECT_EQ(image.bytes[IMAGE_GROUP1_TIMING + 3], 17);
}

TEST_F(ChannelDataBuild, UnsetTonesKeepTheirBytesZero) {
  personality_set_byte(pf, PF_MODE_KOFMT, 0xFF);
  personality_set_tone(pf, 1, 3, 10000);  // D only: B and D pair stays 0
  build();
  // With D alone, only the two bytes that depend on nothing else are filled: byte 2 with 1.6 / T =
  // 32 and byte 6 with 11. Bytes that need another tone stay 0.
  const uint8_t timing[8] = {0, 0, 32, 0, 0, 0, 11, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(image.bytes[IMAGE_GROUP1_TIMING + i], timing[i]) << i;
  for (int k = 0; k < 3; k++) {
    const uint8_t* r = image.bytes + image_tone_record_offset(1, k);
    // These are the parts of a record that come from the tone. Only the high nibble of byte 8 is
    // among them, which is why the mask is needed; the bytes checked below are fixed and appear
    // even without a tone.
    EXPECT_EQ(r[0] | r[1] | (r[8] & 0xF0), 0);
    EXPECT_EQ(r[2], 0x02);
    EXPECT_EQ(r[7], 0x96);
    EXPECT_EQ(r[9], 0x32);
    EXPECT_EQ(image.bytes[image_tone_fine_offset(1, k)], 0);
  }
  // Sixteen-key radio: group 2 records carry their fixed bytes.
  EXPECT_EQ(image.bytes[image_tone_record_offset(2, 0) + 2], 0x02);
}

TEST_F(ChannelDataBuild, ToneDDefaults) {
  // Four-key Type 99 radio: D becomes B before any tone byte is made.
  fixture::personality(pf, 0, 0);
  fixture::channel(pf, 1, 1, 150.0, 150.0);
  personality_set_tone(pf, 1, 1, 10000);
  personality_set_tone(pf, 1, 3, 15000);
  build();
  EXPECT_EQ(personality_tone(pf, 1, 3), 10000u);
  // Bytes 1 and 4 are the timing of B, bytes 2 and 6 that of D. They can match only if D was
  // replaced before the timing was worked out.
  EXPECT_EQ(image.bytes[IMAGE_GROUP1_TIMING + 2], image.bytes[IMAGE_GROUP1_TIMING + 1]);
  EXPECT_EQ(image.bytes[IMAGE_GROUP1_TIMING + 6], image.bytes[IMAGE_GROUP1_TIMING + 4]);
  EXPECT_EQ(0, memcmp(image.bytes + image_tone_record_offset(1, 3),
                      image.bytes + image_tone_record_offset(1, 1), 10));

  // Four-key KO format: D is kept.
  personality_set_tone(pf, 1, 3, 15000);
  personality_set_byte(pf, PF_MODE_KOFMT, 1);
  build();
  EXPECT_EQ(personality_tone(pf, 1, 3), 15000u);

  // Sixteen-key: modes in Type 99 format on group 2 set the group-2 D.
  fixture::personality(pf, 1, 0);
  fixture::channel(pf, 1, 1, 150.0, 150.0);
  // Mode 1 is in KO format and modes 2 to 8 are Type 99 on group 2, so the group-2 D takes the
  // value of the group-2 B, 20000.
  personality_set_byte(pf, PF_MODE_KOFMT, 0x01);
  personality_set_byte(pf, PF_MODE_GROUP, 0xFE);
  personality_set_tone(pf, 1, 1, 10000);
  personality_set_tone(pf, 1, 3, 15000);
  personality_set_tone(pf, 2, 1, 20000);
  personality_set_tone(pf, 2, 3, 25000);
  build();
  EXPECT_EQ(personality_tone(pf, 2, 3), 20000u);
  // KO format byte exactly 1 with a group-2 D: the group-1 D timing bytes
  // are made from the old D, its record from B.
  EXPECT_EQ(personality_tone(pf, 1, 3), 10000u);
  // The replaced D of 1000.0 Hz would give 32 here. The order of steps in the build shows in the
  // result: timing first, then the group-1 D, then its record.
  EXPECT_EQ(image.bytes[IMAGE_GROUP1_TIMING + 2], 48);  // 1.6 / (1/30)
  EXPECT_EQ(0, memcmp(image.bytes + image_tone_record_offset(1, 3),
                      image.bytes + image_tone_record_offset(1, 1), 10));
}

}  // namespace
