// Channel records: dividers, channel guards, levels from the tracking data,
// flags, name numbers, and the mode table fill.
#include <gtest/gtest.h>

#include "data/guard_table.h"
#include "tests/writer/fixture.h"

namespace {

// Distinct level points: high power 40 80 C0, low power 10 20 30,
// modulation 10 16 20, squelch 50 60 90; talkaround high 40 80 C0,
// low 10 20 30, modulation 0 20 30.
void set_points(RadioImage& image) {
  // Each row pairs a three-element offset array with three values, and index k takes the low,
  // middle and high point in that order. The points in a row differ so that a result shows which
  // two were interpolated.
  const struct {
    const int16_t* offsets;
    uint8_t values[3];
  } points[] = {
      {IMAGE_TRACK_HIGH_POWER, {0x40, 0x80, 0xC0}},
      {IMAGE_TRACK_LOW_POWER, {0x10, 0x20, 0x30}},
      {IMAGE_TRACK_MODULATION, {10, 16, 20}},
      {IMAGE_TRACK_SQUELCH, {0x50, 0x60, 0x90}},
      {IMAGE_TRACK_TA_HIGH_POWER, {0x40, 0x80, 0xC0}},
      {IMAGE_TRACK_TA_LOW_POWER, {0x10, 0x20, 0x30}},
      {IMAGE_TRACK_TA_MODULATION, {0, 20, 30}},
  };
  for (const auto& p : points)
    for (int k = 0; k < 3; k++) image.bytes[p.offsets[k]] = p.values[k];
}

// Cases run in a fixed order: channel() starts a fresh personality, the test adds guards or flags
// to it, and build() turns it into record 0 of the image. r is valid only after build() and shows
// the latest record, because each build overwrites the same bytes.
struct RecordBuild : ::testing::Test {
  PersonalityFile pf;
  RadioImage image;
  BuildContext ctx;
  const uint8_t* r = nullptr;

  // One channel (mode 1 channel 1) on range `range`, built alone.
  PersonalityChannel& channel(int range, double tx, double rx) {
    // This clears the whole personality, so guards and flags from an earlier case don't carry
    // over. Anything a test wants in the record has to be set after channel() and before build().
    fixture::personality(pf, 1, range);
    return fixture::channel(pf, 1, 1, tx, rx);
  }
  void build() {
    // Preparing the image zeroes it and gives every level point 0, so the distinct points have to
    // be written afterwards. Channel settings don't touch the image, which is why it can be
    // rebuilt for each case.
    fixture::prepared_image(image, 1, personality_range(pf), 0);
    set_points(image);
    build_context_init(ctx);
    // The builder gets its reference index from the context. Range 10 starts from 2 and the others
    // from 0, yet the 150.00625 MHz case on range 0 ends with 1, so the index in the record can
    // differ from the one given here.
    ctx.reference_index = personality_range(pf) == 10 ? 2 : 0;
    build_channel_record(pf, image, fixture::record(0), 0, 0, ctx);
    r = image.bytes + fixture::record(0);
  }
};

TEST_F(RecordBuild, Dividers) {
  // n is the frequency divided by the raster of the chosen reference: 150.0 / 0.005 = 30000,
  // 150.00625 / 0.00625 = 24001 and 806.0125 / 0.0125 = 64481. The receive divider is worked out
  // from L, which lies 45 MHz above the channel in the cases on ranges 0 and 1 (195.0 / 0.005 =
  // 39000) and below it in the others.
  struct Case {
    int range;
    double tx, rx;
    int tx_ref;
    uint32_t tx_n;
    int rx_ref;
    uint32_t rx_n;
  } cases[] = {
      {0, 150.0, 150.0, 0, 30000, 0, 39000},
      {1, 150.0, 150.0, 0, 30000, 0, 39000},          // L = 195.0
      {4, 430.0, 430.0, 0, 86000, 0, 77000},          // L = 385.0
      {0, 150.00625, 150.00625, 1, 24001, 1, 31201},  // 6.25 kHz raster
      {9, 512.0, 512.0, 0, 102400, 0, 93400},
      {10, 806.0125, 851.0125, 2, 64481, 2, 64480},  // L = f - 45.0125
      {2, 0.0, 450.0, 0, 0, 0, 81000},               // receive only
  };
  for (const Case& c : cases) {
    channel(c.range, c.tx, c.rx);
    build();
    Divider tx = chrec_tx_divider(r), rx = chrec_rx_divider(r);
    EXPECT_EQ(tx.reference, c.tx_ref) << c.range << " " << c.tx;
    EXPECT_EQ(tx.n, c.tx_n) << c.range << " " << c.tx;
    EXPECT_EQ(rx.reference, c.rx_ref) << c.range << " " << c.rx;
    EXPECT_EQ(rx.n, c.rx_n) << c.range << " " << c.rx;
  }
  // Range 0, 150.0 MHz both ways, as bytes.
  channel(0, 150.0, 150.0);
  build();
  // The dividers are stored shifted left by one, low byte first. Transmit 30000 doubled is 0xEA60,
  // giving 60 EA in bytes 3 and 4; receive 39000 doubled is 0x130B0, whose low 16 bits give B0 30
  // in bytes 0 and 1. The freed bit 0 of bytes 0 and 3 carries a flag.
  const uint8_t bytes[5] = {0xB0, 0x30, 0x04, 0x60, 0xEA};
  for (int k = 0; k < 5; k++) EXPECT_EQ(r[k], bytes[k]) << k;
}

TEST_F(RecordBuild, TransmitAndReceiveGuards) {
  // For a tone, bytes 22 and 21 hold the last two digits of the value, so 1318 gives 18 and 1226
  // gives 26. The top bit of byte 13 is set for 1000 and 1050 but clear for 1051 and 1318, and the
  // 1050/1051 pair pins that boundary. Receive code 23 gives a different word on range 0, where L
  // is above the channel, than on range 2, where L is below it.
  struct Case {
    int range, tx_kind;
    unsigned tx_value;
    int rx_kind;
    unsigned rx_value;
    uint32_t tx_word;  // bytes 8..10
    uint8_t byte13_top, byte22;
    uint32_t rx_word;  // bytes 5..7
    uint8_t byte21;
  } cases[] = {
      {0, GUARD_TONE, 1000, GUARD_TONE, 1000, 0xFB7F00, 0x80, 0, 0x9B0400, 0},
      {0, GUARD_TONE, 1318, GUARD_TONE, 1226, 0xFC9500, 0x00, 18, 0xFE0300, 26},
      {0, GUARD_TONE, 1050, GUARD_TONE, 1225, 0xFBB600, 0x80, 50, 0x7F0400, 25},
      {0, GUARD_TONE, 1051, GUARD_NONE, 0, 0xFBB700, 0x00, 51, 0, 0},
      {0, GUARD_DIGITAL, 23, GUARD_DIGITAL, 23, 0x720DF8, 0, 0, 0x640E37, 0},
      {0, GUARD_DIGITAL, 340, GUARD_DIGITAL, 340, 0x720DF8, 0, 0, 0x640E37, 0},
      {2, GUARD_DIGITAL_I, 23, GUARD_DIGITAL, 23, 0x720DF8, 0, 0, 0x720DF8, 0},
      {10, GUARD_DIGITAL, 36, GUARD_DIGITAL, 172, 0x7A0BC3, 0, 0, 0x3C0BE8, 0},
      {2, GUARD_DIGITAL, 999, GUARD_NONE, 0, 0, 0, 0, 0, 0},  // in no row
  };
  for (const Case& c : cases) {
    // The frequencies follow the range so that each case has a channel inside its band: 806/851 on
    // range 10, 410 on range 2 and 150 on range 0.
    PersonalityChannel& ch = channel(c.range,
                                     c.range == 10  ? 806.0
                                     : c.range == 2 ? 410.0
                                                    : 150.0,
                                     c.range == 10  ? 851.0
                                     : c.range == 2 ? 410.0
                                                    : 150.0);
    fixture::guards(ch, c.tx_kind, c.tx_value, c.rx_kind, c.rx_value);
    build();
    EXPECT_EQ(chrec_guard_word(r, CHREC_TX_GUARD), c.tx_word) << c.tx_value;
    EXPECT_EQ(r[13] & 0x80, c.byte13_top) << c.tx_value;
    EXPECT_EQ(r[22], c.byte22) << c.tx_value;
    EXPECT_EQ(chrec_guard_word(r, CHREC_RX_GUARD), c.rx_word) << c.rx_value;
    EXPECT_EQ(r[21], c.byte21) << c.rx_value;
  }
}

// The second argument picks one of two words for a code. With 1, code 766 gives the same 0x720DF8
// that the records above carry for code 23, and 36 with 1 equals 172 with 0, so the partner codes
// swap words.
TEST(GuardWord, LookupByCodeOtherCodeAndPartner) {
  EXPECT_EQ(lookup_guard_word(23, 0), 0x640E37);
  EXPECT_EQ(lookup_guard_word(340, 0), 0x640E37);
  EXPECT_EQ(lookup_guard_word(766, 1), 0x720DF8);
  EXPECT_EQ(lookup_guard_word(36, 1), 0x7A0BC3u);  // the partner 172 keeps 057's word
  EXPECT_EQ(lookup_guard_word(172, 0), 0x7A0BC3u);
  // Zero, an unlisted code and a negative code all give 0, which is also what a record holds when
  // it has no guard. The caller therefore needs no separate check for an unknown code.
  EXPECT_EQ(lookup_guard_word(0, 0), 0u);
  EXPECT_EQ(lookup_guard_word(24, 1), 0u);
  EXPECT_EQ(lookup_guard_word(-5, 1), 0u);
}

TEST_F(RecordBuild, LevelsAtBelowAndAboveTheBandPoints) {
  // Range 0: transmit points 136, 148, 160 (span 12); squelch points
  // 135.9875, 148, 160 (span 12.0125).
  struct Case {
    // Between points the level is interpolated linearly, using the whole megahertz of the channel:
    // 154.5 counts as 154, so the high level is 128 + 64 x 6 / 12 = 160. The modulation is
    // interpolated first, then scaled by 1.1, raised by 2.2 and truncated: at 142 MHz, 13 x 1.1 +
    // 2.2 = 16.5 gives 16.
    double mhz;
    uint8_t high, low, modulation, squelch;
  } cases[] = {
      {135.0, 0x40, 0x10, 13, 0x50},  // below the low point: point 1
      {136.0, 0x40, 0x10, 13, 0x50},
      {137.0, 69, 17, 13, 81},  // 64 + 64/12 = 69.3; squelch 80 + 16 x 1.0125 / 12.0125
      {142.0, 96, 24, 16, 88},
      {148.0, 0x80, 0x20, 19, 0x60},  // the middle point uses the upper half with x = 0
      {154.5, 160, 40, 22, 120},
      {160.0, 0xC0, 0x30, 24, 0x90},
      {170.0, 0xC0, 0x30, 24, 0x90},  // above the top: point 3
  };
  for (const Case& c : cases) {
    channel(0, c.mhz, c.mhz);
    build();
    EXPECT_EQ(r[15], c.high) << c.mhz;
    EXPECT_EQ(r[14], c.low) << c.mhz;
    EXPECT_EQ(r[13] & 0x1F, c.modulation) << c.mhz;
    EXPECT_EQ(r[11], c.squelch) << c.mhz;
    // The low four bits of byte 12 are 5 at every frequency in the table.
    EXPECT_EQ(r[12] & 0x0F, 5);
  }
}

TEST_F(RecordBuild, ModulationByGuardKindAndClampedAt31) {
  // At 148 MHz the interpolation gives the middle point itself, so the scaling can be checked
  // directly: 16 x 1.3 + 5.4 = 26.2 gives 26, and 16 x 1.2 + 3.9 = 23.1 gives 23. Point 27 reaches
  // 31.9 and truncates to 31, while 31 with a tone gives 45.7 and needs the limit of the five-bit
  // field.
  struct Case {
    int tx_kind;
    unsigned tx_value;
    uint8_t point;
    uint8_t modulation;
  } cases[] = {
      {GUARD_NONE, 0, 16, 19},      // x 1.1 + 2.2
      {GUARD_TONE, 1000, 16, 26},   // x 1.3 + 5.4
      {GUARD_DIGITAL, 23, 16, 23},  // x 1.2 + 3.9 (byte 10 non-zero)
      {GUARD_NONE, 0, 26, 30},     {GUARD_NONE, 0, 27, 31},
      {GUARD_TONE, 1000, 31, 31},  {GUARD_NONE, 0, 255, 31},
  };
  // This checks a premise of the digital case: its guard word has to end in a non-zero byte. Tone
  // words end in 00, as the guard cases show, so byte 10 tells the two kinds apart.
  ASSERT_NE(0x720DF8 & 0xFF, 0u);
  for (const Case& c : cases) {
    PersonalityChannel& ch = channel(0, 148.0, 148.0);
    fixture::guards(ch, c.tx_kind, c.tx_value, GUARD_NONE, 0);
    // The steps of build() are repeated here because build() would call set_points() again and
    // undo the changed middle point.
    fixture::prepared_image(image, 1, 0, 0);
    set_points(image);
    image.bytes[IMAGE_TRACK_MODULATION[1]] = c.point;
    build_context_init(ctx);
    build_channel_record(pf, image, fixture::record(0), 0, 0, ctx);
    EXPECT_EQ(image.bytes[fixture::record(0) + 13] & 0x1F, c.modulation)
        << c.tx_kind << " " << int(c.point);
  }
}

TEST_F(RecordBuild, EightHundredMegahertzPointsAndTalkaround) {
  // Transmit 806..825: normal points, span trunc(815.5) - 806 = 9.
  channel(10, 806.0, 851.0);
  build();
  EXPECT_EQ(r[3] & 1, 0);
  EXPECT_EQ(r[15], 0x40);
  // The exact value is 81.6, so the squelch is rounded to the nearest integer, whereas the
  // modulation is truncated. It follows the receive frequency, which stays at 851 while the
  // transmit frequency changes below.
  EXPECT_EQ(r[11], 82);  // squelch always 849.9875 / 860 / 870: 80 + 16 x 1.0125 / 10.0125

  // Transmit 851 (talkaround): upper points, x = 1 of a span of 10.
  channel(10, 851.0, 851.0);
  build();
  EXPECT_EQ(r[3] & 1, 1);
  EXPECT_EQ(r[15], 70);        // 64 + 64 / 10 = 70.4
  EXPECT_EQ(r[13] & 0x1F, 4);  // (0 + 20 / 10) x 1.1 + 2.2 = 4.4

  // Transmit 830: upper points, never clamped; the results keep their low
  // bits and the modulation gives 31.
  channel(10, 830.0, 851.0);
  build();
  EXPECT_EQ(r[3] & 1, 1);
  // -64 + 0.5 = -63.5 truncates toward zero to -63, and its low eight bits are 193. The modulation
  // comes to (0 + 20 x (-20) / 10) x 1.1 + 2.2 = -41.8, and the field holds its top value 31, not
  // 0.
  EXPECT_EQ(r[15], uint8_t(-63));  // 64 + 64 x (-20) / 10 = -64, +0.5 truncated
  EXPECT_EQ(r[13] & 0x1F, 31);
}

TEST_F(RecordBuild, ReceiveOnlyChannel) {
  PersonalityChannel& ch = channel(0, 0.0, 150.0);
  // The flag is set to show that a missing transmit frequency clears the transmit levels but
  // leaves the channel's own flags alone.
  channel_set_bits(ch, PCH_HI, 1);
  build();
  EXPECT_EQ(chrec_tx_divider(r).n, 0u);
  EXPECT_EQ(r[2] & 0xF0, 0);
  EXPECT_EQ(r[14] | r[15] | (r[13] & 0x1F), 0);
  EXPECT_EQ(chrec_rx_divider(r).n, 39000u);
  // Above the middle point the offset is still divided by the span of the lower half, 12.0125,
  // although the upper half is 12 wide. The result 103.99 rounds to 104.
  EXPECT_EQ(r[11], 104);  // squelch from 150 MHz: 96 + 48 x 2 / 12.0125
  EXPECT_EQ(r[16] & 0x40, 0x40);
}

TEST_F(RecordBuild, FlagsAndValues) {
  // An inverse flag is stored as its opposite: with PCH_TQ set in the file, bit 0x80 of byte 16 is
  // clear, and with it clear the bit is set. Each flag is tried with both values, so a bit stuck
  // at either one fails.
  struct Case {
    BitField field;
    int byte;
    uint8_t bit;
    int inverse;
  } cases[] = {
      {PCH_OS, 0, 0x01, 0},   {PCH_SCN, 13, 0x40, 0}, {PCH_TQ, 16, 0x80, 1},  {PCH_HI, 16, 0x40, 0},
      {PCH_LIT, 16, 0x20, 1}, {PCH_T99, 16, 0x10, 0}, {PCH_TNE, 16, 0x08, 1},
  };
  for (const Case& c : cases) {
    for (int set : {0, 1}) {
      PersonalityChannel& ch = channel(5, 0.0, 450.0);
      channel_set_bits(ch, c.field, unsigned(set));
      build();
      EXPECT_EQ((r[c.byte] & c.bit) != 0, (set != 0) != (c.inverse != 0))
          << "byte " << c.byte << " bit " << int(c.bit) << " set " << set;
    }
  }

  // Ko* only while KO Star is enabled.
  PersonalityChannel& ch = channel(1, 0.0, 150.0);
  channel_set_bits(ch, PCH_KOSTAR, 1);
  build();
  EXPECT_EQ(r[16] & 0x04, 0);
  // The personality flag is changed directly and the record rebuilt. Calling channel() here would
  // clear both this flag and the channel's own bit.
  personality_set_bits(pf, PF_KOSTAR_ENABLED, 1);
  build();
  EXPECT_EQ(r[16] & 0x04, 0x04);
  EXPECT_EQ(r[16] & 0x03, 0x03);  // always 1; 1 on ranges 0 and 1

  PersonalityChannel& values = channel(3, 0.0, 420.0);
  channel_set_cct(values, 315);
  channel_set_key(values, 9);
  channel_set_ta(values, 0xA5);
  channel_set_ra(values, 0x5A);
  build();
  // The value is stored in steps of five, so 315 / 5 = 63.
  EXPECT_EQ(r[20], 63);
  // The key has three bits at positions 4 to 6, so 9 leaves 9 & 7 = 1, seen here as 0x10.
  EXPECT_EQ(r[12] & 0x70, 0x10);
  EXPECT_EQ(r[17], 0xA5);
  EXPECT_EQ(r[18], 0x5A);
  EXPECT_EQ(r[16] & 0x03, 0x02);
  EXPECT_EQ(r[19], 0);
}

TEST(ModeTableFill, CountsPointersNamesAndChecksums) {
  PersonalityFile pf;
  fixture::personality(pf, 1, 0);
  for (int c = 1; c <= 3; c++) fixture::channel(pf, 1, c, 150.0 + c, 150.0 + c);
  channel_set_name(*personality_channel(pf, 1, 2), "ONE");
  // Channel 4 is missing, so the list of mode 1 ends at three channels and this one gets no
  // record. The channel in mode 4 is dropped in the same way, because mode 3 is empty.
  fixture::channel(pf, 1, 5, 150.0, 150.0);  // after the end of the mode's list
  fixture::channel(pf, 2, 1, 0.0, 151.0);
  channel_set_name(*personality_channel(pf, 2, 1), "TWO");
  fixture::channel(pf, 4, 1, 150.0, 150.0);  // after the first missing mode

  RadioImage image;
  fixture::prepared_image(image, 1, 0);
  BuildContext ctx;
  build_context_init(ctx);
  fill_mode_table(pf, image, ctx);

  const uint8_t* e0 = image.bytes + image_mode_entry_offset(0);
  const uint8_t* e1 = image.bytes + image_mode_entry_offset(1);
  EXPECT_EQ(e0[0], 3);
  // The pointer is stored high byte first. Records are packed without gaps, so mode 2 starts three
  // records of 24 bytes later, at 2320 + 72.
  EXPECT_EQ(e0[1] * 256 + e0[2], 2320);
  EXPECT_EQ(e1[0], 1);
  EXPECT_EQ(e1[1] * 256 + e1[2], 2320 + 72);
  for (int i = 2; i < 8; i++) EXPECT_EQ(image.bytes[image_mode_entry_offset(i)], 0);
  // Numbers run on across modes and are used up only by named channels: ONE gets 1, TWO in the
  // next mode gets 2, and unnamed channels hold 0.
  const int names[4] = {0, 1, 0, 2};
  for (int j = 0; j < 4; j++) {
    const uint8_t* rec = image.bytes + fixture::record(j);
    EXPECT_EQ(rec[19], names[j]) << j;
    unsigned sum = 0;
    for (int k = 0; k < 24; k++) sum += rec[k];
    EXPECT_EQ(sum & 0xFF, 0u) << j;
  }
  // The counter holds the next number to give out, so two named channels leave it at 3.
  EXPECT_EQ(ctx.channel_name_counter, 3);
  for (int k = fixture::record(4); k < IMAGE_CHANNEL_AREA_END; k++)
    ASSERT_EQ(image.bytes[k], 0) << k;
}

}  // namespace
