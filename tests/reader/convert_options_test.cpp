// Option areas: header, general options, mode option bits, Type 99 tones,
// TQ options and named data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/encoding.h"
#include "tests/reader/fixture.h"

namespace {

// The high nibble holds the type plus one and the low nibble the range: 0x45 gives type 3, range
// 5. Of the revision at most three characters are kept, and a null pointer counts as an empty
// text.
TEST(ConvertHeader, TypeRangeAndRevision) {
  struct Case {
    uint8_t type_range;
    const char* revision;
    unsigned type, range;
    const char* stored;
  } cases[] = {
      {0x45, "1234", 3, 5, "123"},
      {0x1A, "7", 0, 10, "7"},
      {0x05, nullptr, 255, 5, ""},  // type nibble 0: type - 1 as a byte
      {0xFF, "", 14, 15, ""},
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    f.at(0) = c.type_range;
    // Nonzero filler shows that the conversion itself writes the end of the text and the fourth
    // byte.
    std::memset(personality_bytes(f.file) + PF_REVISION, 0x55, 4);
    f.convert(c.revision);
    EXPECT_EQ(f.byte(PF_RADIO_TYPE), c.type) << int(c.type_range);
    EXPECT_EQ(f.byte(PF_RANGE), c.range);
    EXPECT_STREQ(f.text(PF_REVISION), c.stored);
    EXPECT_EQ(f.byte(PF_REVISION + 3), 0u);
  }
}

// Bits 7 to 5 of neighbouring bytes join into one value, the first byte giving the upper three
// bits: 5 and 3 make 5 * 8 + 3 = 43, 7 and 7 make 63. The low five bits are all ones in bytes 1 to
// 32 and must not leak into any result.
TEST(ConvertHeader, SplitValuesIgnoreTheKeyMapBits) {
  ReaderFixture f;
  for (int b = 1; b <= 32; ++b) f.at(b) = 0x1F;  // key map only
  f.at(4) |= 5 << 5;
  f.at(5) |= 3 << 5;
  f.at(6) |= 7 << 5;
  f.at(7) |= 7 << 5;
  f.at(11) |= 1 << 5;
  f.convert();
  EXPECT_EQ(f.byte(PF_POWERUP_MODE), 43u);
  EXPECT_EQ(f.byte(PF_POWERUP_CHANNEL), 63u);
  EXPECT_EQ(f.byte(PF_MIN_VOLUME), 1u);
  EXPECT_EQ(f.byte(PF_RADIO_FLAGS), 0x10u);  // only the beep: byte 14 bit 7 is clear
  EXPECT_EQ(f.byte(PF_KOSTAR_FLAGS), 0u);
  EXPECT_EQ(f.byte(PF_DTMF_FLAGS), 0u);
}

// Each row sets a single byte of an otherwise zero image. A zero byte 14 means the beep is on, so
// rows for byte 12 carry an extra 0x10: 0x80 there gives 0x08 + 0x10 = 0x18. The row with 0xDF
// sets every bit of byte 13 except 0x20 and expects nothing.
TEST(ConvertHeader, FlagBits) {
  struct Case {
    int image_byte;
    uint8_t value;
    int file_offset;
    unsigned expected;
  } cases[] = {
      // byte 14 bit 7 is the inverse of the power-up beep
      {14, 0x00, PF_RADIO_FLAGS, 0x10},  {14, 0x80, PF_RADIO_FLAGS, 0x00},
      {14, 0xA0, PF_RADIO_FLAGS, 0x20},  {12, 0x80, PF_RADIO_FLAGS, 0x18},  // keypad at power-up
      {12, 0x40, PF_RADIO_FLAGS, 0x90},                                     // top button disabled
      {12, 0x20, PF_RADIO_FLAGS, 0x50},  // power-up channel programmed
      {13, 0x20, PF_DTMF_FLAGS, 0x02},   {13, 0xDF, PF_DTMF_FLAGS, 0x00},
      {15, 0x20, PF_KOSTAR_FLAGS, 0x02}, {15, 0x40, PF_KOSTAR_FLAGS, 0x10},
      {15, 0x80, PF_KOSTAR_FLAGS, 0x04},
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    f.at(c.image_byte) = c.value;
    f.convert();
    EXPECT_EQ(f.byte(c.file_offset), c.expected)
        << "image byte " << c.image_byte << " = " << int(c.value);
  }
}

// Sets one image bit at a time and expects exactly one file bit, so a swapped or doubled bit
// fails. Image bit 4, for example, must give 0x02.
TEST(ConvertGeneral, ScanFlagBits) {
  // image bit -> file bit; image bit 7 has no file bit
  const int file_bit[8] = {0, 4, 5, 6, 1, 3, 2, -1};
  for (int b = 0; b < 8; ++b) {
    ReaderFixture f;
    f.at(IMAGE_SCAN_FLAGS) = static_cast<uint8_t>(1 << b);
    f.convert();
    EXPECT_EQ(f.byte(PF_SCAN_FLAGS), file_bit[b] < 0 ? 0u : 1u << file_bit[b]) << b;
  }
}

// A home channel without a home mode leaves the home mode at 0, while either emergency value alone
// marks the emergency as programmed. The 14-bit id takes its top three bits from bits 7 to 5 of
// the third byte, the next three from the low bits of the first, and the rest from the second:
// 0x75, 0x34, 0x41 give 4096 + 1280 + 52 = 5428.
TEST(ConvertGeneral, DelaysHomeEmergencyAndKoStarId) {
  struct Case {
    uint8_t home_mode, home_channel, emergency_mode, emergency_channel;
    uint8_t id[3];
    unsigned radio_wide, home, programmed, id_value;
  } cases[] = {
      {0, 9, 0, 0, {0x70, 0x00, 0x00}, 0, 0, 0, 0},
      {3, 0, 0, 4, {0x77, 0xFF, 0xE0}, 1, 3, 1, 16383},
      {0, 0, 2, 0, {0x75, 0x34, 0x41}, 0, 0, 1, 2 * 2048 + 5 * 256 + 0x34},
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    f.at(IMAGE_HOME_MODE) = c.home_mode;
    f.at(IMAGE_HOME_CHANNEL) = c.home_channel;
    f.at(IMAGE_EMERGENCY_MODE) = c.emergency_mode;
    f.at(IMAGE_EMERGENCY_CHANNEL) = c.emergency_channel;
    std::memcpy(&f.at(IMAGE_KOSTAR_ID_FORM0), c.id, 3);
    f.at(IMAGE_KOSTAR_ID_FORM1) = 0x73;  // form 1 is not read
    // The start delay is multiplied by ten, so 255 becomes 2550 and needs a word. The other two
    // delays are copied as they are.
    f.at(IMAGE_KOSTAR_START_DELAY) = 255;
    f.at(IMAGE_RX_HANG_DELAY) = 200;
    f.at(IMAGE_RESUME_DELAY) = 7;
    f.convert();
    EXPECT_EQ(personality_bits(f.file, PF_HOME_RADIO_WIDE), c.radio_wide);
    EXPECT_EQ(f.byte(PF_HOME_MODE), c.home);
    EXPECT_EQ(personality_bits(f.file, PF_EMERGENCY_PROGRAMMED), c.programmed);
    EXPECT_EQ(f.byte(PF_EMERGENCY_MODE), c.emergency_mode);
    EXPECT_EQ(f.byte(PF_EMERGENCY_CHANNEL), c.emergency_channel);
    EXPECT_EQ(f.word(PF_KOSTAR_ID), c.id_value);
    EXPECT_EQ(f.word(PF_KOSTAR_DELAY), 2550u);
    EXPECT_EQ(f.word(PF_RX_HANG_DELAY), 200u);
    EXPECT_EQ(f.word(PF_RESUME_DELAY), 7u);
  }
}

// In each of the file's option bytes, bit i belongs to mode entry i. Flag 0x10 selects the Type 99
// format and changes what 0x02 and 0x04 mean: entry 0 gets both super and group decode from them,
// entry 7 only group decode.
TEST(ConvertModeOptions, FormatDecidesSuperAndGroupDecode) {
  ReaderFixture f;
  // entry 0: KO format with group and super decode; entry 7 (no channels):
  // Type 99 format with bits 1 and 2 set.
  f.mode(0, 1, IMAGE_CHANNEL_AREA, 0x06 | 0x01 | 0x08);
  uint8_t* e7 = &f.at(image_mode_entry_offset(7));
  e7[MODETAB_FLAGS] = 0x10 | 0x06 | 0x20 | 0x40;
  // Home and priority channels must come through even though this entry has a channel count of
  // zero.
  e7[MODETAB_HOME] = 5;
  e7[MODETAB_PRIORITY1] = 6;
  e7[MODETAB_PRIORITY2] = 7;
  f.convert();
  EXPECT_EQ(f.byte(PF_MODE_KOFMT), 0x7Fu);  // all but entry 7
  EXPECT_EQ(f.byte(PF_MODE_SUPER), 0x01u);
  EXPECT_EQ(f.byte(PF_MODE_GRPDEC), 0x81u);  // entry 7 takes it from bit 2
  EXPECT_EQ(f.byte(PF_MODE_INDV), 0x01u);
  EXPECT_EQ(f.byte(PF_MODE_QUIK), 0x01u);
  EXPECT_EQ(f.byte(PF_MODE_GROUP), 0x80u);
  EXPECT_EQ(f.byte(PF_MODE_WCG), 0x80u);
  EXPECT_EQ(f.byte(PF_HOME_CHANNELS + 7), 5u);
  EXPECT_EQ(f.byte(PF_PRIORITY1 + 7), 6u);
  EXPECT_EQ(f.byte(PF_PRIORITY2 + 7), 7u);
}

// The period is what the 16-bit word lacks to 0xFFFF: 0xFDD1 gives 558 counts, 0xFFFF gives none.
// Tones below the limit are stored as 0, and one step of the fine byte, 34 to 35, is enough to
// cross it.
TEST(ConvertTones, Type99Records) {
  struct Case {
    uint8_t hi, lo, byte8, fine;
    unsigned tenths;
  } cases[] = {
      {0x00, 0x00, 0x00, 0, 0},       // empty record
      {0xFF, 0x66, 0x30, 58, 10000},  // 1000.0 Hz
      {0xFD, 0xEB, 0x20, 34, 2885},   // 288.5 Hz, the lowest tone kept
      {0xFD, 0xEB, 0x20, 35, 0},      // 288.497 Hz
      {0xFD, 0xD1, 0x00, 0, 0},       // 558 counts: 275.2 Hz
      {0xFF, 0xFF, 0x00, 0, 0},       // zero period: no tone, no division by zero
  };
  for (const Case& c : cases) {
    for (int group = 1; group <= 2; ++group) {
      ReaderFixture f;
      // A different position in each group, so that mixing up group and index cannot pass.
      const int k = group == 1 ? 3 : 1;
      uint8_t* r = &f.at(image_tone_record_offset(group, k));
      r[0] = c.hi;
      r[1] = c.lo;
      r[8] = c.byte8;
      f.at(image_tone_fine_offset(group, k)) = c.fine;
      f.convert();
      EXPECT_EQ(personality_tone(f.file, group, k), c.tenths) << int(c.hi) << " " << int(c.lo);
      // The same position in the other group must stay empty.
      EXPECT_EQ(personality_tone(f.file, 3 - group, k), 0u);
    }
  }
}

// The delays fit a division by 12 that drops the remainder, then a multiplication by 10: 120 gives
// 100, and 65535 gives 5461 * 10 = 54610.
TEST(ConvertTq, CueBytesAndDataDelay) {
  struct Case {
    uint8_t hi, lo;
    unsigned ms;
  } cases[] = {{0x00, 0x78, 100}, {0x00, 0x00, 0}, {0xFF, 0xFF, 54610}};
  for (const Case& c : cases) {
    ReaderFixture f;
    for (int i = 0; i < 8; ++i) f.at(IMAGE_CUE_BYTES + i) = static_cast<uint8_t>(0xA0 + i);
    f.at(IMAGE_DATA_DELAY) = c.hi;
    f.at(IMAGE_DATA_DELAY + 1) = c.lo;
    f.convert();
    EXPECT_EQ(f.word(PF_DATA_DELAY), c.ms);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.byte(PF_CUE_BYTES + i), 0xA0u + i);
  }
}

// Digit and star lengths count in steps of 25, pause and start delays in steps of 50, and the
// interdigit time is taken as it is. The values of 255 show that the products do not wrap at a
// byte.
TEST(ConvertNamed, DtmfTiming) {
  ReaderFixture f;
  f.at(IMAGE_DTMF_DIGIT_LENGTH) = 1;
  f.at(IMAGE_DTMF_STAR_LENGTH) = 255;
  f.at(IMAGE_DTMF_PAUSE_DELAY) = 3;
  f.at(IMAGE_DTMF_START_DELAY) = 255;
  f.at(IMAGE_DTMF_INTERDIGIT) = 200;
  f.convert();
  EXPECT_EQ(f.word(PF_DTMF_DIGIT_LENGTH), 25u);
  EXPECT_EQ(f.word(PF_DTMF_STAR_LENGTH), 6375u);
  EXPECT_EQ(f.word(PF_DTMF_PAUSE_DELAY), 150u);
  EXPECT_EQ(f.word(PF_DTMF_START_DELAY), 12750u);
  EXPECT_EQ(f.word(PF_DTMF_INTERDIGIT), 200u);
}

// The low five bits of the first byte are the number of digits, and digits follow two to a byte,
// high nibble first. Nibbles 10, 11 and 12 stand for #, * and -. A count of 31 is cut to 30, since
// the 15 remaining bytes hold no more.
TEST(ConvertNamed, PhoneNumbers) {
  struct Case {
    uint8_t record[16];
    const char* text;
  } cases[] = {
      {{3, 0x12, 0xA0}, "12#"},
      {{3, 0xBA, 0xC0}, "*#-"},
      {{0, 0x12}, ""},
      {{0xE2, 0x12, 0x34}, "12"},  // bits 7-5 of the count byte are not the count
      {{5, 0x1D, 0x23}, "1"},      // nibble 13 has no character and ends the text
      {{31, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
        0x55},
       "555555555555555555555555555555"},  // at most 30
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    // Numbers count from 1, so number 10 lies nine records of 16 bytes in. Its neighbour, number
    // 9, must stay empty.
    std::memcpy(&f.at(IMAGE_PHONE_RECORDS + 16 * 9), c.record, 16);  // number 10
    f.convert();
    const int at = pf_phone_text(10).offset;
    EXPECT_STREQ(f.text(at), c.text);
    for (int i = static_cast<int>(std::strlen(c.text)); i < PF_PHONE_SIZE; ++i)
      EXPECT_EQ(f.byte(at + i), 0u) << c.text << " byte " << i;
    EXPECT_STREQ(f.text(pf_phone_text(9).offset), "");
  }
}

// The bytes go in with memcpy because the date has a zero inside, where a string copy would stop.
// The serial is cut after 12 characters although more text follows directly.
TEST(ConvertNamed, DateAndSerialStopAtNulAndAtTheirLength) {
  ReaderFixture f;
  std::memcpy(&f.at(IMAGE_PROGRAMMED_DATE), "AB\0DEF", 6);
  std::memcpy(&f.at(IMAGE_SERIAL_NUMBER), "SN0123456789XYZ", 15);  // runs into 6083..
  f.convert();
  EXPECT_STREQ(f.text(PF_PROGRAMMED_DATE), "AB");
  EXPECT_STREQ(f.text(PF_SERIAL), "SN0123456789");

  // A date that fills all six bytes has no zero of its own in the image and still has to end
  // properly in the file.
  ReaderFixture g;
  std::memcpy(&g.at(IMAGE_PROGRAMMED_DATE), "231224", 6);
  g.convert();
  EXPECT_STREQ(g.text(PF_PROGRAMMED_DATE), "231224");
  EXPECT_STREQ(g.text(PF_SERIAL), "");
}

}  // namespace

namespace {

// What the file held when each stage was announced.
struct StageLog {
  // Has to be the very record being converted, so that the callback can look into it halfway.
  const PersonalityFile* file;
  std::string stages;
  // None of the checks expects 99, so a stage that is never announced fails its check.
  unsigned range_at_modes = 99, channels_at_channels = 99, serial_at_named = 99;
};

// Takes a sample of the file at three of the stages and appends every status to one text, which
// makes the order comparable in a single check.
void record_stage(const char* status, void* user) {
  StageLog& log = *static_cast<StageLog*>(user);
  const std::string text = status;
  if (text == "Converting modes") log.range_at_modes = personality_byte(*log.file, PF_RANGE);
  if (text == "Converting channels")
    log.channels_at_channels = channel_rx_code(*personality_channel(*log.file, 1, 1));
  if (text == "Recovering named data") log.serial_at_named = personality_byte(*log.file, PF_SERIAL);
  log.stages += text + "|";
}

TEST(ConvertImage, EachStageIsAnnouncedBeforeItRuns) {
  ReaderFixture f;
  f.at(0) = 0x27;
  f.mode(0, 1, IMAGE_CHANNEL_AREA);
  // Any divider with a nonzero receive code will do. The test compares the code before and after
  // the channel stage.
  chrec_put_rx_divider(&f.at(IMAGE_CHANNEL_AREA), {0, 81000});
  f.at(IMAGE_SERIAL_NUMBER) = 'S';
  StageLog log{&f.file, ""};
  convert_image(f.image, "", f.file, f.context, record_stage, &log);
  EXPECT_EQ(log.stages,
            "Converting options|Converting modes|Converting channels|Recovering named data|");
  EXPECT_EQ(log.range_at_modes, 7u);        // header options already converted
  EXPECT_EQ(log.channels_at_channels, 0u);  // channels not yet
  EXPECT_EQ(log.serial_at_named, 0u);       // named data not yet
  EXPECT_NE(channel_rx_code(f.channel(1, 1)), 0u);
  EXPECT_EQ(f.byte(PF_SERIAL), unsigned('S'));
}

}  // namespace
