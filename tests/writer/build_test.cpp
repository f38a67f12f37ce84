// The whole build: refusals before building, the radio check, and what a
// full build leaves in the image.
#include <gtest/gtest.h>

#include <string>

#include "tests/writer/fixture.h"

namespace {

// `per_mode` channels in each of `modes` modes.
void fill(PersonalityFile& pf, int modes, int per_mode, double base = 150.0) {
  // Channel c lies c steps of 12.5 kHz above `base`, the same in each mode; channel 64 is at 150.8
  // MHz with the default. The file's range must be set before this is called, because
  // fixture::channel reads it to code the frequencies.
  for (int m = 1; m <= modes; m++)
    for (int c = 1; c <= per_mode; c++)
      fixture::channel(pf, m, c, base + 0.0125 * c, base + 0.0125 * c);
}

TEST(BuildRefusal, ChannelCountAndNamesWithoutChannels) {
  struct Case {
    const char* what;
    int modes, per_mode;
    // The slot lies past a mode's last channel or in a mode without channels when the name is to
    // be refused: with three channels per mode, channel 4 is the first such slot.
    int name_mode, name_channel;  // a name in this slot (0 = none)
    int radio_type, range;
    const char* message;  // nullptr: built
  } cases[] = {
      {"74 channels fill the area", 2, 37, 0, 0, 1, 0, nullptr},
      {"75 channels", 3, 25, 0, 0, 1, 0, "75 channels in the file; the radio holds at most 74"},
      {"8 x 64", 8, 64, 0, 0, 1, 0, "512 channels in the file; the radio holds at most 74"},
      {"name after the list end", 2, 3, 1, 4, 1, 0, "Mode 1 channel 4 has a name but no channel"},
      {"name in a missing mode", 2, 3, 5, 64, 1, 0, "Mode 5 channel 64 has a name but no channel"},
      {"name on the last channel", 2, 3, 2, 3, 1, 0, nullptr},
      {"radio type out of range", 1, 1, 0, 0, 4, 0,
       "Radio type 4 in the file is not one of 0 to 3"},
      {"range out of range", 1, 1, 0, 0, 1, 11,
       "Frequency range 11 in the file is not one of 0 to 10"},
  };
  for (const Case& c : cases) {
    PersonalityFile pf;
    fixture::personality(pf, 1, 0);
    // The channels are coded under the valid range 0, and the case's type and range are written
    // over it only afterwards. In the other order, range 11 would be used to code frequencies.
    fill(pf, c.modes, c.per_mode);
    personality_set_byte(pf, PF_RADIO_TYPE, unsigned(c.radio_type));
    personality_set_byte(pf, PF_RANGE, unsigned(c.range));
    if (c.name_mode) channel_set_name(*personality_channel(pf, c.name_mode, c.name_channel), "N");
    RadioImage image;
    fixture::prepared_image(image, 1, 0);
    // A copy from before the build, so that a refusal can be shown to leave the image as it was,
    // in every byte.
    RadioImage before = image;
    BuildContext ctx;
    int built = build_image(pf, image, 0, ctx);
    if (!c.message) {
      EXPECT_EQ(built, 1) << c.what << ": " << ctx.message;
      // A build that succeeds leaves the message empty.
      EXPECT_EQ(ctx.message[0], 0) << c.what;
    } else {
      EXPECT_EQ(built, 0) << c.what;
      EXPECT_STREQ(ctx.message, c.message) << c.what;
      EXPECT_EQ(0, memcmp(&image, &before, sizeof image)) << c.what;
    }
  }
}

TEST(BuildImage, SeventyFourChannelsEndAtTheNameBlock) {
  PersonalityFile pf;
  fixture::personality(pf, 1, 0);
  fill(pf, 2, 37);
  RadioImage image;
  fixture::prepared_image(image, 1, 0);
  BuildContext ctx;
  ASSERT_EQ(build_image(pf, image, 0, ctx), 1);
  // Records count from 0, so 73 is the 74th. It ends just where the name block starts: one more
  // record would overwrite names.
  const uint8_t* last = image.bytes + fixture::record(73);
  EXPECT_EQ(last + 24, image.bytes + IMAGE_NAME_BLOCK);
  EXPECT_EQ(last[16] & 0x02, 0x02);  // built
  // The second mode's entry holds the offset of its first record, high byte first. The first
  // mode's 37 records of 24 bytes come before it, so that is 2320 + 888 = 3208.
  EXPECT_EQ(image.bytes[image_mode_entry_offset(1) + 1] * 256 +
                image.bytes[image_mode_entry_offset(1) + 2],
            2320 + 37 * 24);
  EXPECT_EQ(image.bytes[IMAGE_NAME_BLOCK], 0);
}

TEST(BuildImage, AllFourChecksumAreasAndTheRadioBytesKept) {
  for (int type = 0; type < 4; type++) {
    PersonalityFile pf;
    fixture::personality(pf, type, 6);
    // Three modes of five channels give the 15 records whose sums are checked below. 460 MHz goes
    // with range 6, set just above.
    fill(pf, 3, 5, 460.0);
    personality_set_text(pf, pf_mode_name_text(2), "MODE2");
    channel_set_name(*personality_channel(pf, 3, 5), "LAST");
    personality_set_text(pf, pf_phone_text(4), "911");
    personality_set_tone(pf, 1, 2, 9999);
    RadioImage image;
    // The radio's own type, range and tracking bytes differ from the file's, so the checks can
    // tell which of the two each byte of the result came from.
    fixture::prepared_image(image, 3, 2, 0x33);  // another type and range in the radio
    BuildContext ctx;
    ASSERT_EQ(build_image(pf, image, type & 1, ctx), 1);
    // An area's sum includes its checksum byte and must come to 0 modulo 256. Each channel record
    // is summed separately, over its 24 bytes.
    EXPECT_EQ(fixture::area_sum(image, 0, 67), 0u);
    EXPECT_EQ(fixture::area_sum(image, 2048, 2319), 0u);
    EXPECT_EQ(fixture::area_sum(image, 4096, 6143), 0u);
    for (int j = 0; j < 15; j++)
      EXPECT_EQ(fixture::area_sum(image, fixture::record(j), fixture::record(j) + 23), 0u) << j;
    // The high four bits hold the type plus 1, the low four the range: 0x16 for type 0 and 0x46
    // for type 3. The radio held 0x42 before the build.
    EXPECT_EQ(image.bytes[0], ((type + 1) << 4) | 6);  // the file's type and range
    for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; k++)
      EXPECT_EQ(image.bytes[k], 0x33);
    // ASSERT stops at the first byte that is not zero; EXPECT could print up to 1908 failures for
    // one cause.
    for (int k = 141; k <= 2048; k++) ASSERT_EQ(image.bytes[k], 0) << k;
  }
}

TEST(BuildImage, SameBuildTwiceGivesTheSameImage) {
  PersonalityFile pf;
  fixture::personality(pf, 3, 10);
  for (int c = 1; c <= 4; c++) {
    fixture::channel(pf, 1, c, 806.0 + c, 851.0 + c);
    channel_set_name(*personality_channel(pf, 1, c), "CH");
  }
  // Copied before the first build, so that any change a build made to its input could not reach
  // the second one.
  PersonalityFile copy = pf;
  RadioImage a, b;
  fixture::prepared_image(a, 3, 10);
  fixture::prepared_image(b, 3, 10);
  BuildContext ctx;
  ASSERT_EQ(build_image(pf, a, 0, ctx), 1);
  ASSERT_EQ(build_image(copy, b, 0, ctx), 1);  // the name counter starts again at 1
  EXPECT_EQ(0, memcmp(&a, &b, sizeof a));
  EXPECT_EQ(a.bytes[fixture::record(0) + 19], 1);
}

// What a build over a radio's memory takes over from it: the tracking data,
// the unused bytes and the records no mode lists; never a byte of the
// blocks, a record it builds or a checksum.
TEST(BuildImage, OverARadiosMemoryWhatIsCarriedOver) {
  PersonalityFile pf;
  fixture::personality(pf, 1, 0);
  fill(pf, 1, 3);
  RadioImage memory, image;
  fixture::prepared_image(memory, 1, 0);
  // The pattern fills the bytes before the tracking data with values that can be told from a build
  // over zeros: offset 141 gets 108 and offset 4098 gets 85. It starts at 1 to keep the type and
  // range byte.
  for (int i = 1; i < IMAGE_TRACKING; i++) memory.bytes[i] = uint8_t(i * 37 + 11);
  uint8_t carried[IMAGE_SIZE];
  BuildContext ctx;
  ASSERT_EQ(build_over_read(pf, memory, 0, image, carried, ctx), 1);
  // `bits` is the mask expected in `carried`: 0xFF where the byte is taken from the radio's
  // memory, 0x00 where the build decides it. With three channels, records 0 to 2 are built and
  // record 3 is the first left over.
  const struct {
    int offset;
    uint8_t bits;
  } cases[] = {
      {0, 0x00},       {1, 0x00},    {40, 0x00},                // the header: type, a key
      {67, 0x00},      {2319, 0x00}, {6143, 0x00},              // the blocks' checksums
      {2100, 0x00},    {4098, 0x00}, {IMAGE_PROGRAMMED_DATE, 0x00},  // built as over zeros
      {141, 0xFF},     {2047, 0xFF},                            // not used
      {fixture::record(0), 0x00}, {fixture::record(2) + 23, 0x00},  // the records built
      {fixture::record(3), 0xFF},                               // a record no mode lists
      {IMAGE_TRACKING, 0xFF}, {IMAGE_TRACKING + IMAGE_TRACKING_SIZE - 1, 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(carried[c.offset], c.bits) << c.offset;
  // The image has to agree with the mask: 108 is carried over at 141, while 4098 is 0 and not the
  // 85 in memory.
  EXPECT_EQ(image.bytes[141], memory.bytes[141]);
  EXPECT_EQ(image.bytes[4098], 0);
  EXPECT_EQ(image.bytes[IMAGE_TRACKING], memory.bytes[IMAGE_TRACKING]);
}

TEST(RadioCheck, TrackingDataTypeAndRange) {
  PersonalityFile pf;
  fixture::personality(pf, 1, 4);
  RadioImage image;

  struct Case {
    const char* what;
    int radio_type, range;
    // A negative value sets the tracking bytes to 0xFF and then clears the nine level points,
    // which leaves data that must not count as tracking.
    int point;  // offset of the one non-zero tracking byte, 0 = all set
    int result;
  } cases[] = {
      {"same radio", 1, 4, 0, BUILD_RADIO_MATCHES},
      {"one level point is enough", 1, 4, 6129, BUILD_RADIO_MATCHES},
      {"only bytes that carry no level", 1, 4, -1, BUILD_RADIO_NO_TRACKING},
      {"other type, other range", 3, 7, 0, BUILD_RADIO_OTHER_TYPE},
      {"other type", 0, 4, 0, BUILD_RADIO_OTHER_TYPE},
      {"same type, other range", 1, 5, 0, BUILD_RADIO_OTHER_RANGE},
      {"no tracking data before the type", 3, 7, -1, BUILD_RADIO_NO_TRACKING},
  };
  // The offsets of the nine level points. One of them being non-zero, such as 6129, is enough for
  // the radio to count as having tracking data.
  const int levels[9] = {6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128, 6129};
  for (const Case& c : cases) {
    fixture::prepared_image(image, c.radio_type, c.range, c.point == 0 ? 0x44 : 0);
    if (c.point > 0) image.bytes[c.point] = 1;
    if (c.point < 0) {
      for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; k++)
        image.bytes[k] = 0xFF;
      for (int k : levels) image.bytes[k] = 0;
    }
    // The rows fix the order of the checks: missing tracking data is reported before a wrong type,
    // and a wrong type before a wrong range.
    EXPECT_EQ(build_radio_check(image, pf), c.result) << c.what;
  }

  // A never-programmed radio (type nibble 0) differs from every type.
  fixture::prepared_image(image, 1, 4);
  // The range nibble is 4, as in the file, and the tracking data is set, so only the type can
  // differ. Types are stored plus 1, so a nibble of 0 matches none of them.
  image.bytes[0] = 0x04;
  EXPECT_EQ(build_radio_check(image, pf), BUILD_RADIO_OTHER_TYPE);
}

}  // namespace
