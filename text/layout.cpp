/*
 * Ties each key of the text form to the bytes it stands for, and supplies the rule functions that
 * read the same entries. Constexpr builders fill TextField by position, and the resulting arrays
 * are gathered by section into TEXT_SECTIONS. The size, element and number functions look only at
 * an entry's kind and limits, so another field of an existing kind needs a table row and no new
 * code here.
 */
#include "text/layout.h"

#include <cstdio>
#include <cstring>

#include "data/encoding.h"

namespace {

constexpr PfText NO_TEXT = {0, 0, 0};

// Step and scale are 1 even where they mean nothing: text_number_ok takes a remainder by step, and
// a zero there would divide by zero.
constexpr TextField flag(const char* key, int offset, int bit) {
  return {key, TK_BOOL, uint16_t(offset), uint8_t(bit), 0, 0, 1, 1, 1, 0, NO_TEXT, 0, 0};
}
constexpr TextField byte(const char* key, int offset, uint32_t max) {
  return {key, TK_BYTE, uint16_t(offset), 0, 0, 0, max, 1, 1, 0, NO_TEXT, 0, 0};
}
constexpr TextField word(const char* key, int offset, uint32_t max, int step = 1) {
  return {key, TK_WORD, uint16_t(offset), 0, 0, 0, max, uint16_t(step), 1, 0, NO_TEXT, 0, 0};
}
// Limits are in stored units and scale only affects display: max 6375, step 25 and scale 2 read as
// 0.0 to 3187.5 in steps of 12.5.
constexpr TextField decimal(const char* key, int offset, uint32_t max, int step, int scale) {
  return {key, TK_DECIMAL,     uint16_t(offset), 0, 0,       0,
          max, uint16_t(step), uint8_t(scale),   0, NO_TEXT, 0,
          0};
}
constexpr TextField text(const char* key, PfText field) {
  return {key, TK_TEXT, field.offset, 0, 0, 0, 0, 1, 1, 0, field, CHARSET_SHOWN, 0};
}
// The stride is the size of the first text, so the texts must lie back to back. Count and stride
// are narrowed to 8 bits, so neither may exceed 255.
constexpr TextField texts(const char* key, PfText first, int count, int charset) {
  return {key, TK_TEXTS, first.offset,     0,         uint8_t(count), 0, 0, 1, 1,
          0,   first,    uint8_t(charset), first.size};
}
constexpr TextField mode_bools(const char* key, int offset) {
  return {key, TK_MODE_BOOLS, uint16_t(offset), 0, PERS_MODES, 0, 1, 1, 1, 0, NO_TEXT, 0, 0};
}
constexpr TextField mode_bytes(const char* key, int offset) {
  return {key, TK_MODE_BYTES, uint16_t(offset), 0, PERS_MODES, 0, 255, 1, 1, 0, NO_TEXT, 0, 0};
}

// The flags use all eight bits of one byte, so writing one must keep the other seven. Names don't
// give the position: last_record_bit0 is bit 2, and bit 0 is home_radio_wide.
const TextField RADIO_FIELDS[] = {
    text("serial", PF_SERIAL_TEXT),
    text("programmed_date", PF_PROGRAMMED_DATE_TEXT),
    text("revision", PF_REVISION_TEXT),
    byte("min_volume", PF_MIN_VOLUME, 63),
    byte("channel_count", PF_CHANNEL_COUNT, 255),
    byte("powerup_mode", PF_POWERUP_MODE, 63),
    byte("powerup_channel", PF_POWERUP_CHANNEL, 63),
    flag("powerup_programmed", PF_RADIO_FLAGS, 6),
    flag("powerup_keypad", PF_RADIO_FLAGS, 3),
    flag("powerup_beep", PF_RADIO_FLAGS, 4),
    flag("tx_busy_disabled", PF_RADIO_FLAGS, 5),
    flag("top_button_disabled", PF_RADIO_FLAGS, 7),
    flag("home_radio_wide", PF_RADIO_FLAGS, 0),
    byte("home_mode", PF_HOME_MODE, 255),
    flag("last_record_bit1", PF_RADIO_FLAGS, 1),
    flag("last_record_bit0", PF_RADIO_FLAGS, 2),
    texts("text", pf_radio_text_line(1), PF_RADIO_TEXT_LINES, CHARSET_SHOWN),
};

// clang-format off
const TextField MODE_FIELDS[] = {
    mode_bytes("home_channel", PF_HOME_CHANNELS),
    mode_bytes("p1_channel", PF_PRIORITY1),
    mode_bytes("p2_channel", PF_PRIORITY2),
    mode_bools("dtmf", PF_DTMF_MODES),
    mode_bools("group2", PF_MODE_GROUP),
    mode_bools("quick_call", PF_MODE_QUIK),
    mode_bools("ko_format", PF_MODE_KOFMT),
    mode_bools("with_cg", PF_MODE_WCG),
    mode_bools("super_decode", PF_MODE_SUPER),
    mode_bools("group_decode", PF_MODE_GRPDEC),
    mode_bools("individual_call", PF_MODE_INDV),
};
// clang-format on

const TextField DTMF_FIELDS[] = {
    flag("enabled", PF_DTMF_FLAGS, 0),
    flag("audible", PF_DTMF_FLAGS, 1),
    decimal("digit_length_ms", PF_DTMF_DIGIT_LENGTH, 6375, 25, 2),
    decimal("star_length_ms", PF_DTMF_STAR_LENGTH, 6375, 25, 2),
    word("pause_delay_ms", PF_DTMF_PAUSE_DELAY, 12750, 50),
    word("start_delay_ms", PF_DTMF_START_DELAY, 12750, 50),
    word("interdigit_ms", PF_DTMF_INTERDIGIT, 255),
    texts("phones", pf_phone_text(1), PF_PHONE_COUNT, CHARSET_PHONE),
};

const TextField SCAN_FIELDS[] = {
    flag("enabled", PF_SCAN_FLAGS, 0),
    flag("with_guard", PF_SCAN_FLAGS, 1),
    flag("resume_after_tx", PF_SCAN_FLAGS, 2),
    flag("fixed_list", PF_SCAN_FLAGS, 3),
    flag("further", PF_SCAN_FLAGS, 4),
    flag("p1_fixed", PF_SCAN_FLAGS, 5),
    flag("p1_selected", PF_SCAN_FLAGS, 6),
    decimal("hang_delay_s", PF_RX_HANG_DELAY, 255, 1, 10),
    decimal("resume_delay_s", PF_RESUME_DELAY, 255, 1, 10),
};

const TextField KOSTAR_FIELDS[] = {
    flag("enabled", PF_KOSTAR_FLAGS, 0),
    flag("emergency_key", PF_KOSTAR_FLAGS, 1),
    flag("lock_emergency", PF_KOSTAR_FLAGS, 2),
    flag("emergency_programmed", PF_KOSTAR_FLAGS, 3),
    flag("emergency_home_key", PF_KOSTAR_FLAGS, 4),
    byte("emergency_channel", PF_EMERGENCY_CHANNEL, 255),
    byte("emergency_mode", PF_EMERGENCY_MODE, 255),
    word("id", PF_KOSTAR_ID, 16383),
    word("start_delay_ms", PF_KOSTAR_DELAY, 2550, 10),
};

// Written out in full because no builder sets a count, a minimum and zero_ok together. The words
// hold tenths of a hertz, so 65535 shows as 6553.5.
const TextField TYPE99_FIELDS[] = {
    {"group1_hz", TK_DECIMALS, PF_GROUP1_TONES, 0, 4, TYPE99_LOWEST, 65535, 1, 10, 1, NO_TEXT, 0,
     0},
    {"group2_hz", TK_DECIMALS, PF_GROUP2_TONES, 0, 4, TYPE99_LOWEST, 65535, 1, 10, 1, NO_TEXT, 0,
     0},
};

const TextField TQ_FIELDS[] = {
    {"cue_bytes", TK_HEXES, PF_CUE_BYTES, 0, PF_CUE_COUNT, 0, 255, 1, 1, 0, NO_TEXT, 0, 0},
    word("data_delay_ms", PF_DATA_DELAY, 54611),  // the most that fits the radio's 16-bit count
};

template <size_t N>
constexpr TextSection section(const char* name, const TextField (&fields)[N], const char* comment) {
  return {name, fields, int(N), comment};
}

}  // namespace

// The names are also matched in text/names.cpp, as [name] headers and as the first half of a
// section.key name, so a renamed section must be renamed there too.
const TextSection TEXT_SECTIONS[] = {
    section("radio", RADIO_FIELDS,
            "# Radio options and identity; text holds the 7 lines only the file keeps."),
    section("modes", MODE_FIELDS,
            "# One value per mode, modes 1 to 8 (a scan radio uses mode 1's)."),
    section("dtmf", DTMF_FIELDS, nullptr),
    section("scan", SCAN_FIELDS, nullptr),
    section("kostar", KOSTAR_FIELDS, nullptr),
    section("type99", TYPE99_FIELDS, "# Tones A, B, C, D of each group in Hz; 0 = not set."),
    section("tq", TQ_FIELDS, nullptr),
};
const int TEXT_SECTION_COUNT = int(sizeof TEXT_SECTIONS / sizeof TEXT_SECTIONS[0]);

const TextField CHANNEL_CCT_FIELD = word("cct", PCH_CCT, 315, 5);
const TextField CHANNEL_KEY_FIELD = byte("key", PCH_KEY, 7);

// Indexed by CK_*, so the order must follow enum ChannelKey. One name too few would still compile
// and leave a null pointer at the end.
const char* const CHANNEL_KEYS[CK_COUNT] = {"ch",  "tx", "rx",  "tx_guard", "rx_guard", "cct",
                                            "tne", "hi", "ko",  "scn",      "os",       "lit",
                                            "t99", "tq", "key", "ta",       "ra",       "name"};
// Indexed by key minus CK_TNE: CK_KO is two after CK_TNE and finds PCH_KOSTAR at index 2.
const BitField CHANNEL_FLAGS[CK_TQ - CK_TNE + 1] = {PCH_TNE, PCH_HI,  PCH_KOSTAR, PCH_SCN,
                                                    PCH_OS,  PCH_LIT, PCH_T99,    PCH_TQ};

// Counts bytes, not values: a per-mode bits byte is 1 here but PERS_MODES in text_field_elements,
// and four TK_DECIMALS words are 8 here but 4 there.
int text_field_size(const TextField& field) {
  switch (field.kind) {
    case TK_WORD:
    case TK_DECIMAL: return 2;
    case TK_DECIMALS: return 2 * field.count;
    case TK_HEXES: return field.count;
    case TK_MODE_BYTES: return PERS_MODES;
    case TK_TEXT: return field.text.size;
    case TK_TEXTS: return field.text_stride * field.count;
    default: return 1;  // TK_BOOL, TK_BYTE, TK_HEX, TK_MODE_BOOLS
  }
}

PfText text_field_element(const TextField& field, int i) {
  return PfText{uint16_t(field.offset + field.text_stride * i), field.text.size, field.text.max};
}

int text_field_elements(const TextField& field) {
  switch (field.kind) {
    case TK_MODE_BOOLS:
    case TK_MODE_BYTES: return PERS_MODES;
    case TK_DECIMALS:
    case TK_HEXES:
    case TK_TEXTS: return field.count;
    default: return 1;
  }
}

int text_number_ok(const TextField& field, uint32_t value) {
  // Tested before the range, because for the Type 99 tones 0 lies below min and would be refused.
  if (field.zero_ok && value == 0) return 1;
  if (value < field.min || value > field.max) return 0;
  // Steps count from min, not from 0. The subtraction cannot wrap, since smaller values have
  // already returned.
  return (value - field.min) % field.step == 0;
}

namespace {

std::string shown(uint32_t value, int scale) {
  char buffer[32];
  if (scale == 1)
    std::snprintf(buffer, sizeof buffer, "%u", value);
  else
    std::snprintf(buffer, sizeof buffer, "%.1f", double(value) / scale);
  return buffer;
}

}  // namespace

// Built from the same limits text_number_ok tests, so message and check agree. The step is named
// only when it isn't 1.
std::string text_number_rule(const TextField& field) {
  std::string rule = field.zero_ok ? "0, or " : "";
  rule += shown(field.min, field.scale) + " to " + shown(field.max, field.scale);
  if (field.step != 1) rule += " in steps of " + shown(field.step, field.scale);
  return rule;
}

// Goes by length and does not stop at a NUL, which fails both sets. An empty text passes.
int text_chars_ok(const char* text, int length, int charset) {
  for (int i = 0; i < length; i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool ok = charset == CHARSET_PHONE
                        ? (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '-'
                        : c >= 0x20 && c <= 0x7E;
    if (!ok) return 0;
  }
  return 1;
}

const char* text_charset_rule(int charset) {
  return charset == CHARSET_PHONE ? "digits, #, * and -" : "printable ASCII, space to ~";
}

// The value's decimal digits are the code as read, so 23 gives 023; a tone is in tenths, so 1000
// gives 100.0. Kinds without a case give None, whatever the value.
std::string text_guard_text(int kind, unsigned value) {
  char buffer[16];
  switch (kind) {
    case GUARD_DIGITAL: std::snprintf(buffer, sizeof buffer, "%03u", value); break;
    case GUARD_TONE: std::snprintf(buffer, sizeof buffer, "%u.%u", value / 10, value % 10); break;
    case GUARD_DIGITAL_I: std::snprintf(buffer, sizeof buffer, "I%03u", value); break;
    default: std::snprintf(buffer, sizeof buffer, "None"); break;
  }
  return buffer;
}

void text_quote(std::string& out, const char* s, int length) {
  out += '"';
  for (int i = 0; i < length; i++) {
    // The quote and the backslash are the two printable characters a TOML basic string cannot hold
    // bare; A"B becomes "A\"B".
    if (s[i] == '"' || s[i] == '\\') out += '\\';
    out += s[i];
  }
  out += '"';
}
