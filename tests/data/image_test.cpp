/*
 * Pins down the byte layout of the radio image: where checksums, channel records, dividers, option
 * bits and tracking points sit, and which neighbouring bits a writer must leave alone. A typical
 * test fills a small image or record, calls a put function, compares the raw bytes with values
 * worked out by hand and then reads them back through the matching get function. The raw
 * comparison matters because a put and a get sharing one mistake would still agree with each
 * other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/image.h"

TEST(ImageChecksum, TwosComplementOfTheLowByteOfTheSum) {
  struct Case {
    const char* what;
    uint8_t bytes[4];
    size_t count;
    uint8_t checksum;
  };
  // The checksum is what brings the byte sum up to a multiple of 256: 0x40 + 0x29 + 0x21 + 0xA2 =
  // 0x12C, whose low byte 0x2C needs 0xD4.
  const Case cases[] = {
      {"nothing", {0}, 0, 0x00},
      {"sum 1", {0x01}, 1, 0xFF},
      {"sum 256 gives 0, not 256", {0x80, 0x80}, 2, 0x00},
      {"sum 0x1FE", {0xFF, 0xFF}, 2, 0x02},
      {"sum 0x12C", {0x40, 0x29, 0x21, 0xA2}, 4, 0xD4},
  };
  for (const Case& c : cases) EXPECT_EQ(image_checksum(c.bytes, c.count), c.checksum) << c.what;
}

TEST(ImageChecksum, EveryLengthAndStartAgreesWithTheByteSum) {
  // Bytes at and near 0xFF carry out of every place a wide sum could lose a
  // carry; every start and length crosses the word edges differently.
  uint8_t bytes[96];
  for (int i = 0; i < 96; ++i) bytes[i] = uint8_t(i % 3 == 0 ? 0xFF : 0x80 + i);
  for (size_t first = 0; first < 8; ++first)
    for (size_t count = 0; first + count <= sizeof bytes; ++count) {
      unsigned sum = 0;
      for (size_t i = first; i < first + count; ++i) sum += bytes[i];
      ASSERT_EQ(image_checksum(bytes + first, count), uint8_t(-sum)) << first << " " << count;
    }
  // The largest sums: a whole image of 0xFF, and one byte fewer.
  static uint8_t full[IMAGE_SIZE];
  std::memset(full, 0xFF, sizeof full);
  // 255 is -1 modulo 256, so the checksum of n such bytes is the low byte of n itself.
  EXPECT_EQ(image_checksum(full, IMAGE_SIZE), uint8_t(-(IMAGE_SIZE * 255u)));
  EXPECT_EQ(image_checksum(full, IMAGE_SIZE - 1), uint8_t(-((IMAGE_SIZE - 1) * 255u)));
}

TEST(ImageChecksum, SealedAreasAddUpToZero) {
  RadioImage image;
  for (int i = 0; i < IMAGE_SIZE; ++i) image.bytes[i] = uint8_t(i * 7 + 3);
  for (const ImageArea& area : {IMAGE_AREA_HEADER, IMAGE_AREA_OPTIONS, IMAGE_AREA_NAMES}) {
    // The fill has left an arbitrary value in the checksum byte, so the seal must replace it
    // without letting it into the new sum. The loop below includes area.checksum, which is what
    // brings the total to 0.
    image_seal_area(image, area);
    unsigned sum = 0;
    for (int i = area.first; i <= area.checksum; ++i) sum += image.bytes[i];
    EXPECT_EQ(sum % 256, 0u) << "area at " << area.first;
  }
  uint8_t* record = image.bytes + IMAGE_CHANNEL_AREA;
  image_seal_record(record);
  unsigned sum = 0;
  for (int i = 0; i < IMAGE_RECORD_SIZE; ++i) sum += record[i];
  EXPECT_EQ(sum % 256, 0u);
}

TEST(ImageRecords, AddressingStaysInsideTheChannelArea) {
  RadioImage image{};
  int entry = image_mode_entry_offset(1);
  // Records take 24 bytes, so 74 of them starting at 2320 fill the area exactly: 2320 + 73 * 24 =
  // 4072. Index 74 is the first beyond the count.
  image.bytes[entry + MODETAB_COUNT] = 74;
  image_put_word(image, entry + MODETAB_FIRST, IMAGE_CHANNEL_AREA);
  EXPECT_EQ(image_mode_channels(image, 1), 74);
  EXPECT_EQ(image_record_offset(image, 1, 0), IMAGE_CHANNEL_AREA);
  EXPECT_EQ(image_record_offset(image, 1, 73), 4072);  // the last record ends at 4095
  EXPECT_EQ(image_record_offset(image, 1, 74), -1);

  // A damaged mode table pointing anywhere never leads outside the area.
  const unsigned firsts[] = {0, 2319, 4073, 4096, 6140, 0xFFFF};
  // 2319 is one byte below the area and a record at 4073 would end at 4096, one byte past it, so
  // both edges are tried.
  for (unsigned first : firsts) {
    image_put_word(image, entry + MODETAB_FIRST, first);
    EXPECT_EQ(image_record_offset(image, 1, 0), -1) << first;
  }
  EXPECT_EQ(image_record_offset(image, 8, 0), -1);
  EXPECT_EQ(image_mode_channels(image, -1), 0);
}

TEST(ImageRecords, DividersPackIntoBytesZeroToFour) {
  uint8_t record[IMAGE_RECORD_SIZE] = {};
  record[0] = 0x01;  // "Os"
  record[3] = 0x01;  // talkaround
  chrec_put_rx_divider(record, Divider{0, 39000});
  chrec_put_tx_divider(record, Divider{0, 30000});
  // For rx, 39000 = 0x9858: its low seven bits 0x58 shifted left by one, plus the flag, give 0xB1,
  // the next eight give 0x30, and bit 15 becomes 0x04 in byte 2. For tx, 30000 = 0x7530 gives 0x61
  // and 0xEA the same way, with bit 15 clear.
  const uint8_t expected[5] = {0xB1, 0x30, 0x04, 0x61, 0xEA};
  EXPECT_EQ(std::memcmp(record, expected, 5), 0);

  // Byte 2 holds the top bits of both dividers, so the rx write must leave the tx bits just stored
  // there intact.
  chrec_put_tx_divider(record, Divider{2, 0x1FFFF});
  chrec_put_rx_divider(record, Divider{1, 0x18001});
  Divider tx = chrec_tx_divider(record), rx = chrec_rx_divider(record);
  EXPECT_EQ(tx.reference, 2);
  EXPECT_EQ(tx.n, 0x1FFFFu);
  EXPECT_EQ(rx.reference, 1);
  EXPECT_EQ(rx.n, 0x18001u);
  EXPECT_EQ(record[0] & 1, 1);  // flags kept
  EXPECT_EQ(record[3] & 1, 1);
}

TEST(ImageOptions, KoStarWord) {
  uint8_t word[4];
  image_put_kostar_word(word, 16383, 0);
  EXPECT_EQ(word[0], 0x77);
  EXPECT_EQ(word[1], 0xFF);
  EXPECT_EQ(word[2], 0xE0);
  EXPECT_EQ(word[3], 0x40);
  EXPECT_EQ(image_kostar_id(word), 16383u);
  // The word still holds the bits of the all-ones id, so the second put must clear what it does
  // not set.
  image_put_kostar_word(word, 0x0A5C, 1);
  EXPECT_EQ(word[2], 0x21);
  EXPECT_EQ(word[3], 0xC0);
  EXPECT_EQ(image_kostar_id(word), 0x0A5Cu);
}

TEST(ImageOptions, SixBitValuesSplitHighBitsFirstAndKeepTheKeyMap) {
  RadioImage image{};
  image.bytes[IMAGE_POWERUP_MODE] = 0x1F;
  image.bytes[IMAGE_POWERUP_MODE + 1] = 0x0A;
  image_put_split6(image, IMAGE_POWERUP_MODE, 0x2B);  // 101 011
  // The upper three bits, 101, go into the top of the first byte: 0xA0 | 0x1F = 0xBF. The lower
  // three, 011, do the same in the second: 0x60 | 0x0A = 0x6A.
  EXPECT_EQ(image.bytes[IMAGE_POWERUP_MODE], 0xBF);
  EXPECT_EQ(image.bytes[IMAGE_POWERUP_MODE + 1], 0x6A);
  EXPECT_EQ(image_get_split6(image, IMAGE_POWERUP_MODE), 0x2Bu);
}

TEST(ImageOptions, TypeRangeByte) {
  // Range 5 is the low nibble as it stands, while type 3 appears as 4 in the high nibble. A high
  // nibble of 0 names no type and reads as -1.
  EXPECT_EQ(image_type_range_byte(3, 5), 0x45);
  EXPECT_EQ(image_radio_type(0x45), 3);
  EXPECT_EQ(image_frequency_range(0x45), 5);
  EXPECT_EQ(image_radio_type(0x0A), -1);
}

TEST(ImageOptions, ModeHeaderNameNumberEight) {
  uint8_t entry[IMAGE_MODE_HEADER_SIZE] = {};
  bits_put(entry, MODEHDR_NAME8, 1);
  bits_put(entry, MODEHDR_MODE_NUMBER, 8);
  bits_put(entry, MODEHDR_NAME_NUMBER, 8);
  EXPECT_EQ(entry[5], 0x20);
  EXPECT_EQ(entry[6], 0x08);
  EXPECT_EQ(entry[7], 0x08);
}

TEST(ImageTracking, AnyLevelPointCounts) {
  RadioImage image{};
  EXPECT_EQ(image_has_tracking(image), 0);
  image.bytes[6111] = 0xFF;  // carries no level
  image.bytes[6142] = 0xFF;  // talkaround points are not asked for
  EXPECT_EQ(image_has_tracking(image), 0);
  for (int point : {6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128, 6129}) {
    // A fresh zeroed image for each point proves that this one byte is enough by itself.
    RadioImage one{};
    one.bytes[point] = 1;
    EXPECT_EQ(image_has_tracking(one), 1) << point;
  }
}
