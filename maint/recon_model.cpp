// The Reconfigure screen's channels: decoding the image's channel records
// into the work table, re-encoding one record, the levels and the row rules.
#include "maint/recon_model.h"

#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "maint/maint.h"
#include "screen/keys.h"

namespace {

// Converts between the packed channel records of a radio image and the work table the Reconfigure
// screen edits. Decoding turns dividers into MHz and refuses the image at the first value that
// does not fit; encoding goes the other way for one record, changing it in place and renewing its
// checksum last. The level functions share one rule table for showing, checking and storing the
// hex texts. The two move functions only compute a target row, and the screen decides whether that
// row has a channel. Apart from the caller's table and record, no state is kept here.
struct BandLimits {
  double lower;  // MHz, inclusive
  double upper;  // MHz, inclusive
};

// clang-format off
constexpr BandLimits RECON_BAND_LIMITS[FREQ_RANGE_COUNT] = {
    {126.0, 170.0}, {140.0, 184.0}, {393.0, 433.0}, {400.0, 440.0},
    {410.0, 450.0}, {430.0, 470.0}, {440.0, 480.0}, {460.0, 498.0},
    {472.0, 510.0}, {484.0, 522.0}, {796.0, 880.0},
};
// clang-format on

struct LevelRule {
  // A pointer to member, so one rule can both read and write its field in whichever channel is
  // passed in.
  uint16_t ChannelWork::*value;  // where the work table holds it
  unsigned maximum;              // largest value accepted
  const char* message;           // shown for a value above it
};

// The order must follow the level columns: the screen subtracts RECON_COL_HIGH_POWER from the
// column to get the index here, so the modulation column gives level 2.
const LevelRule RECON_LEVEL_RULES[RECON_LEVELS] = {
    {&ChannelWork::high_power, LEVEL_POWER_MAX, "TX high power level is out of range  00-FF"},
    {&ChannelWork::low_power, LEVEL_POWER_MAX, "TX low power level is out of range  00-FF"},
    {&ChannelWork::modulation, LEVEL_MODULATION_MAX, "TX modulation level is out of range  00-1F"},
    {&ChannelWork::squelch_open, LEVEL_SQUELCH_MAX, "Squelch opening level is out of range  00-FF"},
    {&ChannelWork::squelch_close, LEVEL_SQUELCH_CLOSE_MAX,
     "Squelch closing offset is out of range  00-0F"},
};

bool level_valid(int level) { return level >= 0 && level < RECON_LEVELS; }

// The step of reference index `reference` applied to `mhz`, as a divider.
Divider divider_on_step(double mhz, int reference) {
  // Adding 0.5 before the fraction is cut off rounds to the nearest step rather than down: a
  // quotient of 3200.6 becomes 3201.1 and then 3201.
  return Divider{reference, trunc_low_bits(mhz / FREQ_REFERENCE_STEPS[reference] + 0.5, 17)};
}

// The divider of an oscillator frequency when a record is re-encoded: the
// reference index chosen again on ranges 0-9, kept as read on range 10.
Divider reencoded_divider(int range, double oscillator, int read_reference) {
  // The bounds test on the index matters because it selects an entry of FREQ_REFERENCE_STEPS; an
  // index outside the table falls through to a fresh choice.
  if (range == FREQ_RANGE_800 && read_reference >= 0 && read_reference < FREQ_REFERENCE_COUNT)
    return divider_on_step(oscillator, read_reference);
  return divider_of_frequency(range, oscillator);
}

bool inside_band(double mhz, const BandLimits& band) {
  return mhz == 0.0 || (mhz >= band.lower && mhz <= band.upper);
}

// Used by both the row rules and the mode field rules, so a key added here changes both.
bool is_next_field_key(int key) {
  return key == KC_RIGHT || key == KC_ENTER || key == KC_TAB || key == KC_BACKTAB ||
         key == KC_CTRL_E;
}

}  // namespace

// On an invalid range the two outputs are left untouched, so the caller must check the result
// before using them.
int reconfigure_band_limits(int range, double* lower, double* upper) {
  if (!freq_range_valid(range)) return 0;
  *lower = RECON_BAND_LIMITS[range].lower;
  *upper = RECON_BAND_LIMITS[range].upper;
  return 1;
}

int reconfigure_record_offset(const RadioImage& image, int mode, int channel) {
  // The indexes are checked against the table size first, then against the number of channels the
  // image gives this mode. F5 relies on the -1 to skip a write with no record behind it.
  if (mode < 0 || mode >= RECON_MODES || channel < 0 || channel >= RECON_CHANNELS) return -1;
  if (channel >= image_mode_channels(image, mode)) return -1;
  return image_record_offset(image, mode, channel);
}

// On failure the channels decoded so far remain in the table; reconfigure_screen clears it again
// before giving up.
int reconfigure_decode(const RadioImage& image, ReconTable& table) {
  std::memset(&table, 0, sizeof table);
  const int range = image_frequency_range(image.bytes[IMAGE_TYPE_RANGE]);
  if (!freq_range_valid(range)) return 0;
  const BandLimits& band = RECON_BAND_LIMITS[range];
  for (int mode = 0; mode < RECON_MODES; ++mode) {
    const int count = image_mode_channels(image, mode);
    if (count == 0) break;
    // A larger count would run past the mode's row of the work table.
    if (count > RECON_CHANNELS) return 0;
    for (int channel = 0; channel < count; ++channel) {
      const int offset = reconfigure_record_offset(image, mode, channel);
      if (offset < 0) return 0;
      const uint8_t* record = image.bytes + offset;
      const Divider tx = chrec_tx_divider(record);
      const Divider rx = chrec_rx_divider(record);
      // Must come before the conversion below, because the index picks a reference step and the
      // record can hold a value with no step.
      if (tx.reference >= FREQ_REFERENCE_COUNT || rx.reference >= FREQ_REFERENCE_COUNT) return 0;
      ChannelWork& w = table[mode][channel];
      w.transmit = frequency_of_divider(tx.reference, tx.n);
      // The record stores the receiver's oscillator frequency, not the channel's, so it is
      // converted for the range here and back by receive_oscillator when encoding.
      w.receive = frequency_of_receive_oscillator(range, frequency_of_divider(rx.reference, rx.n));
      if (!inside_band(w.transmit, band) || !inside_band(w.receive, band)) return 0;
      w.high = static_cast<uint8_t>(bits_get(record, CHREC_HI));
      w.high_power = static_cast<uint16_t>(bits_get(record, CHREC_TX_HIGH_POWER));
      w.low_power = static_cast<uint16_t>(bits_get(record, CHREC_TX_LOW_POWER));
      w.modulation = static_cast<uint16_t>(bits_get(record, CHREC_TX_MODULATION));
      w.squelch_open = static_cast<uint16_t>(bits_get(record, CHREC_SQUELCH_OPEN));
      w.squelch_close = static_cast<uint16_t>(bits_get(record, CHREC_SQUELCH_CLOSE));
    }
  }
  return 1;
}

void reconfigure_encode_record(uint8_t* record, int range, const ChannelWork& work) {
  // A receive-only channel keeps the transmit divider bits already in its record.
  if (work.transmit > 0.0 && work.receive > 0.0) {
    // The old divider is read before it is overwritten, since range 10 keeps its reference index.
    const Divider read = chrec_tx_divider(record);
    chrec_put_tx_divider(record, reencoded_divider(range, work.transmit, read.reference));
  }
  if (work.receive > 0.0) {
    const Divider read = chrec_rx_divider(record);
    chrec_put_rx_divider(
        record, reencoded_divider(range, receive_oscillator(range, work.receive), read.reference));
  }
  bits_put(record, CHREC_HI, work.high & 1);
  bits_put(record, CHREC_TX_HIGH_POWER, work.high_power);
  bits_put(record, CHREC_TX_LOW_POWER, work.low_power);
  bits_put(record, CHREC_TX_MODULATION, work.modulation);
  bits_put(record, CHREC_SQUELCH_OPEN, work.squelch_open);
  bits_put(record, CHREC_SQUELCH_CLOSE, work.squelch_close);
  // Has to be last: it covers the bytes changed above.
  record[CHREC_CHECKSUM] = image_checksum(record, CHREC_CHECKSUM);
}

const char* reconfigure_level_text(const ChannelWork& work, int level) {
  // A level outside the table shows as the text for 0 instead of reading past the rules.
  return hex_byte_text(level_valid(level) ? work.*RECON_LEVEL_RULES[level].value : 0);
}

// For modulation, "1F" is 31 and is accepted, while "20" is 32 and returns the message.
const char* reconfigure_level_refusal(int level, const char* text) {
  if (!level_valid(level)) return nullptr;
  const LevelRule& rule = RECON_LEVEL_RULES[level];
  return hex_text_value(text) > rule.maximum ? rule.message : nullptr;
}

// Refuses silently; the message comes from reconfigure_level_refusal when the cursor leaves the
// field.
void reconfigure_store_level(ChannelWork& work, int level, const char* text) {
  if (!level_valid(level)) return;
  const LevelRule& rule = RECON_LEVEL_RULES[level];
  const unsigned value = hex_text_value(text);
  if (value <= rule.maximum) work.*rule.value = static_cast<uint16_t>(value);
}

int reconfigure_row_move(int column, int row, int key, bool sixteen_key) {
  // Only the edge rows differ by radio type: Up from row 0 gives row 7 on a four-key radio, but
  // -1, the mode field, on a sixteen-key one.
  const int above = row > 0 ? row - 1 : (sixteen_key ? -1 : RECON_ROWS - 1);
  const int below = row < RECON_ROWS - 1 ? row + 1 : (sixteen_key ? -1 : 0);
  if (key == KC_UP) return above;
  if (key == KC_DOWN) return below;
  // The high flag is the first column the cursor can stand in, so Left changes row only from
  // there; likewise the forward keys change row only from the squelch closing column.
  if (key == KC_LEFT) return column == RECON_COL_HIGH ? above : -1;
  if (is_next_field_key(key)) return column == RECON_COL_SQUELCH_CLOSE ? below : -1;
  if (key == KC_END) return RECON_ROWS - 1;
  if (key == KC_HOME) return sixteen_key ? -1 : 0;
  return -1;
}

// Forward keys enter the page at row 0, and Up, Left and End enter it at row 7. The mode handler
// then refuses the move if that row has no channel.
int reconfigure_mode_move(int key) {
  if (key == KC_DOWN || is_next_field_key(key)) return 0;
  if (key == KC_UP || key == KC_LEFT || key == KC_END) return RECON_ROWS - 1;
  return -1;
}
