// The radio's 6144-byte personality memory, byte for byte as the link
// transfers it: where every region lies, the bit fields of the header, the
// mode table and the channel records, the checksum rule, and the addressing
// of channel records. Image numbers of more than one byte are high byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/bits.h"

constexpr int IMAGE_SIZE = 6144;

struct RadioImage {
  uint8_t bytes[IMAGE_SIZE];
};
static_assert(sizeof(RadioImage) == IMAGE_SIZE, "RadioImage is 6144 bytes");

// ---- Region map (image offsets) --------------------------------------------
constexpr int IMAGE_TYPE_RANGE = 0;    // bits 7-4 type + 1, bits 3-0 range
constexpr int IMAGE_HEADER_FIRST = 1;  // option header 1..66
constexpr int IMAGE_HEADER_LAST = 66;
constexpr int IMAGE_HEADER_CHECKSUM = 67;  // covers 0..66
constexpr int IMAGE_MODE_COUNT = 68;
constexpr int IMAGE_MODE_HEADERS = 69;  // 8 entries of 9 bytes
constexpr int IMAGE_MODE_HEADER_SIZE = 9;
constexpr int IMAGE_MODES = 8;

constexpr int IMAGE_OPTIONS_FIRST = 2048;  // options block checksum covers 2048..2318
constexpr int IMAGE_SCAN_FLAGS = 2049;
constexpr int IMAGE_HOME_MODE = 2050;
constexpr int IMAGE_HOME_CHANNEL = 2051;
constexpr int IMAGE_EMERGENCY_MODE = 2052;
constexpr int IMAGE_EMERGENCY_CHANNEL = 2053;
constexpr int IMAGE_KOSTAR_ID_FORM0 = 2058;  // 4-byte KO Star ID word, form 0
constexpr int IMAGE_KOSTAR_ID_FORM1 = 2062;  // 4-byte KO Star ID word, form 1
constexpr int IMAGE_KOSTAR_WORD_SIZE = 4;
constexpr int IMAGE_KOSTAR_START_DELAY = 2074;  // units of 10 ms
constexpr int IMAGE_RX_HANG_DELAY = 2075;       // tenths of a second
constexpr int IMAGE_RESUME_DELAY = 2076;        // tenths of a second
constexpr int IMAGE_MODE_TABLE = 2091;          // 8 entries of 7 bytes
constexpr int IMAGE_MODE_ENTRY_SIZE = 7;
constexpr int IMAGE_GROUP1_TIMING = 2147;  // 8 timing bytes
constexpr int IMAGE_GROUP1_TONES = 2155;   // tone records A..D, 10 bytes each
constexpr int IMAGE_GROUP2_TIMING = 2195;
constexpr int IMAGE_GROUP2_TONES = 2203;
constexpr int IMAGE_TONE_TIMING_SIZE = 8;
constexpr int IMAGE_TONE_RECORD_SIZE = 10;
constexpr int IMAGE_TONES_PER_GROUP = 4;
constexpr int IMAGE_TONE_FINE = 2260;  // group 1 A..D, then group 2 A..D
constexpr int IMAGE_CUE_BYTES = 2309;  // 8 RXN cue bytes
constexpr int IMAGE_CUE_COUNT = 8;
constexpr int IMAGE_DATA_DELAY = 2317;  // 16 bits, units of 0.8333 ms
constexpr int IMAGE_OPTIONS_CHECKSUM = 2319;

constexpr int IMAGE_CHANNEL_AREA = 2320;      // 24-byte channel records
constexpr int IMAGE_CHANNEL_AREA_END = 4096;  // one past the last byte
constexpr int IMAGE_RECORD_SIZE = 24;
constexpr int IMAGE_RECORDS_MAX = 74;
static_assert(IMAGE_CHANNEL_AREA + IMAGE_RECORDS_MAX * IMAGE_RECORD_SIZE == IMAGE_CHANNEL_AREA_END,
              "74 records fill the channel area exactly");

constexpr int IMAGE_NAME_BLOCK = 4096;         // name block checksum covers 4096..6142
constexpr int IMAGE_NAME_MODE_ENTRIES = 4097;  // named modes + 1
constexpr int IMAGE_NAME_EXTRA = 4098;         // 0; a reader adds 8 x this to the channel names
constexpr int IMAGE_NAME_CHANNELS = 4099;      // named channels
constexpr int IMAGE_NAME_TABLE = 4100;         // 8-byte entries
constexpr int IMAGE_NAME_TABLE_END = 5633;     // one past the last byte
constexpr int IMAGE_NAME_ENTRY_SIZE = 8;
constexpr int IMAGE_DTMF_CONSTANTS = 5633;  // 16 constant bytes
constexpr int IMAGE_DTMF_CONSTANT_COUNT = 16;
constexpr int IMAGE_DTMF_DIGIT_LENGTH = 5649;  // 0-9 tone length, units of 12.5 ms
constexpr int IMAGE_DTMF_STAR_LENGTH = 5650;   // *,# tone length, units of 12.5 ms
constexpr int IMAGE_DTMF_PAUSE_DELAY = 5651;   // units of 50 ms
constexpr int IMAGE_DTMF_START_DELAY = 5652;   // units of 50 ms
constexpr int IMAGE_DTMF_INTERDIGIT = 5653;    // milliseconds
constexpr int IMAGE_PHONE_RECORDS = 5664;      // 10 records of 16 bytes
constexpr int IMAGE_PHONE_RECORD_SIZE = 16;
constexpr int IMAGE_PHONE_COUNT = 10;
constexpr int IMAGE_PHONE_CHARS_MAX = 30;
constexpr int IMAGE_PROGRAMMED_DATE = 6065;  // 6 characters
constexpr int IMAGE_PROGRAMMED_DATE_SIZE = 6;
constexpr int IMAGE_SERIAL_NUMBER = 6071;  // 12 characters, NUL-padded
constexpr int IMAGE_SERIAL_NUMBER_SIZE = 12;
constexpr int IMAGE_TRACKING = 6111;  // 32 bytes of tracking data
constexpr int IMAGE_TRACKING_SIZE = 32;
constexpr int IMAGE_NAME_CHECKSUM = 6143;

extern const uint8_t IMAGE_DTMF_CONSTANT_BYTES[IMAGE_DTMF_CONSTANT_COUNT];

// ---- Checked areas ----------------------------------------------------------
struct ImageArea {
  uint16_t first;     // first covered byte
  uint16_t count;     // number of covered bytes
  uint16_t checksum;  // offset of the checksum byte
};
constexpr ImageArea IMAGE_AREA_HEADER = {0, 67, 67};
constexpr ImageArea IMAGE_AREA_OPTIONS = {2048, 271, 2319};
constexpr ImageArea IMAGE_AREA_NAMES = {4096, 2047, 6143};
static_assert(IMAGE_AREA_OPTIONS.first + IMAGE_AREA_OPTIONS.count == IMAGE_OPTIONS_CHECKSUM, "");
static_assert(IMAGE_AREA_NAMES.first + IMAGE_AREA_NAMES.count == IMAGE_NAME_CHECKSUM, "");

// The checksum byte of `count` bytes: the two's complement of the low byte of
// their sum, so that the bytes plus the checksum add up to 0 modulo 256.
uint8_t image_checksum(const uint8_t* bytes, size_t count);

// Recomputes and stores the checksum byte of one checked area.
void image_seal_area(RadioImage& image, const ImageArea& area);

// Recomputes byte 23 of the channel record at `record` (24 bytes).
void image_seal_record(uint8_t* record);

// Which checked areas of an image fail their checksum: the header, the
// options block, the name block and the channel records the mode table
// lists (entries up to the first with no channels).
enum {
  IMAGE_FAILS_HEADER = 1,
  IMAGE_FAILS_OPTIONS = 2,
  IMAGE_FAILS_NAMES = 4,
  IMAGE_FAILS_RECORDS = 8,
};
struct ImageCheck {
  int fails;         // IMAGE_FAILS_* bits; 0 when every area adds up
  int records;       // listed records whose checksum fails
  int first_record;  // 1-based place of the first of them in the listing, 0 when none
};
ImageCheck image_check(const RadioImage& image);
// The areas image_check checks, as ImageArea: the header, the options and
// name blocks, then each listed channel record (its first 23 bytes and its
// checksum byte); a record outside the channel area ends its mode's list.
std::vector<ImageArea> image_areas(const RadioImage& image);
// Seals what image_check checks: the three areas and every listed record
// (the records first, as the name block does not cover them).
void image_seal_all(RadioImage& image);
// "header, options block, name block, 2 channel records (the first: 5)";
// "" when nothing fails.
void image_check_text(const ImageCheck& check, char* out, size_t size);

// ---- Bit fields (offsets from the start of the image, or of the record
// for channel record fields) ------------------------------------------------
// Type/range byte.
constexpr BitField IMAGE_TYPE_NIBBLE = {0, 4, 4};   // radio type + 1
constexpr BitField IMAGE_RANGE_NIBBLE = {0, 0, 4};  // frequency range 0..10
// Radio type (a model's code, data/radio_model.h) and range 0..15 as the
// type/range byte.
uint8_t image_type_range_byte(int radio_type, int range);
// Radio type (high nibble - 1; -1 when the nibble is 0) and range of a byte.
int image_radio_type(uint8_t type_range);
int image_frequency_range(uint8_t type_range);

// Option header: bits 4-0 of bytes 1..32 are the key map.
constexpr int IMAGE_KEYMAP_FIRST = 1;
constexpr int IMAGE_KEYMAP_LAST = 32;
constexpr BitField image_keymap_field(int byte) { return BitField{uint16_t(byte), 0, 5}; }
// Six-bit values split high three bits first over bits 7-5 of two bytes.
constexpr int IMAGE_POWERUP_MODE = 4;               // bytes 4, 5
constexpr int IMAGE_POWERUP_CHANNEL = 6;            // bytes 6, 7
constexpr int IMAGE_MIN_VOLUME = 10;                // bytes 10, 11
constexpr BitField IMAGE_CONSTANT_010 = {8, 5, 3};  // written 010
constexpr BitField IMAGE_CONSTANT_100 = {9, 5, 3};  // written 100
constexpr BitField IMAGE_KEYPAD_ENABLED = {12, 7, 1};
constexpr BitField IMAGE_TOP_BUTTON_DISABLED = {12, 6, 1};
constexpr BitField IMAGE_POWERUP_PROGRAMMED = {12, 5, 1};
constexpr BitField IMAGE_DTMF_AUDIBLE = {13, 5, 1};
constexpr BitField IMAGE_POWERUP_BEEP_OFF = {14, 7, 1};
constexpr BitField IMAGE_TX_BUSY_DISABLED = {14, 5, 1};
constexpr BitField IMAGE_LOCK_EMERGENCY = {15, 7, 1};
constexpr BitField IMAGE_EMERGENCY_HOME_KEY = {15, 6, 1};
constexpr BitField IMAGE_EMERGENCY_KEY = {15, 5, 1};
constexpr int IMAGE_SETTINGS_NIBBLES = 33;  // bytes 33..36: bits 7-4 settings nibbles
constexpr int IMAGE_FIXED_NIBBLES = 37;     // bytes 37..48: bits 3-0 fixed values
constexpr int IMAGE_FIXED_NIBBLE_COUNT = 12;
constexpr int IMAGE_FIXED_TAIL = 59;  // bytes 59..66: whole fixed bytes
constexpr int IMAGE_FIXED_TAIL_COUNT = 8;
extern const uint8_t
    IMAGE_FIXED_NIBBLE_VALUES[IMAGE_FIXED_NIBBLE_COUNT];              // F F 6 2 3 4 5 1 F F F F
extern const uint8_t IMAGE_FIXED_TAIL_BYTES[IMAGE_FIXED_TAIL_COUNT];  // 40 29 00 21 80 10 00 00

// A six-bit value from bits 7-5 of image bytes `first` and `first` + 1.
inline unsigned image_get_split6(const RadioImage& image, int first) {
  return ((unsigned(image.bytes[first]) >> 5) << 3) | (unsigned(image.bytes[first + 1]) >> 5);
}
// Stores the low six bits of `value` into bits 7-5 of the two bytes; bits
// 4-0 (the key map) are kept.
inline void image_put_split6(RadioImage& image, int first, unsigned value) {
  bits_put(image.bytes, BitField{uint16_t(first), 5, 3}, (value >> 3) & 7u);
  bits_put(image.bytes, BitField{uint16_t(first + 1), 5, 3}, value & 7u);
}

// Mode header entry j (0-based) at IMAGE_MODE_HEADERS + 9 j.
constexpr int image_mode_header_offset(int j) {
  return IMAGE_MODE_HEADERS + IMAGE_MODE_HEADER_SIZE * j;
}
constexpr BitField MODEHDR_NAME8 = {5, 5, 3};        // 001 when the name number is 8
constexpr BitField MODEHDR_NAME_LOW = {6, 5, 3};     // name number when 1..7
constexpr BitField MODEHDR_MODE_NUMBER = {6, 0, 5};  // j + 1
constexpr BitField MODEHDR_NAME_NUMBER = {7, 0, 6};  // 0 = no name

// Scan flags (image byte 2049).
constexpr BitField IMAGE_SCAN_RESUME_AFTER_TX = {IMAGE_SCAN_FLAGS, 6, 1};
constexpr BitField IMAGE_SCAN_FIXED_LIST = {IMAGE_SCAN_FLAGS, 5, 1};
constexpr BitField IMAGE_SCAN_WITH_GUARD = {IMAGE_SCAN_FLAGS, 4, 1};
constexpr BitField IMAGE_SCAN_P1_SELECTED = {IMAGE_SCAN_FLAGS, 3, 1};
constexpr BitField IMAGE_SCAN_P1_FIXED = {IMAGE_SCAN_FLAGS, 2, 1};
constexpr BitField IMAGE_SCAN_FURTHER = {IMAGE_SCAN_FLAGS, 1, 1};
constexpr BitField IMAGE_SCAN_ENABLED = {IMAGE_SCAN_FLAGS, 0, 1};

// Mode table entry i (0-based): fields relative to the entry.
constexpr int image_mode_entry_offset(int i) {
  return IMAGE_MODE_TABLE + IMAGE_MODE_ENTRY_SIZE * i;
}
constexpr int MODETAB_COUNT = 0;  // channels of the mode; 0 ends the table
constexpr int MODETAB_FIRST = 1;  // 2 bytes, high first: offset of the first record
constexpr int MODETAB_HOME = 3;
constexpr int MODETAB_PRIORITY1 = 4;
constexpr int MODETAB_PRIORITY2 = 5;
constexpr int MODETAB_FLAGS = 6;
constexpr BitField MODETAB_INDIVIDUAL = {6, 0, 1};
constexpr BitField MODETAB_GROUP_DECODE = {6, 1, 1};
constexpr BitField MODETAB_SUPER_DECODE = {6, 2, 1};
constexpr BitField MODETAB_QUICK_CALL = {6, 3, 1};
constexpr BitField MODETAB_TYPE99_FORMAT = {6, 4, 1};
constexpr BitField MODETAB_GROUP2 = {6, 5, 1};
constexpr BitField MODETAB_TYPE99_GUARD = {6, 6, 1};
constexpr BitField MODETAB_DTMF = {6, 7, 1};

// ---- Numbers ----------------------------------------------------------------
// A 16-bit number at `offset`, high byte first.
inline unsigned image_get_word(const RadioImage& image, int offset) {
  return (unsigned(image.bytes[offset]) << 8) | image.bytes[offset + 1];
}
inline void image_put_word(RadioImage& image, int offset, unsigned value) {
  image.bytes[offset] = uint8_t((value >> 8) & 0xFFu);
  image.bytes[offset + 1] = uint8_t(value & 0xFFu);
}

// ---- Channel record addressing ----------------------------------------------
// Channel count of mode table entry i (0..7); 0 for i outside 0..7.
int image_mode_channels(const RadioImage& image, int i);
// Image offset of the first record of mode table entry i, as the radio holds it.
int image_mode_first_record(const RadioImage& image, int i);
// Offset of record j (0-based) of mode table entry i: first record + 24 j.
// -1 when the whole record does not lie inside the channel area (a damaged
// mode table never leads outside the image).
int image_record_offset(const RadioImage& image, int i, int j);

// ---- Channel record (24 bytes) ------------------------------------------------
constexpr int CHREC_RX_GUARD = 5;  // bytes 5, 6, 7
constexpr int CHREC_TX_GUARD = 8;  // bytes 8, 9, 10
constexpr int CHREC_CHECKSUM = 23;
constexpr BitField CHREC_OS = {0, 0, 1};
constexpr BitField CHREC_TX_REFERENCE = {2, 4, 2};
constexpr BitField CHREC_RX_REFERENCE = {2, 0, 2};
constexpr BitField CHREC_TALKAROUND = {3, 0, 1};
constexpr BitField CHREC_SQUELCH_OPEN = {11, 0, 8};
constexpr BitField CHREC_KEY = {12, 4, 3};
constexpr BitField CHREC_SQUELCH_CLOSE = {12, 0, 4};
constexpr BitField CHREC_TX_LOW_TONE = {13, 7, 1};  // transmit tone at or below 105.0 Hz
constexpr BitField CHREC_SCN = {13, 6, 1};
constexpr BitField CHREC_TX_MODULATION = {13, 0, 5};
constexpr BitField CHREC_TX_LOW_POWER = {14, 0, 8};
constexpr BitField CHREC_TX_HIGH_POWER = {15, 0, 8};
constexpr BitField CHREC_NOT_TQ = {16, 7, 1};
constexpr BitField CHREC_HI = {16, 6, 1};
constexpr BitField CHREC_NOT_LIT = {16, 5, 1};
constexpr BitField CHREC_T99 = {16, 4, 1};
constexpr BitField CHREC_NOT_TNE = {16, 3, 1};
constexpr BitField CHREC_KOSTAR = {16, 2, 1};
constexpr BitField CHREC_ALWAYS_ONE = {16, 1, 1};
constexpr BitField CHREC_VHF_LOW = {16, 0, 1};  // 1 in frequency ranges 0 and 1
constexpr BitField CHREC_TA = {17, 0, 8};
constexpr BitField CHREC_RA = {18, 0, 8};
constexpr BitField CHREC_NAME_NUMBER = {19, 0, 7};
constexpr BitField CHREC_CCT = {20, 0, 6};  // "Cct" / 5
constexpr BitField CHREC_RX_TONE_TENTHS = {21, 0, 7};
constexpr BitField CHREC_TX_TONE_TENTHS = {22, 0, 7};

// A synthesizer divider: reference index 0..3 and 17-bit N.
struct Divider {
  int reference;
  uint32_t n;
};

// Receive divider: N bits 6-0 in byte 0 bits 7-1, 14-7 in byte 1, 16-15 in
// byte 2 bits 3-2; index in byte 2 bits 1-0.
inline Divider chrec_rx_divider(const uint8_t* record) {
  uint32_t n = (uint32_t((record[2] >> 2) & 3u) << 15) | (uint32_t(record[1]) << 7) |
               (uint32_t(record[0]) >> 1);
  return Divider{record[2] & 3, n};
}
// Stores the divider; the "Os" flag and the transmit bits are kept.
inline void chrec_put_rx_divider(uint8_t* record, Divider divider) {
  uint32_t n = divider.n;
  record[0] = uint8_t(((n & 0x7Fu) << 1) | (record[0] & 1u));
  record[1] = uint8_t((n >> 7) & 0xFFu);
  record[2] =
      uint8_t((record[2] & 0xF0u) | (((n >> 15) & 3u) << 2) | (unsigned(divider.reference) & 3u));
}
// Transmit divider: N bits 6-0 in byte 3 bits 7-1, 14-7 in byte 4, 16-15 in
// byte 2 bits 7-6; index in byte 2 bits 5-4.
inline Divider chrec_tx_divider(const uint8_t* record) {
  uint32_t n = (uint32_t((record[2] >> 6) & 3u) << 15) | (uint32_t(record[4]) << 7) |
               (uint32_t(record[3]) >> 1);
  return Divider{(record[2] >> 4) & 3, n};
}
// Stores the divider; the talkaround flag and the receive bits are kept.
inline void chrec_put_tx_divider(uint8_t* record, Divider divider) {
  uint32_t n = divider.n;
  record[3] = uint8_t(((n & 0x7Fu) << 1) | (record[3] & 1u));
  record[4] = uint8_t((n >> 7) & 0xFFu);
  record[2] = uint8_t((record[2] & 0x0Fu) | (((n >> 15) & 3u) << 6) |
                      ((unsigned(divider.reference) & 3u) << 4));
}

// A 24-bit guard word of bytes `first`..`first`+2, high byte first.
inline uint32_t chrec_guard_word(const uint8_t* record, int first) {
  return (uint32_t(record[first]) << 16) | (uint32_t(record[first + 1]) << 8) | record[first + 2];
}
inline void chrec_put_guard_word(uint8_t* record, int first, uint32_t word) {
  record[first] = uint8_t((word >> 16) & 0xFFu);
  record[first + 1] = uint8_t((word >> 8) & 0xFFu);
  record[first + 2] = uint8_t(word & 0xFFu);
}

// ---- KO Star ID word ----------------------------------------------------------
// The 14-bit ID as read from a form-0 word: (byte 2 bits 7-5) x 2048 +
// (byte 0 bits 2-0) x 256 + byte 1.
unsigned image_kostar_id(const uint8_t* word);
// Writes the 4-byte word of `id` (low 14 bits) in form 0 or 1; the check
// code (byte 3 bits 5-0) is left 0 for the caller to add.
void image_put_kostar_word(uint8_t* word, unsigned id, int form);

// ---- Type 99 tone records -------------------------------------------------------
// Image offset of tone record k (0..3 for A..D) of group 1 or 2, and of its
// fine value.
constexpr int image_tone_record_offset(int group, int k) {
  return (group == 2 ? IMAGE_GROUP2_TONES : IMAGE_GROUP1_TONES) + IMAGE_TONE_RECORD_SIZE * k;
}
constexpr int image_tone_fine_offset(int group, int k) {
  return IMAGE_TONE_FINE + (group == 2 ? IMAGE_TONES_PER_GROUP : 0) + k;
}
// Bytes 2..7 and 9 of every tone record: 02 2C 00 64 01 96 and 32.
// Bytes 0, 1 and 8 are 0 in this template.
extern const uint8_t IMAGE_TONE_RECORD_FIXED[IMAGE_TONE_RECORD_SIZE];

// ---- Tracking data ----------------------------------------------------------------
// Level points (low, middle, high) of each level; the talkaround points are
// those of 800 MHz radios transmitting above 825 MHz.
extern const int16_t IMAGE_TRACK_HIGH_POWER[3];     // 6117, 6119, 6121
extern const int16_t IMAGE_TRACK_LOW_POWER[3];      // 6127, 6128, 6129
extern const int16_t IMAGE_TRACK_MODULATION[3];     // 6122, 6124, 6126 (bits 4-0)
extern const int16_t IMAGE_TRACK_SQUELCH[3];        // 6112, 6114, 6116
extern const int16_t IMAGE_TRACK_TA_HIGH_POWER[3];  // 6133, 6135, 6137
extern const int16_t IMAGE_TRACK_TA_LOW_POWER[3];   // 6130, 6131, 6132
extern const int16_t IMAGE_TRACK_TA_MODULATION[3];  // 6138, 6140, 6142
constexpr int IMAGE_TRACK_LAST = 6129;              // last byte written on radios below 800 MHz
constexpr int IMAGE_TRACK_TA_LAST = 6142;           // last byte written on 800 MHz radios
constexpr int IMAGE_TRACK_FIRST = 6112;             // first byte the tracking data screen writes

// 1 when at least one of 6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128,
// 6129 is non-zero.
int image_has_tracking(const RadioImage& image);
