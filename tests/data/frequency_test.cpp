/*
 * Checks the arithmetic that links a channel's frequency in MHz, the 16-bit code a personality
 * keeps for it, and the reference and N that tune the synthesizer. A code counts steps up from a
 * base that belongs to the range; a divider counts steps of the oscillator, which on receive lies
 * apart from the channel's frequency. The later cases cover band limits, exact codes and ranges
 * outside the table. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "data/encoding.h"

TEST(Frequency, CodesAndFrequenciesBothWays) {
  struct Case {
    int range;
    unsigned code;
    double mhz;
  };
  // In range 0 the base is 125.9875 MHz and the step 1.25 kHz, so 150.0 gives 24.0125 / 0.00125 =
  // 19210. In range 10 the step is 12.5 kHz, and code 0 is the base itself, 805.9875.
  const Case cases[] = {
      {0, 8010, 136.0},  {0, 19210, 150.0},    {0, 27210, 160.0}, {1, 8010, 150.0},
      {2, 45610, 450.0}, {5, 8010, 440.0},     {9, 22410, 512.0}, {10, 0, 805.9875},
      {10, 1, 806.0},    {10, 1520, 824.9875}, {10, 3601, 851.0}, {10, 5120, 869.9875},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(frequency_of_word(c.range, c.code), c.mhz, 1e-9) << c.range << " " << c.code;
    EXPECT_EQ(word_of_frequency(c.range, c.mhz), c.code) << c.range << " " << c.mhz;
  }
}

TEST(Frequency, TheAddedTenthRescuesAQuotientJustBelowTheCode) {
  // (150.0 - (135.9875 - 10.0)) / 0.00125 is 19209.99999999999 in doubles.
  double quotient = (150.0 - freq_file_base(0)) / freq_step(0);
  EXPECT_LT(quotient, 19210.0);
  // Truncating the bare quotient would give 19209, a channel 1.25 kHz too low; with a tenth added
  // it is 19210.1 and truncates to the right code.
  EXPECT_EQ(word_of_frequency(0, 150.0), 19210);
}

TEST(Frequency, OutOfFieldResultsKeepTheirLowBits) {
  // 100.0 MHz lies below range 0's raster: trunc(-20789.9) = -20789 -> 0xAECB.
  EXPECT_EQ(word_of_frequency(0, 100.0), 0xAECB);
  // No integer type holds 1e300, and a plain cast of it would be undefined in C++; the answer has
  // to be 0.
  EXPECT_EQ(word_of_frequency(0, 1e300), 0);
  // Truncation goes towards zero: -1.5 becomes -1, whose low 8 bits are 0xFF. Rounding down would
  // give 0xFE.
  EXPECT_EQ(trunc_low_bits(-1.5, 8), 0xFFu);
  EXPECT_EQ(trunc_low_bits(70000.7, 16), 70000u - 65536u);
}

TEST(Frequency, RangesOutsideTheTableHaveNoRaster) {
  for (int range : {-1, 11, 15, 255}) {
    EXPECT_EQ(freq_range_valid(range), 0);
    EXPECT_EQ(frequency_of_word(range, 1000), 0.0);
    EXPECT_EQ(word_of_frequency(range, 150.0), 0);
    // Left unset on purpose of the check: the refused call must still write a step of 0.0.
    BandSetup band;
    EXPECT_EQ(band_setup(range, 150.0, &band), 0);
    EXPECT_EQ(band.step, 0.0);
  }
}

TEST(Frequency, BandSetup) {
  struct Case {
    int range;
    double tx;
    BandSetup band;
  };
  // The last two rows lie one step apart, on either side of the switch in range 10: the transmit
  // limits move from 806-825 to 850-870, while the squelch limits stay.
  const Case cases[] = {
      {0, 150.0, {0.00125, 125.9875, 136.0, 148.0, 160.0, 135.9875, 148.0, 160.0}},
      {7, 480.0, {0.00125, 459.9875, 470.0, 479.0, 488.0, 469.9875, 479.0, 488.0}},
      {10, 825.9875, {0.0125, 805.9875, 806.0, 815.5, 825.0, 849.9875, 860.0, 870.0}},
      {10, 826.0, {0.0125, 805.9875, 850.0, 860.0, 870.0, 849.9875, 860.0, 870.0}},
  };
  for (const Case& c : cases) {
    BandSetup b;
    ASSERT_EQ(band_setup(c.range, c.tx, &b), 1);
    // Both arrays list the fields in the same order, so the number in a failure message tells
    // which field is wrong.
    const double got[] = {b.step,   b.file_base,   b.tx_low,         b.tx_middle,
                          b.tx_top, b.squelch_low, b.squelch_middle, b.squelch_top};
    const double want[] = {c.band.step,           c.band.file_base,  c.band.tx_low,
                           c.band.tx_middle,      c.band.tx_top,     c.band.squelch_low,
                           c.band.squelch_middle, c.band.squelch_top};
    for (int i = 0; i < 8; ++i)
      EXPECT_NEAR(got[i], want[i], 1e-9) << c.range << " " << c.tx << " #" << i;
  }
}

TEST(Divider, ReferenceIndexAndN) {
  struct Case {
    int range;
    double oscillator;
    int reference;
    uint32_t n;
  };
  // Reference 0 counts in 5 kHz, 1 in 6.25 kHz and 2 in 12.5 kHz: 150.0 / 0.005 = 30000, 150.00625
  // / 0.00625 = 24001, 806.0 / 0.0125 = 64480. An N too large for 17 bits loses its top: 136400
  // becomes 5328.
  const Case cases[] = {
      {0, 150.0, 0, 30000},
      {0, 195.0, 0, 39000},
      {0, 205.0, 0, 41000},
      {1, 150.00625, 1, 24001},
      {2, 405.0, 0, 81000},
      {4, 395.00625, 1, 63201},
      {10, 806.0, 2, 64480},
      {10, 805.9875 + 45.0, 2, 68079},
      {9, 512.0 + 170.0, 0, 136400 & DIVIDER_MASK},  // 136400 needs 18 bits: low 17 kept
  };
  for (const Case& c : cases) {
    Divider d = divider_of_frequency(c.range, c.oscillator);
    EXPECT_EQ(d.reference, c.reference) << c.oscillator;
    EXPECT_EQ(d.n, c.n) << c.oscillator;
  }
  EXPECT_NEAR(frequency_of_divider(0, 41000), 205.0, 1e-9);
  EXPECT_NEAR(frequency_of_divider(1, 24001), 150.00625, 1e-9);
  EXPECT_NEAR(frequency_of_divider(2, 64480), 806.0, 1e-9);
  // There is no reference 3, so the result is 0.0.
  EXPECT_EQ(frequency_of_divider(3, 1000), 0.0);
}

TEST(Divider, ChannelRecordOfTheWorkedExample) {
  // Range 0, 150.0 MHz both ways: bytes 0 to 4 are B0 30 04 60 EA.
  uint8_t record[IMAGE_RECORD_SIZE] = {};
  double f = frequency_of_word(0, 19210);
  chrec_put_tx_divider(record, divider_of_frequency(0, f));
  chrec_put_rx_divider(record, divider_of_frequency(0, receive_oscillator(0, f)));
  // Transmit N is 30000, and bytes 3 and 4, low byte first, are 0xEA60, twice that. Receive N is
  // 39000; twice that is 0x130B0, whose low 16 bits fill bytes 0 and 1.
  const uint8_t expected[5] = {0xB0, 0x30, 0x04, 0x60, 0xEA};
  EXPECT_EQ(std::memcmp(record, expected, 5), 0);

  Divider rx = chrec_rx_divider(record);
  double rx_mhz = frequency_of_receive_oscillator(0, frequency_of_divider(rx.reference, rx.n));
  EXPECT_EQ(word_of_frequency(0, rx_mhz), 19210);
}

// The oscillator lies 45 MHz above the channel in range 1, 45 MHz below in range 2 and 45.0125 MHz
// below in range 10.
TEST(Divider, ReceiveOscillatorByRange) {
  EXPECT_NEAR(receive_oscillator(1, 160.0), 205.0, 1e-9);
  EXPECT_NEAR(receive_oscillator(2, 450.0), 405.0, 1e-9);
  EXPECT_NEAR(receive_oscillator(10, 860.0), 814.9875, 1e-9);
  EXPECT_NEAR(frequency_of_receive_oscillator(2, 405.0), 450.0, 1e-9);
  EXPECT_NEAR(frequency_of_receive_oscillator(10, 814.9875), 860.0, 1e-9);
  EXPECT_EQ(frequency_is_talkaround(10, 825.0), 0);
  EXPECT_EQ(frequency_is_talkaround(10, 825.0125), 1);
  EXPECT_EQ(frequency_is_talkaround(6, 860.0), 0);
}

TEST(Frequency, ExactCodesOfWhatAChannelMayUse) {
  struct Case {
    int range;
    double mhz;
    int transmit;
    FrequencyFit fit;
    unsigned code;
  };
  // A NaN compares false with everything, so it needs its own case to show that it is not let
  // through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0, 150.0, 0, FREQ_FITS, 19210},
      {0, 150.0 + 1e-9, 1, FREQ_FITS, 19210},   // within a millionth of a step
      {0, 150.0001, 0, FREQ_OFF_RASTER, 0},     // never rounded to a neighbour
      {0, nan, 1, FREQ_OFF_RASTER, 0},
      {0, 150.00125, 0, FREQ_OFF_STEPS, 0},     // on the raster, not 5 / 6.25 kHz
      {0, 150.00625, 0, FREQ_FITS, 19215},      // 6.25 kHz
      {0, 170.0, 1, FREQ_OUTSIDE_BAND, 0},
      {0, 100.0, 1, FREQ_OUTSIDE_BAND, 0},      // below the raster's code 1
      {0, 0.0, 1, FREQ_FITS, 0},                // no transmit frequency
      {0, 0.0, 0, FREQ_MISSING, 0},
      {10, 815.0, 1, FREQ_FITS, 721},
      {10, 815.0, 0, FREQ_OUTSIDE_BAND, 0},     // receive is 851-870 only
      {10, 830.0, 1, FREQ_OUTSIDE_BAND, 0},     // between the two transmit bands
      {10, 860.0125, 0, FREQ_FITS, 4322},       // range 10 has no finer steps
      {11, 150.0, 1, FREQ_NO_RANGE, 0},
  };
  for (const Case& c : cases) {
    unsigned code = 0;
    EXPECT_EQ(frequency_code_exact(c.range, c.mhz, c.transmit, &code), c.fit)
        << c.range << " " << c.mhz << " " << c.transmit;
    // The code column counts for fitting rows alone. There frequency_ok must agree with the exact
    // check.
    if (c.fit == FREQ_FITS) {
      EXPECT_EQ(code, c.code) << c.range << " " << c.mhz;
      EXPECT_TRUE(frequency_ok(c.range, code, c.transmit));
    }
  }
  EXPECT_EQ(frequency_band_rule(0, 0), "136 to 160 MHz");
  EXPECT_EQ(frequency_band_rule(10, 1), "806 to 825 MHz or 851 to 870 MHz");
  EXPECT_EQ(frequency_band_rule(10, 0), "851 to 870 MHz");
  EXPECT_EQ(frequency_band_rule(11, 1), "");
  // The lowest code of range 10 is that of the receive band, 3601 for 851.0 MHz, although
  // transmitting starts at 806.
  EXPECT_EQ(frequency_lowest_code(10), word_of_frequency(10, 851.0));
}
