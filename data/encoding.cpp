/*
 * Converts between physical units and the packed values held in channel records and the radio
 * image, in both directions. Frequencies go through a per-range raster: a base and a step turn MHz
 * into a 16-bit code and back, and the band and step checks work on that code. Channel guards are
 * encoded into record bytes and decoded again, and guard_encodable runs the two against each other
 * on a scratch record to see whether a tone survives. Nothing is kept between calls.
 */
#include "data/encoding.h"

#include <cmath>
#include <cstdio>

#include "data/guard_table.h"
#include "data/personality.h"

// The row index is the range number, so rows cannot be reordered: is_vhf_low relies on rows 0 and
// 1, FREQ_RANGE_800 on the last. On ranges 0 to 9 the base lies 0.0125 MHz under the low edge,
// which gives that edge code 8010 on each of them.
const FrequencyRange FREQ_RANGES[FREQ_RANGE_COUNT] = {
    {"VHF", "136 - 160", 135.9875, 136.0, 148.0, 160.0},
    {"VHF", "150 - 174", 149.9875, 150.0, 162.0, 174.0},
    {"UHF", "403 - 423", 402.9875, 403.0, 413.0, 423.0},
    {"UHF", "410 - 430", 409.9875, 410.0, 420.0, 430.0},
    {"UHF", "420 - 440", 419.9875, 420.0, 430.0, 440.0},
    {"UHF", "440 - 460", 439.9875, 440.0, 450.0, 460.0},
    {"UHF", "450 - 470", 449.9875, 450.0, 460.0, 470.0},
    {"UHF", "470 - 488", 469.9875, 470.0, 479.0, 488.0},
    {"UHF", "482 - 500", 481.9875, 482.0, 491.0, 500.0},
    {"UHF", "494 - 512", 493.9875, 494.0, 503.0, 512.0},
    {"800", "806 - 870", 805.9875, 806.0, 815.5, 825.0},
};

const double FREQ_REFERENCE_STEPS[FREQ_REFERENCE_COUNT] = {0.005, 0.00625, 0.0125};

namespace {

constexpr double RANGE_800_UPPER_BASE = 849.9875;  // MHz, receive sub-band
constexpr double BAND_LOW_ABOVE_BASE = 0.0125;     // MHz
// Rounding can leave the quotient of a true multiple just above or just below a whole number, so
// divider_of_frequency applies this slack at both ends of the fraction.
constexpr double WHOLE_MULTIPLE_SLACK = 2e-11;

int is_vhf_low(int range) { return range == 0 || range == 1; }

// 2 to the power n (0..255), exactly as ldexp gives it.
double power_of_two(unsigned n) {
  // Shifting by 64 or more is undefined, and the receive decoder passes a raw record byte here, so
  // larger exponents go through ldexp.
  return n < 64 ? double(uint64_t(1) << n) : std::ldexp(1.0, int(n));
}

}  // namespace

int freq_range_valid(int range) { return range >= 0 && range < FREQ_RANGE_COUNT; }

double freq_step(int range) {
  if (!freq_range_valid(range)) return 0.0;
  return range == FREQ_RANGE_800 ? FREQ_STEP_800 : FREQ_STEP;
}

double freq_file_base(int range) {
  if (!freq_range_valid(range)) return 0.0;
  double base = FREQ_RANGES[range].base;
  // Counting from 10 MHz below the base puts code 0 outside the band, which leaves 0 free to mean
  // no frequency.
  return range == FREQ_RANGE_800 ? base : base - 10.0;
}

double frequency_of_word(int range, unsigned code) {
  if (!freq_range_valid(range)) return 0.0;
  double step = freq_step(range);
  double scaled = double(code) * step;
  return freq_file_base(range) + scaled;
}

uint16_t word_of_frequency(int range, double mhz) {
  if (!freq_range_valid(range)) return 0;
  double offset = mhz - freq_file_base(range);
  double steps = offset / freq_step(range);
  // The 0.1 keeps a quotient such as 8009.9999999 from truncating to the code below, but it does
  // not round: half a step above code 8010 still gives 8010. For 150.0 MHz on range 1, (150.0 -
  // 139.9875) / 0.00125 = 8010.
  return uint16_t(trunc_low_bits(steps + 0.1, 16));
}

int band_setup(int range, double tx_mhz, BandSetup* out) {
  *out = BandSetup{};
  if (!freq_range_valid(range)) return 0;
  const FrequencyRange& r = FREQ_RANGES[range];
  out->step = freq_step(range);
  out->file_base = freq_file_base(range);
  if (range != FREQ_RANGE_800) {
    out->tx_low = r.base + BAND_LOW_ABOVE_BASE;
    out->tx_middle = r.middle;
    out->tx_top = r.top;
    out->squelch_low = r.base;
    out->squelch_middle = r.middle;
    out->squelch_top = r.top;
    return 1;
  }
  // Only the transmit points depend on tx_mhz; the squelch points stay on the receive sub-band
  // either way. Transmitting on 851.5 MHz gives 850.0, 860.0 and 870.0.
  if (tx_mhz < FREQ_UPPER_POINTS_FROM) {
    out->tx_low = r.base + BAND_LOW_ABOVE_BASE;
    out->tx_middle = 815.5;
    out->tx_top = 825.0;
  } else {
    out->tx_low = RANGE_800_UPPER_BASE + BAND_LOW_ABOVE_BASE;
    out->tx_middle = 860.0;
    out->tx_top = 870.0;
  }
  out->squelch_low = RANGE_800_UPPER_BASE;
  out->squelch_middle = 860.0;
  out->squelch_top = 870.0;
  return 1;
}

namespace {

// A band edge computed as base plus code times step can miss its decimal value by rounding, and
// this margin keeps the edge code inside. It equals 0.1 Hz against a smallest step of 1250 Hz, so
// no neighbouring code slips in.
constexpr double BAND_EPSILON = 1e-7;  // MHz; far below the raster

struct Band {
  double low, top;
};

// The bands a frequency of `range` (0..10) may lie in: one, or two on range 10.
int bands_of(int range, int transmit, Band out[2]) {
  // Callers must check the range first, because the table is indexed without a test below, and
  // must supply room for two bands.
  if (range == FREQ_RANGE_800) {
    int n = 0;
    if (transmit) out[n++] = {806.0, 825.0};
    out[n++] = {851.0, 870.0};
    return n;
  }
  out[0] = {FREQ_RANGES[range].low, FREQ_RANGES[range].top};
  return 1;
}

}  // namespace

int frequency_in_band(int range, unsigned code, int transmit) {
  if (!freq_range_valid(range) || code == 0) return 0;
  const double mhz = frequency_of_word(range, code);
  Band bands[2];
  const int n = bands_of(range, transmit, bands);
  for (int i = 0; i < n; i++)
    if (mhz >= bands[i].low - BAND_EPSILON && mhz <= bands[i].top + BAND_EPSILON) return 1;
  return 0;
}

int frequency_on_steps(int range, unsigned code) {
  if (range == FREQ_RANGE_800) return 1;
  // In units of the file raster (1.25 kHz) from 0 MHz: 5 kHz is 4 units,
  // 6.25 kHz is 5; the receive oscillator's 45 MHz offset is a multiple of both.
  const long long units = std::llround(freq_file_base(range) / FREQ_STEP) + code;
  return units % 4 == 0 || units % 5 == 0;
}

int frequency_ok(int range, unsigned code, int transmit) {
  // Decided before the range is looked at, so code 0 passes for transmit even on a range outside
  // 0..10.
  if (code == 0) return transmit;
  return frequency_in_band(range, code, transmit) && frequency_on_steps(range, code);
}

std::string frequency_band_rule(int range, int transmit) {
  if (!freq_range_valid(range)) return "";
  Band bands[2];
  const int n = bands_of(range, transmit, bands);
  std::string rule;
  char buffer[64];
  for (int i = 0; i < n; i++) {
    std::snprintf(buffer, sizeof buffer, "%s%g to %g MHz", i ? " or " : "", bands[i].low,
                  bands[i].top);
    rule += buffer;
  }
  return rule;
}

unsigned frequency_lowest_code(int range) {
  if (!freq_range_valid(range)) range = 0;
  // Range 10 starts at 851.0 instead of its table low of 806.0 because only the upper band is open
  // to both transmit and receive; the code is 3601.
  return word_of_frequency(range, range == FREQ_RANGE_800 ? 851.0 : FREQ_RANGES[range].low);
}

FrequencyFit frequency_code_exact(int range, double mhz, int transmit, unsigned* code) {
  if (mhz == 0.0) {
    if (!transmit) return FREQ_MISSING;
    *code = 0;
    return FREQ_FITS;
  }
  if (!freq_range_valid(range)) return FREQ_NO_RANGE;
  const double q = (mhz - freq_file_base(range)) / freq_step(range);
  const double nearest = std::nearbyint(q);
  if (!std::isfinite(q) || std::fabs(q - nearest) > FREQ_EXACT_STEPS) return FREQ_OFF_RASTER;
  // The bounds come before the casts, since converting a negative or oversized double to unsigned
  // is undefined.
  if (nearest < 1 || nearest > 0xFFFF || !frequency_in_band(range, unsigned(nearest), transmit))
    return FREQ_OUTSIDE_BAND;
  if (!frequency_on_steps(range, unsigned(nearest))) return FREQ_OFF_STEPS;
  *code = unsigned(nearest);
  return FREQ_FITS;
}

double receive_oscillator(int range, double rx_mhz) {
  if (is_vhf_low(range)) return rx_mhz + FREQ_RX_OFFSET;
  // frequency_of_receive_oscillator must choose the same branch for each range, or the two
  // functions stop undoing each other.
  if (range == FREQ_RANGE_800 || !freq_range_valid(range)) return rx_mhz - FREQ_RX_OFFSET_800;
  return rx_mhz - FREQ_RX_OFFSET;
}

double frequency_of_receive_oscillator(int range, double oscillator_mhz) {
  if (is_vhf_low(range)) return oscillator_mhz - FREQ_RX_OFFSET;
  if (range == FREQ_RANGE_800 || !freq_range_valid(range))
    return oscillator_mhz + FREQ_RX_OFFSET_800;
  return oscillator_mhz + FREQ_RX_OFFSET;
}

Divider divider_of_frequency(int range, double oscillator_mhz) {
  if (range == FREQ_RANGE_800) {
    const double steps = oscillator_mhz / FREQ_REFERENCE_STEPS[2];
    return Divider{2, trunc_low_bits(steps + 0.5, 17)};
  }
  // The quotient by the finest step tells a whole multiple and, when it is
  // one, is already the count of steps.
  const double fine = oscillator_mhz / FREQ_REFERENCE_STEPS[0];
  const double q = std::fabs(fine);
  const double frac = q - std::trunc(q);
  // With an oscillator at 195.0 MHz the quotient is 39000, so index 0 is used. At 195.00625 MHz it
  // is 39001.25, so the finer test fails and index 1 gives N = 31201.
  if (frac <= WHOLE_MULTIPLE_SLACK || frac >= 1.0 - WHOLE_MULTIPLE_SLACK)
    return Divider{0, trunc_low_bits(fine + 0.5, 17)};
  const double steps = oscillator_mhz / FREQ_REFERENCE_STEPS[1];
  return Divider{1, trunc_low_bits(steps + 0.5, 17)};
}

int frequency_is_talkaround(int range, double tx_mhz) {
  return range == FREQ_RANGE_800 && tx_mhz > FREQ_TALKAROUND_ABOVE;
}

unsigned guard_transmit_tone_count(unsigned tenths) {
  double g = double(tenths) / 10.0;
  // For 100.0 Hz this is 1152 + 0.5, and 65536 - 1152.5 truncates to a count of 64383.
  double period = 11059200.0 / (g * 96.0) + 0.5;
  return trunc_low_bits(65536.0 - period, 16);
}

void guard_receive_tone_bytes(unsigned tenths, uint8_t* byte5, uint8_t* byte6) {
  double g = double(tenths) / 10.0;
  // From 122.6 Hz up the smaller shift still fits the byte: 31250 / 122.6 - 0.5 gives 254. Low
  // tones can overflow it: 60.0 Hz gives 259, kept as 3, and guard_encodable then refuses the tone
  // because it reads back differently.
  int s = g < 122.6 ? 4 : 3;
  double divisor = power_of_two(s) * g * 16.0;
  *byte6 = uint8_t(s);
  *byte5 = uint8_t(trunc_low_bits(4000000.0 / divisor - 0.5, 8));
}

int guard_encode_transmit(uint8_t* record, int kind, unsigned value) {
  // Old guard bytes are cleared first, so a value of 0 or an unknown digital code leaves no
  // remains of the previous guard.
  chrec_put_guard_word(record, CHREC_TX_GUARD, 0);
  record[22] = 0;
  bits_put(record, CHREC_TX_LOW_TONE, 0);
  if (value == 0) return 1;
  if (kind == GUARD_TONE) {
    unsigned t = guard_transmit_tone_count(value);
    record[8] = uint8_t(t >> 8);
    record[9] = uint8_t(t & 0xFFu);
    // guard_decode_transmit takes a nonzero byte 10 as a digital word, so a tone must leave it 0.
    record[10] = 0;
    record[22] = uint8_t(value % 100u);
    double g = double(value) / 10.0;
    bits_put(record, CHREC_TX_LOW_TONE, g <= 105.0 ? 1u : 0u);
    return 1;
  }
  uint32_t word = guard_word_of_code(value, 1);
  chrec_put_guard_word(record, CHREC_TX_GUARD, word);
  return word != 0;
}

int guard_encode_receive(uint8_t* record, int range, int kind, unsigned value) {
  chrec_put_guard_word(record, CHREC_RX_GUARD, 0);
  record[21] = 0;
  if (value == 0) return 1;
  if (kind == GUARD_TONE) {
    guard_receive_tone_bytes(value, &record[5], &record[6]);
    record[7] = 0;
    record[21] = uint8_t(value % 100u);
    return 1;
  }
  uint32_t word = guard_word_of_code(value, is_vhf_low(range) ? 0 : 1);
  chrec_put_guard_word(record, CHREC_RX_GUARD, word);
  return word != 0;
}

Guard guard_decode_transmit(const uint8_t* record) {
  if (record[8] == 0 && record[9] == 0 && record[10] == 0) return Guard{GUARD_NONE, 0};
  if (record[10] != 0) {
    uint32_t word = chrec_guard_word(record, CHREC_TX_GUARD);
    return Guard{GUARD_DIGITAL, guard_code_of_word(word, 1)};
  }
  unsigned d = unsigned(record[8]) * 256u + record[9];
  double f = 11059200.0 / (double(65536u - d) * 96.0);
  int64_t whole = int64_t(f);
  int64_t hundreds = f < 5.0 ? 0 : int64_t(quotient_to_truncate(f, 10.0, 0.1, 0.0)) * 100;
  unsigned q = record[22] & 0x7Fu;
  // The truncated count lengthens the period, so the timer reads slightly low and only an upward
  // correction is needed. A 100.0 Hz tone decodes as 99.91 Hz, giving 900; the stored remainder 0
  // shows that the tens were crossed, and the result becomes 1000.
  if (q < 10 && whole % 10 == 9) hundreds += 100;
  return Guard{GUARD_TONE, unsigned(hundreds + q)};
}

Guard guard_decode_receive(const uint8_t* record, int range) {
  if (record[5] == 0 && record[6] == 0 && record[7] == 0) return Guard{GUARD_NONE, 0};
  if ((record[7] & 0x7Fu) != 0) {
    uint32_t word = chrec_guard_word(record, CHREC_RX_GUARD);
    return Guard{GUARD_DIGITAL, guard_code_of_word(word, is_vhf_low(range) ? 0 : 1)};
  }
  double c = (double(record[5]) + 1.0) * power_of_two(record[6]) * 16.0;
  double f = c > 0.0 ? 4000000.0 / c : 0.0;
  unsigned q = record[21] & 0x7Fu;
  int64_t whole = int64_t(f);
  // The receive byte can err either way, so both corrections exist. Tones 99.9 and 100.0 Hz both
  // store 155 and decode as 100.16 Hz; remainder 99 pulls the first down to 999, while remainder 0
  // leaves the second at 1000.
  if (q >= 90 && whole % 10 == 0)
    f = f - 10.0;
  else if (q < 10 && whole % 10 == 9)
    f = f + 10.0;
  double tens = quotient_to_truncate(f, 10.0, 0.1, 0.0);
  return Guard{GUARD_TONE, unsigned(int64_t(tens) * 100 + q)};
}

int guard_encodable(int kind, unsigned value, int transmit, int range) {
  if (kind == GUARD_NONE) return value == 0;
  if (value == 0 || value > PCH_GUARD_VALUE_MASK) return 0;
  uint8_t record[24] = {};
  // A digital code is not compared after a round trip, because an alternate code reads back as its
  // row's main code: 340 comes back as 23.
  if (kind == GUARD_DIGITAL || kind == GUARD_DIGITAL_I)
    return transmit ? guard_encode_transmit(record, kind, value)
                    : guard_encode_receive(record, range, kind, value);
  // A tone: the radio must give back the tone it was given.
  Guard back;
  if (transmit) {
    guard_encode_transmit(record, GUARD_TONE, value);
    back = guard_decode_transmit(record);
  } else {
    guard_encode_receive(record, range, GUARD_TONE, value);
    back = guard_decode_receive(record, range);
  }
  return back.kind == GUARD_TONE && back.value == value;
}

Type99Tone type99_encode(unsigned tenths) {
  if (tenths == 0) return Type99Tone{0, 0, 0};
  // For 1000.0 Hz q is 153.58153, stored as count 65382, sixths 3 and fine 58.
  double q = TYPE99_PERIOD / (double(tenths) / 10.0);
  double whole = std::trunc(q);
  double frac = q - whole;
  Type99Tone tone;
  tone.count = uint16_t(trunc_low_bits(65535.0 - whole, 16));
  tone.sixths = uint8_t(trunc_low_bits(frac * 6.0, 4));
  tone.fine = uint8_t(trunc_low_bits(frac * 100.0, 8));
  return tone;
}

unsigned type99_decode(const Type99Tone& tone) {
  if (tone.count == 0 && tone.sixths == 0 && tone.fine == 0) return 0;
  double big_n = 65535.0 - double(tone.count);
  // Encoded sixths run from 0 to 5 and never change the whole part; 6 to 15, which the nibble can
  // also hold, carry into it.
  double n = std::trunc(big_n + double(tone.sixths) / 6.0);
  double denominator = n + double(tone.fine) / 100.0;
  if (denominator <= 0.0) return 0;
  // The truncated fine value makes the quotient err high, and truncation drops the excess:
  // 153581.53 / 153.58 x 10 is 10000.0996, giving 10000.
  double result = TYPE99_PERIOD / denominator * 10.0;
  unsigned value = trunc_low_bits(result, 32);
  return value < TYPE99_LOWEST ? 0 : value;
}

Type99Tone image_type99_tone(const RadioImage& image, int group, int k) {
  int record = image_tone_record_offset(group, k);
  Type99Tone tone;
  tone.count = uint16_t(image_get_word(image, record));
  tone.sixths = uint8_t(image.bytes[record + 8] >> 4);
  tone.fine = image.bytes[image_tone_fine_offset(group, k)];
  return tone;
}

void image_put_type99_tone(RadioImage& image, int group, int k, const Type99Tone& tone) {
  int record = image_tone_record_offset(group, k);
  image_put_word(image, record, tone.count);
  // Only the upper four bits of byte 8 belong to the tone, so a bit field write is used to keep
  // the lower four.
  bits_put(image.bytes, BitField{uint16_t(record + 8), 4, 4}, tone.sixths);
  image.bytes[image_tone_fine_offset(group, k)] = tone.fine;
}

unsigned kostar_delay_to_image(unsigned ms) { return trunc_low_bits(double(ms) / 10.0, 8); }
unsigned kostar_delay_to_file(unsigned image) { return image * 10u; }
unsigned data_delay_to_image(int ms) { return trunc_low_bits(double(ms) / DATA_DELAY_UNIT, 16); }
unsigned data_delay_to_file(unsigned image) {
  double ms = double(image) * DATA_DELAY_UNIT;
  // The half restores what truncation on the way in lost: 100 ms is stored as 120, and 120 x
  // 0.8333 = 99.996 would otherwise return as 99.
  return trunc_low_bits(ms + 0.5, 16);
}
unsigned tone_length_to_image(unsigned half_ms) {
  // One count is 12.5 ms, or 25 of the half-millisecond units.
  double units = double(half_ms) / 2.0 / 12.5;
  return trunc_low_bits(units + 1e-6, 8);
}
unsigned tone_length_to_file(unsigned image) { return image * 25u; }
unsigned dtmf_delay_to_image(unsigned ms) { return (ms / 50u) & 0xFFu; }
unsigned dtmf_delay_to_file(unsigned image) { return image * 50u; }
// The quotient of a whole number by 5 never rounds up to the next whole
// number, so the integer quotient is the truncated one.
unsigned cct_to_image(unsigned value) { return (value / 5u) & 0x3Fu; }
// Six bits hold at most 63, so 315 is the largest value that can be returned.
unsigned cct_to_file(unsigned image) { return (image & 0x3Fu) * 5u; }

char phone_char_of_nibble(unsigned nibble) {
  static const char chars[] = "0123456789#*-";
  return nibble <= 12 ? chars[nibble] : 0;
}
