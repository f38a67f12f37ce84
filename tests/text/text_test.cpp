// The text form: file -> text -> file gives the same bytes for generated,
// random and damaged files; what radread and radtext make needs no [raw];
// the text shows the values the report prints; every bad text gets its
// message at its line and column.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"
#include "report/report.h"
#include "tests/writer/generator.h"
#include "platform/store.h"
#include "text/names.h"
#include "text/text.h"
#include "writer/build.h"

namespace {

std::string export_of(const PersonalityFile& pf) {
  std::string text;
  text_export(pf, text);
  return text;
}

// The length is given outright because the file's bytes may include zeros, which would end a C
// string early. A std::string also lets ASSERT_EQ compare and print two whole files.
std::string bytes_of(const PersonalityFile& pf) {
  return std::string(reinterpret_cast<const char*>(personality_bytes(pf)), PERS_SIZE);
}

// file -> text -> file is the identity, and the text of the file read back
// is the same text.
void expect_round_trip(const PersonalityFile& pf, const std::string& what) {
  // The first text is kept so that the export at the end can be compared with it. A failed ASSERT
  // below returns from this helper alone, so a caller's loop goes on to its next file.
  const std::string text = export_of(pf);
  ASSERT_TRUE(text_is_text_form(text.data(), text.size())) << what;
  PersonalityFile back;
  TextResult result;
  // The first message is printed only if the list has one; indexing an empty list would be
  // undefined.
  ASSERT_EQ(text_import(text.data(), text.size(), back, result), 1)
      << what << ": "
      << (result.messages.empty() ? "" : text_message_line("text", result.messages[0]));
  // The bytes are compared before the texts, so a loss in the import shows up here. With equal
  // bytes, a difference in the second export can only mean that the text depends on something
  // besides the file's bytes.
  ASSERT_EQ(bytes_of(back), bytes_of(pf)) << what;
  ASSERT_EQ(export_of(back), text) << what;
}

// A personality as radread makes it: generated, built into an image, read back.
void as_read_from_radio(unsigned seed, PersonalityFile& out) {
  Generator gen(seed);
  PersonalityFile pf;
  // seed % 4 picks the type and seed / 4 % 11 the range, so any 44 seeds in a row meet each pair
  // of the 4 types and 11 ranges once. Seed 7 gives type 3 and range 1; seed 44 gives type 0 and
  // range 0.
  gen.personality(pf, int(seed % 4), int(seed / 4 % 11));
  // The image is static, so it outlives the call and still holds the previous seed's build. The
  // memset clears it; without that, bytes the next build leaves alone would come from another
  // personality.
  static RadioImage image;
  std::memset(&image, 0, sizeof image);
  BuildContext build;
  // ASSERT works here because the function returns void. On failure it leaves before the
  // conversion, so `out` stays as the caller passed it and the caller goes on with that.
  ASSERT_EQ(build_image(pf, image, 0, build), 1) << build.message;
  ConvertContext convert;
  convert_image(image, "10", out, convert);
}

TEST(TextRoundTrip, GeneratedPersonalities) {
  // 440 seeds are ten passes over the 44 pairs of type and range, each pass with differently
  // seeded content.
  for (unsigned seed = 1; seed <= 440; seed++) {
    Generator gen(seed);
    PersonalityFile pf;
    gen.personality(pf, int(seed % 4), int(seed / 4 % 11));
    expect_round_trip(pf, "seed " + std::to_string(seed));
  }
}

TEST(TextRoundTrip, RandomAndDamagedFiles) {
  // A fixed seed makes the engine produce the same sequence on every run, so "file 37" in a
  // failure names the same bytes next time. Adding or removing a draw changes the files that
  // follow it.
  std::mt19937 rng(7);
  for (int i = 0; i < 200; i++) {
    PersonalityFile pf;
    uint8_t* b = personality_bytes(pf);
    // Even files are random in every byte, and so mostly hold values outside the tables. Odd ones
    // start from a generated personality and get a few stray bytes, which tests single bad fields
    // among good ones.
    if (i % 2 == 0) {
      for (int k = 0; k < PERS_SIZE; k++) b[k] = uint8_t(rng());
    } else {
      Generator gen(unsigned(1000 + i));
      gen.personality(pf, i % 4, i % 11);
      // The number of hits runs from 2 (i = 1) to 40 (i = 39) and then starts over. It is an upper
      // limit on the damaged bytes, since two hits may meet at one offset or draw the value
      // already there.
      for (int hits = 0; hits < 1 + i % 40; hits++) b[rng() % PERS_SIZE] = uint8_t(rng());
    }
    expect_round_trip(pf, "file " + std::to_string(i));
  }
  // The edges: all zero, all 0xFF, type and range outside their tables.
  PersonalityFile pf;
  personality_clear(pf);
  expect_round_trip(pf, "zeros");
  // Here the type byte and the range byte are both 255, far past the last type (3) and the last
  // range (10), so the export has to cope without a table entry for either.
  std::memset(personality_bytes(pf), 0xFF, PERS_SIZE);
  expect_round_trip(pf, "0xFF");
}

TEST(TextRoundTrip, FilesFromTheRadioAndNewTextsNeedNoRaw) {
  // 220 seeds are five passes over the pairs of type and range. The files went through an image
  // and back, so they hold what the reader produces and not what the generator wrote.
  for (unsigned seed = 1; seed <= 220; seed++) {
    PersonalityFile pf;
    as_read_from_radio(seed, pf);
    const std::string text = export_of(pf);
    // The streamed part is evaluated only when the check fails. That matters because find gives
    // npos for a text without [raw], and substr(npos) would throw.
    EXPECT_EQ(text.find("[raw]"), std::string::npos) << "seed " << seed << "\n"
                                                     << text.substr(text.find("[raw]"));
    expect_round_trip(pf, "read seed " + std::to_string(seed));
  }
  for (int type = 0; type < 4; type++) {
    for (int range = 0; range < 11; range++) {
      std::string text;
      // text_new writes a text for each of the 44 pairs of type and range. It has to import
      // without an edit, and the checks below show that it holds one channel and no [raw].
      ASSERT_EQ(text_new(type, range, text), 1);
      PersonalityFile pf;
      TextResult result;
      ASSERT_EQ(text_import(text.data(), text.size(), pf, result), 1) << type << "," << range;
      EXPECT_EQ(text.find("[raw]"), std::string::npos);
      EXPECT_EQ(personality_total_channels(pf), 1);
      // The canonical text with every key explained over its table.
      EXPECT_EQ(text_with_key_comments(export_of(pf), range), text);
      // The keys' comments must really be in the text. The comparison above would also hold if
      // text_new and text_with_key_comments both left them out.
      EXPECT_NE(text.find("# t99 "), std::string::npos);
    }
  }
}

TEST(TextRoundTrip, DamageIsCarriedInRawAndMarkedAtItsLine) {
  Generator gen(5);
  PersonalityFile pf;
  gen.personality(pf, 1, 0);
  personality_clear(pf);
  // The text has no name for type 200, so it shows type 0 in its place, and [raw] carries the true
  // byte at offset 11750. The mark on the line tells the reader that the value shown is not the
  // one in the file.
  personality_set_byte(pf, PF_RADIO_TYPE, 200);   // no such type
  // 20000 takes a whole word, so this one fault accounts for two bytes, 11692 and 11693. The text
  // shows id = 0 with a mark.
  personality_set_word(pf, PF_KOSTAR_ID, 20000);  // above 16383
  personality_bytes(pf)[PF_RESERVED + 5] = 0x5A;  // a reserved byte
  fixture::channel(pf, 1, 1, 150.0, 150.0);
  // The text shows cct = 0, because 7 has no place in the steps of 5. The byte itself goes into
  // [raw] as "07" at offset 10, with a comment that names mode, channel and byte.
  channel_set_cct(*personality_channel(pf, 1, 1), 7);  // not a multiple of 5
  const std::string text = export_of(pf);
  EXPECT_NE(
      text.find(
          "radio_type = { number = 0, name = \"LOM Scan (4 Key)\" }  # [raw] sets bytes 11750"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("id                   = 0  # [raw] sets bytes 11692-11693"),
            std::string::npos);
  EXPECT_NE(text.find("cct =   0,"), std::string::npos);
  EXPECT_NE(text.find("\n10 = \"07\"  # mode 1 channel 1 byte 10\n"), std::string::npos);
  EXPECT_NE(text.find("\n12027 = \"5A\"  # reserved\n"), std::string::npos);
  expect_round_trip(pf, "damaged");

  PersonalityFile back;
  TextResult result;
  ASSERT_EQ(text_import(text.data(), text.size(), back, result), 1);
  // A text with [raw] still imports, but with one message that is not an error. The four damaged
  // places share that one message.
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_FALSE(result.messages[0].is_error);
  // One byte for the type, two for the id, one reserved and one for the cct make 5.
  EXPECT_EQ(result.raw_bytes, 5);
}

// ---- The text agrees with the report ------------------------------------------------

// The value of `key = value` in a channel line of the text.
std::string value_of(const std::string& line, const std::string& key) {
  // The space before the key and the " = " after it keep a key from matching inside a longer one:
  // " tx = " passes over "tx_guard = ".
  const size_t at = line.find(" " + key + " = ");
  if (at == std::string::npos) return "?";
  // The 4 is the leading space plus the three characters of " = ". With key "tx" found at 10, the
  // value starts at 10 + 2 + 4 = 16; padding after that is skipped.
  size_t start = at + key.size() + 4;
  while (line[start] == ' ') start++;
  // The value ends at the first comma or closing brace, so this suits only values that contain
  // neither. Trailing padding goes next, then a pair of quotes, so that "100.0" in quotes compares
  // equal to the report's bare 100.0.
  size_t end = line.find_first_of(",}", start);
  std::string v = line.substr(start, end - start);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

std::string yes_no(const std::string& boolean) { return boolean == "true" ? "Y" : "N"; }

// The report shows a digital code with I as "I%u"; the text as "I%03u".
std::string report_guard(const std::string& text_guard) {
  if (text_guard.size() == 4 && text_guard[0] == 'I')
    return "I" + std::to_string(std::stoi(text_guard.substr(1)));
  return text_guard;
}

TEST(TextAgreesWithReport, ChannelsShowTheReportsValues) {
  const ReportDate date = {1, 2, 126};
  for (unsigned seed = 1; seed <= 44; seed++) {
    Generator gen(seed);
    PersonalityFile pf;
    gen.personality(pf, int(seed % 4), int(seed / 4 % 11));
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream collects the report in a buffer it allocates itself. `buffer` and `size` are
    // valid only after a flush or fclose, so the stream is closed before they are read, and the
    // buffer is freed once the string has its copy.
    FILE* out = open_memstream(&buffer, &size);
    ASSERT_EQ(report_print(out, pf, "x", date), 1);
    std::fclose(out);
    std::istringstream report(std::string(buffer, size));
    std::free(buffer);

    // The report's channel lines, in order: the first of each pair starts
    // with the channel number.
    std::vector<std::vector<std::string>> printed;
    std::string line;
    // Lines before the first column heading are passed over, so that a digit at the start of some
    // earlier line is not taken for a channel. The flag is never reset; later headings just match
    // neither form.
    bool in_listing = false;
    while (std::getline(report, line)) {
      if (line.rfind("Ch    Tx/Rx", 0) == 0) in_listing = true;
      // Dropping lines shorter than 4 characters also makes the reads of line[1] and line[2] below
      // valid.
      if (!in_listing || line.size() < 4) continue;
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      // "%2d  %-9.5f ..." opens a channel, "    %-9.5f  %6s" is its second line.
      if (line.size() > 4 && line.compare(0, 4, "    ") == 0 && std::isdigit(uint8_t(line[4]))) {
        // A second line belongs to the channel printed last, so there must be one; back() on an
        // empty vector would be undefined.
        ASSERT_FALSE(printed.empty());
        ASSERT_EQ(w.size(), 2u) << line;
        printed.back().push_back(w[0]);
        printed.back().push_back(w[1]);
      } else if (std::isdigit(uint8_t(line[1])) && line[2] == ' ') {
        // "%2d " puts the last digit of the channel number at index 1 and a space at index 2, for
        // " 7 " as for "12 ".
        printed.push_back(w);
      }
    }

    std::istringstream text(export_of(pf));
    size_t i = 0;
    while (std::getline(text, line)) {
      // Both lists run in the same channel order, so the nth channel line of the text is set
      // against the nth pair of the report.
      if (line.rfind("  { ch =", 0) != 0) continue;
      ASSERT_LT(i, printed.size()) << "seed " << seed;
      const std::vector<std::string>& p = printed[i++];
      // The first line gives at least 15 words, p[0] to p[14], and the second line adds two, which
      // makes 17. The check comes first because the indexes below rely on it.
      ASSERT_GE(p.size(), 17u) << line;
      // Counted from the end, because further words on the first line would move these two: with
      // 17 words rx is at 15, with 18 at 16.
      const size_t rx = p.size() - 2;  // the second line's two values close the list
      EXPECT_EQ(value_of(line, "ch"), p[0]);
      // The values are compared as strings, so the text must also agree with the report in the
      // number of decimals.
      EXPECT_EQ(value_of(line, "tx"), p[1]) << line;
      EXPECT_EQ(report_guard(value_of(line, "tx_guard")), p[2]);
      EXPECT_EQ(value_of(line, "cct"), p[3]);
      const char* flags[] = {"tne", "hi", "ko", "scn", "os", "lit", "t99", "tq"};
      for (int f = 0; f < 8; f++)
        EXPECT_EQ(yes_no(value_of(line, flags[f])), p[4 + size_t(f)]) << flags[f] << line;
      EXPECT_EQ(value_of(line, "key"), p[12]);
      EXPECT_EQ(value_of(line, "ta"), p[13]);
      EXPECT_EQ(value_of(line, "ra"), p[14]);
      EXPECT_EQ(value_of(line, "rx"), p[rx]) << line;
      EXPECT_EQ(report_guard(value_of(line, "rx_guard")), p[rx + 1]);
    }
    // The loop would not notice channels that the report prints and the text lacks; this count
    // does.
    EXPECT_EQ(i, printed.size()) << "seed " << seed;
  }
}

// ---- Bad texts -----------------------------------------------------------------------

// A good text to spoil: one mode of two channels on range 0.
const char GOOD[] =
    "format = 1\n"                                                                // 1
    "radio_type = { number = 1, name = \"LOM System (16 Key)\" }\n"               // 2
    "range = { number = 0, band = \"VHF\", name = \"136 - 160\" }\n"              // 3
    "[radio]\n"                                                                   // 4
    "serial = \"A1\"\n"                                                           // 5
    "min_volume = 10\n"                                                           // 6
    "[dtmf]\n"                                                                    // 7
    "phones = [\"555\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"]\n"  // 8
    "digit_length_ms = 50.0\n"                                                    // 9
    "[kostar]\n"                                                                  // 10
    "id = 100\n"                                                                  // 11
    "[[mode]]\n"                                                                  // 12
    "name = \"ONE\"\n"                                                            // 13
    "channels = [\n"                                                              // 14
    "  { ch = 1, tx = 150.00000, rx = 150.00000, tx_guard = \"100.0\", rx_guard = \"023\", cct = 60, name = \"A\" },\n"  // 15
    "  { ch = 2, tx = 0, rx = 151.00000 },\n"  // 16
    "]\n";                                     // 17

// GOOD with the first `from` replaced by `to`.
std::string spoiled(const std::string& from, const std::string& to) {
  // Each call starts from GOOD again, so changes do not add up. A test that wants several faults
  // has to edit the returned text itself.
  std::string text = GOOD;
  const size_t at = text.find(from);
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns one. A `from` that GOOD lacks fails here and gives GOOD back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// `from` has to occur in GOOD, and only its first occurrence is replaced. Changing GOOD therefore
// shifts the lines and columns expected in the table below.
struct BadText {
  const char* from;
  const char* to;
  const char* message;  // LINE:COL: error: ...; nullptr: the text still imports
};

// Lines and columns count from 1, and a wrong value is reported where it starts: in "min_volume =
// 64" that is column 14. An unknown key is reported at the key, column 1. Some rows separate
// checks that lie close together: 150.00100 MHz is off the 1.25 kHz raster, while 150.00125 is on
// it (120001 steps) but is a multiple of neither 5 nor 6.25 kHz. A guard without a decimal point
// is read as a digital code, so "100" fails the code table though "100.0" is a good tone.
const BadText BAD_TEXTS[] = {
    {"min_volume = 10", "min_volume = 10 = 3",
     "6:17: error: Error while parsing key-value pair: expected a comment or whitespace, saw '='"},  // syntax, from the parser
    {"id = 100", "id = 16384", "11:6: error: kostar.id = 16384 is not allowed (0 to 16383)"},
    {"min_volume = 10", "min_volume = 64",
     "6:14: error: radio.min_volume = 64 is not allowed (0 to 63)"},
    {"digit_length_ms = 50.0", "digit_length_ms = 9223372036854775807",
     "9:19: error: dtmf.digit_length_ms = 9223372036854775807 is not allowed (0.0 to 3187.5 in steps of 12.5)"},
    {"cct = 60", "cct = 62",
     "15:89: error: mode 1 channel 1: cct = 62 is not allowed (0 to 315 in steps of 5)"},
    {"digit_length_ms = 50.0", "digit_length_ms = 20.0",
     "9:19: error: dtmf.digit_length_ms = 20.0 is not allowed (0.0 to 3187.5 in steps of 12.5)"},
    {"min_volume = 10", "min_volum = 10",
     "6:1: error: unknown key radio.min_volum (radio holds serial, programmed_date, revision, min_volume, "
     "channel_count, powerup_mode, powerup_channel, powerup_programmed, powerup_keypad, powerup_beep, "
     "tx_busy_disabled, top_button_disabled, home_radio_wide, home_mode, last_record_bit1, last_record_bit0, "
     "text)"},
    {"rx = 150.00000", "rx = 150.00100",
     "15:34: error: mode 1 channel 1: rx = 150.00100 MHz is off the raster of range 0 (steps of 1.25 kHz)"},
    {"rx = 151.00000", "rx = 170.00000",
     "16:26: error: mode 1 channel 2: rx = 170.00000 MHz is outside range 0 (136 to 160 MHz)"},
    {"tx = 150.00000", "tx = 150.00125",
     "15:18: error: mode 1 channel 1: tx = 150.00125 MHz is not a frequency the radio's synthesizer makes "
     "(multiples of 5 kHz or 6.25 kHz)"},
    {"rx_guard = \"023\"", "rx_guard = \"024\"",
     "15:76: error: mode 1 channel 1: rx_guard = \"024\": digital code 024 is not in the digital channel-guard "
     "table"},
    {"rx_guard = \"023\"", "rx_guard = \"100\"",
     "15:76: error: mode 1 channel 1: rx_guard = \"100\": digital code 100 is not in the digital channel-guard "
     "table"},
    {"tx_guard = \"100.0\"", "tx_guard = \"100.05\"",
     "15:56: error: mode 1 channel 1: tx_guard = \"100.05\": a tone is written in Hz with one decimal (\"67.0\" "
     "to \"409.5\")"},
    {"rx_guard = \"023\"", "rx_guard = \"40.0\"",
     "15:76: error: mode 1 channel 1: rx_guard = \"40.0\": the radio cannot be given this tone as it stands "
     "(about 61.0 to 409.5 Hz, where it reads back as itself; the standard tones 67.0 to 254.1 all do)"},
    {"name = \"A\"", "name = \"ABCDEFG\"",
     "15:100: error: mode 1 channel 1: name = \"ABCDEFG\" is too long (at most 6 characters)"},
    {"name = \"ONE\"", "name = \"\xc3\xa9t\xc3\xa9\"",
     "13:9: error: character U+00E9: only a comment may hold characters outside ASCII (the radio takes printable "
     "ASCII)"},
    // An escape does not hide a character outside ASCII from the check.
    {"name = \"ONE\"", "name = \"O\\\xc3\xa9\"",
     "13:11: error: character U+00E9: only a comment may hold characters outside ASCII (the radio takes printable "
     "ASCII)"},
    {"name = \"ONE\"", "name = \"O\\u00e9\"",
     "13:8: error: mode 1 name = \"O\\u00e9\" holds a character the radio cannot take (printable ASCII, space "
     "to ~)"},
    {"\"555\"", "\"555x\"",
     "8:11: error: dtmf.phones[1] = \"555x\" holds a character the radio cannot take (digits, #, * and -)"},
    {"{ ch = 2,", "{ ch = 3,",
     "16:10: error: mode 1 channel 2: ch = 3: channels are numbered 1, 2, 3 ... in order without a gap (this "
     "one is 2)"},
    {"rx = 151.00000 }", "rx = 0 }",
     "16:26: error: mode 1 channel 2: rx = 0: every channel needs a receive frequency (a channel without one "
     "would end the mode's list)"},
    {"number = 1, name", "number = 7, name",
     "2:14: error: radio_type = { number = 7, name = \"LOM System (16 Key)\" } names no radio type (0 \"LOM Scan "
     "(4 Key)\", 1 \"LOM System (16 Key)\", 2 \"RXN Scan (4 Key)\", 3 \"RXN System (16 Key)\")"},
    {"range = { number = 0,", "range = { number = 11,",
     "3:9: error: range = { number = 11, band = \"VHF\", name = \"136 - 160\" } names no frequency range (0 \"136 "
     "- 160\" to 10 \"806 - 870\")"},
    {"format = 1", "format = 2",
     "1:10: error: format = 2 is not one this program reads (format = 1)"},
    {"format = 1\n", "", "1:1: error: format is missing (format = 1 on a line of its own)"},
    // Outside ASCII: only in a comment (the TOML parser cannot take such a
    // character safely elsewhere, and the radio takes ASCII only).
    {"[kostar]", "[kostar] # \xc3\xbc \" \xd0\x96", nullptr},
    {"id = 100",
     "id = \xd1\x9d"
     "100",
     "11:6: error: character U+045D: only a comment may hold characters outside ASCII (the radio takes printable "
     "ASCII)"},
    {"id = 100", "id = 100\nid = 101",
     "12:6: error: Error while parsing key-value pair: cannot redefine existing integer 'id'"},
};

TEST(TextBadTexts, EachFaultItsMessageAtItsLineAndColumn) {
  {
    PersonalityFile pf;
    TextResult result;
    // GOOD has to import by itself, or the messages below could come from it and not from the
    // spoiled spot. The - 1 leaves out the array's closing zero, which is no part of the text.
    ASSERT_EQ(text_import(GOOD, sizeof GOOD - 1, pf, result), 1)
        << (result.messages.empty() ? "" : text_message_line("good", result.messages[0]));
  }
  for (const BadText& bad : BAD_TEXTS) {
    const std::string text = spoiled(bad.from, bad.to);
    PersonalityFile pf;
    TextResult result;
    if (!bad.message) {  // not a fault: the text imports
      EXPECT_EQ(text_import(text.data(), text.size(), pf, result), 1) << bad.to;
      continue;
    }
    EXPECT_EQ(text_import(text.data(), text.size(), pf, result), 0) << bad.to;
    // One fault must give one message and set off no others. The ASSERT also guards the
    // messages[0] below.
    ASSERT_EQ(result.messages.size(), 1u) << bad.to;
    EXPECT_EQ(text_message_line("t", result.messages[0]), std::string("t:") + bad.message);
    // Nothing is given when the text does not import.
    EXPECT_EQ(personality_byte(pf, PF_RADIO_TYPE), 0u);
    EXPECT_EQ(personality_total_channels(pf), 0);
  }
}

TEST(TextBadTexts, AByteOrderMarkAtTheStartIsNoPartOfTheText) {
  PersonalityFile plain, marked;
  TextResult result;
  ASSERT_EQ(text_import(GOOD, sizeof GOOD - 1, plain, result), 1);
  // The three bytes are U+FEFF in UTF-8. The marked text must give the same file as the plain one,
  // byte for byte.
  const std::string with_mark = std::string("\xEF\xBB\xBF") + GOOD;
  ASSERT_EQ(text_import(with_mark.data(), with_mark.size(), marked, result), 1)
      << (result.messages.empty() ? "" : text_message_line("t", result.messages[0]));
  EXPECT_EQ(std::memcmp(personality_bytes(plain), personality_bytes(marked), PERS_SIZE), 0);
  // Anywhere else it is a character outside ASCII, as before.
  const std::string inside = std::string(GOOD) + "\xEF\xBB\xBF\n";
  // GOOD ends with a newline, so here the mark stands on a line of its own, outside any comment,
  // and the text is refused.
  EXPECT_EQ(text_import(inside.data(), inside.size(), marked, result), 0);
}

// Imports a text that must be refused; its messages as "t:LINE:COL: ...".
std::vector<std::string> refusal_of(const std::string& text, TextResult& result) {
  PersonalityFile pf;
  // The import's messages go into the caller's `result`, so the caller can check the error count
  // besides the lines returned.
  EXPECT_EQ(text_import(text.data(), text.size(), pf, result), 0);
  std::vector<std::string> lines;
  for (const TextMessage& m : result.messages) lines.push_back(text_message_line("t", m));
  return lines;
}

TEST(TextBadTexts, EveryErrorOfATextIsReported) {
  std::string text = GOOD;
  text = spoiled("id = 100", "id = 99999");
  // The later faults are put in by hand because spoiled would start from GOOD again. 15 and 16 are
  // the lengths of the strings searched for, and each replacement is just as long, so no column
  // moves.
  text.replace(text.find("min_volume = 10"), 15, "min_volume = -1");
  text.replace(text.find("rx_guard = \"023\""), 16, "rx_guard = \"999\"");
  text += "[raw]\n14059 = \"0102\"\n";
  TextResult result;
  const std::vector<std::string> lines = refusal_of(text, result);
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "t:6:14: error: radio.min_volume = -1 is not allowed (0 to 63)",
          "t:11:6: error: kostar.id = 99999 is not allowed (0 to 16383)",
          "t:15:76: error: mode 1 channel 1: rx_guard = \"999\": a digital code is three octal "
          "digits (0 to 7); a tone needs its decimal point (\"999.0\")",
          "t:19:9: error: raw 14059: the bytes run past the end of the file (14060 bytes)",
      }));
  EXPECT_EQ(result.errors, 4);
}

TEST(TextBadTexts, MoreThanTheRadioHolds) {
  std::string text = std::string(GOOD).substr(0, std::string(GOOD).find("[[mode]]"));
  for (int m = 1; m <= 9; m++) {
    text += "[[mode]]\nchannels = [\n";
    for (int c = 1; c <= (m < 9 ? 10 : 1); c++)
      text += "  { ch = " + std::to_string(c) + ", tx = 0, rx = 150.0 },\n";
    text += "]\n";
  }
  TextResult result;
  const std::vector<std::string> lines = refusal_of(text, result);
  // Channels 6 to 10 of mode 8 are over the limit too, but only the first one over it is reported.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[0],
      "t:109:3: error: mode 8 channel 5: channel 75 in all; the radio holds at most 74 channels");
  EXPECT_EQ(lines[1], "t:116:1: error: mode 9: the radio holds at most 8 modes");
}

TEST(TextForm, RecognisedByContent) {
  // The length 13 is ten characters plus CR, LF and tab, which count as text. Two lines on, the
  // length 11 takes in the zero byte, and that alone makes it no text.
  EXPECT_TRUE(text_is_text_form("format = 1\r\n\t", 13));
  EXPECT_FALSE(text_is_text_form("", 0));
  EXPECT_FALSE(text_is_text_form("format = 1\0", 11));
  PersonalityFile pf;
  personality_clear(pf);
  EXPECT_FALSE(text_is_text_form(personality_bytes(pf), PERS_SIZE));
  // Case does not matter in a type's name. For ranges, the spaces around the hyphen may be left
  // out and the band may stand in front; numbers past the last entry, 4 for types and 11 for
  // ranges, give -1.
  EXPECT_EQ(text_type_of_name("lom system (16 key)"), 1);
  EXPECT_EQ(text_type_of_name("4"), -1);
  EXPECT_EQ(text_range_of_name("806-870"), 10);
  EXPECT_EQ(text_range_of_name("VHF 136 - 160"), 0);
  EXPECT_EQ(text_range_of_name("11"), -1);
}

}  // namespace

namespace {

// The examples' texts beside them are what radtext makes of them.
TEST(TextExamples, EachTextIsItsFileExported) {
  for (const char* name : {"vhf_system", "uhf_scan", "800_talkaround"}) {
    const std::string base = std::string(TQ_TEST_SOURCE_DIR) + "/examples/" + name;
    PersonalityFile pf;
    PersonalitySource source;
    ASSERT_EQ(personality_source_load((base + ".tqp").c_str(), pf, source), 1) << name;
    std::string text;
    ASSERT_EQ(store_read_file((base + ".txt").c_str(), TEXT_MAX_SIZE, text), 1) << name;
    // The comparison is exact, spaces and comments included, so a change to the form of the
    // exported text means that the examples' .txt files must be made again.
    EXPECT_EQ(export_of(pf), text) << name;
  }
}

}  // namespace
