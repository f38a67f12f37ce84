// The calibration personality: the table of calibration channels and the
// image built from it.
#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "data/radio_model.h"
#include "maint/calibration.h"
#include "maint/maint.h"
#include "writer/build.h"

// Turns a range and the radio's tracking data into calibration channels, and those into a complete
// personality in maint_image. calibration_fill_table must run first: it picks the frequencies for
// maint_freq_range and stores the levels as hexadecimal texts in the shared table.
// build_calibration_personality then lays the header, mode, options, channel records and names
// around the type/range byte and tracking data, calling build_calibration_channel once per filled
// row. Each record and area is sealed after its contents are set, so a later change to those bytes
// needs a new seal.
CalibrationRow calibration_table[CALIBRATION_ROWS_MAX];
int calibration_rows;

namespace {
constexpr int RANGE_800 = 10;
constexpr int RANGE_COUNT = 11;

// Calibration frequencies (MHz) of channels 1 to 3 by range; transmit equals
// receive except on range 10.
struct CalibrationPoints {
  double tx[3];
  double rx[3];
};
// clang-format off
constexpr CalibrationPoints CALIBRATION_POINTS[RANGE_COUNT] = {
    {{136.0, 148.0, 160.0}, {136.0, 148.0, 160.0}},
    {{150.0, 162.0, 174.0}, {150.0, 162.0, 174.0}},
    {{403.0, 413.0, 423.0}, {403.0, 413.0, 423.0}},
    {{410.0, 420.0, 430.0}, {410.0, 420.0, 430.0}},
    {{420.0, 430.0, 440.0}, {420.0, 430.0, 440.0}},
    {{440.0, 450.0, 460.0}, {440.0, 450.0, 460.0}},
    {{450.0, 460.0, 470.0}, {450.0, 460.0, 470.0}},
    {{470.0, 479.0, 488.0}, {470.0, 479.0, 488.0}},
    {{482.0, 491.0, 500.0}, {482.0, 491.0, 500.0}},
    {{494.0, 503.0, 512.0}, {494.0, 503.0, 512.0}},
    {{806.0, 816.0, 825.0}, {851.0, 860.0, 870.0}},
};
// clang-format on
// Range 10 channels 4 to 6 (talkaround): transmit and receive alike.
constexpr double TALKAROUND_MHZ[3] = {851.0, 860.0, 870.0};

constexpr double RX_OFFSET_MHZ = 45.0;

// Bits 7-5 of header bytes 1 to 15: power-up mode 1, power-up channel 1,
// the constants, minimum volume 10, power-up channel selected, DTMF
// audible tones, power-up beep off.
constexpr uint8_t HEADER_HIGH_BITS[15] = {0, 0, 0, 0, 1, 0, 1, 2, 4, 1, 2, 0, 1, 4, 0};
constexpr uint8_t SETTINGS_BYTES[4] = {0xA0, 0x1F, 0x9F, 0x9F};  // bytes 33-36
constexpr uint8_t KOSTAR_FORM0[4] = {0x70, 0x00, 0x40, 0x40};
constexpr uint8_t KOSTAR_FORM1[4] = {0x70, 0x00, 0x41, 0xC0};
constexpr uint8_t TONE_RECORD_A[10] = {0x0F, 0xA0, 0x02, 0x2C, 0x00, 0x64, 0x01, 0x96, 0x00, 0x32};
constexpr uint8_t DTMF_TIMING[5] = {5, 232, 208, 104, 244};  // bytes 5649-5653
constexpr uint8_t CUE_BYTE = 0xAA;
constexpr uint8_t MODE_FLAGS = 0x0F;        // individual call, group and super decode, quick call
constexpr uint8_t KOSTAR_START_DELAY = 36;  // 360 ms
constexpr uint8_t RX_HANG_DELAY = 3;        // 0.3 s
constexpr uint8_t RESUME_DELAY = 10;        // 1.0 s

// Channel record constants.
constexpr uint8_t CHREC_KEY_AND_CLOSE = 0x15;  // "Key" 1, squelch closing offset 5
constexpr uint8_t CHREC_SCN_BIT = 0x40;
constexpr uint8_t CHREC_FLAGS = 0x42;  // plus 1 on ranges 0 and 1
constexpr uint8_t CHREC_TA_RA = 0x55;
constexpr uint8_t CHREC_CCT_30 = 6;

constexpr unsigned MODULATION_MAX = 31;

uint8_t image_byte(int offset) { return maint_image.bytes[offset]; }

// The modulation level of a tracking point: trunc(bits 4-0 x 1.1 + 1.9), at
// most 31.
unsigned modulation_level(uint8_t point) {
  // Only the low five bits count. A point of 0x2A gives 10, then 10 * 1.1 + 1.9 = 12.9, cut to 12.
  // A point of 0 still gives 1, and from 28 on (32.7) the limit holds the level at 31, which fits
  // the five bits below CHREC_SCN_BIT.
  unsigned m = static_cast<unsigned>(static_cast<double>(point & 0x1F) * 1.1 + 1.9);
  return m > MODULATION_MAX ? MODULATION_MAX : m;
}

// Copies two digits and the terminator, which exactly fills a level field of CalibrationRow; 12
// becomes "0C".
void set_text(char* text, unsigned value) { std::memcpy(text, hex_byte_text(value), 3); }

// The type is taken from the image's type/range byte, not from maint_radio_type, so that byte has
// to be right before the build starts.
int is_system_radio() {
  return radio_model_as_built(image_radio_type(uint8_t(image_byte(IMAGE_TYPE_RANGE)))).system;
}

// The text is copied without its terminator and must not be longer than an entry; the rest of a
// shorter one stays zero.
void put_name(int entry, const char* text) {
  uint8_t* p = maint_image.bytes + IMAGE_NAME_TABLE + IMAGE_NAME_ENTRY_SIZE * entry;
  std::memset(p, 0, IMAGE_NAME_ENTRY_SIZE);
  std::memcpy(p, text, std::strlen(text));
}
}  // namespace

void calibration_fill_table() {
  // A range past the table is treated as 10, so the index stays within the eleven entries.
  int range = maint_freq_range < RANGE_COUNT ? maint_freq_range : RANGE_800;
  const CalibrationPoints& points = CALIBRATION_POINTS[range];
  calibration_rows = range == RANGE_800 ? 6 : 3;
  for (int row = 0; row < calibration_rows; row++) {
    CalibrationRow& r = calibration_table[row];
    // Point within a group of three: on range 10, row 4 gives k = 1, the middle talkaround channel
    // at 860.0 MHz.
    int k = row % 3;
    if (row < 3) {
      r.tx_mhz = points.tx[k];
      r.rx_mhz = points.rx[k];
      set_text(r.high_power, image_byte(IMAGE_TRACK_HIGH_POWER[k]));
      set_text(r.low_power, image_byte(IMAGE_TRACK_LOW_POWER[k]));
      set_text(r.modulation, modulation_level(image_byte(IMAGE_TRACK_MODULATION[k])));
    } else {
      // These rows transmit on the receive frequencies, far from the first three rows' transmit
      // points, and so take power and modulation from tracking points of their own.
      r.tx_mhz = TALKAROUND_MHZ[k];
      r.rx_mhz = TALKAROUND_MHZ[k];
      set_text(r.high_power, image_byte(IMAGE_TRACK_TA_HIGH_POWER[k]));
      set_text(r.low_power, image_byte(IMAGE_TRACK_TA_LOW_POWER[k]));
      set_text(r.modulation, modulation_level(image_byte(IMAGE_TRACK_TA_MODULATION[k])));
    }
    // Rows 3 to 5 share the squelch points of rows 0 to 2, because they receive on the same 851.0,
    // 860.0 and 870.0 MHz.
    set_text(r.squelch_open, image_byte(IMAGE_TRACK_SQUELCH[k]));
    std::memcpy(r.squelch_close, "05", 3);
  }
}

void build_calibration_channel(uint8_t* record, int channel) {
  const CalibrationRow& row = calibration_table[channel];
  int range = maint_freq_range;
  // Fields not set below must read as zero, whatever the record held before.
  std::memset(record, 0, IMAGE_RECORD_SIZE);
  // Name numbers start at 1; number 1 belongs to "  CHAN 1", which is stored in entry 3 of the
  // name table.
  record[CHREC_NAME_NUMBER.offset] = static_cast<uint8_t>(channel + 1);

  // The receive oscillator is 45.0 MHz above the receive frequency on the
  // VHF ranges and 45.0 below on all others, range 10 included; the
  // talkaround bit of byte 3 stays 0.
  double rx_oscillator = range <= 1 ? row.rx_mhz + RX_OFFSET_MHZ : row.rx_mhz - RX_OFFSET_MHZ;
  // The transmit divider comes from the channel frequency itself, the receive divider from the
  // shifted oscillator: 136.0 MHz on range 0 gives 181.0, and 851.0 on range 10 gives 806.0.
  chrec_put_tx_divider(record, divider_of_frequency(range, row.tx_mhz));
  chrec_put_rx_divider(record, divider_of_frequency(range, rx_oscillator));

  record[CHREC_SQUELCH_OPEN.offset] = static_cast<uint8_t>(hex_text_value(row.squelch_open));
  // The closing offset comes from this constant, not from the row's squelch_close text, so a
  // change of the offset has to be made in both places.
  record[CHREC_KEY.offset] = CHREC_KEY_AND_CLOSE;
  // The level shares its byte with a flag: level 12 is stored as 0x4C.
  record[CHREC_TX_MODULATION.offset] =
      static_cast<uint8_t>(CHREC_SCN_BIT | hex_text_value(row.modulation));
  record[CHREC_TX_LOW_POWER.offset] = static_cast<uint8_t>(hex_text_value(row.low_power));
  record[CHREC_TX_HIGH_POWER.offset] = static_cast<uint8_t>(hex_text_value(row.high_power));
  record[CHREC_NOT_TQ.offset] = static_cast<uint8_t>(CHREC_FLAGS + (range <= 1 ? 1 : 0));
  record[CHREC_TA.offset] = CHREC_TA_RA;
  record[CHREC_RA.offset] = CHREC_TA_RA;
  record[CHREC_CCT.offset] = CHREC_CCT_30;
  image_seal_record(record);
}

void build_calibration_personality() {
  uint8_t* b = maint_image.bytes;
  int system = is_system_radio();

  for (int i = 0; i < 15; i++) {
    // Replaces the top three bits and keeps the low five. For i = 8 the value 4 goes to byte 9,
    // where 0x05 would become 0x85.
    b[1 + i] = static_cast<uint8_t>((b[1 + i] & 0x1F) | (HEADER_HIGH_BITS[i] << 5));
  }
  build_key_map(maint_image, system ? 1 : 0, 0);
  std::memcpy(b + IMAGE_SETTINGS_NIBBLES, SETTINGS_BYTES, sizeof SETTINGS_BYTES);
  for (int i = 0; i < IMAGE_FIXED_NIBBLE_COUNT; i++) {
    b[IMAGE_FIXED_NIBBLES + i] = IMAGE_FIXED_NIBBLE_VALUES[i];
  }
  std::memcpy(b + IMAGE_FIXED_TAIL, IMAGE_FIXED_TAIL_BYTES, IMAGE_FIXED_TAIL_COUNT);
  // Comes after the header bits, key map, settings and fixed bytes, so that the seal is made over
  // their final values.
  image_seal_area(maint_image, IMAGE_AREA_HEADER);

  // One mode; its name number is 1 on a system radio and 0 on a scan radio,
  // although the name table holds "MODE 1" on both.
  unsigned mode_name = system ? 1 : 0;
  uint8_t* header = b + image_mode_header_offset(0);
  b[IMAGE_MODE_COUNT] = 1;
  bits_put(header, MODEHDR_NAME_NUMBER, mode_name);
  bits_put(header, MODEHDR_NAME_LOW, mode_name);
  bits_put(header, MODEHDR_MODE_NUMBER, 1);

  b[IMAGE_RX_HANG_DELAY] = RX_HANG_DELAY;
  b[IMAGE_RESUME_DELAY] = RESUME_DELAY;
  b[IMAGE_KOSTAR_START_DELAY] = KOSTAR_START_DELAY;
  uint8_t* word0 = b + IMAGE_KOSTAR_ID_FORM0;
  uint8_t* word1 = b + IMAGE_KOSTAR_ID_FORM1;
  std::memcpy(word0, KOSTAR_FORM0, 4);
  std::memcpy(word1, KOSTAR_FORM1, 4);
  // The check code is worked out from the word as just copied, then added to its last byte by OR,
  // which keeps the constant's bits. Copying the constant first also clears a code left by an
  // earlier build.
  word0[3] = static_cast<uint8_t>(word0[3] | build_ko_star_check_code(word0));
  word1[3] = static_cast<uint8_t>(word1[3] | build_ko_star_check_code(word1));

  uint8_t* entry = b + image_mode_entry_offset(0);
  // Zero if the table was never filled: the mode would then have no channels and the loop below
  // would write no records.
  entry[MODETAB_COUNT] = static_cast<uint8_t>(calibration_rows);
  // The address is stored high byte first: 2320 is 0x0910, so the bytes are 0x09 and 0x10.
  entry[MODETAB_FIRST] = static_cast<uint8_t>(CALIBRATION_FIRST_RECORD >> 8);
  entry[MODETAB_FIRST + 1] = static_cast<uint8_t>(CALIBRATION_FIRST_RECORD & 0xFF);
  entry[MODETAB_HOME] = 1;
  entry[MODETAB_PRIORITY1] = 0;
  entry[MODETAB_PRIORITY2] = 0;
  entry[MODETAB_FLAGS] = MODE_FLAGS;

  for (int k = 0; k < calibration_rows; k++) {
    // Records follow each other without gaps, 24 bytes apart: 2320, 2344, 2368, and on range 10 up
    // to 2440.
    build_calibration_channel(b + CALIBRATION_FIRST_RECORD + IMAGE_RECORD_SIZE * k, k);
  }

  std::memcpy(b + image_tone_record_offset(1, 0), TONE_RECORD_A, sizeof TONE_RECORD_A);
  std::memset(b + IMAGE_CUE_BYTES, CUE_BYTE, IMAGE_CUE_COUNT);
  image_seal_area(maint_image, IMAGE_AREA_OPTIONS);

  std::memcpy(b + IMAGE_DTMF_DIGIT_LENGTH, DTMF_TIMING, sizeof DTMF_TIMING);
  // Filled with the character '0', not with zero bytes.
  std::memset(b + IMAGE_SERIAL_NUMBER, '0', IMAGE_SERIAL_NUMBER_SIZE);
  b[IMAGE_NAME_MODE_ENTRIES] = 2;
  b[IMAGE_NAME_CHANNELS] = static_cast<uint8_t>(calibration_rows);
  put_name(0, "        ");
  put_name(1, "  MODE 1");
  put_name(2, "        ");
  char name[] = "  CHAN 1";
  for (int k = 0; k < calibration_rows; k++) {
    // Only the last character changes, which is enough for a single digit; six rows end at "  CHAN
    // 6".
    name[7] = static_cast<char>('1' + k);
    // Entries 0 to 2 hold the names written above, so channel names begin at entry 3.
    put_name(3 + k, name);
  }
  image_seal_area(maint_image, IMAGE_AREA_NAMES);
}
