// Personality file -> text. The named part is the file with every value
// that breaks its field's rules put back to an allowed one (the clean copy);
// whatever differs between the file and its clean copy goes to [raw], so the
// import of the text gives back the file byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/check.h"
#include "data/encoding.h"
#include "data/personality.h"
#include "data/radio_model.h"
#include "text/layout.h"
#include "text/names.h"
#include "text/text.h"

namespace {

constexpr int RAW_RUN_MAX = 32;  // bytes per [raw] line

// ---- The clean copy ---------------------------------------------------------------

void clean_text(const uint8_t* from, uint8_t* to, const PfText& field, int charset) {
  // Holds the cleaned characters, so field.max must not exceed 64.
  char value[64] = {};
  int length = 0;
  // A character outside the set shows as '?' where '?' is allowed; a phone
  // number ends before it.
  while (length < field.max && from[field.offset + length] != 0) {
    const char c = char(from[field.offset + length]);
    const bool ok = text_chars_ok(&c, 1, charset);
    // The rest of the number stays zero in the clean copy, and the bytes cut off are carried by
    // [raw].
    if (!ok && charset == CHARSET_PHONE) break;
    value[length++] = ok ? c : '?';
  }
  // Neither a terminator nor the bytes behind it are copied. The target has to be cleared
  // beforehand, and leftovers after the NUL in the source show up as differences for [raw].
  std::memcpy(to + field.offset, value, size_t(length));
}

// Copies a value when its field's rules allow it and otherwise leaves the zero that
// personality_clear put there. It relies on text_clean having cleared `out` first.
void clean_field(const PersonalityFile& in, PersonalityFile& out, const TextField& field) {
  const uint8_t* from = personality_bytes(in);
  uint8_t* to = personality_bytes(out);
  switch (field.kind) {
    // Several flags can share a byte, so each one adds its own bit. A plain assignment would wipe
    // the flags copied before it; bits that no field claims stay 0 and reach [raw].
    case TK_BOOL: to[field.offset] |= from[field.offset] & (1u << field.bit); break;
    case TK_BYTE:
      if (text_number_ok(field, from[field.offset])) to[field.offset] = from[field.offset];
      break;
    case TK_WORD:
    case TK_DECIMAL:
    case TK_DECIMALS:
      // Each word is judged alone, so one bad entry in a list does not cost its neighbours their
      // named values.
      for (int i = 0; i < text_field_elements(field); i++) {
        const unsigned value = personality_word(in, field.offset + 2 * i);
        if (text_number_ok(field, value)) personality_set_word(out, field.offset + 2 * i, value);
      }
      break;
    case TK_HEX:
    case TK_HEXES:
    case TK_MODE_BOOLS:
    case TK_MODE_BYTES: {
      // These kinds are copied whole with no check on the value, so they leave nothing of their
      // own for [raw].
      std::memcpy(to + field.offset, from + field.offset, size_t(text_field_size(field)));
      break;
    }
    case TK_TEXT: clean_text(from, to, field.text, field.charset); break;
    case TK_TEXTS:
      for (int i = 0; i < field.count; i++)
        clean_text(from, to, text_field_element(field, i), field.charset);
      break;
  }
}

void clean_channel(const PersonalityChannel& in, PersonalityChannel& out, int range) {
  const unsigned rx = channel_rx_code(in);
  // A bad receive code becomes the lowest valid one and not 0, because a channel without a receive
  // frequency would end the mode's list and hide the channels after it.
  channel_set_rx_code(out, frequency_ok(range, rx, 0) ? rx : frequency_lowest_code(range));
  const unsigned tx = channel_tx_code(in);
  // Here 0 is a legal fallback: it makes the channel receive only.
  channel_set_tx_code(out, frequency_ok(range, tx, 1) ? tx : 0);
  // Kind and value are valid only as a pair, so both are copied or both stay cleared.
  if (guard_encodable(channel_tx_guard_kind(in), channel_tx_guard_value(in), 1, range)) {
    channel_set_tx_guard_kind(out, channel_tx_guard_kind(in));
    channel_set_tx_guard_value(out, channel_tx_guard_value(in));
  }
  if (guard_encodable(channel_rx_guard_kind(in), channel_rx_guard_value(in), 0, range)) {
    channel_set_rx_guard_kind(out, channel_rx_guard_kind(in));
    channel_set_rx_guard_value(out, channel_rx_guard_value(in));
  }
  for (const BitField& flag : CHANNEL_FLAGS) channel_set_bits(out, flag, channel_bits(in, flag));
  if (text_number_ok(CHANNEL_CCT_FIELD, channel_cct(in))) channel_set_cct(out, channel_cct(in));
  if (text_number_ok(CHANNEL_KEY_FIELD, channel_key(in))) channel_set_key(out, channel_key(in));
  // Any byte can be written as two hexadecimal digits, so no check is needed.
  channel_set_ta(out, channel_ta(in));
  channel_set_ra(out, channel_ra(in));
  clean_text(in.bytes, out.bytes, PfText{PCH_NAME, PCH_NAME_SIZE, PCH_NAME_MAX}, CHARSET_SHOWN);
}

}  // namespace

// `in` and `out` must be different objects, since the output is cleared before the input is read.
// The range is settled before the channels, because their frequencies and guards are judged
// against it.
void text_clean(const PersonalityFile& in, PersonalityFile& out) {
  personality_clear(out);
  const unsigned type = personality_byte(in, PF_RADIO_TYPE);
  personality_set_byte(out, PF_RADIO_TYPE, radio_model(int(type)) ? type : 0);
  // An unknown range becomes 0, which keeps the later lookups by range inside their tables; the
  // true byte then goes to [raw].
  const int range = freq_range_valid(personality_range(in)) ? personality_range(in) : 0;
  personality_set_byte(out, PF_RANGE, unsigned(range));
  for (int s = 0; s < TEXT_SECTION_COUNT; s++)
    for (int f = 0; f < TEXT_SECTIONS[s].count; f++)
      clean_field(in, out, TEXT_SECTIONS[s].fields[f]);

  // The modes and channels the named part holds: the lists as the radio
  // counts them, up to the most the radio takes.
  int total = 0;
  // The counts come from the input as it stands. The helper functions number modes from 1, while
  // the modes array is indexed from 0.
  const int modes = personality_mode_count(in);
  for (int m = 0; m < modes && total < CHECK_MAX_CHANNELS; m++) {
    // Cuts the mode at the space left: with 10 places free, a mode listing 16 channels gives 10.
    // The remaining channels and modes stay cleared, so whatever they hold is carried by [raw].
    const int take = std::min(personality_channel_count(in, m + 1), CHECK_MAX_CHANNELS - total);
    for (int c = 0; c < take; c++)
      clean_channel(in.modes[m].channels[c], out.modes[m].channels[c], range);
    clean_text(personality_bytes(in), personality_bytes(out), pf_mode_name_text(m + 1),
               CHARSET_SHOWN);
    total += take;
  }
}

namespace {

// ---- The emitter --------------------------------------------------------------------

class Emitter {
 public:
  // Keeps references, so the text and the `raw` marks must outlive the emitter. `raw` has one
  // entry for each byte of the file, nonzero where the file and its clean copy differ.
  Emitter(std::string& out, const std::vector<uint8_t>& raw) : out_(out), raw_(raw) {}

  // Ends the current line; when [raw] sets bytes of [offset, offset+size)
  // the line says so.
  void end_line(int offset = 0, int size = 0) {
    // Neighbouring marked bytes are joined into runs: marks at 10, 11, 12 and 15 give "10-12, 15".
    // With the default size of 0 nothing is looked up and the line simply ends.
    std::string touched;
    for (int i = offset; i < offset + size; i++) {
      if (!raw_[size_t(i)]) continue;
      int j = i;
      while (j + 1 < offset + size && raw_[size_t(j + 1)]) j++;
      char buffer[32];
      // The single-byte format leaves the last argument unused, which printf allows.
      std::snprintf(buffer, sizeof buffer, j > i ? "%s%d-%d" : "%s%d", touched.empty() ? "" : ", ",
                    i, j);
      touched += buffer;
      // The loop's own increment then steps past the run.
      i = j;
    }
    if (!touched.empty()) out_ += "  # [raw] sets bytes " + touched;
    out_ += '\n';
  }
  std::string& out() { return out_; }

 private:
  std::string& out_;
  const std::vector<uint8_t>& raw_;
};

size_t format_u(char* out, unsigned long long value);
size_t format_quoted_hex(char* out, unsigned value);

void append_u(std::string& out, unsigned value) {
  char buffer[24];
  // format_u fills the buffer and returns the length before append starts, so no terminator is
  // needed. 24 bytes hold the 20 digits of the largest 64-bit number.
  out.append(buffer, format_u(buffer, value));
}

void append_hex(std::string& out, unsigned value) {
  char buffer[8];
  out.append(buffer, format_quoted_hex(buffer, value & 0xFF));
}

// value / scale (2 or 10) with one decimal, exactly.
void append_decimal(std::string& out, unsigned value, int scale) {
  // The remainder is scaled up to tenths: 7 at scale 2 gives 3 and 1 x 5, "3.5"; 675 at scale 10
  // gives "67.5". This works because both scales divide 10.
  append_u(out, value / unsigned(scale));
  out += '.';
  out += char('0' + (value % unsigned(scale)) * (10u / unsigned(scale)));
}

void append_text(std::string& out, const uint8_t* bytes, const PfText& field) {
  int length = 0;
  while (length < field.max && bytes[field.offset + length] != 0) length++;
  // The length stops at field.max, so a text that fills its field without a NUL does not run into
  // the next one.
  text_quote(out, reinterpret_cast<const char*>(bytes + field.offset), length);
}

void emit_field(Emitter& e, const PersonalityFile& pf, const TextField& field, int key_width) {
  std::string& out = e.out();
  const uint8_t* bytes = personality_bytes(pf);
  out += field.key;
  // `key_width` must be at least the key's length, or the unsigned subtraction wraps to a huge
  // count. emit_sections passes the longest key of the section.
  out.append(size_t(key_width) - std::strlen(field.key), ' ');
  out += " = ";
  switch (field.kind) {
    case TK_BOOL:
      out += (bytes[field.offset] >> field.bit) & 1 ? "true" : "false";
      // Marks are kept per byte, so a flag's line also gets the note when another bit of the same
      // byte is what differs.
      return e.end_line(field.offset, text_field_size(field));
    case TK_BYTE:
      append_u(out, bytes[field.offset]);
      return e.end_line(field.offset, text_field_size(field));
    case TK_WORD:
      append_u(out, personality_word(pf, field.offset));
      return e.end_line(field.offset, text_field_size(field));
    case TK_DECIMAL:
      append_decimal(out, personality_word(pf, field.offset), field.scale);
      return e.end_line(field.offset, text_field_size(field));
    case TK_HEX:
      append_hex(out, bytes[field.offset]);
      return e.end_line(field.offset, text_field_size(field));
    case TK_TEXT:
      append_text(out, bytes, field.text);
      return e.end_line(field.offset, text_field_size(field));
    case TK_MODE_BOOLS:
    case TK_MODE_BYTES:
    case TK_DECIMALS:
    case TK_HEXES: {
      const int count = text_field_elements(field);
      out += '[';
      for (int i = 0; i < count; i++) {
        if (i) out += ", ";
        // Element i is bit i of one byte here, while the other list kinds step through the file by
        // one byte or by one 16-bit word.
        if (field.kind == TK_MODE_BOOLS)
          out += (bytes[field.offset] >> i) & 1 ? "true" : "false";
        else if (field.kind == TK_MODE_BYTES)
          append_u(out, bytes[field.offset + i]);
        else if (field.kind == TK_HEXES)
          append_hex(out, bytes[field.offset + i]);
        else
          append_decimal(out, personality_word(pf, field.offset + 2 * i), field.scale);
      }
      out += ']';
      return e.end_line(field.offset, text_field_size(field));
    }
    case TK_TEXTS:
      out += '[';
      // Texts go one to a line so that each gets its own [raw] note; the lines with the brackets
      // carry none.
      e.end_line();
      for (int i = 0; i < field.count; i++) {
        const PfText element = text_field_element(field, i);
        out += "  ";
        append_text(out, bytes, element);
        out += ',';
        e.end_line(element.offset, element.size);
      }
      out += ']';
      return e.end_line();
  }
}

// Whole numbers and hex bytes written without the formatted-output
// machinery: a full radio's text has some 2,000 of them.
size_t format_u(char* out, unsigned long long value) {
  char digits[24];
  size_t n = 0;
  // Runs at least once, so 0 is written as "0". The digits come out lowest first and are reversed
  // into `out`; the result has no terminator and is known by the returned length.
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  for (size_t i = 0; i < n; i++) out[i] = digits[n - 1 - i];
  return n;
}

size_t format_quoted_hex(char* out, unsigned value) {
  static const char HEX[] = "0123456789ABCDEF";
  out[0] = '"';
  // Only the low eight bits are written, always as two digits: 10 becomes "0A" in its quotes.
  out[1] = HEX[(value >> 4) & 0xF];
  out[2] = HEX[value & 0xF];
  out[3] = '"';
  return 4;
}

// MHz with 5 decimals from whole numbers: F + code x S is a whole number of
// raster steps (1.25 kHz, or 12.5 kHz on range 10) from 0 MHz.
size_t format_frequency(char* out, int range, unsigned code) {
  const long long per_step = range == FREQ_RANGE_800 ? 1250 : 125;  // in 0.01 kHz
  // Code 0 is written as 0.00000 and not as the base frequency; without the test a receive-only
  // channel would seem to transmit at the bottom of the range.
  const long long steps = code ? std::llround(freq_file_base(range) / freq_step(range)) + code : 0;
  const long long hundredths_khz = steps * per_step;
  size_t n = format_u(out, (unsigned long long)(hundredths_khz / 100000));
  out[n++] = '.';
  long long fraction = hundredths_khz % 100000;
  // Walks the divisor from 10000 down to 1 to keep leading zeros: a rest of 125 gives 0, 0, 1, 2,
  // 5, as in 150.00125.
  for (long long div = 10000; div > 0; div /= 10) out[n++] = char('0' + fraction / div % 10);
  return n;
}

// One channel line: `key = value,` pairs, each value padded to its column
// (numbers to the right, the rest to the left).
void emit_channel(Emitter& e, const PersonalityChannel& ch, int number, int range, int offset) {
  std::string& out = e.out();
  char value[48];
  // Takes its text from the shared `value` buffer. The format call sits in the argument list, so
  // it has filled the buffer before this body runs, and the returned length says how much of it is
  // current.
  auto add = [&](int key, size_t length, size_t width, bool right) {
    out += CHANNEL_KEYS[key];
    out += " = ";
    // A value wider than its column gets no padding; the subtraction alone would wrap.
    const size_t pad = width > length ? width - length : 0;
    if (right) out.append(pad, ' ');
    out.append(value, length);
    if (key == CK_NAME) return;
    out += ", ";
    // Padding on the right follows the comma, so the comma stays next to its value and the next
    // key still lines up.
    if (!right) out.append(pad, ' ');
  };
  auto guard = [&](int kind, unsigned guard_value) {
    const std::string text = text_guard_text(kind, guard_value);
    value[0] = '"';
    std::memcpy(value + 1, text.data(), text.size());
    value[text.size() + 1] = '"';
    // The length counts both quotes: 023 gives 5, which leaves 2 blanks in the column of 7.
    return text.size() + 2;
  };
  out += "  { ";
  add(CK_CH, format_u(value, unsigned(number)), 2, true);
  add(CK_TX, format_frequency(value, range, channel_tx_code(ch)), 9, true);
  add(CK_RX, format_frequency(value, range, channel_rx_code(ch)), 9, true);
  add(CK_TX_GUARD, guard(channel_tx_guard_kind(ch), channel_tx_guard_value(ch)), 7, false);
  add(CK_RX_GUARD, guard(channel_rx_guard_kind(ch), channel_rx_guard_value(ch)), 7, false);
  add(CK_CCT, format_u(value, channel_cct(ch)), 3, true);
  // Relies on the flag keys being consecutive and in the order of CHANNEL_FLAGS.
  for (int k = CK_TNE; k <= CK_TQ; k++) {
    const bool set = channel_bits(ch, CHANNEL_FLAGS[k - CK_TNE]) != 0;
    std::memcpy(value, set ? "true" : "false", set ? 4 : 5);
    add(k, set ? 4 : 5, 5, false);
  }
  add(CK_KEY, format_u(value, channel_key(ch)), 1, false);
  add(CK_TA, format_quoted_hex(value, channel_ta(ch)), 4, false);
  add(CK_RA, format_quoted_hex(value, channel_ra(ch)), 4, false);
  std::string name;
  char text[PCH_NAME_SIZE];
  // channel_name fills `text` and returns its length, both done before text_quote runs.
  text_quote(name, text, channel_name(ch, text));
  // The quoted name must fit the 48 bytes of `value`, so a larger name field would need a larger
  // buffer.
  std::memcpy(value, name.data(), name.size());
  add(CK_NAME, name.size(), 0, false);
  out += " },";
  // The note covers the whole channel record, since this one line stands for all of it.
  e.end_line(offset, PERS_CHANNEL_SIZE);
}

void emit_header(Emitter& e, const PersonalityFile& pf) {
  std::string& out = e.out();
  const unsigned type = personality_byte(pf, PF_RADIO_TYPE);  // a model's: the copy is clean
  // Used below as an index into FREQ_RANGES without a check, so the personality passed in must be
  // a clean copy.
  const int range = personality_range(pf);
  out += "# ZAN TQ personality, text form. Check it with: radtext check FILE\n";
  out += "format = ";
  append_u(out, TEXT_FORMAT);
  out += '\n';
  out += "radio_type = { number = ";
  append_u(out, type);
  out += ", name = ";
  const char* name = radio_model_name(int(type), "");
  text_quote(out, name, int(std::strlen(name)));
  out += " }";
  e.end_line(PF_RADIO_TYPE, 1);
  out += "range = { number = ";
  append_u(out, unsigned(range));
  out += ", band = \"";
  out += FREQ_RANGES[range].band;
  out += "\", name = \"";
  out += FREQ_RANGES[range].text;
  out += "\" }";
  e.end_line(PF_RANGE, 1);
}

void emit_sections(Emitter& e, const PersonalityFile& pf) {
  for (int s = 0; s < TEXT_SECTION_COUNT; s++) {
    const TextSection& section = TEXT_SECTIONS[s];
    e.out() += '\n';
    if (section.comment) (e.out() += section.comment) += '\n';
    // Appended piece by piece: "x" + string trips a false -Wrestrict at -O3.
    e.out().append("[").append(section.name).append("]\n");
    // The width is worked out per section, so one long key widens only its own section.
    int width = 0;
    for (int f = 0; f < section.count; f++)
      width = std::max(width, int(std::strlen(section.fields[f].key)));
    for (int f = 0; f < section.count; f++) emit_field(e, pf, section.fields[f], width);
  }
}

void emit_modes(Emitter& e, const PersonalityFile& pf) {
  std::string& out = e.out();
  const int range = personality_range(pf);
  // Modes and channels are counted on the clean copy, so the text lists what text_clean kept and
  // not what a damaged file claims.
  const int modes = personality_mode_count(pf);
  for (int m = 1; m <= modes; m++) {
    out += "\n[[mode]]  # mode ";
    append_u(out, unsigned(m));
    out += "\nname = ";
    const PfText name = pf_mode_name_text(m);
    append_text(out, personality_bytes(pf), name);
    e.end_line(name.offset, name.size);
    out += "channels = [\n";
    const int channels = personality_channel_count(pf, m);
    // Numbers start at 1 and offsets at 0: channel 3 of mode 2 lies one mode size plus two channel
    // sizes into the file.
    for (int c = 1; c <= channels; c++)
      emit_channel(e, *personality_channel(pf, m, c), c, range,
                   PERS_MODE_SIZE * (m - 1) + PERS_CHANNEL_SIZE * (c - 1));
    out += "]\n";
  }
}

// What a byte of the file is, for the comment beside its [raw] line.
std::string describe_offset(const PersonalityFile& clean, int offset) {
  char buffer[96];
  // The mode blocks fill the file up to PERS_OPTIONS, so division gives the mode and the remainder
  // the place within it; there the channel records come first and the name after them.
  if (offset < PERS_OPTIONS) {
    const int m = offset / PERS_MODE_SIZE + 1;
    const int within = offset % PERS_MODE_SIZE;
    if (within >= PERS_MODE_NAME) {
      std::snprintf(buffer, sizeof buffer, "mode %d name%s", m,
                    m <= personality_mode_count(clean) ? "" : " (no such mode)");
    } else {
      const int c = within / PERS_CHANNEL_SIZE + 1;
      // Data can sit in records beyond the counted lists. Saying so explains why no channel line
      // above shows it.
      const bool listed =
          m <= personality_mode_count(clean) && c <= personality_channel_count(clean, m);
      std::snprintf(buffer, sizeof buffer, "mode %d channel %d byte %d%s", m, c,
                    within % PERS_CHANNEL_SIZE, listed ? "" : " (not in the channel lists)");
    }
    return buffer;
  }
  if (offset == PF_RADIO_TYPE) return "radio_type";
  if (offset == PF_RANGE) return "range";
  for (int s = 0; s < TEXT_SECTION_COUNT; s++) {
    for (int f = 0; f < TEXT_SECTIONS[s].count; f++) {
      const TextField& field = TEXT_SECTIONS[s].fields[f];
      const int size = text_field_size(field);
      // The first match wins, so a byte shared by several flags is named after the first of them
      // in the table.
      if (offset >= field.offset && offset < field.offset + size)
        return std::string(TEXT_SECTIONS[s].name) + "." + field.key;
    }
  }
  return "reserved";
}

void emit_raw(Emitter& e, const PersonalityFile& pf, const PersonalityFile& clean,
              const std::vector<uint8_t>& raw) {
  std::string& out = e.out();
  const uint8_t* bytes = personality_bytes(pf);
  bool any = false;
  // The loop has no increment of its own: the body moves on by one equal byte or jumps to the end
  // of a run.
  for (int i = 0; i < PERS_SIZE;) {
    if (!raw[size_t(i)]) {
      i++;
      continue;
    }
    // The heading is written with the first differing byte, so a file that equals its clean copy
    // has no [raw] section.
    if (!any) {
      out +=
          "\n# Bytes of the file that the fields above cannot carry (a damaged file?);\n"
          "# the import sets them last, as they stand.\n[raw]\n";
      any = true;
    }
    // Long runs are split: 70 differing bytes give lines of 32, 32 and 6, each with its own
    // offset.
    int end = i;
    while (end < PERS_SIZE && raw[size_t(end)] && end - i < RAW_RUN_MAX) end++;
    append_u(out, unsigned(i));
    out += " = \"";
    for (int k = i; k < end; k++) {
      char hex[3];
      // Takes the byte from the original file; the clean copy serves only to describe the place.
      std::snprintf(hex, sizeof hex, "%02X", bytes[k]);
      out += hex;
    }
    // Describes the first byte of the run, even when the run goes on into another field.
    out += "\"  # " + describe_offset(clean, i) + '\n';
    i = end;
  }
}

}  // namespace

std::string text_field_value(const PersonalityFile& pf, const TextField& field, int element) {
  std::string out;
  const uint8_t* bytes = personality_bytes(pf);
  // Elements count from 1, and 0 or less means the first. There is no upper check, so the caller
  // must stay within text_field_elements; kinds with a single value ignore the number.
  const int i = element > 0 ? element - 1 : 0;
  switch (field.kind) {
    case TK_BOOL: out = (bytes[field.offset] >> field.bit) & 1 ? "true" : "false"; break;
    case TK_BYTE: append_u(out, bytes[field.offset]); break;
    case TK_WORD: append_u(out, personality_word(pf, field.offset)); break;
    case TK_DECIMAL: append_decimal(out, personality_word(pf, field.offset), field.scale); break;
    case TK_HEX: append_hex(out, bytes[field.offset]); break;
    case TK_TEXT: append_text(out, bytes, field.text); break;
    case TK_MODE_BOOLS: out = (bytes[field.offset] >> i) & 1 ? "true" : "false"; break;
    case TK_MODE_BYTES: append_u(out, bytes[field.offset + i]); break;
    case TK_HEXES: append_hex(out, bytes[field.offset + i]); break;
    case TK_DECIMALS:
      append_decimal(out, personality_word(pf, field.offset + 2 * i), field.scale);
      break;
    case TK_TEXTS: append_text(out, bytes, text_field_element(field, i)); break;
  }
  return out;
}

// Gives the value as a channel line of the file has it, without padding. text_channel_cell
// differs: there guards have no quotes, flags are Y or N and a missing frequency is empty, while
// here it is 0.00000.
std::string text_channel_value(const PersonalityChannel& ch, int key, int range) {
  char value[48];
  switch (key) {
    case CK_TX: return std::string(value, format_frequency(value, range, channel_tx_code(ch)));
    case CK_RX: return std::string(value, format_frequency(value, range, channel_rx_code(ch)));
    case CK_TX_GUARD:
      return '"' + text_guard_text(channel_tx_guard_kind(ch), channel_tx_guard_value(ch)) + '"';
    case CK_RX_GUARD:
      return '"' + text_guard_text(channel_rx_guard_kind(ch), channel_rx_guard_value(ch)) + '"';
    case CK_CCT: return std::string(value, format_u(value, channel_cct(ch)));
    case CK_KEY: return std::string(value, format_u(value, channel_key(ch)));
    case CK_TA: return std::string(value, format_quoted_hex(value, channel_ta(ch)));
    case CK_RA: return std::string(value, format_quoted_hex(value, channel_ra(ch)));
    case CK_NAME: {
      std::string name;
      char text[PCH_NAME_SIZE];
      text_quote(name, text, channel_name(ch, text));
      return name;
    }
    default:
      if (key >= CK_TNE && key <= CK_TQ)
        return channel_bits(ch, CHANNEL_FLAGS[key - CK_TNE]) ? "true" : "false";
      return "";
  }
}

void text_export(const PersonalityFile& pf, std::string& out) {
  PersonalityFile clean;
  text_clean(pf, clean);
  // Starts as all zeros, so blocks that compare equal need no writing.
  std::vector<uint8_t> raw(PERS_SIZE);
  const uint8_t* a = personality_bytes(pf);
  const uint8_t* b = personality_bytes(clean);
  // Most files differ nowhere: compare in blocks, byte by byte only inside
  // a block that differs.
  constexpr int BLOCK = 64;
  for (int at = 0; at < PERS_SIZE; at += BLOCK) {
    // The last block may be shorter than 64 bytes; the compare must not read past the end.
    const int n = std::min(BLOCK, PERS_SIZE - at);
    if (std::memcmp(a + at, b + at, size_t(n)) == 0) continue;
    for (int i = at; i < at + n; i++) raw[size_t(i)] = a[i] != b[i];
  }

  out.clear();
  Emitter e(out, raw);
  // The named parts print the clean copy and emit_raw the original bytes. Both use the same marks,
  // so each replaced value has a note on its line and its true bytes in [raw].
  emit_header(e, clean);
  emit_sections(e, clean);
  emit_modes(e, clean);
  emit_raw(e, pf, clean, raw);
}

int text_new(int type, int range, std::string& out) {
  // On 0 the caller's `out` is left as it was.
  if (!radio_model(type) || !freq_range_valid(range)) return 0;
  PersonalityFile pf;
  personality_clear(pf);
  personality_set_byte(pf, PF_RADIO_TYPE, unsigned(type));
  personality_set_byte(pf, PF_RANGE, unsigned(range));
  personality_set_byte(pf, PF_POWERUP_MODE, 1);
  personality_set_byte(pf, PF_POWERUP_CHANNEL, 1);
  personality_set_byte(pf, PF_HOME_CHANNELS, 1);
  // Matches the one channel filled in below; the two must change together.
  personality_set_byte(pf, PF_CHANNEL_COUNT, 1);
  // One channel in the middle of the band; on 800 MHz a repeater pair.
  PersonalityChannel& ch = *personality_channel(pf, 1, 1);
  const bool band800 = range == FREQ_RANGE_800;
  // On 800 MHz the pair is 815 transmit and 860 receive, 45 MHz apart; on the other ranges both
  // directions share the middle frequency.
  channel_set_tx_code(ch, word_of_frequency(range, band800 ? 815.0 : FREQ_RANGES[range].middle));
  channel_set_rx_code(ch, word_of_frequency(range, band800 ? 860.0 : FREQ_RANGES[range].middle));
  channel_set_name(ch, "CH 1");
  // The flags a read gives back from the last channel record, which the
  // builder sets there whatever the file says: a new text holds what the
  // radio will read back.
  personality_set_bits(pf, PF_LAST_RECORD_BIT1, 1);
  personality_set_bits(pf, PF_LAST_RECORD_BIT0, range == 0 || range == 1);
  // Goes through the ordinary export, so a new text has the same layout and cleaning as one made
  // from a file. The key comments are added to the finished text afterwards.
  text_export(pf, out);
  // A text started by hand says what each key means and takes.
  out = text_with_key_comments(out, range);
  return 1;
}
