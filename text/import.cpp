// Text -> personality file. The TOML parser gives the document and the line
// and column of every key and value; the walk below checks each value
// against its field's rule and stores it, reporting every error it finds.
// Nothing is given to the caller unless the whole text is free of errors.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "data/check.h"
#include "data/encoding.h"
#include "data/personality.h"
#include "data/radio_model.h"
#include "text/channel.h"
#include "text/layout.h"
#include "text/text.h"

namespace {

// Products of decimal fractions and a scale can miss a whole number by a rounding error in binary
// floating point, so get_number() compares against this tolerance instead of testing equality.
constexpr double EXACT = 1e-6;  // how far from a whole step a value may lie

// A place in the text, with lines and columns counted from 1 as the parser counts them. The
// default 0, 0 stands for no place at all, as for a refusal by personality_check().
struct Where {
  int line = 0;
  int column = 0;
};

Where where_of(const toml::source_region& region) {
  return Where{int(region.begin.line), int(region.begin.column)};
}

// One run of bytes from [raw], held back until the walk is over. Its bytes are non-empty and end
// within the file, since raw() refuses other runs before storing them, and apply_raw() copies
// without a further test.
struct RawRun {
  int offset;
  std::vector<uint8_t> bytes;
  Where at;
};

// Walks the parsed document once and writes accepted values straight into the personality, even
// after an error elsewhere, so that one pass can report many mistakes. The personality is
// therefore half filled after a failure, and text_import() clears it. The getters share one
// contract: on 1 the output is set, and on 0 it is not to be used. The text, personality and
// result are only referred to and must outlive the object.
class Importer {
 public:
  Importer(std::string_view text, PersonalityFile& pf, TextResult& result)
      : text_(text), pf_(pf), result_(result) {
    // Entry n - 1 is the byte at which line n starts. For the text "a=1\nb=2" the entries are 0
    // and 4, so offset_of() finds a line without scanning from the top.
    line_starts_.push_back(0);
    for (size_t i = 0; i < text.size(); i++)
      if (text[i] == '\n') line_starts_.push_back(i + 1);
  }

  void run(const toml::table& root);

 private:
  std::string_view text_;
  PersonalityFile& pf_;
  TextResult& result_;
  std::vector<size_t> line_starts_;
  int range_ = -1;  // -1 until a valid range is read
  // Channels counted over all modes, because the radio limits the total as well as the channels in
  // one mode.
  int channels_ = 0;
  // Filled and sorted by raw(), then applied by apply_raw() after the fields have been checked.
  std::vector<RawRun> raw_;

  // Only messages with is_error set raise the error count, and that count decides whether the
  // import succeeds. A note such as the one from apply_raw() passes 0 and leaves the result valid.
  void report(const Where& at, int is_error, const std::string& what) {
    result_.messages.push_back(TextMessage{at.line, at.column, is_error, what});
    if (is_error) result_.errors++;
  }
  void error(const toml::node& node, const std::string& what) {
    report(where_of(node.source()), 1, what);
  }
  void error(const toml::key& key, const std::string& what) {
    report(where_of(key.source()), 1, what);
  }
  // Records where a named value stands, so that text_place_of() can later turn the name back into
  // a line and column. Callers do this before checking the value, so a refused value has a place
  // too.
  void place(const std::string& name, const toml::node& node) {
    const Where at = where_of(node.source());
    result_.places.push_back(TextPlace{name, at.line, at.column});
  }

  // The byte where a (line, column) of the parser lies; columns count
  // characters, not bytes.
  size_t offset_of(const toml::source_position& at) const {
    // An unknown line maps to the end of the text, which lets literal() see an empty range and
    // give up. The test also keeps the index below within line_starts_.
    if (at.line == 0 || at.line > line_starts_.size()) return text_.size();
    size_t i = line_starts_[at.line - 1];
    for (unsigned column = 1; column < at.column && i < text_.size() && text_[i] != '\n';
         column++) {
      // Steps over one character: its first byte, then any UTF-8 continuation bytes, which have
      // the form 10xxxxxx. Column 3 thus takes two such steps from the start of the line.
      i++;
      while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) i++;
    }
    return i;
  }

  // The value as it stands in the text, for messages.
  std::string literal(const toml::node& node) const {
    const toml::source_region& r = node.source();
    // A value spread over several lines would break up a message, so it is quoted as nothing; the
    // message still carries its place.
    if (r.begin.line != r.end.line) return "";
    const size_t start = offset_of(r.begin);
    const size_t end = offset_of(r.end);
    if (end <= start || end > text_.size()) return "";
    return std::string(text_.substr(start, end - start));
  }

  // ---- Values -------------------------------------------------------------------
  int get_bool(const toml::node& node, const std::string& name, bool* out) {
    if (const auto* v = node.as_boolean()) {
      *out = v->get();
      return 1;
    }
    error(node, name + " must be true or false");
    return 0;
  }

  // A number in the field's shown unit as a count of file units.
  int get_number(const toml::node& node, const std::string& name, int scale, int64_t* out) {
    double x;
    if (const auto* i = node.as_integer()) {
      // A number far outside every field stays far outside (and the
      // multiplication cannot overflow).
      constexpr int64_t FAR = int64_t(1) << 40;
      // The clamp comes before the multiplication. A clamped value still counts as a number here
      // and returns 1; get_field_number() then refuses it, as it lies far above 0xFFFF or below 0.
      const int64_t v = i->get();
      *out = v > FAR ? FAR : v < -FAR ? -FAR : v * scale;
      return 1;
    }
    if (const auto* f = node.as_floating_point()) {
      // With scale 10, 12.5 becomes 125 and is taken, while 12.55 becomes 125.5, half a step from
      // a whole number, and is refused. TOML also allows inf and nan, which isfinite() stops, and
      // the size limit keeps the conversion to int64_t in range.
      x = f->get() * scale;
      if (std::isfinite(x) && std::fabs(x - std::nearbyint(x)) <= EXACT && std::fabs(x) < 1e12) {
        *out = int64_t(std::nearbyint(x));
        return 1;
      }
      error(node, name + " = " + literal(node) + ": " +
                      (scale == 1 ? "a whole number is needed" : "one decimal at most"));
      return 0;
    }
    error(node, name + " must be a number");
    return 0;
  }

  int get_field_number(const toml::node& node, const std::string& name, const TextField& field,
                       uint32_t* out) {
    int64_t v;
    if (!get_number(node, name, field.scale, &v)) return 0;
    // The range is tested on the signed 64-bit value before it is narrowed. Converted first, -1
    // would turn into a large unsigned number and 65536 could lose its top bit in a 16-bit field.
    if (v < 0 || v > 0xFFFF || !text_number_ok(field, uint32_t(v))) {
      error(node,
            name + " = " + literal(node) + " is not allowed (" + text_number_rule(field) + ")");
      return 0;
    }
    *out = uint32_t(v);
    return 1;
  }

  int get_hex(const toml::node& node, const std::string& name, uint8_t* out) {
    const auto* s = node.as_string();
    // Length and digits are tested first because strtoul() alone would also accept a sign, leading
    // blanks or a partly valid text. The casts to uint8_t matter: isxdigit() is undefined for a
    // negative char.
    if (s && s->get().size() == 2 && std::isxdigit(uint8_t(s->get()[0])) &&
        std::isxdigit(uint8_t(s->get()[1]))) {
      *out = uint8_t(std::strtoul(s->get().c_str(), nullptr, 16));
      return 1;
    }
    error(node, name + " must be two hexadecimal digits in quotes (\"00\" to \"FF\")");
    return 0;
  }

  int get_text(const toml::node& node, const std::string& name, const PfText& field, int charset) {
    const auto* s = node.as_string();
    if (!s) {
      error(node, name + " must be a text in quotes");
      return 0;
    }
    const std::string& value = s->get();
    // The characters are tested before the length, so a text with both mistakes is reported for
    // its characters only. Nothing is written to the personality until both tests have passed.
    if (!text_chars_ok(value.data(), int(value.size()), charset)) {
      error(node, name + " = " + literal(node) + " holds a character the radio cannot take (" +
                      text_charset_rule(charset) + ")");
      return 0;
    }
    if (int(value.size()) > field.max) {
      error(node, name + " = " + literal(node) + " is too long (at most " +
                      std::to_string(field.max) + " characters)");
      return 0;
    }
    personality_set_text(pf_, field, value.c_str());
    return 1;
  }

  const toml::array* get_array(const toml::node& node, const std::string& name, size_t count) {
    const auto* array = node.as_array();
    // A count of 0 accepts a list of any length. Otherwise the length must match exactly, which
    // lets the caller index the elements from 0 to count - 1 without a test of its own.
    if (!array || (count && array->size() != count)) {
      error(node, name + " must be a list of " + std::to_string(count) + " values");
      return nullptr;
    }
    return array;
  }

  void field_value(const TextField& field, const std::string& name, const toml::node& node);
  void section(const TextSection& section, const toml::key& key, const toml::node& node);
  void header(const toml::table& root);
  int guard(const toml::node& node, const std::string& name, int transmit, int* kind,
            unsigned* value);
  int frequency(const toml::node& node, const std::string& name, int transmit, unsigned* code);
  void channel(const toml::node& node, int mode, int number, PersonalityChannel& ch);
  void modes(const toml::node& node);
  void raw(const toml::node& node);
  void apply_raw();
};

// Handles a field in two stages. Kinds with a single value are stored by the first switch, which
// returns; the other kinds leave it through default and are read as a list whose elements go
// through the same getters. A new single-value kind must be added to the first switch, or it will
// be taken for a list.
void Importer::field_value(const TextField& field, const std::string& name,
                           const toml::node& node) {
  uint8_t* bytes = personality_bytes(pf_);
  uint32_t number;
  bool flag;
  place(name, node);
  switch (field.kind) {
    case TK_BOOL:
      if (get_bool(node, name, &flag)) bits_put(bytes, BitField{field.offset, field.bit, 1}, flag);
      return;
    case TK_BYTE:
      if (get_field_number(node, name, field, &number)) bytes[field.offset] = uint8_t(number);
      return;
    case TK_WORD:
    case TK_DECIMAL:
      if (get_field_number(node, name, field, &number))
        personality_set_word(pf_, field.offset, number);
      return;
    case TK_HEX: get_hex(node, name, bytes + field.offset); return;
    case TK_TEXT: get_text(node, name, field.text, field.charset); return;
    default: break;
  }
  const size_t count = size_t(text_field_elements(field));
  const toml::array* array = get_array(node, name, count);
  if (!array) return;
  for (size_t i = 0; i < count; i++) {
    // The pointer is not null because get_array() has already matched the length of the list to
    // count.
    const toml::node& element = *array->get(i);
    // Elements are numbered from 1 for the user, in two spellings: messages say name[3], while the
    // recorded place is name.3. Code that looks up a place must use the form with the dot.
    const std::string element_name = name + "[" + std::to_string(i + 1) + "]";
    place(name + "." + std::to_string(i + 1), element);
    switch (field.kind) {
      // All elements share the one byte at field.offset, element i in bit i. The third value, i =
      // 2, therefore sets or clears bit 2 and leaves the other bits to their own elements.
      case TK_MODE_BOOLS:
        if (get_bool(element, element_name, &flag))
          bits_put(bytes, BitField{field.offset, uint8_t(i), 1}, flag);
        break;
      case TK_MODE_BYTES:
        if (get_field_number(element, element_name, field, &number))
          bytes[field.offset + i] = uint8_t(number);
        break;
      // Each element is a two-byte word, hence the step of 2: the third value goes to field.offset
      // + 4.
      case TK_DECIMALS:
        if (get_field_number(element, element_name, field, &number))
          personality_set_word(pf_, int(field.offset + 2 * i), number);
        break;
      case TK_HEXES: get_hex(element, element_name, bytes + field.offset + i); break;
      default: {  // TK_TEXTS
        get_text(element, element_name, text_field_element(field, int(i)), field.charset);
        break;
      }
    }
  }
}

// Goes by the keys present in the text and looks each one up in the section's field list. A field
// the text leaves out is not touched and keeps what personality_clear() gave it, with no error.
void Importer::section(const TextSection& section, const toml::key& key, const toml::node& node) {
  const toml::table* table = node.as_table();
  if (!table) {
    error(key, std::string(section.name) + " must be a table ([" + section.name + "])");
    return;
  }
  for (auto&& [field_key, value] : *table) {
    const TextField* field = nullptr;
    for (int f = 0; f < section.count; f++)
      if (field_key.str() == section.fields[f].key) field = &section.fields[f];
    const std::string name = std::string(section.name) + "." + std::string(field_key.str());
    // The message lists the keys the section does hold, built from the same table as the lookup,
    // so it follows when a field is added. The walk then goes on to the next key.
    if (!field) {
      std::string known;
      for (int f = 0; f < section.count; f++)
        known += std::string(f ? ", " : "") + section.fields[f].key;
      error(field_key, "unknown key " + name + " (" + section.name + " holds " + known + ")");
      continue;
    }
    field_value(*field, name, value);
  }
}

// radio_type and range: a number, a name, or { number = N, name = "..." }
// (range also with band = "VHF"); what is given must agree. -1 when it
// names none.
int header_value(const toml::node& node, int count, int (*of_name)(const char*), int with_band) {
  // Reduces one number or name to an index. The bounds are tested on the 64-bit integer before the
  // cast to int, so a huge number cannot wrap round to a valid index. Other types, floating point
  // included, give -1.
  auto one = [&](const toml::node& n) -> int {
    if (const auto* i = n.as_integer())
      return i->get() >= 0 && i->get() < count ? int(i->get()) : -1;
    if (const auto* s = n.as_string()) return of_name(s->get().c_str());
    return -1;
  };
  const toml::table* t = node.as_table();
  if (!t) return one(node);
  int value = -1;
  const toml::node* band = nullptr;
  for (auto&& [k, v] : *t) {
    if (with_band && k.str() == "band") {
      // The band can only be compared once the index is known, and the parser's tables are walked
      // in key order, which puts band before name and number. It is kept for after the loop.
      band = &v;
      continue;
    }
    if (k.str() != "number" && k.str() != "name") return -1;
    const int this_one = one(v);
    // Number and name must lead to the same index. With { number = 1, name = X } the first key
    // visited sets value, and the second must give that value again or the whole table is refused.
    if (this_one < 0 || (value >= 0 && this_one != value)) return -1;
    value = this_one;
  }
  // A band is an extra check and names no range by itself: a table with only a band leaves value
  // at -1. The comparison ignores case, so "vhf" matches "VHF".
  if (value >= 0 && band) {
    const auto* s = band->as_string();
    if (!s || strcasecmp(s->get().c_str(), FREQ_RANGES[value].band) != 0) return -1;
  }
  return value;
}

void Importer::header(const toml::table& root) {
  const toml::node* format = root.get("format");
  if (!format) {
    report(Where{1, 1}, 1,
           "format is missing (format = " + std::to_string(TEXT_FORMAT) + " on a line of its own)");
  } else if (!format->as_integer() || format->as_integer()->get() != TEXT_FORMAT) {
    error(*format, "format = " + literal(*format) + " is not one this program reads (format = " +
                       std::to_string(TEXT_FORMAT) + ")");
  }

  int type = -1;
  if (const toml::node* node = root.get("radio_type")) {
    type = header_value(*node, RADIO_MODEL_COUNT, text_type_of_name, 0);
    if (type < 0) {
      std::string types;
      for (const RadioModel& model : RADIO_MODELS)
        types += (model.code ? ", " : "") + std::to_string(model.code) + " \"" + model.name + "\"";
      error(*node, "radio_type = " + literal(*node) + " names no radio type (" + types + ")");
      type = -1;
    }
  } else {
    report(Where{1, 1}, 1,
           "radio_type is missing (radio_type = { number = 1, name = \"LOM System (16 Key)\" })");
  }
  if (type >= 0) personality_set_byte(pf_, PF_RADIO_TYPE, unsigned(type));

  if (const toml::node* node = root.get("range")) {
    const int range = header_value(*node, FREQ_RANGE_COUNT, text_range_of_name, 1);
    if (range >= 0) {
      // Set only for a valid range. While it is -1, frequency() and guard() know that the range
      // has already been reported.
      range_ = range;
      personality_set_byte(pf_, PF_RANGE, unsigned(range));
    } else {
      error(*node, "range = " + literal(*node) +
                       " names no frequency range (0 \"136 - 160\" to 10 \"806 - 870\")");
    }
  } else {
    report(Where{1, 1}, 1,
           "range is missing (range = { number = 0, band = \"VHF\", name = \"136 - 160\" })");
  }
}

int Importer::guard(const toml::node& node, const std::string& name, int transmit, int* kind,
                    unsigned* value) {
  const auto* s = node.as_string();
  if (!s) {
    error(node, name + " must be a guard in quotes (\"None\", \"023\", \"100.0\", \"I023\")");
    return 0;
  }
  std::string why;
  // Without a valid range, range 0 stands in so that the guard is still examined. What is stored
  // then does not matter, since the range error already makes the import fail.
  if (text_guard_value(range_ < 0 ? 0 : range_, s->get(), transmit, name + " = " + literal(node),
                       kind, value, &why))
    return 1;
  error(node, why);
  return 0;
}

int Importer::frequency(const toml::node& node, const std::string& name, int transmit,
                        unsigned* code) {
  double mhz;
  if (const auto* i = node.as_integer())
    mhz = double(i->get());
  else if (const auto* f = node.as_floating_point())
    mhz = f->get();
  else {
    error(node, name + " must be a frequency in MHz (150.00000)");
    return 0;
  }
  // A frequency cannot be judged without its range, so it is dropped without a second message.
  // Zero goes on to text_frequency_value() even then.
  if (mhz != 0.0 && range_ < 0) return 0;  // the range is in error already
  std::string why;
  if (text_frequency_value(range_ < 0 ? 0 : range_, mhz, transmit, name + " = " + literal(node),
                           code, &why))
    return 1;
  error(node, why);
  return 0;
}

// Collects the channel's keys first and stores them afterwards in a fixed order, so the order in
// which the keys are written has no effect. Each value is judged by itself: a bad tx does not keep
// rx or the name from being checked. ch must point into the bytes of pf_, because the name is
// stored by its offset there.
void Importer::channel(const toml::node& node, int mode, int number, PersonalityChannel& ch) {
  const std::string prefix =
      "mode " + std::to_string(mode) + " channel " + std::to_string(number) + ": ";
  const toml::table* table = node.as_table();
  if (!table) {
    error(node, prefix + "a channel is a table on one line ({ ch = 1, tx = ..., rx = ... })");
    return;
  }
  // Indexed by the CK_ constants; null means that the key is absent. CHANNEL_KEYS must keep the
  // same order, as the position found there is used as the index.
  const toml::node* values[CK_COUNT] = {};
  const std::string where = "mode " + std::to_string(mode) + " channel " + std::to_string(number);
  // The names recorded here, such as "mode 2 channel 3" and "mode 2 channel 3 rx", are what
  // text_place_of() shortens word by word. Changing their form breaks that lookup.
  place(where, node);
  for (auto&& [key, value] : *table) {
    int k = 0;
    while (k < CK_COUNT && key.str() != CHANNEL_KEYS[k]) k++;
    if (k == CK_COUNT) {
      error(
          key,
          prefix + "unknown key " + std::string(key.str()) +
              " (ch, tx, rx, tx_guard, rx_guard, cct, tne, hi, ko, scn, os, lit, t99, tq, key, ta, ra, name)");
      continue;
    }
    values[k] = &value;
    place(where + " " + CHANNEL_KEYS[k], value);
  }
  // Only these three keys are required. Any other key left out keeps the cleared state of the
  // channel.
  for (int k : {CK_CH, CK_TX, CK_RX})
    if (!values[k]) error(node, prefix + CHANNEL_KEYS[k] + " is missing");

  if (values[CK_CH]) {
    // The number follows from the position in the list and ch merely confirms it: the third entry
    // must say ch = 3. A removed or swapped line is thus noticed instead of silently renumbering
    // the channels.
    const auto* ch_number = values[CK_CH]->as_integer();
    if (!ch_number || ch_number->get() != number)
      error(*values[CK_CH], prefix + "ch = " + literal(*values[CK_CH]) +
                                ": channels are numbered 1, 2, 3 ... in "
                                "order without a gap (this one is " +
                                std::to_string(number) + ")");
  }
  unsigned code;
  if (values[CK_TX] && frequency(*values[CK_TX], prefix + "tx", 1, &code))
    channel_set_tx_code(ch, code);
  if (values[CK_RX] && frequency(*values[CK_RX], prefix + "rx", 0, &code))
    channel_set_rx_code(ch, code);
  int kind;
  unsigned value;
  if (values[CK_TX_GUARD] && guard(*values[CK_TX_GUARD], prefix + "tx_guard", 1, &kind, &value)) {
    channel_set_tx_guard_kind(ch, kind);
    channel_set_tx_guard_value(ch, value);
  }
  if (values[CK_RX_GUARD] && guard(*values[CK_RX_GUARD], prefix + "rx_guard", 0, &kind, &value)) {
    channel_set_rx_guard_kind(ch, kind);
    channel_set_rx_guard_value(ch, value);
  }
  uint32_t number_value;
  if (values[CK_CCT] &&
      get_field_number(*values[CK_CCT], prefix + "cct", CHANNEL_CCT_FIELD, &number_value))
    channel_set_cct(ch, number_value);
  if (values[CK_KEY] &&
      get_field_number(*values[CK_KEY], prefix + "key", CHANNEL_KEY_FIELD, &number_value))
    channel_set_key(ch, number_value);
  // Relies on the flag keys being consecutive from CK_TNE to CK_TQ, with CHANNEL_FLAGS in the same
  // order. A key inserted between them needs an entry at the same position there.
  for (int k = CK_TNE; k <= CK_TQ; k++) {
    bool flag;
    if (values[k] && get_bool(*values[k], prefix + CHANNEL_KEYS[k], &flag))
      channel_set_bits(ch, CHANNEL_FLAGS[k - CK_TNE], flag);
  }
  uint8_t byte;
  if (values[CK_TA] && get_hex(*values[CK_TA], prefix + "ta", &byte)) channel_set_ta(ch, byte);
  if (values[CK_RA] && get_hex(*values[CK_RA], prefix + "ra", &byte)) channel_set_ra(ch, byte);
  if (values[CK_NAME]) {
    // Channel names go through get_text(), which takes a position in the file, so the channel's
    // pointer is turned back into an offset from the start of the personality.
    const int offset = int(ch.bytes - personality_bytes(pf_)) + PCH_NAME;
    get_text(*values[CK_NAME], prefix + "name",
             PfText{uint16_t(offset), PCH_NAME_SIZE, PCH_NAME_MAX}, CHARSET_SHOWN);
  }
}

void Importer::modes(const toml::node& node) {
  const toml::array* array = node.as_array();
  // The test that every element is a table is what makes it correct to use as_table() below
  // without looking for null.
  if (!array || !array->is_array_of_tables()) {
    error(node, "mode must be a list of [[mode]] tables");
    return;
  }
  int m = 0;
  for (const toml::node& element : *array) {
    m++;
    // Must come before the calls that take m, since these expect a mode the personality has room
    // for. The count goes on, so each surplus mode is reported under its own number.
    if (m > PERS_MODES) {
      error(element, "mode " + std::to_string(m) + ": the radio holds at most 8 modes");
      continue;
    }
    const toml::table& table = *element.as_table();
    // The list is only remembered in the key loop and read after it, so that a missing, empty or
    // mistyped list ends in the same message.
    const toml::node* channels = nullptr;
    place("mode " + std::to_string(m), element);
    for (auto&& [key, value] : table) {
      if (key.str() == "name") {
        place("mode " + std::to_string(m) + " name", value);
        get_text(value, "mode " + std::to_string(m) + " name", pf_mode_name_text(m), CHARSET_SHOWN);
      } else if (key.str() == "channels") {
        channels = &value;
      } else {
        error(key, "mode " + std::to_string(m) + ": unknown key " + std::string(key.str()) +
                       " (name, channels)");
      }
    }
    const toml::array* list = channels ? channels->as_array() : nullptr;
    if (!list || list->empty()) {
      error(channels ? *channels : element,
            "mode " + std::to_string(m) +
                " holds no channel (channels = [ { ch = 1, ... }, ... ], at least one)");
      continue;
    }
    int c = 0;
    for (const toml::node& line : *list) {
      c++;
      // Stops a surplus channel before personality_channel() is asked for a place the mode does
      // not have. Such a channel is not added to the total either.
      if (c > PERS_CHANNELS) {
        error(line, "mode " + std::to_string(m) + " channel " + std::to_string(c) +
                        ": a mode holds at most 64 channels");
        continue;
      }
      channels_++;
      // Testing for equality reports the excess once, at the first channel over the limit, not at
      // each one after it. With 40 channels in each of two modes, the message falls on channel 35
      // of mode 2, the 75th in all. The channels that follow are still checked for other errors.
      if (channels_ == CHECK_MAX_CHANNELS + 1)
        error(line, "mode " + std::to_string(m) + " channel " + std::to_string(c) + ": channel " +
                        std::to_string(channels_) + " in all; the radio holds at most 74 channels");
      channel(line, m, c, *personality_channel(pf_, m, c));
    }
  }
}

// Checks the runs and stores them without touching the personality. Offsets are decimal keys and
// the bytes are hexadecimal text, so 100 = "0AFF" means 0x0A at byte 100 and 0xFF at byte 101.
void Importer::raw(const toml::node& node) {
  const toml::table* table = node.as_table();
  if (!table) {
    error(node, "raw must be a table ([raw]) of OFFSET = \"HEX\" lines");
    return;
  }
  for (auto&& [key, value] : *table) {
    const std::string offset_text(key.str());
    // At most five digits means at most 99999, which std::stoi() can convert without throwing.
    // Signs and blanks are refused along with other characters that are not digits.
    const bool number = !offset_text.empty() && offset_text.size() <= 5 &&
                        std::all_of(offset_text.begin(), offset_text.end(),
                                    [](char c) { return std::isdigit(uint8_t(c)); });
    const int offset = number ? std::stoi(offset_text) : -1;
    if (offset < 0 || offset >= PERS_SIZE) {
      error(key, "raw: " + offset_text + " is not a byte of the file (offsets 0 to 14059)");
      continue;
    }
    const auto* s = value.as_string();
    const std::string hex = s ? s->get() : "";
    const bool ok =
        s && !hex.empty() && hex.size() % 2 == 0 &&
        std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
    if (!ok) {
      error(value, "raw " + offset_text +
                       ": the bytes must be pairs of hexadecimal digits in quotes (\"0AFF\")");
      continue;
    }
    // Two digits make one byte. A run at the last byte, 14059, may hold "0A" but not "0AFF", which
    // would end at 14061.
    if (offset + int(hex.size() / 2) > PERS_SIZE) {
      error(value, "raw " + offset_text + ": the bytes run past the end of the file (14060 bytes)");
      continue;
    }
    RawRun run{offset, {}, where_of(key.source())};
    for (size_t i = 0; i < hex.size(); i += 2)
      run.bytes.push_back(uint8_t(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    raw_.push_back(std::move(run));
  }
  // The parser's tables are ordered by the text of the key, where "100" comes before "20", so the
  // runs are sorted by number before neighbours are compared.
  std::sort(raw_.begin(), raw_.end(),
            [](const RawRun& a, const RawRun& b) { return a.offset < b.offset; });
  // Comparing neighbours is enough to find out whether any overlap exists: a run that reaches a
  // later one also reaches the run right after itself. Four bytes at 100 end at 104 and so collide
  // with a run at 102. Keys such as "12" and "012" differ for the parser but meet here as the same
  // offset.
  for (size_t i = 1; i < raw_.size(); i++)
    if (raw_[i - 1].offset + int(raw_[i - 1].bytes.size()) > raw_[i].offset)
      report(raw_[i].at, 1,
             "raw " + std::to_string(raw_[i].offset) + ": overlaps the bytes set from offset " +
                 std::to_string(raw_[i - 1].offset));
}

// Copies the runs over whatever the fields have stored, so raw bytes win where both set the same
// byte. The note it leaves is not an error, and it points at the run with the lowest offset.
void Importer::apply_raw() {
  int count = 0;
  for (const RawRun& run : raw_) {
    std::memcpy(personality_bytes(pf_) + run.offset, run.bytes.data(), run.bytes.size());
    count += int(run.bytes.size());
  }
  result_.raw_bytes = count;
  if (count)
    report(
        raw_.front().at, 0,
        "[raw] sets " + std::to_string(count) +
            " bytes that the fields cannot carry (a damaged file?); they are applied as they stand");
}

void Importer::run(const toml::table& root) {
  // Has to come before the loop: channels need the range to judge frequencies and guards, and the
  // table's key order would bring mode before range.
  header(root);
  for (auto&& [key, value] : root) {
    const std::string_view name = key.str();
    // Already handled by header(); without this they would be reported as unknown keys.
    if (name == "format" || name == "radio_type" || name == "range") continue;
    if (name == "mode") {
      modes(value);
      continue;
    }
    if (name == "raw") {
      raw(value);
      continue;
    }
    int s = 0;
    while (s < TEXT_SECTION_COUNT && name != TEXT_SECTIONS[s].name) s++;
    if (s == TEXT_SECTION_COUNT) {
      error(
          key,
          "unknown key " + std::string(name) +
              " (format, radio_type, range, [radio], [modes], [dtmf], [scan], [kostar], [type99], [tq], "
              "[[mode]], [raw])");
      continue;
    }
    section(TEXT_SECTIONS[s], key, value);
  }
  if (result_.errors == 0) {
    // The checks the writer makes: they hold for every text the walk above
    // accepts; a refusal here would be a fault of the walk.
    char message[CHECK_MESSAGE_SIZE];
    if (!personality_check(pf_, message, sizeof message)) report(Where{}, 1, message);
  }
  // Comes after personality_check() on purpose: raw bytes may hold what the fields cannot, and the
  // check would then see them too. Nothing may be validated after this step without allowing for
  // that.
  if (result_.errors == 0) apply_raw();
}

// The TOML parser (toml++ 3.3) reaches a path it holds impossible when it
// asks whether most characters outside ASCII are blanks, which it does
// outside comments. The radio takes ASCII only, so such a character is
// refused here, with its place, before the parser sees the text: anywhere
// but in a comment. The scan knows TOML's strings so that a '#' inside one
// starts no comment. Returns 1 when the text holds none.
unsigned code_point_at(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int follow = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  unsigned code = follow == 3 ? c & 0x07u : follow == 2 ? c & 0x0Fu : follow == 1 ? c & 0x1Fu : c;
  for (int k = 1; k <= follow && i + size_t(k) < text.size(); k++)
    code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3Fu);
  return code;
}

// A small state machine over the bytes that keeps its own line and column, since the parser has
// not run yet. It stops at the first character it refuses and sets the error count itself. Broken
// TOML is left for the parser to report.
int parser_can_take(std::string_view text, TextResult& result) {
  enum { PLAIN, COMMENT, BASIC, LITERAL, MULTI_BASIC, MULTI_LITERAL } state = PLAIN;
  int line = 1, column = 0;
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) column++;  // a character starts here
    if (c == '\n') {
      line++;
      column = 0;
      // Comments and one-line strings end with the line even when the closing quote is missing, so
      // such a mistake does not change how the following lines are read. Multi-line strings carry
      // on.
      if (state == COMMENT || state == BASIC || state == LITERAL) state = PLAIN;
      continue;
    }
    if (c >= 0x80) {
      if (state == COMMENT || (c & 0xC0) == 0x80) continue;
      char what[128];
      std::snprintf(
          what, sizeof what,
          "character U+%04X: only a comment may hold characters outside ASCII (the radio takes "
          "printable ASCII)",
          code_point_at(text, i));
      result.messages.push_back(TextMessage{line, column, 1, what});
      result.errors = 1;
      return 0;
    }
    const std::string_view rest = text.substr(i);
    switch (state) {
      case PLAIN:
        // Three quotes must be looked for before one, or """ would be read as an empty string
        // followed by the start of another. The two extra steps in i and column, with the loop's
        // own step, pass all three quotes.
        if (c == '#')
          state = COMMENT;
        else if (rest.substr(0, 3) == "\"\"\"")
          state = MULTI_BASIC, i += 2, column += 2;
        else if (rest.substr(0, 3) == "\'\'\'")
          state = MULTI_LITERAL, i += 2, column += 2;
        else if (c == '"')
          state = BASIC;
        else if (c == '\'')
          state = LITERAL;
        break;
      case BASIC:
      case MULTI_BASIC:
        // Skipping the escaped character keeps \" from closing the string. A newline is not
        // skipped, because the line count above has to see it.
        if (c == '\\') {
          // An escape takes the next character when it is ASCII; one outside
          // ASCII is looked at as any other.
          if (i + 1 < text.size() && text[i + 1] != '\n' &&
              static_cast<unsigned char>(text[i + 1]) < 0x80)
            i++, column++;
        } else if (state == BASIC && c == '"') {
          state = PLAIN;
        } else if (state == MULTI_BASIC && rest.substr(0, 3) == "\"\"\"") {
          state = PLAIN, i += 2, column += 2;
        }
        break;
      case LITERAL:
        // Literal strings have no escapes in TOML, so a backslash before the quote does not keep
        // the string open.
        if (c == '\'') state = PLAIN;
        break;
      case MULTI_LITERAL:
        if (rest.substr(0, 3) == "\'\'\'") state = PLAIN, i += 2, column += 2;
        break;
      case COMMENT: break;
    }
  }
  return 1;
}

}  // namespace

// Runs the steps in the order they depend on: clear the outputs, drop the mark, scan the
// characters, parse, walk. Returns 1 with a filled personality, or 0 with a cleared one and at
// least one error message. A return of 1 may still come with notes, so callers should look at the
// messages in both cases.
int text_import(const char* data, size_t size, PersonalityFile& pf, TextResult& result) {
  personality_clear(pf);
  result = TextResult{};
  std::string_view text(data, size);
  // A byte order mark, as some editors begin a UTF-8 file with: not part of
  // the text (lines and columns count from after it).
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
    text.remove_prefix(BYTE_ORDER_MARK.size());
  if (!parser_can_take(text, result)) return 0;
  toml::parse_result parsed = toml::parse(text);
  // A syntax error leaves no document to walk, so the parser's single message is the whole result.
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    result.messages.push_back(TextMessage{int(e.source().begin.line), int(e.source().begin.column),
                                          1, std::string(e.description())});
    result.errors = 1;
    return 0;
  }
  Importer importer(text, pf, result);
  importer.run(parsed.table());
  // The walk meets the keys in the table's order and not in that of the text, so the messages are
  // sorted by place. The sort is stable: messages for the same place stay in the order they were
  // found.
  std::stable_sort(result.messages.begin(), result.messages.end(),
                   [](const TextMessage& a, const TextMessage& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // Takes back the values the walk stored before or after it met an error.
  if (result.errors) {
    personality_clear(pf);
    return 0;
  }
  return 1;
}

// Finds the nearest recorded place for a name by cutting off its last word until something
// matches. If channel 3 has no rx_guard key, the place of "mode 2 channel 3" is returned, under
// that shorter name. The step "mode 2 channel" matches nothing and is simply passed. Names that do
// not begin with "mode " are tried once, and a failed search gives the name asked for with line
// and column 0.
TextPlace text_place_of(const TextResult& result, const std::string& name) {
  // "mode 2 channel 3 rx_guard", then "mode 2 channel 3", then "mode 2".
  for (std::string want = name;;) {
    for (const TextPlace& p : result.places)
      if (p.name == want) return p;
    const size_t cut = want.rfind(' ');
    if (cut == std::string::npos || want.compare(0, 5, "mode ") != 0) return TextPlace{name, 0, 0};
    want.resize(cut);
  }
}
