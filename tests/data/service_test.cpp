// The service data of an image: tracking points by name and channel levels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/service.h"

namespace {

// Two modes (2 channels, 1 channel) whose records carry distinct levels,
// with the neighbouring bits of the level bytes set so a mask that slips
// shows.
struct ServiceImage : ::testing::Test {
  RadioImage image{};
  void SetUp() override {
    // The dividers below are made for range 0, so this byte has to name the same range for
    // decoding to give 150.0 and 155.0 MHz back.
    image.bytes[IMAGE_TYPE_RANGE] = image_type_range_byte(1, 0);
    // Mode 2 starts two records in, right behind mode 1's two channels, so the three records lie
    // back to back and the loop below can fill them by index.
    const int first[2] = {IMAGE_CHANNEL_AREA, IMAGE_CHANNEL_AREA + 2 * IMAGE_RECORD_SIZE};
    const int counts[2] = {2, 1};
    for (int i = 0; i < 2; i++) {
      const int entry = image_mode_entry_offset(i);
      image.bytes[entry + MODETAB_COUNT] = uint8_t(counts[i]);
      image_put_word(image, entry + MODETAB_FIRST, unsigned(first[i]));
    }
    for (int r = 0; r < 3; r++) {
      uint8_t* rec = image.bytes + IMAGE_CHANNEL_AREA + IMAGE_RECORD_SIZE * r;
      rec[11] = uint8_t(0x50 + r);        // squelch open
      rec[12] = uint8_t(0x70 | (5 + r));  // Key 7, closing offset
      // The three bytes are 0xCA, 0xCB and 0xCC; with the upper bits masked off the levels are 10,
      // 11 and 12.
      rec[13] = uint8_t(0xC0 | (10 + r)); // low-tone and Scn bits, modulation
      rec[14] = uint8_t(0x20 + r);        // low power
      rec[15] = uint8_t(0x80 + r);        // high power
      chrec_put_tx_divider(rec, divider_of_frequency(0, 150.0));
      // The receive divider is set for the oscillator frequency, not for 155.0 itself, so decoding
      // has to undo that offset to report 155.0.
      chrec_put_rx_divider(rec, divider_of_frequency(0, receive_oscillator(0, 155.0)));
    }
  }
};

TEST_F(ServiceImage, ChannelLevelsOfEveryListedRecord) {
  ServiceData s;
  service_decode(image, s);
  ASSERT_EQ(s.channels, 3);
  const struct {
    int mode, channel, r;
  } want[] = {{1, 1, 0}, {1, 2, 1}, {2, 1, 2}};
  for (int k = 0; k < 3; k++) {
    const ServiceChannel& ch = s.channel[k];
    const int r = want[k].r;
    EXPECT_EQ(ch.mode, want[k].mode);
    EXPECT_EQ(ch.channel, want[k].channel);
    EXPECT_EQ(ch.offset, IMAGE_CHANNEL_AREA + IMAGE_RECORD_SIZE * r);
    EXPECT_EQ(ch.level[SERVICE_HIGH_POWER], 0x80 + r);
    EXPECT_EQ(ch.level[SERVICE_LOW_POWER], 0x20 + r);
    EXPECT_EQ(ch.level[SERVICE_MODULATION], 10 + r);
    EXPECT_EQ(ch.level[SERVICE_SQUELCH_OPEN], 0x50 + r);
    EXPECT_EQ(ch.level[SERVICE_SQUELCH_CLOSE], 5 + r);
    EXPECT_NEAR(ch.tx_mhz, 150.0, 1e-9);
    EXPECT_NEAR(ch.rx_mhz, 155.0, 1e-9);
  }
  char name[64];
  service_channel_level_name(s.channel[2], SERVICE_HIGH_POWER, name, sizeof name);
  EXPECT_STREQ(name, "mode 2 channel 1 high power");
}

TEST_F(ServiceImage, RecordOutsideTheChannelAreaReadsNothing) {
  // A record uses at least 16 bytes, so one starting at 6140 would run past the end of the
  // 6144-byte image. The channel is still listed, with offset -1 and zero levels, so the count
  // stays 3.
  image_put_word(image, image_mode_entry_offset(1) + MODETAB_FIRST, 6140);
  ServiceData s;
  service_decode(image, s);
  ASSERT_EQ(s.channels, 3);
  EXPECT_EQ(s.channel[2].offset, -1);
  EXPECT_EQ(s.channel[2].level[SERVICE_HIGH_POWER], 0);
}

TEST_F(ServiceImage, AtMost74RecordsWhateverTheTableSays) {
  for (int i = 0; i < IMAGE_MODES; i++)
    image.bytes[image_mode_entry_offset(i) + MODETAB_COUNT] = 200;
  ServiceData s;
  service_decode(image, s);
  EXPECT_EQ(s.channels, IMAGE_RECORDS_MAX);
  // Each mode claims 200 channels but is cut to 64, so mode 1 fills entries 0 to 63 and mode 2
  // gets only the ten left before the total of 74.
  EXPECT_EQ(s.channel[63].mode, 1);
  EXPECT_EQ(s.channel[64].mode, 2);  // 64 a mode at most
}

// The named points lie where the image layout puts them, and only the
// modulation points drop bits 7-5.
TEST(ServicePoints, NamesOffsetsAndMasks) {
  // The rows have to stand in the order of SERVICE_POINTS, because `p` walks that table while the
  // loops go through three points a row.
  const struct {
    const int16_t* offsets;
    const char* prefix;
  } levels[] = {
      {IMAGE_TRACK_HIGH_POWER, "tracking high power point "},
      {IMAGE_TRACK_LOW_POWER, "tracking low power point "},
      {IMAGE_TRACK_MODULATION, "tracking modulation point "},
      {IMAGE_TRACK_SQUELCH, "tracking squelch open point "},
      {IMAGE_TRACK_TA_HIGH_POWER, "tracking talkaround high power point "},
      {IMAGE_TRACK_TA_LOW_POWER, "tracking talkaround low power point "},
      {IMAGE_TRACK_TA_MODULATION, "tracking talkaround modulation point "},
  };
  RadioImage image{};
  // Each byte has its top three bits set over its place in the area: place 5 holds 0xE5, which a
  // modulation point must report as 0x05 and another point as 0xE5.
  for (int b = IMAGE_TRACKING; b < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; b++)
    image.bytes[b] = 0xE0 | uint8_t(b - IMAGE_TRACKING);
  ServiceData s;
  service_decode(image, s);
  int p = 0;
  for (const auto& level : levels) {
    for (int k = 0; k < 3; k++, p++) {
      const ServicePoint& point = SERVICE_POINTS[p];
      EXPECT_EQ(point.offset, level.offsets[k]);
      EXPECT_EQ(std::string(point.name), level.prefix + std::to_string(k + 1));
      const uint8_t raw = image.bytes[point.offset];
      EXPECT_EQ(s.point[p], point.level == SERVICE_MODULATION ? (raw & 0x1F) : raw) << point.name;
    }
  }
  // Seven rows of three make 21, so a point added to SERVICE_POINTS without a row here fails this
  // check.
  EXPECT_EQ(p, SERVICE_POINT_COUNT);
  EXPECT_TRUE(s.has_tracking);
}

TEST(ServicePoints, FrequenciesAreTheBandPoints) {
  BandSetup vhf;
  ASSERT_TRUE(band_setup(0, 0.0, &vhf));
  // An index is row * 3 + point, by the rows of the test above: 0 is the first high power point, 2
  // the last, 11 the last squelch point and 12 the first talkaround high power point.
  EXPECT_DOUBLE_EQ(service_point_mhz(0, SERVICE_POINTS[0]), vhf.tx_low);
  EXPECT_DOUBLE_EQ(service_point_mhz(0, SERVICE_POINTS[11]), vhf.squelch_top);
  EXPECT_DOUBLE_EQ(service_point_mhz(0, SERVICE_POINTS[12]), 0.0);  // no talkaround below 800
  EXPECT_DOUBLE_EQ(service_point_mhz(10, SERVICE_POINTS[2]), 825.0);
  EXPECT_DOUBLE_EQ(service_point_mhz(10, SERVICE_POINTS[12]), 850.0);
  // Range 12 gives 0.0 even for point 0, which has a real frequency in range 0.
  EXPECT_DOUBLE_EQ(service_point_mhz(12, SERVICE_POINTS[0]), 0.0);
}

}  // namespace
