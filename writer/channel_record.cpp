// The mode table's counts and pointers and the 24-byte channel records:
// dividers, channel guards, levels from the tracking data, flags.
#include <cmath>
#include <cstring>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace {

constexpr double TONE_LOW_LIMIT = 105.0;  // Hz: at or below sets record byte 13 bit 7

// The three points of one level as unsigned numbers.
struct Points {
  // In order of frequency: the low, the middle and the top point.
  double p[3];
};

Points points_of(const RadioImage& image, const int16_t offsets[3]) {
  Points pts;
  for (int k = 0; k < 3; k++) pts.p[k] = double(image.bytes[offsets[k]]);
  return pts;
}

// x is the distance from the first point and span the distance between the points, so 100 and 120
// with x = 5 and span = 10 give 110. Nothing is clamped: an x outside 0 to span runs past the
// points, and span must not be 0.
double interpolate(double p1, double p2, double x, double span) {
  return p1 + (p2 - p1) * x / span;
}

// Rounds halves up before the cut to eight bits: 110.4 becomes 110 and 110.5 becomes 111.
uint8_t byte_level(double value) { return uint8_t(trunc_low_bits(value + 0.5, 8)); }

// Reference index and N of an oscillator frequency; the index is kept in the
// context as the running state of the build.
Divider divider_for(int range, double mhz, BuildContext& ctx) {
  Divider d = divider_of_frequency(range, mhz);
  ctx.reference_index = d.reference;
  return d;
}

void put_transmit_guard(uint8_t* r, const PersonalityChannel& ch) {
  unsigned v = channel_tx_guard_value(ch);
  // Without a guard the three guard bytes stay at the zeros build_channel_record cleared them to,
  // which put_levels reads as no guard.
  if (v == 0) return;
  if (channel_tx_guard_kind(ch) == GUARD_TONE) {
    double g = v / 10.0;
    bits_put(r, CHREC_TX_TONE_TENTHS, v % 100);
    unsigned t = guard_transmit_tone_count(v);
    r[CHREC_TX_GUARD] = uint8_t(t >> 8);
    r[CHREC_TX_GUARD + 1] = uint8_t(t & 0xFF);
    // The zero third byte is what tells a tone from a digital code when put_levels picks the
    // modulation scaling.
    r[CHREC_TX_GUARD + 2] = 0;
    // The limit itself counts as low: 1050 sets the bit and 1051 leaves it clear.
    bits_put(r, CHREC_TX_LOW_TONE, g <= TONE_LOW_LIMIT ? 1 : 0);
    return;
  }
  // Transmit takes the partner's word on every range, unlike receive. A code that no row holds
  // yields the word 0.
  chrec_put_guard_word(r, CHREC_TX_GUARD, lookup_guard_word(int(v), 1));
}

void put_receive_guard(uint8_t* r, const PersonalityChannel& ch, int range) {
  unsigned v = channel_rx_guard_value(ch);
  if (v == 0) return;
  if (channel_rx_guard_kind(ch) == GUARD_TONE) {
    bits_put(r, CHREC_RX_TONE_TENTHS, v % 100);
    uint8_t byte5 = 0;
    uint8_t byte6 = 0;
    guard_receive_tone_bytes(v, &byte5, &byte6);
    r[CHREC_RX_GUARD] = byte5;
    r[CHREC_RX_GUARD + 1] = byte6;
    r[CHREC_RX_GUARD + 2] = 0;
    return;
  }
  // Ranges 0 and 1 receive with the code's own word, range 2 and up with its partner.
  int partner = range >= 2 ? 1 : 0;
  chrec_put_guard_word(r, CHREC_RX_GUARD, lookup_guard_word(int(v), partner));
}

// Record bytes 3 bit 0, 11 to 15 from the tracking data; d and f are the
// transmit and receive frequencies in MHz (d = 0 on a receive-only channel).
void put_levels(const RadioImage& image, uint8_t* r, int range, double d, double f) {
  // Needs the transmit guard already in the record, because the guard bytes choose the modulation
  // formula below.
  ChannelLevelValues v = build_channel_levels(image, range, d, f);
  if (v.talkaround) bits_put(r, CHREC_TALKAROUND, 1);
  bits_put(r, CHREC_SQUELCH_CLOSE, 5);

  if (d > 0) {
    bits_put(r, CHREC_TX_LOW_POWER, byte_level(v.low_power));
    bits_put(r, CHREC_TX_HIGH_POWER, byte_level(v.high_power));

    double m;
    // A modulation value of 100 becomes 112 without a guard, 123 with a digital code and 135 with
    // a tone, the fraction being dropped afterwards.
    if (r[CHREC_TX_GUARD] == 0 && r[CHREC_TX_GUARD + 1] == 0 && r[CHREC_TX_GUARD + 2] == 0)
      m = v.modulation * 1.1 + 2.2;
    else if (r[CHREC_TX_GUARD + 2] != 0)
      m = v.modulation * 1.2 + 3.9;
    else
      m = v.modulation * 1.3 + 5.4;
    double t = std::trunc(m);
    // A result above the maximum or below zero is stored as the maximum; testing before the
    // conversion keeps a negative double from being turned into an unsigned number.
    unsigned level = (t > LEVEL_MODULATION_MAX || t < 0) ? LEVEL_MODULATION_MAX : unsigned(t);
    bits_put(r, CHREC_TX_MODULATION, level);
  }

  if (f > 0) bits_put(r, CHREC_SQUELCH_OPEN, byte_level(v.squelch_open));
}

}  // namespace

// Picks the pair of points around each frequency and interpolates between them. The result starts
// as zeros, so the parts belonging to a frequency of 0 stay 0.
ChannelLevelValues build_channel_levels(const RadioImage& image, int range, double d, double f) {
  ChannelLevelValues v = {};
  BandSetup band;
  band_setup(range, d, &band);
  int upper = range == FREQ_RANGE_800 && d > FREQ_TALKAROUND_ABOVE;
  v.talkaround = upper;

  if (d > 0) {
    Points high = points_of(image, upper ? IMAGE_TRACK_TA_HIGH_POWER : IMAGE_TRACK_HIGH_POWER);
    Points low = points_of(image, upper ? IMAGE_TRACK_TA_LOW_POWER : IMAGE_TRACK_LOW_POWER);
    Points mod = points_of(image, upper ? IMAGE_TRACK_TA_MODULATION : IMAGE_TRACK_MODULATION);
    // This one span divides both halves of the band, so the upper half relies on being as wide as
    // the lower. Frequencies are cut to whole MHz as well, which gives channels within the same
    // MHz of one half equal levels.
    double span = std::trunc(band.tx_middle) - band.tx_low;
    if (d < band.tx_middle) {
      double x = std::trunc(d) - band.tx_low;
      // Below the band the low point is used unchanged, and above it the top point. Talkaround
      // channels skip this clamp and are extrapolated instead.
      if (!upper && d < band.tx_low) {
        v.high_power = high.p[0];
        v.low_power = low.p[0];
        v.modulation = mod.p[0];
      } else {
        v.high_power = interpolate(high.p[0], high.p[1], x, span);
        v.low_power = interpolate(low.p[0], low.p[1], x, span);
        v.modulation = interpolate(mod.p[0], mod.p[1], x, span);
      }
    } else {
      double x = std::trunc(d) - band.tx_middle;
      if (!upper && d > band.tx_top) {
        v.high_power = high.p[2];
        v.low_power = low.p[2];
        v.modulation = mod.p[2];
      } else {
        v.high_power = interpolate(high.p[1], high.p[2], x, span);
        v.low_power = interpolate(low.p[1], low.p[2], x, span);
        v.modulation = interpolate(mod.p[1], mod.p[2], x, span);
      }
    }
  }

  if (f > 0) {
    Points sq = points_of(image, IMAGE_TRACK_SQUELCH);
    double span = std::trunc(band.squelch_middle) - band.squelch_low;
    // Squelch has a single set of points, and the clamp at both band ends applies on talkaround
    // channels too.
    if (f < band.squelch_middle) {
      double x = std::trunc(f) - band.squelch_low;
      v.squelch_open = f < band.squelch_low ? sq.p[0] : interpolate(sq.p[0], sq.p[1], x, span);
    } else {
      double x = std::trunc(f) - band.squelch_middle;
      v.squelch_open = f > band.squelch_top ? sq.p[2] : interpolate(sq.p[1], sq.p[2], x, span);
    }
  }
  return v;
}

uint32_t lookup_guard_word(int code, int use_partner) {
  // A negative code is refused before the cast, which would turn -1 into a huge unsigned code.
  if (code < 0) return 0;
  return guard_word_of_code(unsigned(code), use_partner);
}

void build_channel_record(const PersonalityFile& file, RadioImage& image, int record_offset,
                          int mode, int channel, BuildContext& ctx) {
  // An offset, mode or channel out of range leaves the image and the name counter untouched.
  if (record_offset < IMAGE_CHANNEL_AREA ||
      record_offset + IMAGE_RECORD_SIZE > IMAGE_CHANNEL_AREA_END || mode < 0 ||
      mode >= PERS_MODES || channel < 0 || channel >= PERS_CHANNELS)
    return;
  const PersonalityChannel& ch = file.modes[mode].channels[channel];
  uint8_t* r = image.bytes + record_offset;
  // Later steps count on this: a missing guard and the transmit fields of a receive-only channel
  // are never written and must read as 0.
  std::memset(r, 0, IMAGE_RECORD_SIZE);
  int range = personality_range(file);

  // Names are numbered in the order records are built, so fill_mode_table has to go by mode and
  // then by slot, the order in which build_name_data lists them. If the first and third slots are
  // named, they get 1 and 2.
  if (ch.bytes[PCH_NAME] != 0) {
    bits_put(r, CHREC_NAME_NUMBER, unsigned(ctx.channel_name_counter));
    ctx.channel_name_counter++;
  }

  // Stays 0 without a transmit code, which is how put_levels recognises a receive-only channel.
  double d = 0.0;
  if (channel_tx_code(ch) != 0) {
    d = frequency_of_word(range, channel_tx_code(ch));
    chrec_put_tx_divider(r, divider_for(range, d, ctx));
  }

  double f = frequency_of_word(range, channel_rx_code(ch));
  // The divider is set for the receiver's oscillator, while the levels below use the channel
  // frequency f itself. Coming after transmit, this also leaves the receive reference index in the
  // context.
  chrec_put_rx_divider(r, divider_for(range, receive_oscillator(range, f), ctx));

  put_transmit_guard(r, ch);
  put_receive_guard(r, ch, range);

  put_levels(image, r, range, d, f);

  bits_put(r, CHREC_CCT, cct_to_image(channel_cct(ch)));
  // Only three bits are kept, so a key value of 8 is stored as 0.
  bits_put(r, CHREC_KEY, channel_key(ch) & 7);

  bits_put(r, CHREC_OS, channel_bits(ch, PCH_OS));
  bits_put(r, CHREC_SCN, channel_bits(ch, PCH_SCN));
  // The NOT fields hold the opposite of the file's flag, so a clear flag in the file sets the bit
  // here.
  bits_put(r, CHREC_NOT_TQ, !channel_bits(ch, PCH_TQ));
  bits_put(r, CHREC_HI, channel_bits(ch, PCH_HI));
  bits_put(r, CHREC_NOT_LIT, !channel_bits(ch, PCH_LIT));
  bits_put(r, CHREC_T99, channel_bits(ch, PCH_T99));
  bits_put(r, CHREC_NOT_TNE, !channel_bits(ch, PCH_TNE));
  bits_put(r, CHREC_KOSTAR,
           personality_bits(file, PF_KOSTAR_ENABLED) ? channel_bits(ch, PCH_KOSTAR) : 0);
  bits_put(r, CHREC_ALWAYS_ONE, 1);
  bits_put(r, CHREC_VHF_LOW, range == 0 || range == 1);
  bits_put(r, CHREC_TA, channel_ta(ch));
  bits_put(r, CHREC_RA, channel_ra(ch));

  image_seal_record(r);
}

// Places the records of all modes one after another and points each entry at its first record,
// high byte first. With three channels in the first mode, the second starts at 2320 + 72 = 2392,
// stored as 0x09 and 0x58; a mode without channels points where the next one starts.
void fill_mode_table(const PersonalityFile& file, RadioImage& image, BuildContext& ctx) {
  int next = IMAGE_CHANNEL_AREA;
  int modes = personality_mode_count(file);
  for (int m = 0; m < modes; m++) {
    int n = personality_channel_count(file, m + 1);
    // Never past the channel area, whatever the caller let through.
    int room = (IMAGE_CHANNEL_AREA_END - next) / IMAGE_RECORD_SIZE;
    if (n > room) n = room;
    uint8_t* entry = image.bytes + image_mode_entry_offset(m);
    entry[MODETAB_COUNT] = uint8_t(n);
    entry[MODETAB_FIRST] = uint8_t(next >> 8);
    entry[MODETAB_FIRST + 1] = uint8_t(next & 0xFF);
    for (int c = 0; c < n; c++)
      build_channel_record(file, image, next + IMAGE_RECORD_SIZE * c, m, c, ctx);
    next += IMAGE_RECORD_SIZE * n;
  }
}
