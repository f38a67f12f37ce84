// The Reconfigure screen's image side: decoding the mode table into the work
// table, refusing damaged images, and re-encoding one record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "data/image.h"
#include "maint/recon_model.h"
#include "tests/maint/recon_fixture.h"

namespace {

// Shared by the tests here and refilled by each decode, so a test has to read or copy an entry
// before it decodes another image.
ReconTable table;

TEST(ReconDecode, SystemRadioFillsEveryModeFromItsRecords) {
  const RadioImage image = fixture_system_radio();
  ASSERT_EQ(reconfigure_decode(image, table), 1);

  // Divider times step gives the synthesizer frequency: 89000 x 0.005 = 445.0 MHz for transmit.
  // Receive adds the range's offset: 81000 x 0.005 = 405.0, plus 45.0 = 450.0.
  const ChannelWork& first = table[0][0];
  EXPECT_NEAR(first.transmit, 445.0, 1e-9);
  EXPECT_NEAR(first.receive, 450.0, 1e-9);
  EXPECT_EQ(first.high, 0);
  EXPECT_EQ(first.high_power, 0xA0);  // byte 15
  EXPECT_EQ(first.low_power, 0x50);   // byte 14
  EXPECT_EQ(first.modulation, 3);
  EXPECT_EQ(first.squelch_open, 0x30);
  EXPECT_EQ(first.squelch_close, 0);
  EXPECT_EQ(first.written, 0);

  EXPECT_EQ(table[0][1].high, 1);
  EXPECT_EQ(table[0][15].squelch_close, 15);
  EXPECT_EQ(table[0][2].transmit, 0.0);               // receive only
  EXPECT_NEAR(table[0][5].receive, 450.00625, 1e-9);  // 6.25 kHz step
  // Divider 79000 + 5 x 49 = 79245 gives 396.225 MHz, plus 45.0 = 441.225.
  EXPECT_NEAR(table[1][49].receive, 441.225, 1e-9);
  EXPECT_NEAR(table[2][2].transmit, 460.05, 1e-9);
  EXPECT_EQ(table[0][16].receive, 0.0);  // past the mode's count
  EXPECT_EQ(table[2][3].receive, 0.0);
  EXPECT_EQ(table[3][0].receive, 0.0);  // no fourth mode
}

// The receive offset changes sign and size with the range: -45.0 MHz on range 0, +45.0 on range 5
// and +45.0125 on range 10. Transmit has no offset.
TEST(ReconDecode, ReceiveOffsetAndStepFollowTheRange) {
  RadioImage image = fixture_scan_radio();
  ASSERT_EQ(reconfigure_decode(image, table), 1);
  EXPECT_NEAR(table[0][0].receive, 150.0, 1e-9);  // oscillator 195.0 - 45.0
  EXPECT_NEAR(table[0][63].transmit, 151.575, 1e-9);

  image = fixture_800_radio();
  ASSERT_EQ(reconfigure_decode(image, table), 1);
  EXPECT_NEAR(table[0][0].receive, 851.0125, 1e-9);  // 806.0 + 45.0125
  EXPECT_NEAR(table[0][0].transmit, 806.0125, 1e-9);
  // Channel 4 transmits on its own receive band: 68081 x 0.0125 = 851.0125 MHz.
  EXPECT_NEAR(table[0][3].transmit, 851.0125, 1e-9);
}

TEST(ReconDecode, RadioWithoutModesIsAnEmptyTable) {
  RadioImage image{};
  fixture_put_type_range(image, 2, 3);
  // A value from an earlier radio must not survive, so the decode has to clear the table even when
  // no mode fills it.
  table[0][0].receive = 1.0;  // cleared by the decode
  EXPECT_EQ(reconfigure_decode(image, table), 1);
  EXPECT_EQ(table[0][0].receive, 0.0);
}

// Every way a mode table or a record can lead outside the image, the work
// table or the band is corrupted data.
TEST(ReconDecode, DamagedImagesAreCorrupted) {
  struct Case {
    const char* what;
    std::function<void(RadioImage&)> damage;
  };
  // Each entry does one kind of damage to an otherwise good system radio, so a refusal can only
  // come from that damage.
  const Case cases[] = {
      {"range nibble 11", [](RadioImage& i) { fixture_put_type_range(i, 2, 11); }},
      {"range nibble 15", [](RadioImage& i) { fixture_put_type_range(i, 2, 15); }},
      {"65 channels in a mode",
       [](RadioImage& i) { fixture_put_mode(i, 2, 65, IMAGE_CHANNEL_AREA); }},
      {"255 channels in a mode",
       [](RadioImage& i) { fixture_put_mode(i, 0, 255, IMAGE_CHANNEL_AREA); }},
      {"first record past the image", [](RadioImage& i) { fixture_put_mode(i, 2, 3, 0xFFF0); }},
      {"records run past the channel area", [](RadioImage& i) { fixture_put_mode(i, 2, 3, 4050); }},
      {"first record before the channel area",
       [](RadioImage& i) { fixture_put_mode(i, 0, 16, 0); }},
      {"receive reference index 3",
       [](RadioImage& i) { i.bytes[FIXTURE_MODE2 + 24 * 7 + 2] |= 0x03; }},
      {"transmit reference index 3", [](RadioImage& i) { i.bytes[FIXTURE_MODE3 + 2] |= 0x30; }},
      {"receive divider 0 (the offset alone is out of band)",
       [](RadioImage& i) {
         // 0 + 45.0 = 45.0 MHz, far below the 430 MHz limit of range 5. Only a transmit divider
         // may be 0, meaning receive only.
         chrec_put_rx_divider(i.bytes + FIXTURE_MODE1, Divider{0, 0});
       }},
      {"receive above the band",
       [](RadioImage& i) {
         // 85001 x 0.005 + 45.0 = 470.005 MHz, one step above the limit.
         chrec_put_rx_divider(i.bytes + FIXTURE_MODE1, Divider{0, 85001});
       }},
      {"transmit below the band",
       [](RadioImage& i) {
         // 85999 x 0.005 = 429.995 MHz, one step below the limit.
         chrec_put_tx_divider(i.bytes + FIXTURE_MODE2, Divider{0, 85999});
       }},
  };
  for (const Case& c : cases) {
    // A fresh image for each case keeps the damages from adding up.
    RadioImage image = fixture_system_radio();
    c.damage(image);
    EXPECT_EQ(reconfigure_decode(image, table), 0) << c.what;
  }
}

TEST(ReconDecode, BandLimitsAreInclusive) {
  // The checksums are not renewed after the dividers change, and the decode still accepts the
  // image: it judges the frequencies, not the sums.
  RadioImage image = fixture_system_radio();
  chrec_put_rx_divider(image.bytes + FIXTURE_MODE1, Divider{0, 85000});  // 425.0 + 45.0 = 470.0
  chrec_put_tx_divider(image.bytes + FIXTURE_MODE1, Divider{0, 86000});  // 430.0
  EXPECT_EQ(reconfigure_decode(image, table), 1);
  double lower = 0, upper = 0;
  // Range 10 is the last one with limits. Range 11 has none, which is why range nibbles 11 and 15
  // count as damage above.
  EXPECT_EQ(reconfigure_band_limits(10, &lower, &upper), 1);
  EXPECT_EQ(lower, 796.0);
  EXPECT_EQ(upper, 880.0);
  EXPECT_EQ(reconfigure_band_limits(11, &lower, &upper), 0);
}

TEST(ReconRecord, OffsetsComeFromTheModeTableAndStayInTheChannelArea) {
  const RadioImage image = fixture_system_radio();
  EXPECT_EQ(reconfigure_record_offset(image, 0, 0), FIXTURE_MODE1);
  // 2704 + 24 x 49 = 3880, the last record of mode 2; mode 3 starts right behind it at 3904.
  EXPECT_EQ(reconfigure_record_offset(image, 1, 49), FIXTURE_MODE2 + 24 * 49);
  EXPECT_EQ(reconfigure_record_offset(image, 2, 3), -1);  // past the mode's count
  EXPECT_EQ(reconfigure_record_offset(image, 3, 0), -1);  // no such mode
  EXPECT_EQ(reconfigure_record_offset(image, 8, 0), -1);
  EXPECT_EQ(reconfigure_record_offset(image, 0, -1), -1);
}

// The work entry of a record as decoded, to re-encode it.
ChannelWork decoded(const RadioImage& image, int mode, int channel) {
  // The entry is returned by value, so it stays good when a later call refills the table.
  EXPECT_EQ(reconfigure_decode(image, table), 1);
  return table[mode][channel];
}

TEST(ReconRecord, UnchangedChannelsReencodeToTheRecordsThatWereRead) {
  // Between them these radios cover the three receive offsets and the 5, 6.25 and 12.5 kHz steps,
  // and the system radio adds a receive-only channel.
  const RadioImage radios[] = {fixture_system_radio(), fixture_scan_radio(), fixture_800_radio()};
  for (const RadioImage& image : radios) {
    const int range = image.bytes[0] & 0x0F;
    const int count = image_mode_channels(image, 0);
    for (int k = 0; k < count; ++k) {
      uint8_t record[24];
      // The encoder gets the record as read, because it changes only the bits the work entry holds
      // and must leave the others as they were. The comparison therefore also covers the fixture's
      // filler bits and the checksum.
      std::memcpy(record, image.bytes + IMAGE_CHANNEL_AREA + 24 * k, 24);
      reconfigure_encode_record(record, range, decoded(image, 0, k));
      EXPECT_EQ(std::memcmp(record, image.bytes + IMAGE_CHANNEL_AREA + 24 * k, 24), 0)
          << "range " << range << " channel " << k + 1;
    }
  }
}

// Frequencies pass through a double on the way, so a conversion that cut off instead of rounding
// could land one divider low; trying each N would show it. Range 10 must also keep reference 2: N
// 64480 is 806.0 MHz, a multiple of 5 kHz too, yet the same bytes have to come back.
TEST(ReconRecord, EveryDividerOfThe800BandSurvivesTheRoundTrip) {
  RadioImage image = fixture_800_radio();
  uint8_t* record = image.bytes + IMAGE_CHANNEL_AREA;
  // Receive 851.0 to 870.0 MHz and transmit 806.0 to 825.0 MHz.
  for (uint32_t n = 64480; n <= 66000; ++n) {
    chrec_put_rx_divider(record, Divider{2, n});
    chrec_put_tx_divider(record, Divider{2, n});
    // The encoder writes a new checksum, so the source record needs a valid one for all 24 bytes
    // to match.
    record[23] = image_checksum(record, 23);
    uint8_t copy[24];
    std::memcpy(copy, record, 24);
    reconfigure_encode_record(copy, 10, decoded(image, 0, 0));
    ASSERT_EQ(std::memcmp(copy, record, 24), 0) << "N " << n;
  }
}

TEST(ReconRecord, ChangedLevelChangesOnlyItsBitsAndTheChecksum) {
  const RadioImage image = fixture_system_radio();
  struct Case {
    const char* what;
    std::function<void(ChannelWork&)> change;
    int byte;
    uint8_t mask;
  };
  // Each new value differs from the one in channel 1 of the fixture, so the changed byte must
  // differ as well. The mask marks the bits that the level owns in that byte.
  const Case cases[] = {
      {"high flag", [](ChannelWork& w) { w.high = 1; }, 16, 0x40},
      {"high power", [](ChannelWork& w) { w.high_power = 0x5A; }, 15, 0xFF},
      {"low power", [](ChannelWork& w) { w.low_power = 0x01; }, 14, 0xFF},
      {"modulation", [](ChannelWork& w) { w.modulation = 0x1F; }, 13, 0x1F},
      {"squelch opening", [](ChannelWork& w) { w.squelch_open = 0xFF; }, 11, 0xFF},
      {"squelch closing offset", [](ChannelWork& w) { w.squelch_close = 0x0F; }, 12, 0x0F},
  };
  for (const Case& c : cases) {
    const uint8_t* read = image.bytes + FIXTURE_MODE1;
    uint8_t record[24];
    std::memcpy(record, read, 24);
    ChannelWork work = decoded(image, 0, 0);
    c.change(work);
    reconfigure_encode_record(record, 5, work);
    for (int i = 0; i < 23; ++i) {
      // In the changed byte only the bits outside the mask are compared: for the high flag ~0x40 =
      // 0xBF. Byte 23 stays out of the loop since the checksum has to move with the level.
      const uint8_t kept = i == c.byte ? static_cast<uint8_t>(~c.mask) : 0xFF;
      EXPECT_EQ(record[i] & kept, read[i] & kept) << c.what << ", byte " << i;
    }
    EXPECT_NE(record[c.byte], read[c.byte]) << c.what;
    int sum = 0;
    for (int i = 0; i < 24; ++i) sum += record[i];
    EXPECT_EQ(sum % 256, 0) << c.what << ": the record with its checksum adds up to 0";
  }
}

TEST(ReconRecord, ReceiveOnlyChannelKeepsItsTransmitDivider) {
  RadioImage image = fixture_system_radio();
  uint8_t* record = image.bytes + FIXTURE_MODE1 + 24 * 2;
  // The decoded transmit is 0.0 whatever the index, so the work entry cannot carry the index 1.
  // The encoder has to leave the transmit bits of the record alone, or the index would be lost.
  chrec_put_tx_divider(record, Divider{1, 0});  // index 1 with no frequency
  record[23] = image_checksum(record, 23);
  ChannelWork work = decoded(image, 0, 2);
  ASSERT_EQ(work.transmit, 0.0);
  work.low_power = 0x12;
  uint8_t copy[24];
  std::memcpy(copy, record, 24);
  reconfigure_encode_record(copy, 5, work);
  // The transmit index sits in the high half of byte 2; the low half holds the receive index, so
  // it is masked out here.
  EXPECT_EQ(copy[2] & 0xF0, record[2] & 0xF0);
  EXPECT_EQ(copy[3], record[3]);
  EXPECT_EQ(copy[4], record[4]);
  EXPECT_EQ(copy[14], 0x12);
}

// A 6.25 kHz record on a whole multiple of 5 kHz comes back on the 5 kHz
// step, on the same synthesizer frequency.
TEST(ReconRecord, ReferenceIndexIsChosenAgainFromTheFrequency) {
  RadioImage image = fixture_system_radio();
  uint8_t* record = image.bytes + FIXTURE_MODE1;
  chrec_put_tx_divider(record, Divider{1, 72004});  // 450.025 MHz on 6.25 kHz
  chrec_put_rx_divider(record, Divider{1, 64804});  // 405.025 MHz on 6.25 kHz
  const ChannelWork work = decoded(image, 0, 0);
  reconfigure_encode_record(record, 5, work);
  const Divider tx = chrec_tx_divider(record);
  const Divider rx = chrec_rx_divider(record);
  EXPECT_EQ(tx.reference, 0);
  // 450.025 / 0.005 = 90005, a whole number, so the 5 kHz step is taken. The receive side is
  // worked out after the 45.0 MHz offset is removed: 405.025 / 0.005 = 81005.
  EXPECT_EQ(tx.n, 90005u);
  EXPECT_EQ(rx.reference, 0);
  EXPECT_EQ(rx.n, 81005u);
  // And a frequency off the 5 kHz raster stays on 6.25 kHz.
  const ChannelWork off_raster = decoded(fixture_system_radio(), 0, 5);
  uint8_t other[24];
  std::memcpy(other, fixture_system_radio().bytes + FIXTURE_MODE1 + 24 * 5, 24);
  reconfigure_encode_record(other, 5, off_raster);
  // 405.00625 / 0.005 = 81001.25 is not whole, so index 1 stays, with 405.00625 / 0.00625 = 64801.
  EXPECT_EQ(chrec_rx_divider(other).reference, 1);
  EXPECT_EQ(chrec_rx_divider(other).n, 64801u);
}

}  // namespace
