/*
 * Turns the values of one channel record into typed text and back under a single set of rules.
 * Text coming in goes through text_channel_set, which parses it, hands frequencies to
 * text_frequency_value and guards to text_guard_value, and writes to the record only once the
 * check has passed, so a refused value leaves the channel as it was. Text going out goes through
 * text_channel_cell. Frequencies travel as codes that count raster steps from the range's base,
 * with code 0 standing for no frequency. The functions keep no state between calls.
 */
#include "text/channel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "data/encoding.h"

namespace {

// An empty text fails, so a std::stoul guarded by this has at least one digit to read. The cast to
// uint8_t matters because isdigit is undefined for negative char values.
bool all_digits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(uint8_t(c)) != 0; });
}

// The text with blanks around it left out.
std::string trimmed(const char* text) {
  std::string s = text;
  const size_t first = s.find_first_not_of(" \t");
  // Without this return an all-blank text would reach substr with npos and throw.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Returns whether the word was recognised; the flag itself goes to `out`, which stays untouched on
// 0. Case does not matter.
int flag_of(const std::string& value, bool* out) {
  static const char* const YES[] = {"y", "yes", "true", "1"};
  static const char* const NO[] = {"n", "no", "false", "0"};
  for (const char* word : YES)
    if (strcasecmp(value.c_str(), word) == 0) return *out = true, 1;
  for (const char* word : NO)
    if (strcasecmp(value.c_str(), word) == 0) return *out = false, 1;
  return 0;
}

// MHz as typed: digits with one decimal point (or a decimal comma, as
// European spreadsheets write it). 0 when it is no such number.
int mhz_of(const std::string& text, double* out) {
  // "150,5" becomes "150.5", while "1,234.5" ends up with two points and is refused. Signs,
  // exponents, "inf" and inner blanks fail the digit test, so strtod sees plain decimals.
  std::string s = text;
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty() || std::count(s.begin(), s.end(), '.') > 1 ||
      !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; }) ||
      s == ".")
    return 0;
  *out = std::strtod(s.c_str(), nullptr);
  // Several hundred digits overflow strtod to infinity, which counts as no number here.
  return std::isfinite(*out);
}

}  // namespace

// Leaves the arithmetic to frequency_code_exact and turns its verdict into a message. Outcomes
// that quote the step or the band come after FREQ_NO_RANGE, so those lookups run on a known range.
int text_frequency_value(int range, double mhz, int transmit, const std::string& shown,
                         unsigned* code, std::string* error) {
  char rule[64];
  switch (frequency_code_exact(range, mhz, transmit, code)) {
    case FREQ_FITS: return 1;
    case FREQ_NO_RANGE: *error = shown + ": the frequency range is not known"; return 0;
    case FREQ_MISSING:
      *error = shown +
               ": every channel needs a receive frequency (a channel without one would end the "
               "mode's list)";
      return 0;
    case FREQ_OFF_RASTER:
      // freq_step is in MHz, so a step of 0.00125 is printed as 1.25 kHz; %g drops the rounding
      // noise of the product.
      std::snprintf(rule, sizeof rule, " (steps of %g kHz)", freq_step(range) * 1000.0);
      *error = shown + " MHz is off the raster of range " + std::to_string(range) + rule;
      return 0;
    case FREQ_OUTSIDE_BAND:
      *error = shown + " MHz is outside range " + std::to_string(range) + " (" +
               frequency_band_rule(range, transmit) + ")";
      return 0;
    case FREQ_OFF_STEPS:
      *error = shown +
               " MHz is not a frequency the radio's synthesizer makes (multiples of 5 kHz or "
               "6.25 kHz)";
      return 0;
  }
  return 0;
}

int text_guard_value(int range, const std::string& given, int transmit, const std::string& shown,
                     int* kind, unsigned* value, std::string* error) {
  std::string text = given;
  if (strcasecmp(text.c_str(), "none") == 0 || text.empty()) {
    *kind = GUARD_NONE;
    *value = 0;
    return 1;
  }
  const bool letter_i = text[0] == 'I' || text[0] == 'i';
  if (letter_i) text.erase(0, 1);
  const size_t dot = text.find('.');
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(uint8_t(c)) || c == '.';
  });
  // A lone "I" is refused here because nothing is left after the prefix, and "I100.0" because the
  // prefix belongs to digital codes.
  if (!digits || std::count(text.begin(), text.end(), '.') > 1 ||
      (letter_i && dot != std::string::npos)) {
    *error = shown + " is not a guard (\"None\", a digital code \"023\", a tone \"100.0\", \"I023\")";
    return 0;
  }
  if (dot == std::string::npos) {
    // "100" without a point is taken as a digital code, not as 100 Hz; "1000" and "189" cannot be
    // octal codes and get the hint about the point.
    if (text.size() > 3 || text.find_first_of("89") != std::string::npos) {
      *error = shown +
               ": a digital code is three octal digits (0 to 7); a tone needs its decimal point (\"" +
               text + ".0\")";
      return 0;
    }
    *kind = letter_i ? GUARD_DIGITAL_I : GUARD_DIGITAL;
    *value = unsigned(std::stoul(text));
    // The digits are read as a decimal number, so "023" and "23" both give 23, not the octal value
    // 19. The table is asked in that same form.
    if (!guard_encodable(*kind, *value, transmit, range)) {
      *error = shown + ": digital code " + text + " is not in the digital channel-guard table";
      return 0;
    }
    return 1;
  }
  // For "100.0" the size is 5 and the point at 3, leaving the 2 characters required. The value is
  // then kept in tenths of a hertz: "100.0" gives 1000 and "67.5" gives 675.
  if (text.size() - dot != 2 || dot == 0 || dot > 3) {
    *error = shown + ": a tone is written in Hz with one decimal (\"67.0\" to \"409.5\")";
    return 0;
  }
  *kind = GUARD_TONE;
  *value = unsigned(std::stoul(text.substr(0, dot))) * 10 + unsigned(text[dot + 1] - '0');
  // The limits depend on the direction, so the same low tone can be accepted for transmit and
  // refused for receive.
  if (!guard_encodable(*kind, *value, transmit, range)) {
    *error = shown + ": the radio cannot be given this tone as it stands (" +
             std::string(transmit ? "about 1.8" : "about 61.0") +
             " to 409.5 Hz, where it reads back as itself; the standard tones 67.0 to 254.1 all "
             "do)";
    return 0;
  }
  return 1;
}

int text_frequency_nearest(int range, double mhz, int transmit, double* out, int max) {
  if (!freq_range_valid(range) || !std::isfinite(mhz) || max <= 0) return 0;
  const double step = freq_step(range);
  const double base = freq_file_base(range);
  // Code 0 means no frequency, so the search starts at 1 or above even when `mhz` lies below the
  // base.
  const long start = std::clamp(std::lround((mhz - base) / step), 1L, 0xFFFFL);
  int n = 0;
  // Outward from the nearest raster step, both sides in turn.
  for (long d = 0; n < max && d <= 0xFFFF; d++) {
    // At distance 0 both sides are the same code, so one pass is enough; otherwise it would be
    // listed twice.
    for (int side = 0; side < (d ? 2 : 1) && n < max; side++) {
      const long code = side ? start + d : start - d;
      // Near either end one side runs out of codes while the other goes on, hence a skip and not a
      // stop.
      if (code < 1 || code > 0xFFFF || !frequency_ok(range, unsigned(code), transmit))
        continue;
      out[n++] = base + double(code) * step;
    }
  }
  // Steps of both sides come in turn; the list goes nearest first.
  std::stable_sort(out, out + n,
                   [mhz](double a, double b) { return std::fabs(a - mhz) < std::fabs(b - mhz); });
  // Can be less than `max`, down to 0, when the band has too few usable codes.
  return n;
}

std::string text_frequency_text(int range, unsigned code) {
  if (code == 0) return "";
  // MHz with five decimals from whole numbers: base + code x step is a
  // whole number of 1.25 kHz (12.5 kHz on range 10) from 0 MHz.
  const long long per_step = range == FREQ_RANGE_800 ? 1250 : 125;  // in 0.01 kHz
  // The base is a whole number of steps, and rounding removes the error of the floating-point
  // division. 150 MHz at 1.25 kHz is 120000 steps; one step more gives 15000125 hundredths of a
  // kHz, shown as 150.00125.
  const long long steps = std::llround(freq_file_base(range) / freq_step(range)) + code;
  const long long hundredths_khz = steps * per_step;
  char out[32];
  std::snprintf(out, sizeof out, "%lld.%05lld", hundredths_khz / 100000, hundredths_khz % 100000);
  return out;
}

std::string text_channel_cell(const PersonalityChannel& ch, int range, int key) {
  char buffer[16];
  switch (key) {
    case CK_TX: return text_frequency_text(range, channel_tx_code(ch));
    case CK_RX: return text_frequency_text(range, channel_rx_code(ch));
    case CK_TX_GUARD: return text_guard_text(channel_tx_guard_kind(ch), channel_tx_guard_value(ch));
    case CK_RX_GUARD: return text_guard_text(channel_rx_guard_kind(ch), channel_rx_guard_value(ch));
    case CK_CCT: return std::to_string(channel_cct(ch));
    case CK_KEY: return std::to_string(channel_key(ch));
    // The leading zero is kept, so 9 shows as "09"; text_channel_set reads both forms.
    case CK_TA: std::snprintf(buffer, sizeof buffer, "%02X", channel_ta(ch)); return buffer;
    case CK_RA: std::snprintf(buffer, sizeof buffer, "%02X", channel_ra(ch)); return buffer;
    case CK_NAME: {
      char name[PCH_NAME_SIZE];
      channel_name(ch, name);
      return name;
    }
    default: break;
  }
  // Indexes CHANNEL_FLAGS by distance from CK_TNE, so the keys up to CK_TQ must stay consecutive
  // and in the table's order.
  if (key >= CK_TNE && key <= CK_TQ) return channel_bits(ch, CHANNEL_FLAGS[key - CK_TNE]) ? "Y" : "N";
  return "";
}

int text_channel_set(PersonalityChannel& ch, int range, int key, const char* typed,
                     const std::string& shown, std::string* error) {
  const std::string text = trimmed(typed);
  // An empty value is shown as a pair of quotes, so that the message does not seem to lack it.
  const std::string value_shown = text.empty() ? "\"\"" : text;
  const std::string said = shown.empty() ? value_shown : shown + " = " + value_shown;
  unsigned code;
  int kind;
  unsigned value;
  double mhz = 0.0;
  bool flag;
  switch (key) {
    case CK_TX:
    case CK_RX:
      // An empty transmit text skips the parser and leaves `mhz` at 0.0, which becomes code 0,
      // receive only. An empty receive text goes to mhz_of and is refused.
      if (!(text.empty() && key == CK_TX) && !mhz_of(text, &mhz)) {
        *error = said + ": a frequency in MHz is needed (150.00000" +
                 std::string(key == CK_TX ? "; empty: receive only)" : ")");
        return 0;
      }
      if (!text_frequency_value(range, mhz, key == CK_TX, said, &code, error)) return 0;
      key == CK_TX ? channel_set_tx_code(ch, code) : channel_set_rx_code(ch, code);
      return 1;
    case CK_TX_GUARD:
    case CK_RX_GUARD:
      if (!text_guard_value(range, text, key == CK_TX_GUARD, said, &kind, &value, error)) return 0;
      if (key == CK_TX_GUARD) {
        channel_set_tx_guard_kind(ch, kind);
        channel_set_tx_guard_value(ch, value);
      } else {
        channel_set_rx_guard_kind(ch, kind);
        channel_set_rx_guard_value(ch, value);
      }
      return 1;
    case CK_CCT:
    case CK_KEY: {
      const TextField& field = key == CK_CCT ? CHANNEL_CCT_FIELD : CHANNEL_KEY_FIELD;
      // At most five digits keep std::stoul from overflowing. Anything else becomes 0x10000, one
      // above the largest 16-bit word, so the next test refuses it together with 65536 to 99999.
      value = all_digits(text) && text.size() < 6 ? unsigned(std::stoul(text)) : 0x10000;
      if (value > 0xFFFF || !text_number_ok(field, value)) {
        *error = said + " is not allowed (" + text_number_rule(field) + ")";
        return 0;
      }
      key == CK_CCT ? channel_set_cct(ch, value) : channel_set_key(ch, value);
      return 1;
    }
    case CK_TA:
    case CK_RA:
      // One digit too: a spreadsheet drops the leading zero of "09".
      if (text.empty() || text.size() > 2 ||
          !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uint8_t(c)); })) {
        *error = said + ": two hexadecimal digits are needed (00 to FF)";
        return 0;
      }
      // One or two hexadecimal digits have been checked, so the result is at most 0xFF.
      value = unsigned(std::strtoul(text.c_str(), nullptr, 16));
      key == CK_TA ? channel_set_ta(ch, value) : channel_set_ra(ch, value);
      return 1;
    case CK_NAME:
      // Checks and stores `typed`, not the trimmed text, so blanks around a name are part of it
      // and count towards its length.
      if (!text_chars_ok(typed, int(std::strlen(typed)), CHARSET_SHOWN)) {
        *error = said + " holds a character the radio cannot take (" +
                 text_charset_rule(CHARSET_SHOWN) + ")";
        return 0;
      }
      if (std::strlen(typed) > size_t(PCH_NAME_MAX)) {
        *error = said + " is too long (at most " + std::to_string(PCH_NAME_MAX) + " characters)";
        return 0;
      }
      channel_set_name(ch, typed);
      return 1;
    default: break;
  }
  if (key >= CK_TNE && key <= CK_TQ) {
    if (!flag_of(text, &flag)) {
      *error = said + ": Y or N is needed";
      return 0;
    }
    channel_set_bits(ch, CHANNEL_FLAGS[key - CK_TNE], flag ? 1u : 0u);
    return 1;
  }
  *error = said + ": not a value of a channel";
  return 0;
}

std::string text_channel_rule(int range, int key) {
  switch (key) {
    case CK_CH: return "1 to 64, in order";
    case CK_TX: return frequency_band_rule(range, 1) + ", or empty for receive only";
    case CK_RX: return frequency_band_rule(range, 0);
    case CK_TX_GUARD:
    // Names the standard tones; text_guard_value also takes others that guard_encodable accepts.
    case CK_RX_GUARD: return "None, a digital code 023, I023, or a tone 67.0 to 254.1";
    case CK_CCT: return text_number_rule(CHANNEL_CCT_FIELD);
    case CK_KEY: return text_number_rule(CHANNEL_KEY_FIELD);
    case CK_TA:
    case CK_RA: return "00 to FF";
    case CK_NAME: return "at most 6 characters";
    default: return "Y or N";
  }
}

const char* text_channel_meaning(int key) {
  // Indexed by key, so the order must follow the ChannelKey values; an entry left out would shift
  // the later meanings and leave a null pointer at the end.
  static const char* const MEANINGS[CK_COUNT] = {
      "channel number in the mode",
      "transmit frequency, MHz",
      "receive frequency, MHz",
      "transmit channel guard: the tone or digital code sent",
      "receive channel guard: the tone or digital code that opens the squelch",
      "the report's Cct value",
      "the report's Tne flag",
      "transmits at the high power level (N: low)",
      "the channel uses KO Star (while [kostar] enabled is true)",
      "the report's Scn flag",
      "the report's Os flag",
      "the report's Lit flag",
      "Type 99 signalling on this channel ([type99])",
      "TQ signalling on this channel ([tq])",
      "the report's Key value",
      "the report's Ta value",
      "the report's Ra value",
      "channel name the radio shows",
  };
  return key >= 0 && key < CK_COUNT ? MEANINGS[key] : "";
}
