// The assignment table: its CSV syntax with the line of every fault, the
// columns and keys it takes, the values it sets under the text form's
// rules, the checks made before any cable is touched, and which row is
// which radio.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/image.h"
#include "data/personality.h"
#include "fleet/assign.h"
#include "text/csv.h"
#include "fleet/match.h"
#include "text/text.h"
#include "text/value.h"

namespace {

// Wraps each cell in brackets so that empty cells and cell borders show in a comparison: a row of
// "", "x" and "" becomes [][x][], while an empty list gives an empty string. The assignment tests
// use it on lists of messages too, where "" therefore means no fault at all.
std::string joined(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += "[" + cell + "]";
  return text;
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* what;
    std::string data;
    char separator;
    std::vector<std::string> rows;  // "LINE:[cell][cell]"
  } cases[] = {
      {"commas", "port,serial\n/dev/a,S1\n/dev/b,S2\n", ',', {"2:[/dev/a][S1]", "3:[/dev/b][S2]"}},
      {"semicolons, a comma in a cell",
       "port;radio_text_1\n/dev/a;1,5 W\n",
       ';',
       {"2:[/dev/a][1,5 W]"}},
      {"quotes doubled, a line break inside a quoted cell",
       "a,b\n\"say \"\"hi\"\"\",\"two\nlines\"\nx,y\n",
       ',',
       {"2:[say \"hi\"][two\nlines]", "4:[x][y]"}},
      {"byte order mark, CRLF, blank lines and empty rows",
       "\xEF\xBB\xBF"
       "a;b\r\n\r\n1;2\r\n;\r\n3;4",
       ';',
       {"3:[1][2]", "5:[3][4]"}},
      {"empty cells kept", "a,b,c\n,x,\n", ',', {"2:[][x][]"}},
      {"lines ending in CR alone", "a,b\r1,2\r\r3,4\r", ',', {"2:[1][2]", "4:[3][4]"}},
  };
  for (const Case& c : cases) {
    CsvTable table;
    std::string error;
    // The separator is not passed in: csv_read finds it from the data and reports it in the table.
    // An ASSERT here ends the whole test, so cases after a failing one do not run.
    ASSERT_TRUE(csv_read(c.data.data(), c.data.size(), &table, &error)) << c.what << ": " << error;
    EXPECT_EQ(table.separator, c.separator) << c.what;
    std::vector<std::string> rows;
    for (const CsvRow& row : table.rows)
      rows.push_back(std::to_string(row.line) + ":" + joined(row.cells));
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

TEST(Csv, EveryFaultHasItsLine) {
  struct Case {
    // A std::string rather than a char pointer, since two cases hold a NUL byte: they are built
    // with an explicit length, and a plain literal would end at the NUL before csv_read saw it.
    std::string data;
    const char* error;
  } cases[] = {
      {"a,b\n1,2\n3,x\"y\n", "line 3: a quote out of place"},
      {"a,b\n\"1\"2,3\n", "line 2: a quote out of place"},
      {"a,b\n1,2\n\"open,3\n4,5\n", "line 3: a quoted cell is not closed"},
      {"a,b\n1,2\n1,2,3\n", "line 3: 3 cells where the header has 2"},
      {"a,b\n1\n", "line 2: 1 cells where the header has 2"},
      {"a,a\n1,2\n", "line 1: column a is named twice"},
      {"a,,b\n", "line 1: column 2 has no name"},
      {"", "line 1: no header row"},
      {std::string("a,b\n1,x\0y\n", 10), "line 2: the cell in column 2 holds a NUL byte"},
      {std::string("a,b\0\n1,2\n", 10), "line 1: the cell in column 2 holds a NUL byte"},
  };
  for (const Case& c : cases) {
    CsvTable table;
    std::string error;
    EXPECT_FALSE(csv_read(c.data.data(), c.data.size(), &table, &error)) << c.data;
    // rfind with position 0 finds the text only at the very start, so this is a "begins with"
    // test: the message may go on after the expected part, but the line number in front has to be
    // right.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.data << "\n-> " << error;
  }
}

TEST(TextValue, TakesEachKindUnderItsFieldsRule) {
  struct Case {
    const char* name;
    const char* value;
    int offset;      // where the value lands (-1: refused)
    unsigned bytes;  // the byte or word there, little-endian
    // Part of the message expected for a refused value; it is not looked at when the value is
    // accepted.
    const char* error;
  } cases[] = {
      {"kostar.id", "16383", PF_KOSTAR_ID, 16383, ""},
      {"kostar.id", "16384", -1, 0, "kostar.id = \"16384\" is not allowed (0 to 16383)"},
      {"kostar.id", "12a", -1, 0, "is not allowed"},
      {"kostar.start_delay_ms", "120", PF_KOSTAR_DELAY, 120, ""},
      {"kostar.start_delay_ms", "125", -1, 0, "(0 to 2550 in steps of 10)"},
      {"dtmf.digit_length_ms", "62.5", PF_DTMF_DIGIT_LENGTH, 125, ""},
      {"dtmf.digit_length_ms", "62.25", -1, 0, "is not allowed"},
      {"kostar.enabled", "TRUE", PF_KOSTAR_FLAGS, 1, ""},
      {"kostar.enabled", "maybe", -1, 0, "true or false is needed"},
      {"modes.dtmf.3", "yes", PF_DTMF_MODES, 4, ""},
      {"tq.cue_bytes.2", "a5", PF_CUE_BYTES + 1, 0xA5, ""},
      {"tq.cue_bytes.2", "a", -1, 0, "two hexadecimal digits"},
      {"radio.serial", "SN-12345678", PF_SERIAL, 'S', ""},
      {"radio.serial", "SN-1234567890", -1, 0, "is too long (at most 12 characters)"},
      {"radio.text.7", "caf\xC3\xA9", -1, 0, "a character the radio cannot take"},
      {"dtmf.phones.1", "555-12*#", PF_PHONES, '5', ""},
      {"dtmf.phones.1", "555 12", -1, 0, "(digits, #, * and -)"},
  };
  for (const Case& c : cases) {
    TextValueName name;
    // The name has to be found even in the cases that are refused, so that the refusal comes from
    // the value and not from the name.
    ASSERT_TRUE(text_value_find(c.name, &name)) << c.name;
    PersonalityFile pf;
    personality_clear(pf);
    std::string error;
    const int ok = text_value_set(pf, name, c.value, &error);
    EXPECT_EQ(ok, c.offset >= 0) << c.name << " = " << c.value << ": " << error;
    if (c.offset >= 0) {
      // The expected number picks the width: 16383 needs the word, while 120 is compared with the
      // low byte alone. For texts only the first character is checked, such as the S of
      // SN-12345678.
      const unsigned got =
          c.bytes > 0xFF ? personality_word(pf, c.offset) : personality_byte(pf, c.offset);
      EXPECT_EQ(got, c.bytes) << c.name << " = " << c.value;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos)
          << c.name << " = " << c.value << ": " << error;
      // A second cleared personality to compare with. The whole struct is compared, so a refused
      // value that was written in part, like the first characters of a serial that is too long,
      // would show.
      const PersonalityFile untouched = [] {
        PersonalityFile z;
        personality_clear(z);
        return z;
      }();
      EXPECT_EQ(std::memcmp(&pf, &untouched, sizeof pf), 0) << "refused, yet changed: " << c.name;
    }
  }
  // Names that must not resolve: a group without its field, an unknown field, a numbered field
  // without its number, numbers outside the range (radio.text.7 is found above, 8 is not; counting
  // starts at 1, so 0 is not), and a number on a field that takes none.
  TextValueName name;
  for (const char* wrong :
       {"kostar", "kostar.idx", "radio.text", "radio.text.8", "modes.dtmf.0", "kostar.id.1"})
    EXPECT_FALSE(text_value_find(wrong, &name)) << wrong;
}

// A plan as radtext new makes it (a 16-key RXN radio on range 1).
// A plan with KO Star ID 7, KO Star on or off.
PersonalityFile new_plan(bool kostar = true) {
  std::string text;
  // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(text_new(3, 1, text));
  PersonalityFile plan;
  TextResult result;
  EXPECT_TRUE(text_import(text.data(), text.size(), plan, result));
  // Set after the import, which fills the plan. The 7 is what the expected messages below call
  // "the plan's", so changing it here means changing them too.
  personality_set_word(plan, PF_KOSTAR_ID, 7);
  personality_set_bits(plan, PF_KOSTAR_ENABLED, kostar ? 1 : 0);
  return plan;
}

// The table's messages: those of reading it, then those of its checks.
std::vector<std::string> faults_of(const std::string& csv, bool kostar = true) {
  AssignmentSet set;
  std::vector<std::string> errors;
  // The checks run only on a table that was read. After a failed read the list holds the reading
  // faults alone, which is why the unclosed quote gives exactly one message.
  if (assignments_read(csv.data(), csv.size(), &set, &errors))
    assignments_check(new_plan(kostar), set, &errors);
  return errors;
}

TEST(Assignments, RefusedBeforeAnyCableWithEveryFaultNamed) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> errors;
  } cases[] = {
      {"a good table", "radio_serial,ko_star_id,serial\nA,1,NEW-A\nB,2,\n", {}},
      {"missing key",
       "radio_serial,port,ko_star_id\nA,,1\n,,2\n",
       {"line 3: no radio_serial and no port: the row names no radio"}},
      {"no key column",
       "serial,ko_star_id\nX,1\n",
       {"line 1: no radio_serial or port column: nothing says which row is which radio"}},
      {"duplicate KO Star ID",
       "radio_serial;ko_star_id\nA;5\nB;6\nC;5\n",
       {"line 4: ko_star_id 5 is given on line 2 too"}},
      {"an empty ID takes the plan's",
       "radio_serial,ko_star_id\nA,7\nB,\n",
       {"line 3: ko_star_id 7 (the plan's) is given on line 2 too"}},
      {"ko_star_id as the first column", "ko_star_id,radio_serial\n5,A\n5,B\n",
       {"line 3: ko_star_id 5 is given on line 2 too"}},
      {"ID out of range",
       "radio_serial,ko_star_id\nA,16384\n",
       {"line 2: ko_star_id: kostar.id = \"16384\" is not allowed (0 to 16383)"}},
      {"serial text too long",
       "radio_serial,serial\nA,ABCDEFGHIJKLM\n",
       {"line 2: serial: radio.serial = \"ABCDEFGHIJKLM\" is too long (at most 12 characters)"}},
      {"every value fault of a row at once",
       "radio_serial,ko_star_id,serial\nA,abc,ABCDEFGHIJKLM\n",
       {"line 2: ko_star_id: kostar.id = \"abc\"",
        "line 2: serial: radio.serial = \"ABCDEFGHIJKLM\" is too long"}},
      {"one radio named twice",
       "radio_serial,ko_star_id\nA,1\nA,2\n",
       {"line 3: radio_serial A is given on line 2 too"}},
      {"unknown column",
       "radio_serial,colour\nA,red\n",
       {"line 1: unknown column colour (columns: radio_serial"}},
      {"CSV syntax", "radio_serial,serial\nA,B\nC,\"D\n", {"line 3: a quoted cell is not closed"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> errors = faults_of(c.csv);
    // The counts must agree before the loop indexes both lists. This also makes a superfluous
    // message a failure, and an empty expected list means that the table is accepted.
    ASSERT_EQ(errors.size(), c.errors.size()) << c.what << ": " << joined(errors);
    for (size_t i = 0; i < errors.size(); i++)
      EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << c.what << ": " << errors[i];
  }
}

TEST(Assignments, ThePlansKoStarIdTwiceIsNoClashWhereKoStarIsOff) {
  // Rows that give no ID take the plan's; with KO Star off no radio sends it.
  EXPECT_EQ(joined(faults_of("radio_serial,ko_star_id\nA,\nB,\n", false)), "");
  // The same table with KO Star on: both rows take ID 7 from the plan, so the second one is
  // refused.
  EXPECT_EQ(joined(faults_of("radio_serial,ko_star_id\nA,\nB,\n", true)),
            joined({"line 3: ko_star_id 7 (the plan's) is given on line 2 too"}));
  // An ID a row gives is its own: given twice it is refused either way.
  EXPECT_EQ(joined(faults_of("radio_serial,ko_star_id\nA,3\nB,3\n", false)),
            joined({"line 3: ko_star_id 3 is given on line 2 too"}));
}

TEST(Assignments, ARowChangesOnlyItsValuesAndTheRadioKeepsItsSerial) {
  const PersonalityFile plan = new_plan();
  const std::string csv =
      "radio_serial,ko_star_id,radio_text_2,kostar.start_delay_ms,serial\n"
      "OLD-1,300,Unit 12,40,\nOLD-2,301,,,NEW-2\n";
  AssignmentSet set;
  std::vector<std::string> errors;
  ASSERT_TRUE(assignments_read(csv.data(), csv.size(), &set, &errors)) << joined(errors);
  // The bytes after the five letters are zero, as the language fills the rest of an array that is
  // initialised in part.
  uint8_t radio_serial[IMAGE_SERIAL_NUMBER_SIZE] = {'O', 'L', 'D', '-', '1'};

  PersonalityFile made;
  std::string error;
  ASSERT_TRUE(assignment_apply(plan, set, set.rows[0], radio_serial, &made, &error)) << error;
  char text[64];
  personality_text(made, PF_SERIAL_TEXT, text);
  EXPECT_STREQ(text, "OLD-1") << "no serial in the row: the radio's own";
  personality_text(made, pf_radio_text_line(2), text);
  EXPECT_STREQ(text, "Unit 12");
  EXPECT_EQ(personality_word(made, PF_KOSTAR_ID), 300u);
  EXPECT_EQ(personality_word(made, PF_KOSTAR_DELAY), 40u);
  std::vector<int> changed;
  // Collects the offset of each byte that differs from the plan, so that a stray write anywhere in
  // the personality is caught, not only in the fields read back above.
  for (int i = 0; i < PERS_SIZE; i++)
    if (personality_bytes(made)[i] != personality_bytes(plan)[i]) changed.push_back(i);
  for (int offset : changed)
    EXPECT_TRUE((offset >= PF_SERIAL && offset < PF_SERIAL + 13) || offset == PF_KOSTAR_ID ||
                offset == PF_KOSTAR_ID + 1 || offset == PF_KOSTAR_DELAY ||
                (offset >= pf_radio_text_line(2).offset && offset < pf_radio_text_line(3).offset))
        << "byte " << offset << " changed";

  // The radio serial passed is still OLD-1 although this row is for OLD-2, and the call is
  // expected to succeed: choosing the right row for a radio is left to fleet_match.
  ASSERT_TRUE(assignment_apply(plan, set, set.rows[1], radio_serial, &made, &error)) << error;
  personality_text(made, PF_SERIAL_TEXT, text);
  EXPECT_STREQ(text, "NEW-2") << "the row's serial wins";
  EXPECT_EQ(personality_word(made, PF_KOSTAR_DELAY), personality_word(plan, PF_KOSTAR_DELAY))
      << "empty: the plan's";
}

TEST(Match, ARadioGetsARowOnlyWhenBothAreAlone) {
  const std::string csv =
      "radio_serial,port\nA,\nB,\n,/dev/fleet-c\nD,\nE,/dev/fleet-e\nE,/dev/fleet-f\n,/dev/fleet-q\n";
  AssignmentSet set;
  std::vector<std::string> errors;
  ASSERT_TRUE(assignments_read(csv.data(), csv.size(), &set, &errors)) << joined(errors);
  // Each entry gives the port, the serial read, whether the radio could be read, and optionally
  // the name the user gave the port, which messages then show in place of the port.
  const std::vector<FleetRadioSeen> radios = {
      {"/dev/fleet-a", "A", 1},  // its serial's row
      {"/dev/fleet-c", "B", 1},  // serial B's row and port c's row both fit
      {"/dev/fleet-x", "D", 1},  // D's row fits this radio and the next
      {"/dev/fleet-y", "D", 1},
      {"/dev/fleet-z", "Z", 1, "by-id/cable-z"},  // no row; named as the user gave it
      {"/dev/fleet-e", "E", 1},                   // serial and port both given, both must fit
      {"/dev/fleet-q", "Q", 0},                   // not read: no part in the match
  };
  std::vector<FleetMatch> matches;
  std::vector<std::string> unused;
  fleet_match(set, radios, &matches, &unused);
  ASSERT_EQ(matches.size(), radios.size());
  EXPECT_EQ(matches[0].row, 0);
  EXPECT_EQ(matches[1].row, -1);
  EXPECT_EQ(matches[1].refusal, "the rows on lines 3 and 4 both fit this radio");
  // Both radios with serial D are refused with the same message, which names the two ports so that
  // the user can tell them apart.
  for (int i : {2, 3}) {
    EXPECT_EQ(matches[size_t(i)].row, -1);
    EXPECT_EQ(matches[size_t(i)].refusal,
              "the row on line 5 fits the radios on /dev/fleet-x and /dev/fleet-y");
  }
  EXPECT_EQ(matches[4].refusal, "no assignment row for serial \"Z\" on by-id/cable-z");
  EXPECT_EQ(matches[5].row, 4);
  // A radio that was not read gets no row and no refusal either; an empty refusal beside row -1
  // tells this case from a failed match.
  EXPECT_EQ(matches[6].row, -1);
  EXPECT_EQ(matches[6].refusal, "");
  EXPECT_EQ(unused, (std::vector<std::string>{
                        "line 7: no radio fits it (radio_serial E, port /dev/fleet-f)",
                        "line 8: the radio on its port /dev/fleet-q could not be read"}));
}

// A radio already programmed from its row holds the serial that row gives:
// it is that row's radio, unless another row fits it too.
TEST(Match, ARadioHoldingTheSerialItsRowGivesIsThatRowsRadio) {
  const std::string csv =
      "radio_serial,serial,port\n"
      "A,NEW-A,\n"              // line 2
      "B,NEW-B,/dev/fleet-b\n"  // line 3: its port too
      "C,D,\n"                  // line 4: C becomes D ...
      "D,,\n"                   // line 5: ... and D is a radio of its own
      "E,F,\n"                  // line 6: two rows give F
      "G,F,\n"                  // line 7
      "H,H,\n"                  // line 8: its serial stays what it is
      "I,NEW-I  ,\n";           // line 9: blanks at the end the radio does not show
  AssignmentSet set;
  std::vector<std::string> errors;
  ASSERT_TRUE(assignments_read(csv.data(), csv.size(), &set, &errors)) << joined(errors);
  struct Case {
    const char* what;
    std::vector<FleetRadioSeen> radios;
    std::vector<FleetMatch> want;  // row, by_new_serial, refusal
  } cases[] = {
      {"its row's new serial", {{"/dev/fleet-1", "NEW-A", 1}}, {{0, 1, ""}}},
      {"its row's new serial on the row's port", {{"/dev/fleet-b", "NEW-B", 1}}, {{1, 1, ""}}},
      {"its row's new serial on another port",
       {{"/dev/fleet-x", "NEW-B", 1}},
       {{-1, 0, "no assignment row for serial \"NEW-B\" on /dev/fleet-x"}}},
      {"one row's new serial and another row's radio_serial",
       {{"/dev/fleet-1", "D", 1}},
       {{-1, 0,
         "the rows on lines 4 and 5 both fit this radio (line 4 by the new serial it gives)"}}},
      {"the new serial of two rows",
       {{"/dev/fleet-1", "F", 1}},
       {{-1, 0,
         "the rows on lines 6 and 7 both fit this radio (lines 6 and 7 by the new serial they "
         "give)"}}},
      {"a row whose serial stays", {{"/dev/fleet-1", "H", 1}}, {{6, 0, ""}}},
      {"the serial text without its blanks", {{"/dev/fleet-1", "NEW-I", 1}}, {{7, 1, ""}}},
      {"the row's radio by both serials at once",
       {{"/dev/fleet-1", "A", 1}, {"/dev/fleet-2", "NEW-A", 1}},
       {{-1, 0, "the row on line 2 fits the radios on /dev/fleet-1 and /dev/fleet-2"},
        {-1, 0, "the row on line 2 fits the radios on /dev/fleet-1 and /dev/fleet-2"}}},
  };
  for (const Case& c : cases) {
    std::vector<FleetMatch> matches;
    std::vector<std::string> unused;
    fleet_match(set, c.radios, &matches, &unused);
    ASSERT_EQ(matches.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < matches.size(); i++) {
      EXPECT_EQ(matches[i].row, c.want[i].row) << c.what;
      // Tells which serial made the match. For the row H,H both are equal and the flag stays 0, as
      // the radio already fits by radio_serial.
      EXPECT_EQ(matches[i].by_new_serial, c.want[i].by_new_serial) << c.what;
      EXPECT_EQ(matches[i].refusal, c.want[i].refusal) << c.what;
    }
  }
  // A row no radio fits either way says both serials it looks for.
  std::vector<FleetMatch> matches;
  std::vector<std::string> unused;
  fleet_match(set, {{"/dev/fleet-1", "NEW-A", 1}}, &matches, &unused);
  EXPECT_EQ(unused.size(), set.rows.size() - 1) << "the row the radio took is used";
  EXPECT_EQ(unused[0],
            "line 3: no radio fits it (radio_serial B or its new serial NEW-B, port "
            "/dev/fleet-b)");
  // The new serial is not named here, because the row gives the same serial H as the one it looks
  // for.
  EXPECT_EQ(unused[5], "line 8: no radio fits it (radio_serial H)");
}

}  // namespace
