// The compare against hand-written change lists: files, texts and images,
// every kind of field, the service data; and the read-back check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compare/compare.h"
#include "compare/readback.h"
#include "data/encoding.h"
#include "data/personality.h"
#include "text/text.h"
#include "writer/build.h"

namespace {

const std::string EXAMPLES = std::string(TQ_TEST_SOURCE_DIR) + "/examples/";

// Turns each change into its printed line, so a test can compare a whole list at once and a
// failure shows readable text.
std::vector<std::string> lines(const std::vector<Change>& changes) {
  std::vector<std::string> out;
  for (const Change& c : changes) out.push_back(compare_line(c));
  return out;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed load
// the test therefore goes on with whatever the input holds.
CompareInput load(const std::string& name) {
  CompareInput in;
  std::string error;
  EXPECT_TRUE(compare_load((EXAMPLES + name).c_str(), in, error)) << error;
  return in;
}

// The example built into a factory radio of its type and range.
RadioImage built(const PersonalityFile& pf) {
  // The build works on a copy, so the caller's personality stays as it was and can still serve as
  // the plan to compare with.
  PersonalityFile copy = pf;
  RadioImage image;
  // The factory block has to be in the image before the build: an image whose tracking bytes are
  // zero is refused, as WritePreview shows.
  readback_factory_block(int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf), image);
  BuildContext ctx;
  EXPECT_TRUE(build_image(copy, image, 0, ctx)) << ctx.message;
  return image;
}

// Makes one edit for each kind of field and checks the line each one gives. Modes and channels
// count from 1 in these calls, as they do in the printed names.
TEST(Compare, EveryKindOfFieldByItsTextName) {
  const CompareInput a = load("vhf_system.tqp");
  EXPECT_EQ(a.kind, COMPARE_FILE);
  PersonalityFile b = a.pf;
  personality_set_text(b, pf_radio_text_line(2), "Engine 14");
  // Flips the bit whatever the example holds, so there is a change in either case; the expected
  // line picks its direction from the same bit.
  personality_set_mode_bit(b, PF_DTMF_MODES, 3, !personality_mode_bit(a.pf, PF_DTMF_MODES, 3));
  personality_set_word(b, PF_KOSTAR_ID, 1205);
  personality_set_byte(b, PF_CUE_BYTES, 0x0B);
  personality_set_word(b, PF_KOSTAR_DELAY, personality_word(a.pf, PF_KOSTAR_DELAY) + 10);
  personality_set_text(b, pf_mode_name_text(3), "PW");
  PersonalityChannel& fire3 = *personality_channel(b, 1, 3);
  // Tone values are in tenths of a hertz, so 1318 is printed as 131.8.
  channel_set_rx_guard_value(fire3, 1318);
  channel_set_bits(fire3, PCH_HI, 0);
  channel_set_ta(fire3, 0x1F);
  // A code has a meaning only within a frequency range; the 1 is the range of this example.
  channel_set_rx_code(*personality_channel(b, 2, 3), word_of_frequency(1, 155.355));
  const int last = personality_channel_count(b, 4);
  // A receive code of 0 empties the slot. The compare then gives one line for the whole channel
  // instead of one for each of its fields.
  channel_set_rx_code(*personality_channel(b, 4, last), 0);

  std::vector<Change> changes;
  compare_personalities(a.pf, b, 0, changes);
  // The lines follow the order of the compare, not of the edits: the name of mode 3 is set before
  // the channels are touched, yet comes after the lines of modes 1 and 2. Its label already
  // carries the new name, "PW".
  const std::vector<std::string> want = {
      "radio.text.2: \"Engine 12, installed 04/21/94\" -> \"Engine 14\"",
      std::string("modes.dtmf.3: ") +
          (personality_mode_bit(a.pf, PF_DTMF_MODES, 3) ? "true -> false" : "false -> true"),
      "kostar.id: 1204 -> 1205",
      "kostar.start_delay_ms: " + std::to_string(personality_word(a.pf, PF_KOSTAR_DELAY)) +
          " -> " + std::to_string(personality_word(a.pf, PF_KOSTAR_DELAY) + 10),
      "tq.cue_bytes.1: 0A -> 0B",
      "mode 1 \"FIRE\" channel 3 rx_guard: 156.7 -> 131.8",
      "mode 1 \"FIRE\" channel 3 hi: true -> false",
      "mode 1 \"FIRE\" channel 3 ta: 00 -> 1F",
      "mode 2 \"EMS\" channel 3 rx: 155.17500 -> 155.35500",
      "mode 3 \"PW\" name: \"PUBWORKS\" -> \"PW\"",
  };
  const std::vector<std::string> got = lines(changes);
  // One more than the list, for the emptied channel checked in parts below. The size must hold
  // before the loop, which indexes got by the positions of want.
  ASSERT_EQ(got.size(), want.size() + 1) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(got[i], want[i]);
  // The channel that went: one line with what it held.
  EXPECT_EQ(got.back().rfind("mode 4 \"MUTAID\" channel " + std::to_string(last) + ": tx ", 0), 0u)
      << got.back();
  EXPECT_NE(got.back().find("-> (none)"), std::string::npos);
  // Index 2 is the third expected line, the kostar.id change. This form parts name, old and new
  // value by tabs and has no arrow.
  EXPECT_EQ(compare_porcelain(changes[2]), "kostar.id\t1204\t1205");
}

// Loads the same personality from both of its forms. A value that the import of the text changed
// or dropped would show up here as a line.
TEST(Compare, FileAgainstItsTextIsTheSame) {
  std::vector<Change> changes;
  compare_inputs(load("vhf_system.tqp"), load("vhf_system.txt"), changes);
  EXPECT_EQ(lines(changes), std::vector<std::string>{});
}

TEST(Compare, BytesNoFieldCarriesAreNamedByOffset) {
  const CompareInput a = load("vhf_system.tqp");
  PersonalityFile b = a.pf;
  // Writes into the reserved bytes, which have no text name. The compare must still report the
  // difference, so it falls back to the offset within the file.
  personality_bytes(b)[PF_RESERVED + 5] = 0x5A;
  std::vector<Change> changes;
  compare_personalities(a.pf, b, 0, changes);
  EXPECT_EQ(lines(changes),
            std::vector<std::string>{"file byte " + std::to_string(PF_RESERVED + 5) + ": 00 -> 5A"});
}

// A radio holds no radio text nor revision, and no write puts the plan's
// programmed date into it: against the plan, either way round, they are no
// change; the values it holds still are. Between two memories the date is
// what the radio holds, and a change of it is listed.
TEST(Compare, PlanAgainstTheRadioLeavesOutWhatOnlyTheFileKeeps) {
  const CompareInput plan = load("vhf_system.txt");
  RadioImage image = built(plan.pf);
  CompareInput radio;
  compare_input_of_image(image, radio);
  std::vector<Change> changes;
  compare_inputs(plan, radio, changes);
  compare_inputs(radio, plan, changes);
  EXPECT_EQ(lines(changes), std::vector<std::string>{});

  // Mode and channel count from 0 here, so 0, 1 is the record printed as mode 1 channel 2.
  uint8_t* record = image.bytes + image_record_offset(image, 0, 1);
  // The record holds the divider of the receive oscillator, not the channel's frequency. In range
  // 1 the oscillator runs 45 MHz higher, so 154.295 becomes 199.295 MHz, which is 39859 steps of 5
  // kHz.
  chrec_put_rx_divider(record, divider_of_frequency(1, receive_oscillator(1, 154.295)));
  // The date changes together with the frequency, but the compare with the plan below must list
  // the frequency alone.
  std::memcpy(image.bytes + IMAGE_PROGRAMMED_DATE, "231224", IMAGE_PROGRAMMED_DATE_SIZE);
  compare_input_of_image(image, radio);
  compare_inputs(plan, radio, changes);
  EXPECT_EQ(lines(changes),
            std::vector<std::string>{"mode 1 \"FIRE\" channel 2 rx: 154.28000 -> 154.29500"});

  // A freshly built image has an empty date, so against the changed one both the date and the
  // frequency differ.
  CompareInput cleared;
  compare_input_of_image(built(plan.pf), cleared);
  // The list still holds the line of the compare before.
  changes.clear();
  compare_inputs(radio, cleared, changes);
  EXPECT_EQ(lines(changes), (std::vector<std::string>{
                                "radio.programmed_date: \"231224\" -> \"\"",
                                "mode 1 \"FIRE\" channel 2 rx: 154.29500 -> 154.28000",
                            }));
}

TEST(Compare, TwoImagesAlsoShowTheServiceData) {
  const CompareInput plan = load("vhf_system.txt");
  const RadioImage before = built(plan.pf);
  RadioImage after = before;
  after.bytes[6121] = 0xC2;  // high power, top of the band
  after.bytes[6124] = 0xE0 | 0x12;  // modulation: bits 7-5 are no level
  // No named point covers this tracking byte, so it is listed by its offset in the image.
  after.bytes[6113] = 0x11;
  // Zero-based again: 2, 0 is mode 3 channel 1.
  const int record = image_record_offset(after, 2, 0);
  after.bytes[record + 15] = uint8_t(after.bytes[record + 15] + 4);
  // The squelch close level is the low half of this byte. The high half is put back unchanged, so
  // that no second value shows up as different.
  after.bytes[record + 12] = uint8_t((after.bytes[record + 12] & 0xF0) | 0x0E);
  // These two bytes belong to no named value. They are not listed one by one but counted in a
  // single line for their whole stretch of the image.
  after.bytes[300] = 1;
  after.bytes[301] = 2;
  CompareInput a, b;
  compare_input_of_image(before, a);
  compare_input_of_image(after, b);
  std::vector<Change> changes;
  compare_inputs(a, b, changes);
  // The old levels come out of the build, so these two lines are formatted from the image instead
  // of being written out. The close level is masked to its low half, as the compare prints it.
  char high[64], close[64];
  std::snprintf(high, sizeof high, "mode 3 \"PUBWORKS\" channel 1 high power: %02X -> %02X",
                before.bytes[record + 15], after.bytes[record + 15]);
  std::snprintf(close, sizeof close, "mode 3 \"PUBWORKS\" channel 1 squelch close: %02X -> 0E",
                before.bytes[record + 12] & 0x0F);
  EXPECT_EQ(lines(changes), (std::vector<std::string>{
                                "tracking high power point 3: C0 -> C2",
                                "tracking modulation point 2: 10 -> 12",
                                "tracking byte 6113: 00 -> 11",
                                high,
                                close,
                                "image bytes 141-2048: (none) -> 2 differ",
                            }));
}

// What the history keeps of a write, and reads back.
TEST(Compare, ChangeListOfAWriteRoundTrips) {
  const RadioImage before = built(load("vhf_system.txt").pf);
  RadioImage after = before;
  after.bytes[6121] = 0xC2;
  // Equal images give an empty text, not a line saying that nothing changed.
  EXPECT_EQ(compare_change_list(before, before), "");
  const std::string list = compare_change_list(before, after);
  // Each change is stored as name, old and new value with tabs between and a newline at the end;
  // parsing must give back a change that prints the same.
  EXPECT_EQ(list, "tracking high power point 3\tC0\tC2\n");
  const std::vector<Change> back = compare_parse_change_list(list);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(compare_line(back[0]), "tracking high power point 3: C0 -> C2");
}

// What a write would change in a radio, in the compare's words, and how
// many frames it would send.
TEST(Compare, WritePreview) {
  const CompareInput plan = load("vhf_system.txt");
  const RadioImage holds = built(plan.pf);
  RadioImage image;
  std::vector<Change> changes;
  std::string refusal;
  // The plan is built over an image that already holds it, so no byte differs and there is no
  // frame to send. A refusal returns -1, which keeps it apart from this 0.
  EXPECT_EQ(compare_write_preview(holds, plan.pf, 0, &image, changes, &refusal), 0);
  EXPECT_EQ(lines(changes), std::vector<std::string>{});

  PersonalityFile next = plan.pf;
  personality_set_word(next, PF_KOSTAR_ID, 1205);
  // The two ID words, and the options block's checksum.
  EXPECT_EQ(compare_write_preview(holds, next, 0, &image, changes, &refusal), 2);
  EXPECT_EQ(lines(changes), std::vector<std::string>{"kostar.id: 1204 -> 1205"});

  // Without tracking data the builder refuses the image. The preview returns -1 and hands on the
  // builder's own text as the reason.
  RadioImage untracked = holds;
  std::memset(untracked.bytes + IMAGE_TRACKING, 0, IMAGE_TRACKING_SIZE);
  changes.clear();
  EXPECT_EQ(compare_write_preview(untracked, next, 0, &image, changes, &refusal), -1);
  EXPECT_EQ(refusal, BUILD_TEXT_NO_TRACKING);
}

TEST(Compare, LoadTellsWhatCannotBeCompared) {
  CompareInput in;
  std::string error;
  EXPECT_FALSE(compare_load("/nonexistent/x.txt", in, error));
  // The system's own wording for a missing file has to reach the user through the error string.
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Each edit below plants one value that the radio cannot give back, or that has no effect. The
// first three notes need no edit, as the example's own texts cause them.
TEST(Readback, EachValueThatWouldNotComeBackSaysWhy) {
  CompareInput plan = load("vhf_system.txt");
  PersonalityFile& pf = plan.pf;
  personality_set_byte(pf, PF_CHANNEL_COUNT, 21);
  channel_set_bits(*personality_channel(pf, 1, 6), PCH_KOSTAR, 0);  // the only ko channel
  PersonalityChannel& ch2 = *personality_channel(pf, 1, 2);
  // Code values are decimal numbers whose digits are the octal code, so 23 stands for 023 and the
  // inverted kind prints as I023.
  channel_set_tx_guard_kind(ch2, GUARD_DIGITAL_I);
  channel_set_tx_guard_value(ch2, 23);
  PersonalityChannel& ch3 = *personality_channel(pf, 1, 3);
  channel_set_tx_guard_kind(ch3, GUARD_DIGITAL);
  channel_set_tx_guard_value(ch3, 205);
  channel_set_rx_guard_kind(ch3, GUARD_DIGITAL);
  channel_set_rx_guard_value(ch3, 754);
  channel_set_tx_guard_value(*personality_channel(pf, 1, 4), 0);
  channel_set_tx_guard_kind(*personality_channel(pf, 1, 4), GUARD_TONE);
  channel_set_tx_guard_value(*personality_channel(pf, 1, 4), 1234);
  std::vector<ReadbackNote> notes;
  // Notes alone do not make the check fail: it returns true here, and false when the builder
  // refuses the personality.
  ASSERT_TRUE(readback_check(pf, 0, notes));
  std::vector<std::string> got;
  for (const ReadbackNote& n : notes) got.push_back(n.name + ": " + n.text);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "radio.text.1: radio text is kept in the file only",
                     "radio.revision: revision is kept in the file only",
                     "radio.programmed_date: programmed_date is kept in the file only",
                     "radio.channel_count: channel_count 21 does not match the 19 channels",
                     "kostar.enabled: kostar.enabled has no effect without a channel whose ko = true",
                     "mode 1 channel 2 tx_guard: I023 is written as 023: the radio holds no "
                     "inverted codes",
                     "mode 1 channel 3 tx_guard: 205 reads back as 135 (the same code word)",
                     "mode 1 channel 3 rx_guard: 754 reads back as 076 (the same code word)",
                     "mode 1 channel 4 tx_guard: 123.4 Hz is not a standard tone (the nearest is "
                     "123.0)",
                 }));
}

// A new text as radtext new starts it reads back as written, on every type
// and range.
TEST(Readback, ANewTextReadsBackAsWritten) {
  // Runs through 44 texts, 4 types by 11 ranges. Each note is reported with its type and range, so
  // one bad pair does not hide the others.
  for (int type = 0; type < 4; type++)
    for (int range = 0; range < 11; range++) {
      std::string text;
      ASSERT_EQ(text_new(type, range, text), 1);
      PersonalityFile pf;
      TextResult result;
      ASSERT_EQ(text_import(text.data(), text.size(), pf, result), 1);
      std::vector<ReadbackNote> notes;
      ASSERT_TRUE(readback_check(pf, 0, notes));
      for (const ReadbackNote& n : notes)
        ADD_FAILURE() << "type " << type << " range " << range << ": " << n.name << ": " << n.text;
    }
}

TEST(Readback, NearestStandardTone) {
  // Covers an exact tone, values beyond both ends of the table, which take the end tone, and
  // values in between: 159.0 Hz is 0.8 from 159.8 but 2.3 from 156.7.
  const struct {
    unsigned tenths, nearest;
    int standard;
  } cases[] = {{1000, 1000, 1}, {1234, 1230, 0}, {3000, 2541, 0}, {100, 670, 0}, {1590, 1598, 0}};
  for (const auto& c : cases) {
    // Starts at -1, so a call that leaves the flag unset fails the check against 0 or 1.
    int standard = -1;
    EXPECT_EQ(readback_nearest_tone(c.tenths, &standard), c.nearest) << c.tenths;
    EXPECT_EQ(standard, c.standard) << c.tenths;
  }
}

TEST(Readback, ABuilderRefusalIsAnError) {
  PersonalityFile pf = load("vhf_system.txt").pf;
  // Names the slot just past the mode's last channel. A name without a channel is refused by the
  // builder, and that refusal is then the one note, marked as an error.
  channel_set_name(*personality_channel(pf, 4, personality_channel_count(pf, 4) + 1), "GHOST");
  std::vector<ReadbackNote> notes;
  EXPECT_FALSE(readback_check(pf, 0, notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].is_error);
  EXPECT_FALSE(notes[0].text.empty());
}

}  // namespace
