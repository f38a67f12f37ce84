// The 14060-byte personality file: eight mode blocks of 64 channel records,
// then the option areas. Words are 16-bit little-endian whatever the host;
// every access goes through the byte accessors below, so the record has no
// padding and no alignment of its own. Texts are NUL-terminated inside their
// fixed field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/bits.h"
#include "data/radio_model.h"

constexpr int PERS_SIZE = 14060;
constexpr int PERS_MODES = 8;
constexpr int PERS_CHANNELS = 64;
constexpr int PERS_CHANNEL_SIZE = 22;
constexpr int PERS_MODE_SIZE = 1418;
constexpr int PERS_MODE_NAME = 1408;  // offset of the mode name in a mode block
constexpr int PERS_MODE_NAME_SIZE = 10;
constexpr int PERS_MODE_NAME_MAX = 8;

struct PersonalityChannel {
  uint8_t bytes[PERS_CHANNEL_SIZE];
};

struct ModeBlock {
  PersonalityChannel channels[PERS_CHANNELS];
  uint8_t name[PERS_MODE_NAME_SIZE];  // up to 8 characters
};

constexpr int PERS_OPTIONS = PERS_MODES * PERS_MODE_SIZE;  // 11344

struct PersonalityFile {
  ModeBlock modes[PERS_MODES];
  uint8_t options[PERS_SIZE - PERS_OPTIONS];  // file offsets 11344..14059
};

static_assert(sizeof(PersonalityChannel) == PERS_CHANNEL_SIZE, "channel record is 22 bytes");
static_assert(sizeof(ModeBlock) == PERS_MODE_SIZE, "mode block is 1418 bytes");
static_assert(PERS_CHANNELS * PERS_CHANNEL_SIZE == PERS_MODE_NAME, "mode name follows channel 64");
static_assert(sizeof(PersonalityFile) == PERS_SIZE, "personality file is 14060 bytes");

// ---- Channel record (offsets in the 22-byte record) -----------------------
constexpr int PCH_TX_CODE = 0;   // word: transmit frequency code, 0 = none
constexpr int PCH_RX_CODE = 2;   // word: receive frequency code, 0 ends the mode
constexpr int PCH_TX_GUARD = 4;  // word: bits 0-11 value, 12 Tne, 13 Hi, 14 Ko*, 15 Scn
constexpr int PCH_RX_GUARD = 6;  // word: bits 0-11 value, 12 Lit, 13 Os, 14 T99
constexpr int PCH_KINDS = 8;     // byte: bits 0-1 tx kind, 2-3 rx kind, 4 Tq
constexpr int PCH_CCT = 10;      // word: 0..315 in steps of 5
constexpr int PCH_KEY = 12;      // byte: 0..7
constexpr int PCH_TA = 13;       // byte
constexpr int PCH_RA = 14;       // byte
constexpr int PCH_NAME = 15;     // char[7]: up to 6 characters
constexpr int PCH_NAME_SIZE = 7;
constexpr int PCH_NAME_MAX = 6;
constexpr int PCH_GUARD_VALUE_MASK = 0x0FFF;

// Flags of the record as bits of its bytes (the guard words are little-endian,
// so word bit 12 is bit 4 of the word's second byte).
constexpr BitField PCH_TNE = {5, 4, 1};
constexpr BitField PCH_HI = {5, 5, 1};
constexpr BitField PCH_KOSTAR = {5, 6, 1};
constexpr BitField PCH_SCN = {5, 7, 1};
constexpr BitField PCH_LIT = {7, 4, 1};
constexpr BitField PCH_OS = {7, 5, 1};
constexpr BitField PCH_T99 = {7, 6, 1};
constexpr BitField PCH_TX_KIND = {8, 0, 2};
constexpr BitField PCH_RX_KIND = {8, 2, 2};
constexpr BitField PCH_TQ = {8, 4, 1};

// Channel guard kinds.
constexpr int GUARD_NONE = 0;
constexpr int GUARD_DIGITAL = 1;    // value = the octal digits read as decimal (023 -> 23)
constexpr int GUARD_TONE = 2;       // value = tenths of a hertz
constexpr int GUARD_DIGITAL_I = 3;  // digital, shown with the letter I

// Little-endian words of the record's bytes, whatever the host.
inline unsigned pers_word_at(const uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }
inline void pers_put_word_at(uint8_t* p, unsigned value) {
  p[0] = uint8_t(value & 0xFFu);
  p[1] = uint8_t((value >> 8) & 0xFFu);
}

inline unsigned channel_tx_code(const PersonalityChannel& ch) {
  return pers_word_at(ch.bytes + PCH_TX_CODE);
}
inline unsigned channel_rx_code(const PersonalityChannel& ch) {
  return pers_word_at(ch.bytes + PCH_RX_CODE);
}
// Stores the low 16 bits of the value.
inline void channel_set_tx_code(PersonalityChannel& ch, unsigned code) {
  pers_put_word_at(ch.bytes + PCH_TX_CODE, code);
}
// Stores the low 16 bits of the value.
inline void channel_set_rx_code(PersonalityChannel& ch, unsigned code) {
  pers_put_word_at(ch.bytes + PCH_RX_CODE, code);
}
// Guard value (bits 0-11 of the guard word).
inline unsigned channel_tx_guard_value(const PersonalityChannel& ch) {
  return pers_word_at(ch.bytes + PCH_TX_GUARD) & PCH_GUARD_VALUE_MASK;
}
inline unsigned channel_rx_guard_value(const PersonalityChannel& ch) {
  return pers_word_at(ch.bytes + PCH_RX_GUARD) & PCH_GUARD_VALUE_MASK;
}
// Stores the low 12 bits of `value`; the flag bits 12-15 are kept.
inline void channel_set_tx_guard_value(PersonalityChannel& ch, unsigned value) {
  unsigned word = pers_word_at(ch.bytes + PCH_TX_GUARD);
  pers_put_word_at(ch.bytes + PCH_TX_GUARD,
                   (word & ~unsigned(PCH_GUARD_VALUE_MASK)) | (value & PCH_GUARD_VALUE_MASK));
}
inline void channel_set_rx_guard_value(PersonalityChannel& ch, unsigned value) {
  unsigned word = pers_word_at(ch.bytes + PCH_RX_GUARD);
  pers_put_word_at(ch.bytes + PCH_RX_GUARD,
                   (word & ~unsigned(PCH_GUARD_VALUE_MASK)) | (value & PCH_GUARD_VALUE_MASK));
}
inline int channel_tx_guard_kind(const PersonalityChannel& ch) {
  return int(bits_get(ch.bytes, PCH_TX_KIND));
}
inline int channel_rx_guard_kind(const PersonalityChannel& ch) {
  return int(bits_get(ch.bytes, PCH_RX_KIND));
}
// Stores the low 2 bits of the kind.
inline void channel_set_tx_guard_kind(PersonalityChannel& ch, int kind) {
  bits_put(ch.bytes, PCH_TX_KIND, unsigned(kind));
}
// Stores the low 2 bits of the kind.
inline void channel_set_rx_guard_kind(PersonalityChannel& ch, int kind) {
  bits_put(ch.bytes, PCH_RX_KIND, unsigned(kind));
}
// One flag or small field of the record (PCH_TNE ... PCH_TQ).
inline unsigned channel_bits(const PersonalityChannel& ch, const BitField& field) {
  return bits_get(ch.bytes, field);
}
inline void channel_set_bits(PersonalityChannel& ch, const BitField& field, unsigned value) {
  bits_put(ch.bytes, field, value);
}
inline unsigned channel_cct(const PersonalityChannel& ch) {
  return pers_word_at(ch.bytes + PCH_CCT);
}
// Stores the low 16 bits of the value.
inline void channel_set_cct(PersonalityChannel& ch, unsigned value) {
  pers_put_word_at(ch.bytes + PCH_CCT, value);
}
inline unsigned channel_key(const PersonalityChannel& ch) { return ch.bytes[PCH_KEY]; }
// Stores the low 8 bits of the value.
inline void channel_set_key(PersonalityChannel& ch, unsigned value) {
  ch.bytes[PCH_KEY] = uint8_t(value & 0xFFu);
}
inline unsigned channel_ta(const PersonalityChannel& ch) { return ch.bytes[PCH_TA]; }
inline void channel_set_ta(PersonalityChannel& ch, unsigned value) {
  ch.bytes[PCH_TA] = uint8_t(value & 0xFFu);
}
inline unsigned channel_ra(const PersonalityChannel& ch) { return ch.bytes[PCH_RA]; }
inline void channel_set_ra(PersonalityChannel& ch, unsigned value) {
  ch.bytes[PCH_RA] = uint8_t(value & 0xFFu);
}
// The name, at most 6 characters, into `out` (at least PCH_NAME_SIZE bytes,
// always NUL-terminated). Returns its length.
int channel_name(const PersonalityChannel& ch, char* out);
// Stores up to `max` characters of `text` into a field of `size` bytes and
// zeroes the rest of it.
inline void pers_put_text(uint8_t* field, int size, int max, const char* text) {
  int n = 0;
  for (; n < max && text[n] != 0; ++n) field[n] = uint8_t(text[n]);
  for (int k = n; k < size; ++k) field[k] = 0;
}
// Stores up to 6 characters of `name`; the rest of the field is zeroed.
inline void channel_set_name(PersonalityChannel& ch, const char* name) {
  pers_put_text(ch.bytes + PCH_NAME, PCH_NAME_SIZE, PCH_NAME_MAX, name);
}

// ---- File-wide fields (file offsets) ---------------------------------------
// DTMF options
constexpr int PF_DTMF_FLAGS = 11344;         // bit 0 enabled, bit 1 audible tones
constexpr int PF_DTMF_MODES = 11345;         // per-mode bits
constexpr int PF_DTMF_DIGIT_LENGTH = 11346;  // word, half-milliseconds
constexpr int PF_DTMF_PAUSE_DELAY = 11348;   // word, milliseconds
constexpr int PF_DTMF_STAR_LENGTH = 11350;   // word, half-milliseconds
constexpr int PF_DTMF_START_DELAY = 11352;   // word, milliseconds
constexpr int PF_DTMF_INTERDIGIT = 11354;    // word, milliseconds
constexpr int PF_PHONES = 11356;             // 10 x char[31]
constexpr int PF_PHONE_SIZE = 31;
constexpr int PF_PHONE_MAX = 30;
constexpr int PF_PHONE_COUNT = 10;
// Scan options
constexpr int PF_SCAN_FLAGS = 11666;
constexpr int PF_RX_HANG_DELAY = 11668;  // word, tenths of a second
constexpr int PF_RESUME_DELAY = 11670;   // word, tenths of a second
constexpr int PF_PRIORITY1 = 11672;      // 8 bytes, per mode
constexpr int PF_PRIORITY2 = 11680;      // 8 bytes, per mode
// KO Star options
constexpr int PF_KOSTAR_FLAGS = 11688;
constexpr int PF_EMERGENCY_CHANNEL = 11689;
constexpr int PF_EMERGENCY_MODE = 11690;
constexpr int PF_KOSTAR_ID = 11692;     // word, 0..16383
constexpr int PF_KOSTAR_DELAY = 11696;  // word, milliseconds (multiple of 10)
// Type 99 tones and mode option bits
constexpr int PF_GROUP1_TONES = 11698;  // 4 words A..D, tenths of a hertz
constexpr int PF_GROUP2_TONES = 11706;  // 4 words A..D, tenths of a hertz
constexpr int PF_MODE_GROUP = 11714;    // per-mode bits "Group": tone group 2
constexpr int PF_MODE_QUIK = 11715;     // "Quik"
constexpr int PF_MODE_KOFMT = 11716;    // "KO Fmt"; clear = Type 99 format
constexpr int PF_MODE_WCG = 11717;      // "w/CG"
constexpr int PF_MODE_SUPER = 11718;    // "Super"
constexpr int PF_MODE_GRPDEC = 11719;   // "Grp dec"
constexpr int PF_MODE_INDV = 11720;     // "Indv"
// Radio options and identity
constexpr int PF_SERIAL = 11722;  // char[13], up to 12 characters
constexpr int PF_MIN_VOLUME = 11735;
constexpr int PF_CHANNEL_COUNT = 11736;
constexpr int PF_POWERUP_MODE = 11737;
constexpr int PF_POWERUP_CHANNEL = 11738;
constexpr int PF_HOME_MODE = 11739;
constexpr int PF_HOME_CHANNELS = 11740;  // 8 bytes; element 0 radio-wide
constexpr int PF_RADIO_FLAGS = 11748;
constexpr int PF_RANGE = 11749;            // 0..10
constexpr int PF_RADIO_TYPE = 11750;       // the model's code (data/radio_model.h)
constexpr int PF_PROGRAMMED_DATE = 11751;  // char[11]
constexpr int PF_REVISION = 11762;         // char[4]
constexpr int PF_RADIO_TEXT = 11766;       // 7 x char[35]
constexpr int PF_RADIO_TEXT_SIZE = 35;
constexpr int PF_RADIO_TEXT_MAX = 34;
constexpr int PF_RADIO_TEXT_LINES = 7;
// TQ options
constexpr int PF_CUE_BYTES = 12011;  // 8 raw bytes
constexpr int PF_CUE_COUNT = 8;
constexpr int PF_DATA_DELAY = 12020;  // word, milliseconds (printed signed)
constexpr int PF_RESERVED = 12022;    // 2038 reserved bytes to the end
static_assert(PF_RESERVED + 2038 == PERS_SIZE, "reserved tail ends the file");

// Flags of the option bytes.
constexpr BitField PF_DTMF_ENABLED = {PF_DTMF_FLAGS, 0, 1};
constexpr BitField PF_DTMF_AUDIBLE = {PF_DTMF_FLAGS, 1, 1};
constexpr BitField PF_SCAN_ENABLED = {PF_SCAN_FLAGS, 0, 1};
constexpr BitField PF_SCAN_WITH_GUARD = {PF_SCAN_FLAGS, 1, 1};
constexpr BitField PF_SCAN_RESUME_AFTER_TX = {PF_SCAN_FLAGS, 2, 1};
constexpr BitField PF_SCAN_FIXED_LIST = {PF_SCAN_FLAGS, 3, 1};
constexpr BitField PF_SCAN_FURTHER = {PF_SCAN_FLAGS, 4, 1};      // kept, not written back
constexpr BitField PF_SCAN_P1_FIXED = {PF_SCAN_FLAGS, 5, 1};     // 0 = by keypad
constexpr BitField PF_SCAN_P1_SELECTED = {PF_SCAN_FLAGS, 6, 1};  // 0 = programmed
constexpr BitField PF_KOSTAR_ENABLED = {PF_KOSTAR_FLAGS, 0, 1};
constexpr BitField PF_EMERGENCY_KEY = {PF_KOSTAR_FLAGS, 1, 1};
constexpr BitField PF_LOCK_EMERGENCY = {PF_KOSTAR_FLAGS, 2, 1};
constexpr BitField PF_EMERGENCY_PROGRAMMED = {PF_KOSTAR_FLAGS, 3, 1};  // 0 = selected
constexpr BitField PF_EMERGENCY_HOME_KEY = {PF_KOSTAR_FLAGS, 4, 1};
constexpr BitField PF_HOME_RADIO_WIDE = {PF_RADIO_FLAGS, 0, 1};  // 0 = one per mode
constexpr BitField PF_LAST_RECORD_BIT1 = {PF_RADIO_FLAGS, 1,
                                          1};  // byte 16 bit 1 of the last record read
constexpr BitField PF_LAST_RECORD_BIT0 = {PF_RADIO_FLAGS, 2,
                                          1};  // byte 16 bit 0 of the last record read
constexpr BitField PF_POWERUP_KEYPAD = {PF_RADIO_FLAGS, 3, 1};
constexpr BitField PF_POWERUP_BEEP = {PF_RADIO_FLAGS, 4, 1};
constexpr BitField PF_TX_BUSY_DISABLED = {PF_RADIO_FLAGS, 5, 1};
constexpr BitField PF_POWERUP_PROGRAMMED = {PF_RADIO_FLAGS, 6, 1};  // 0 = selected
constexpr BitField PF_TOP_BUTTON_DISABLED = {PF_RADIO_FLAGS, 7, 1};

// A text field: where it lies, how many bytes it has and how many characters
// it holds at most.
struct PfText {
  uint16_t offset;
  uint8_t size;
  uint8_t max;
};
constexpr PfText PF_SERIAL_TEXT = {PF_SERIAL, 13, 12};
constexpr PfText PF_PROGRAMMED_DATE_TEXT = {PF_PROGRAMMED_DATE, 11, 10};
constexpr PfText PF_REVISION_TEXT = {PF_REVISION, 4, 3};
constexpr PfText pf_phone_text(int n) {  // n = 1..10
  return PfText{uint16_t(PF_PHONES + PF_PHONE_SIZE * (n - 1)), PF_PHONE_SIZE, PF_PHONE_MAX};
}
constexpr PfText pf_radio_text_line(int line) {  // line = 1..7
  return PfText{uint16_t(PF_RADIO_TEXT + PF_RADIO_TEXT_SIZE * (line - 1)), PF_RADIO_TEXT_SIZE,
                PF_RADIO_TEXT_MAX};
}
constexpr PfText pf_mode_name_text(int mode) {  // mode = 1..8
  return PfText{uint16_t(PERS_MODE_SIZE * (mode - 1) + PERS_MODE_NAME), PERS_MODE_NAME_SIZE,
                PERS_MODE_NAME_MAX};
}

// ---- Accessors ------------------------------------------------------------
// The record as its 14060 bytes.
inline const uint8_t* personality_bytes(const PersonalityFile& pf) {
  return reinterpret_cast<const uint8_t*>(&pf);
}
inline uint8_t* personality_bytes(PersonalityFile& pf) { return reinterpret_cast<uint8_t*>(&pf); }

void personality_clear(PersonalityFile& pf);

inline unsigned personality_byte(const PersonalityFile& pf, int offset) {
  return personality_bytes(pf)[offset];
}
// Stores the low 8 bits of the value.
inline void personality_set_byte(PersonalityFile& pf, int offset, unsigned value) {
  personality_bytes(pf)[offset] = uint8_t(value & 0xFFu);
}
// A little-endian word at `offset`.
inline unsigned personality_word(const PersonalityFile& pf, int offset) {
  return pers_word_at(personality_bytes(pf) + offset);
}
// Stores the low 16 bits of the value.
inline void personality_set_word(PersonalityFile& pf, int offset, unsigned value) {
  pers_put_word_at(personality_bytes(pf) + offset, value);
}
inline unsigned personality_bits(const PersonalityFile& pf, const BitField& field) {
  return bits_get(personality_bytes(pf), field);
}
inline void personality_set_bits(PersonalityFile& pf, const BitField& field, unsigned value) {
  bits_put(personality_bytes(pf), field, value);
}
// Bit mode-1 of the per-mode bits byte at `offset`; mode = 1..8 (0 outside).
inline int personality_mode_bit(const PersonalityFile& pf, int offset, int mode) {
  if (mode < 1 || mode > PERS_MODES) return 0;
  return (personality_bytes(pf)[offset] >> (mode - 1)) & 1;
}
inline void personality_set_mode_bit(PersonalityFile& pf, int offset, int mode, int set) {
  if (mode < 1 || mode > PERS_MODES) return;
  bits_put(personality_bytes(pf), BitField{uint16_t(offset), uint8_t(mode - 1), 1}, set ? 1u : 0u);
}
// Type 99 tone k (0..3 for A..D) of group 1 or 2, tenths of a hertz.
inline unsigned personality_tone(const PersonalityFile& pf, int group, int k) {
  return personality_word(pf, (group == 2 ? PF_GROUP2_TONES : PF_GROUP1_TONES) + 2 * (k & 3));
}
inline void personality_set_tone(PersonalityFile& pf, int group, int k, unsigned tenths) {
  personality_set_word(pf, (group == 2 ? PF_GROUP2_TONES : PF_GROUP1_TONES) + 2 * (k & 3), tenths);
}

// Copies the text of `field` into `out` (at least field.size bytes): the
// characters before the first NUL, at most field.max, NUL-terminated.
// Returns the length.
int personality_text(const PersonalityFile& pf, const PfText& field, char* out);
// Stores up to field.max characters of `text` and zeroes the rest of the field.
inline void personality_set_text(PersonalityFile& pf, const PfText& field, const char* text) {
  pers_put_text(personality_bytes(pf) + field.offset, field.size, field.max, text);
}

// 1 for a system radio (its model's; radio_model_as_built)
inline int personality_is_system(const PersonalityFile& pf) {
  return radio_model_as_built(int(personality_byte(pf, PF_RADIO_TYPE))).system;
}
// the frequency-range byte
inline int personality_range(const PersonalityFile& pf) {
  return int(personality_byte(pf, PF_RANGE));
}

// Mode m (1..8), channel c (1..64); nullptr outside those numbers.
inline PersonalityChannel* personality_channel(PersonalityFile& pf, int mode, int channel) {
  if (mode < 1 || mode > PERS_MODES || channel < 1 || channel > PERS_CHANNELS) return nullptr;
  return &pf.modes[mode - 1].channels[channel - 1];
}
inline const PersonalityChannel* personality_channel(const PersonalityFile& pf, int mode,
                                                     int channel) {
  if (mode < 1 || mode > PERS_MODES || channel < 1 || channel > PERS_CHANNELS) return nullptr;
  return &pf.modes[mode - 1].channels[channel - 1];
}

// Number of modes: modes count from mode 1 while channel 1 of the mode has a
// non-zero receive code (0..8).
int personality_mode_count(const PersonalityFile& pf);
// Channels of mode m (1..8): channel 1 on while the receive code is non-zero,
// at most 64; 0 for a mode outside 1..8.
int personality_channel_count(const PersonalityFile& pf, int mode);
// Channels of all existing modes.
int personality_total_channels(const PersonalityFile& pf);

// ---- Files --------------------------------------------------------------------
// Reads a personality file into `pf`, which is zero-filled first: a shorter
// file leaves the rest zero, a longer one is read to 14060 bytes. The file is
// opened read-only. Returns 1 on success (with the number of bytes read in
// *bytes_read when given), 0 when the file cannot be opened or read, with
// errno telling why.
int personality_load(const char* path, PersonalityFile& pf, long* bytes_read = nullptr);
// Writes the 14060 bytes to `path` (created or truncated). Returns 1 when the
// whole record was written and the file closed, 0 otherwise with errno set.
int personality_store(const char* path, const PersonalityFile& pf);
