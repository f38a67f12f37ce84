// Conversions between radio units and personality-file units: frequency
// ranges and the file raster, synthesizer dividers, channel guards, Type 99
// tones, delays and levels. All arithmetic is double precision step by step;
// a result that does not fit its field keeps its low bits.
#pragma once

#include <cstdint>
#include <string>

#include "data/image.h"

// ---- Frequency ranges -------------------------------------------------------
constexpr int FREQ_RANGE_COUNT = 11;  // ranges 0..10
constexpr int FREQ_RANGE_800 = 10;

struct FrequencyRange {
  const char* band;  // "VHF", "UHF", "800"
  const char* text;  // "136 - 160" ...
  double base;       // base B, MHz
  double low;        // MHz
  double middle;     // MHz
  double top;        // MHz
};
extern const FrequencyRange FREQ_RANGES[FREQ_RANGE_COUNT];

// 1 when `range` is 0..10.
int freq_range_valid(int range);

constexpr double FREQ_STEP = 0.00125;     // MHz, file raster on ranges 0..9
constexpr double FREQ_STEP_800 = 0.0125;  // MHz, file raster on range 10
constexpr double FREQ_RX_OFFSET = 45.0;   // MHz, first IF
constexpr double FREQ_RX_OFFSET_800 = 45.0125;
constexpr double FREQ_TALKAROUND_ABOVE = 825.0;   // MHz, range 10 transmit
constexpr double FREQ_UPPER_POINTS_FROM = 826.0;  // MHz, range 10 band setup

// The file raster: step S and file base F (B - 10.0 on ranges 0..9, B on
// range 10), MHz. 0.0 for a range outside 0..10.
double freq_step(int range);
double freq_file_base(int range);

// The frequency a file code stands for: F + code x S, MHz. 0.0 for a range
// outside 0..10 (no raster is defined there).
double frequency_of_word(int range, unsigned code);
// The file code of a frequency: trunc((f - F) / S + 0.1), low 16 bits. 0 for
// a range outside 0..10.
uint16_t word_of_frequency(int range, double mhz);

struct BandSetup {
  double step;            // MHz
  double file_base;       // MHz
  double tx_low;          // MHz
  double tx_middle;       // MHz
  double tx_top;          // MHz
  double squelch_low;     // MHz
  double squelch_middle;  // MHz
  double squelch_top;     // MHz
};
// The raster and the writer's band points of `range`; on range 10 the
// transmit points follow `tx_mhz` (806-825 below 826.0 MHz, else 850-870).
// Returns 1, or 0 with `out` zeroed for a range outside 0..10.
int band_setup(int range, double tx_mhz, BandSetup* out);

// ---- Frequencies a channel may use --------------------------------------------
// 1 when `code` lies inside the band a channel of `range` may use: the
// range's low to top, on range 10 transmit 806-825 or 851-870 MHz and
// receive 851-870 MHz. Code 0 (no frequency) and a range outside 0..10 lie
// in no band.
int frequency_in_band(int range, unsigned code, int transmit);
// 1 when `code` lies on the synthesizer's 5 kHz or 6.25 kHz steps (always
// on range 10, whose raster is its step).
int frequency_on_steps(int range, unsigned code);
// 1 when the writer can program `code` on `range`: in the band and on the
// steps. Code 0 is no frequency: allowed for transmit only.
int frequency_ok(int range, unsigned code, int transmit);
// What frequency_in_band allows, for messages: "136 to 160 MHz",
// "806 to 825 MHz or 851 to 870 MHz".
std::string frequency_band_rule(int range, int transmit);
// The lowest code of the band on `range` (transmit side; range 0 for a range
// outside 0..10): where a damaged channel's unusable receive frequency goes.
unsigned frequency_lowest_code(int range);

// How far from a whole raster step a frequency may lie and still be on it.
constexpr double FREQ_EXACT_STEPS = 1e-6;

enum FrequencyFit {
  FREQ_FITS,          // *code is the frequency's code (0 for a transmit 0.0 MHz)
  FREQ_MISSING,       // 0.0 MHz on the receive side: every channel needs one
  FREQ_NO_RANGE,      // the range is outside 0..10
  FREQ_OFF_RASTER,    // between two codes of the range's raster (or not finite)
  FREQ_OUTSIDE_BAND,  // on the raster but outside the band (or the 16-bit code)
  FREQ_OFF_STEPS,     // in the band, but not on the synthesizer's steps
};
// The code of `mhz` on `range` exactly, never rounded to a neighbour, and
// whether the writer can program it (frequency_ok). 0.0 MHz is no
// frequency: FREQ_FITS with code 0 on the transmit side, FREQ_MISSING on
// the receive side. *code is set only for FREQ_FITS.
FrequencyFit frequency_code_exact(int range, double mhz, int transmit, unsigned* code);

// ---- Synthesizer dividers ----------------------------------------------------
constexpr int FREQ_REFERENCE_COUNT = 3;                          // index 3 is not used
extern const double FREQ_REFERENCE_STEPS[FREQ_REFERENCE_COUNT];  // 0.005, 0.00625, 0.0125 MHz
constexpr uint32_t DIVIDER_MASK = 0x1FFFF;                       // 17 bits

// The receive local oscillator of a receive frequency: + 45.0 on ranges 0 and
// 1, - 45.0 on 2..9, - 45.0125 on 10 (and outside 0..10). MHz.
double receive_oscillator(int range, double rx_mhz);
// The receive frequency of a receive oscillator (the inverse of the above).
double frequency_of_receive_oscillator(int range, double oscillator_mhz);

// Reference index and N of an oscillator frequency: index 2 on range 10,
// else 0 for a whole multiple of 0.005 MHz and 1 otherwise;
// N = trunc(f / step + 0.5), low 17 bits.
Divider divider_of_frequency(int range, double oscillator_mhz);
// step of the index x N, MHz; 0.0 for index 3 (it has no step).
inline double frequency_of_divider(int reference, uint32_t n) {
  if (reference < 0 || reference >= FREQ_REFERENCE_COUNT) return 0.0;
  return FREQ_REFERENCE_STEPS[reference] * double(n);
}

// 1 when a channel of `range` transmitting on `tx_mhz` is a talkaround
// channel (range 10, above 825.0 MHz).
int frequency_is_talkaround(int range, double tx_mhz);

// ---- Channel guards ------------------------------------------------------------
struct Guard {
  int kind;        // GUARD_NONE, GUARD_DIGITAL, GUARD_TONE (personality.h)
  unsigned value;  // code as octal digits read as decimal, or tenths of a hertz
};

// Writes the transmit guard into bytes 8-10 of `record` (and for a tone
// byte 22 bits 6-0 and byte 13 bit 7). Kind 2 is a tone of `value` tenths of
// a hertz, kinds 1 and 3 a digital code (the partner's word), a value of 0
// no guard. Returns 1, or 0 for a digital code in no table row (then the
// guard bytes are 0).
int guard_encode_transmit(uint8_t* record, int kind, unsigned value);
// Writes the receive guard into bytes 5-7 (and for a tone byte 21 bits 6-0).
// A digital code uses its own word on ranges 0 and 1, the partner's on the
// others. Returns as guard_encode_transmit.
int guard_encode_receive(uint8_t* record, int range, int kind, unsigned value);
// Decodes bytes 8-10 (and 22) of `record`. A tone value is H + q as the
// timer gives it and may need more than the file's 12 bits.
Guard guard_decode_transmit(const uint8_t* record);
// Decodes bytes 5-7 (and 21) of `record` for `range`.
Guard guard_decode_receive(const uint8_t* record, int range);

// 1 when the writer can encode kind/value on the transmit (or receive) side
// of `range` so that the radio gives back the same guard: none with value 0,
// a digital code of the table (by code or other code), a tone of 0.1 to
// 409.5 Hz that decodes as itself.
int guard_encodable(int kind, unsigned value, int transmit, int range);

// The 16-bit timer count of a transmit tone of `tenths` (> 0):
// trunc(65536 - (11059200 / (g x 96) + 0.5)), low 16 bits.
unsigned guard_transmit_tone_count(unsigned tenths);
// The receive tone shift s (4 below 122.6 Hz, else 3) and byte 5 value (low
// byte of trunc(4000000 / (2^s x g x 16) - 0.5)) of a tone of `tenths` (> 0).
void guard_receive_tone_bytes(unsigned tenths, uint8_t* byte5, uint8_t* byte6);

// ---- Type 99 tones ---------------------------------------------------------------
constexpr double TYPE99_PERIOD = 153581.53;
constexpr unsigned TYPE99_LOWEST = 2885;  // tenths of a hertz; lower decodes give 0

struct Type99Tone {
  uint16_t count;  // record bytes 0, 1: 65535 - trunc(q)
  uint8_t sixths;  // record byte 8 bits 7-4: trunc(frac(q) x 6.0)
  uint8_t fine;    // fine value: trunc(frac(q) x 100.0)
};
// The tone of `tenths` tenths of a hertz; 0 gives all zero.
Type99Tone type99_encode(unsigned tenths);
// Tenths of a hertz; 0 for an empty record or a result below 288.5 Hz.
unsigned type99_decode(const Type99Tone& tone);
// Reads or writes tone k (0..3) of group 1 or 2 in the image: bytes 0, 1 and
// byte 8 bits 7-4 of its record and its fine value; the fixed bytes are
// neither read nor written.
Type99Tone image_type99_tone(const RadioImage& image, int group, int k);
void image_put_type99_tone(RadioImage& image, int group, int k, const Type99Tone& tone);

// ---- Delays and counts (image value <-> file value) ------------------------------
unsigned kostar_delay_to_image(unsigned ms);      // trunc(ms / 10.0), low byte
unsigned kostar_delay_to_file(unsigned image);    // image x 10
unsigned data_delay_to_image(int ms);             // trunc(ms / 0.8333), low 16 bits
unsigned data_delay_to_file(unsigned image);      // trunc(image x 0.8333 + 0.5), low 16 bits
unsigned tone_length_to_image(unsigned half_ms);  // trunc(h / 2.0 / 12.5 + 1e-6), low byte
unsigned tone_length_to_file(unsigned image);     // image x 25
unsigned dtmf_delay_to_image(unsigned ms);        // ms / 50, low byte
unsigned dtmf_delay_to_file(unsigned image);      // image x 50
unsigned cct_to_image(unsigned value);            // trunc(value / 5.0), 6 bits
unsigned cct_to_file(unsigned image);             // (image & 3F) x 5
constexpr double DATA_DELAY_UNIT = 0.8333;        // ms per count

// ---- Levels -------------------------------------------------------------------------
constexpr unsigned LEVEL_POWER_MAX = 0xFF;
constexpr unsigned LEVEL_MODULATION_MAX = 0x1F;
constexpr unsigned LEVEL_SQUELCH_MAX = 0xFF;
constexpr unsigned LEVEL_SQUELCH_CLOSE_MAX = 0x0F;

// ---- Phone number characters ------------------------------------------------------
// Nibble code of a phone character: "0"-"9" = 0-9, "#" = 10, "*" = 11,
// "-" = 12; any other character gives its low four bits.
inline unsigned phone_nibble_of_char(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c == '#') return 10;
  if (c == '*') return 11;
  if (c == '-') return 12;
  return unsigned(static_cast<unsigned char>(c)) & 0x0Fu;
}
// The character of a nibble 0..12, or 0 for 13..15.
char phone_char_of_nibble(unsigned nibble);

// ---- Quotients that are truncated ----------------------------------------------------
// a / b + add, or a value that truncates to the same whole number: the
// product by `reciprocal` (1.0 / b as a double) where it lies far enough
// from a whole number that the few units in the last place by which it can
// differ from the quotient cannot carry it across one, else the quotient
// itself. Only for results that are truncated and nothing else.
inline double quotient_to_truncate(double a, double b, double reciprocal, double add) {
  const double near = a * reciprocal + add;
  if (near > 0.0 && near < 1.0e8) {
    const double frac = near - double(int64_t(near));
    if (frac > 1.0e-6 && frac < 1.0 - 1.0e-6) return near;
  }
  return a / b + add;
}

// ---- Low bits of a double ------------------------------------------------------------
// trunc(x) as a wide signed integer, then its low `bits` bits (1..32); a value
// far outside the integer range gives 0.
inline uint32_t trunc_low_bits(double x, int bits) {
  if (!(x > -9.0e18 && x < 9.0e18)) return 0;
  int64_t t = int64_t(x);
  uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1ull);
  return uint32_t(uint64_t(t) & mask);
}
