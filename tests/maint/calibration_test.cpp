// The Calibration screen against the simulated radio, and the calibration
// personality it writes.
#include "data/bits.h"
#include "maint/calibration.h"
#include "tests/maint/fixture.h"
#include "writer/build.h"

using namespace maint_keys;

namespace {

uint8_t checksum_of(const std::vector<uint8_t>& m, int first, int last) {
  unsigned sum = 0;
  for (int i = first; i <= last; i++) sum += m[i];
  return static_cast<uint8_t>(-sum & 0xFF);
}

struct Channel {
  uint32_t tx_n, rx_n;
  int reference;  // both dividers
  uint8_t squelch, modulation, low, high;
};

// The calibration personality written out from its description: option
// header, one mode, the channels given, tone record A, cue bytes, names.
std::vector<uint8_t> calibration_image(const std::vector<uint8_t>& radio, uint8_t type_range,
                                       const std::vector<Channel>& channels, bool vhf) {
  std::vector<uint8_t> m(IMAGE_SIZE, 0);
  m[0] = type_range;
  for (int i = 6111; i <= 6142; i++) m[i] = radio[i];
  bool system = ((type_range >> 4) - 1) % 2 == 1;
  static const uint8_t high_bits[16] = {0, 0, 0, 0, 0, 1, 0, 1, 2, 4, 1, 2, 0, 1, 4, 0};
  static const uint8_t system_keys[33] = {0,  13, 12, 9,  8,  5,  4,  1,  0,  15, 14,
                                          11, 10, 7,  6,  3,  2,  29, 28, 25, 24, 21,
                                          20, 17, 16, 31, 30, 27, 26, 23, 22, 19, 18};
  for (int b = 1; b <= 32; b++) {
    uint8_t key = system ? system_keys[b] : 31;
    if (!system && b == 7) key = 21;
    if (!system && b == 8) key = 11;
    if (!system && b == 15) key = 3;
    if (!system && b == 16) key = 29;
    m[b] = static_cast<uint8_t>((b < 16 ? high_bits[b] << 5 : 0) | key);
  }
  const uint8_t settings[4] = {0xA0, 0x1F, 0x9F, 0x9F};
  const uint8_t nibbles[12] = {0xF, 0xF, 6, 2, 3, 4, 5, 1, 0xF, 0xF, 0xF, 0xF};
  const uint8_t tail[8] = {0x40, 0x29, 0x00, 0x21, 0x80, 0x10, 0x00, 0x00};
  for (int i = 0; i < 4; i++) m[33 + i] = settings[i];
  for (int i = 0; i < 12; i++) m[37 + i] = nibbles[i];
  for (int i = 0; i < 8; i++) m[59 + i] = tail[i];
  m[67] = checksum_of(m, 0, 66);
  m[68] = 1;
  m[69 + 6] = system ? 0x21 : 0x01;  // name number 1 (system) in bits 7-5, mode 1
  m[69 + 7] = system ? 1 : 0;

  m[2074] = 36;
  m[2075] = 3;
  m[2076] = 10;
  // The calibration KO Star words 70 00 40 40 and 70 00 41 C0, byte 3 with
  // the words' check codes worked out by hand: 0x0B and 0x37.
  const uint8_t ko0[4] = {0x70, 0x00, 0x40, 0x4B}, ko1[4] = {0x70, 0x00, 0x41, 0xF7};
  for (int i = 0; i < 4; i++) {
    m[2058 + i] = ko0[i];
    m[2062 + i] = ko1[i];
  }
  const uint8_t entry[7] = {static_cast<uint8_t>(channels.size()), 0x09, 0x10, 1, 0, 0, 0x0F};
  for (int i = 0; i < 7; i++) m[2091 + i] = entry[i];
  const uint8_t tone[10] = {0x0F, 0xA0, 0x02, 0x2C, 0x00, 0x64, 0x01, 0x96, 0x00, 0x32};
  for (int i = 0; i < 10; i++) m[2155 + i] = tone[i];
  for (int i = 2309; i <= 2316; i++) m[i] = 0xAA;

  for (size_t k = 0; k < channels.size(); k++) {
    const Channel& c = channels[k];
    uint8_t* r = &m[2320 + 24 * k];
    // Dividers: receive N bits 6-0 in byte 0 bits 7-1, bits 14-7 in byte 1,
    // bits 16-15 in byte 2 bits 3-2; transmit the same in bytes 3, 4 and
    // byte 2 bits 7-6; the reference index in byte 2 bits 5-4 and 1-0.
    r[0] = static_cast<uint8_t>((c.rx_n & 0x7F) << 1);
    r[1] = static_cast<uint8_t>(c.rx_n >> 7);
    r[2] = static_cast<uint8_t>((c.tx_n >> 15 & 3) << 6 | c.reference << 4 |
                                (c.rx_n >> 15 & 3) << 2 | c.reference);
    r[3] = static_cast<uint8_t>((c.tx_n & 0x7F) << 1);
    r[4] = static_cast<uint8_t>(c.tx_n >> 7);
    r[11] = c.squelch;
    r[12] = 0x15;
    r[13] = static_cast<uint8_t>(0x40 | c.modulation);
    r[14] = c.low;
    r[15] = c.high;
    r[16] = vhf ? 0x43 : 0x42;
    r[17] = r[18] = 0x55;
    r[19] = static_cast<uint8_t>(k + 1);
    r[20] = 6;
    unsigned sum = 0;
    for (int i = 0; i < 23; i++) sum += r[i];
    r[23] = static_cast<uint8_t>(-sum & 0xFF);
  }
  m[2319] = checksum_of(m, 2048, 2318);

  const uint8_t dtmf[5] = {5, 232, 208, 104, 244};
  for (int i = 0; i < 5; i++) m[5649 + i] = dtmf[i];
  for (int i = 0; i < 12; i++) m[6071 + i] = '0';
  m[4097] = 2;
  m[4099] = static_cast<uint8_t>(channels.size());
  std::string names = std::string(8, ' ') + "  MODE 1" + std::string(8, ' ');
  for (size_t k = 0; k < channels.size(); k++) names += "  CHAN " + std::to_string(k + 1);
  for (size_t i = 0; i < names.size(); i++) m[4100 + i] = static_cast<uint8_t>(names[i]);
  m[6143] = checksum_of(m, 4096, 6142);
  return m;
}

class CalibrationScreen : public MaintRadio {
 protected:
  static std::vector<uint8_t> radio_with_points(uint8_t type_range) {
    std::vector<uint8_t> m = patterned_memory(type_range);
    // Modulation points 0, 26, 27 (and 28, 31, 5 for talkaround).
    m[6122] = 0x00;
    m[6124] = 26;
    m[6126] = 27;
    m[6138] = 28;
    m[6140] = 31;
    m[6142] = 0xE5;  // only bits 4-0 count: 5
    m[6112] = 0x00;  // a squelch point of 0 stays 0
    return m;
  }
};

TEST_F(CalibrationScreen, ScanRadioOnRangeFourGetsThreeChannels) {
  std::vector<uint8_t> radio = radio_with_points(0x14);
  start(radio);
  keys({F(1)});
  EXPECT_EQ(calibration_screen(), 1);
  EXPECT_EQ(radio_log("G1").size(), 192u);
  // Range 4: 420, 430, 440 MHz; receive oscillator 45.0 below, all on the
  // 5 kHz raster. Modulation trunc(p x 1.1 + 1.9): 0 -> 1, 26 -> 30, 27 -> 31.
  std::vector<Channel> channels = {
      {84000, 75000, 0, 0x00, 1, radio[6127], radio[6117]},
      {86000, 77000, 0, radio[6114], 30, radio[6128], radio[6119]},
      {88000, 79000, 0, radio[6116], 31, radio[6129], radio[6121]},
  };
  std::vector<uint8_t> expected = calibration_image(radio, 0x14, channels, false);
  EXPECT_EQ(radio_memory(), expected);
  EXPECT_EQ(image_kostar_id(&expected[2058]), 4096u);
  expect_clean_exit();
}

TEST_F(CalibrationScreen, CorruptTypeByteGoesThroughSetupToRangeTenWithSixChannels) {
  // Type nibble 0 with a plausible range names no radio type.
  std::vector<uint8_t> radio = radio_with_points(0x05);
  start(radio);
  // The message; Tab to "Lom System"; Enter to the range field, which
  // starts at 1; 11 there is range 10; F1 leaves the setup, F1 on the warning.
  keys({ENTER, TAB, ENTER, CTRL_X, '1', '1', F(1), F(1)});
  EXPECT_EQ(calibration_screen(), 1);
  EXPECT_EQ(maint_freq_range, 10);
  EXPECT_TRUE(seen("Personality corrupted - cannot determine radio type"));
  EXPECT_TRUE(seen("You are about to calibrate the"));
  EXPECT_EQ(radio_log("G1").size(), 192u);
  // Range 10, step 12.5 kHz: transmit 806, 816, 825 and the talkaround 851,
  // 860, 870; receive oscillator 45.0 below 851, 860, 870.
  std::vector<Channel> channels = {
      {64480, 64480, 2, 0x00, 1, radio[6127], radio[6117]},
      {65280, 65200, 2, radio[6114], 30, radio[6128], radio[6119]},
      {66000, 66000, 2, radio[6116], 31, radio[6129], radio[6121]},
      {68080, 64480, 2, 0x00, 31, radio[6130], radio[6133]},
      {68800, 65200, 2, radio[6114], 31, radio[6131], radio[6135]},
      {69600, 66000, 2, radio[6116], 7, radio[6132], radio[6137]},
  };
  EXPECT_EQ(radio_memory(), calibration_image(radio, 0x2A, channels, false));
  expect_clean_exit();
}

TEST_F(CalibrationScreen, SetupStartsAtLomScanAndRangeOne) {
  start(radio_with_points(0x6F));
  keys({ENTER, F(10)});
  EXPECT_EQ(calibration_screen(), 0);
  EXPECT_TRUE(shown("Setup"));
  EXPECT_EQ(shown_at(5 + 3, 17 + 24, 10), "Lom Scan  ");
  EXPECT_EQ(shown_at(5 + 5, 17 + 24, 2), "1 ");
  EXPECT_TRUE(radio_log("G1").empty());
  expect_clean_exit();
}

TEST_F(CalibrationScreen, SetupRefusesARangeOutsideOneToEleven) {
  start(radio_with_points(0x6F));
  // Range 12 is refused (message, key), then 1 is taken: range 0, VHF.
  keys({ENTER, ENTER, CTRL_X, '1', '2', ENTER, ENTER, CTRL_X, '1', F(1), F(1)});
  EXPECT_EQ(calibration_screen(), 1);
  EXPECT_EQ(maint_freq_range, 0);
  EXPECT_TRUE(seen("Invalid range number"));
  std::vector<uint8_t> after = radio_memory();
  EXPECT_EQ(after[0], 0x10);
  EXPECT_EQ(after[2320 + 16], 0x43);
  expect_clean_exit();
}

TEST_F(CalibrationScreen, NoTrackingDataIsRefused) {
  std::vector<uint8_t> radio = patterned_memory(0x14);
  for (int at : {6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128, 6129}) radio[at] = 0;
  start(radio);
  keys({ENTER});
  EXPECT_EQ(calibration_screen(), 0);
  EXPECT_TRUE(shown("The radio must have Tracking Data"));
  EXPECT_TRUE(radio_log("G1").empty());
  expect_clean_exit();
}

class CalibrationDeclined : public MaintRadio, public ::testing::WithParamInterface<int> {};

TEST_P(CalibrationDeclined, WritesNothing) {
  std::vector<uint8_t> radio = patterned_memory(0x14);
  start(radio);
  keys({GetParam()});
  EXPECT_EQ(calibration_screen(), 1);
  EXPECT_TRUE(radio_log("G1").empty());
  EXPECT_EQ(radio_memory(), radio);
  expect_clean_exit();
}

INSTANTIATE_TEST_SUITE_P(Keys, CalibrationDeclined,
                         ::testing::Values(maint_keys::F(2), maint_keys::F(10), maint_keys::ESC));

// The setup form's F2 and F10 leave before the warning.
TEST_F(CalibrationScreen, SetupF2ReturnsToTheMenu) {
  start(radio_with_points(0x00));
  keys({ENTER, F(2)});
  EXPECT_EQ(calibration_screen(), 0);
  EXPECT_FALSE(shown("W A R N I N G"));
  EXPECT_TRUE(radio_log("G1").empty());
  expect_clean_exit();
}

TEST_F(CalibrationScreen, SilentRadioShowsTheTransferMessage) {
  start(patterned_memory(0x14), true);
  keys({ENTER});
  EXPECT_EQ(calibration_screen(), 0);
  EXPECT_TRUE(shown("Error - Check Connections. Recycle power on radio."));
  SimStats stats;
  radio_memory(&stats);
  EXPECT_EQ(stats.writes, 0);
  expect_clean_exit();
}

}  // namespace
