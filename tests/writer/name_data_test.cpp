// The name block: name table layout, phone number packing, DTMF timing and
// constants, serial text, checksum.
#include <gtest/gtest.h>

#include <string>

#include "tests/writer/fixture.h"

namespace {

// The personality is cleared once per test and keeps its contents between builds, while the image
// is prepared anew each time. The tracking bytes get 0x5A, so a test can see whether the builder
// left them alone.
struct NameBuild : ::testing::Test {
  PersonalityFile pf;
  RadioImage image;
  void SetUp() override { fixture::personality(pf, 1, 0); }
  void build() {
    fixture::prepared_image(image, 1, 0, 0x5A);
    build_name_data(pf, image);
  }
  std::string entry(int n) const {
    // The explicit length keeps zero bytes in the string, so the padding of an entry is compared
    // too.
    return std::string(reinterpret_cast<const char*>(image.bytes + IMAGE_NAME_TABLE + 8 * n), 8);
  }
};

TEST_F(NameBuild, EmptyTableHoldsTwoBlankEntries) {
  build();
  // The count includes the blank entry 0, so it is 1 even without names. A second blank entry
  // separates the mode names from the channel names.
  EXPECT_EQ(image.bytes[IMAGE_NAME_MODE_ENTRIES], 1);
  EXPECT_EQ(image.bytes[IMAGE_NAME_EXTRA], 0);
  EXPECT_EQ(image.bytes[IMAGE_NAME_CHANNELS], 0);
  EXPECT_EQ(entry(0), "        ");
  EXPECT_EQ(entry(1), "        ");
  EXPECT_EQ(entry(2), std::string(8, '\0'));
}

TEST_F(NameBuild, TableLayout) {
  // Mode 2 has no name and takes no entry, so the name of mode 3 follows directly. With a mode
  // count of 3, channel name k is found at entry 3 + k: the first, SIXSIX, is entry 4. Channel
  // names start with two spaces, which brings six characters to the entry's eight, and shorter
  // names are filled with zeros.
  personality_set_text(pf, pf_mode_name_text(1), "SEVEN77");
  personality_set_text(pf, pf_mode_name_text(3), "EIGHT888");
  channel_set_name(*personality_channel(pf, 1, 2), "SIXSIX");
  channel_set_name(*personality_channel(pf, 1, 64), "AB");
  channel_set_name(*personality_channel(pf, 3, 1), "C");
  build();
  EXPECT_EQ(image.bytes[IMAGE_NAME_MODE_ENTRIES], 3);
  EXPECT_EQ(image.bytes[IMAGE_NAME_CHANNELS], 3);
  EXPECT_EQ(entry(0), "        ");
  EXPECT_EQ(entry(1), std::string("SEVEN77\0", 8));
  EXPECT_EQ(entry(2), "EIGHT888");
  EXPECT_EQ(entry(3), "        ");
  EXPECT_EQ(entry(4), "  SIXSIX");
  EXPECT_EQ(entry(5), std::string("  AB\0\0\0\0", 8));
  EXPECT_EQ(entry(6), std::string("  C\0\0\0\0\0", 8));
  EXPECT_EQ(entry(7), std::string(8, '\0'));
}

TEST_F(NameBuild, PhoneNumberRecords) {
  // The first byte is the number of characters, followed by two per byte with the earlier one in
  // the high half. An odd count leaves the last low half 0, as in 0x40 for the final 4 of 5551234.
  // The characters *, # and - become B, A and C.
  struct Case {
    const char* text;
    uint8_t bytes[16];
  } cases[] = {
      {"5551234", {7, 0x55, 0x51, 0x23, 0x40}},
      {"*#-", {3, 0xBA, 0xC0}},
      {"", {0}},
      {"0", {1, 0x00}},
      {"A9", {2, 0x19}},  // any other character gives its low four bits
      {"123456789012345678901234567890",
       {30, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78,
        0x90}},
  };
  // Phone fields count from 1 and image records from 0, hence the increment before use here and
  // after use below.
  int n = 0;
  for (const Case& c : cases) personality_set_text(pf, pf_phone_text(++n), c.text);
  build();
  n = 0;
  for (const Case& c : cases) {
    const uint8_t* r = image.bytes + IMAGE_PHONE_RECORDS + 16 * n++;
    for (int k = 0; k < 16; k++) EXPECT_EQ(r[k], c.bytes[k]) << '"' << c.text << "\" byte " << k;
  }
}

TEST_F(NameBuild, PhoneFieldWithoutTerminatorStaysInsideItsRecord) {
  uint8_t* field = personality_bytes(pf) + PF_PHONES;
  // The field is filled to its last byte, leaving no terminator before the second number. Reading
  // has to stop at 30 digits, which just fill the 15 bytes after the count; otherwise the second
  // number would run into the first.
  for (int k = 0; k < PF_PHONE_SIZE; k++) field[k] = '7';
  personality_set_text(pf, pf_phone_text(2), "1");
  build();
  EXPECT_EQ(image.bytes[IMAGE_PHONE_RECORDS], 30);
  EXPECT_EQ(image.bytes[IMAGE_PHONE_RECORDS + 15], 0x77);
  EXPECT_EQ(image.bytes[IMAGE_PHONE_RECORDS + 16], 1);
  EXPECT_EQ(image.bytes[IMAGE_PHONE_RECORDS + 17], 0x10);
}

TEST_F(NameBuild, DtmfTimingAndConstants) {
  // The digit and star lengths are divided by 25 and the two delays by 50, with the remainder
  // dropped: 24 gives 0 and 6375 gives 255. The interdigit time is not divided and keeps only its
  // low byte, so 300 gives 44.
  struct Case {
    unsigned digit, star, pause, start, interdigit;
    uint8_t bytes[5];
  } cases[] = {
      {25, 24, 50, 49, 300, {1, 0, 1, 0, 44}},
      {100, 6375, 12750, 100, 255, {4, 255, 255, 2, 255}},
      {0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    personality_set_word(pf, PF_DTMF_DIGIT_LENGTH, c.digit);
    personality_set_word(pf, PF_DTMF_STAR_LENGTH, c.star);
    personality_set_word(pf, PF_DTMF_PAUSE_DELAY, c.pause);
    personality_set_word(pf, PF_DTMF_START_DELAY, c.start);
    personality_set_word(pf, PF_DTMF_INTERDIGIT, c.interdigit);
    build();
    for (int k = 0; k < 5; k++)
      EXPECT_EQ(image.bytes[IMAGE_DTMF_DIGIT_LENGTH + k], c.bytes[k]) << c.digit << " " << k;
  }
  const uint8_t constants[16] = {8,  236, 9,  219, 10, 232, 12, 11,
                                 15, 122, 17, 26,  18, 232, 20, 231};
  for (int k = 0; k < 16; k++) EXPECT_EQ(image.bytes[IMAGE_DTMF_CONSTANTS + k], constants[k]);
}

TEST_F(NameBuild, SerialTextAndChecksumOverTrackingData) {
  personality_set_text(pf, PF_SERIAL_TEXT, "SN12345");
  personality_set_text(pf, pf_mode_name_text(2), "X");
  build();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.bytes + IMAGE_SERIAL_NUMBER), 12),
            std::string("SN12345\0\0\0\0\0", 12));
  EXPECT_EQ(image.bytes[IMAGE_TRACKING + 5], 0x5A);  // left as the radio gave it
  // The sum runs over the whole block, including the tracking bytes the builder did not write, so
  // the checksum has to be computed from the image and not just from the new data.
  EXPECT_EQ(fixture::area_sum(image, 4096, 6143), 0u);
}

}  // namespace
