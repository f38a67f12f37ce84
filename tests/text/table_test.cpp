// One value of a channel as typed (the check the editor, the table and the
// import share), and the channel table: through a spreadsheet and back to
// the same file, and bad tables with their lines and columns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/personality.h"
#include "tests/support/files.h"
#include "text/channel.h"
#include "text/layout.h"
#include "text/table.h"
#include "text/text.h"

namespace {

const std::string EXAMPLES = std::string(TQ_TEST_SOURCE_DIR) + "/examples/";

// Takes the text and the binary form alike. It returns a value, so EXPECT is used: the ASSERT
// macros need a function returning void. After a failed load the test goes on with whatever pf
// holds.
PersonalityFile load(const std::string& name) {
  PersonalityFile pf;
  PersonalitySource source;
  EXPECT_TRUE(personality_source_load((EXAMPLES + name).c_str(), pf, source)) << name;
  return pf;
}

TEST(ChannelValueTest, TypedValuesUnderTheTextFormsRules) {
  // Range 1 is 150 to 174 MHz on a raster of 1.25 kHz.
  struct Case {
    int key;
    const char* typed;
    const char* shown_after;  // the cell after a stored value; null: refused
    const char* message;      // a piece of the refusal
  };
  // The frequency rows separate three refusals. 150.0031 is 3.1 kHz above 150, or 2.48 steps, so
  // it is off the raster; 150.00125 is exactly one step up, but the synthesizer cannot make it;
  // 180 is outside the range. For guards the decimal point decides: 100.0 is a tone, while 100 is
  // looked up as a digital code.
  const Case cases[] = {
      {CK_RX, "155.19", "155.19000", nullptr},
      {CK_RX, "155,19", "155.19000", nullptr},  // a decimal comma
      {CK_RX, " 155.19 ", "155.19000", nullptr},
      {CK_RX, "150.0031", nullptr, "off the raster of range 1 (steps of 1.25 kHz)"},
      {CK_RX, "180", nullptr, "outside range 1"},
      {CK_RX, "150.00125", nullptr, "not a frequency the radio's synthesizer makes"},
      {CK_RX, "", nullptr, "a frequency in MHz is needed"},
      {CK_RX, "15O.0", nullptr, "a frequency in MHz is needed"},
      {CK_TX, "", "", nullptr},  // receive only
      {CK_TX_GUARD, "023", "023", nullptr},
      {CK_TX_GUARD, "i023", "I023", nullptr},
      {CK_TX_GUARD, "none", "None", nullptr},
      {CK_TX_GUARD, "100.0", "100.0", nullptr},
      {CK_TX_GUARD, "100", nullptr, "digital code 100 is not in the digital channel-guard table"},
      {CK_TX_GUARD, "1000", nullptr, "a tone needs its decimal point"},
      {CK_TX_GUARD, "024", nullptr, "not in the digital channel-guard table"},
      {CK_RX_GUARD, "50.0", nullptr, "cannot be given this tone"},
      {CK_TNE, "y", "Y", nullptr},
      {CK_TNE, "false", "N", nullptr},
      {CK_TNE, "maybe", nullptr, "Y or N is needed"},
      {CK_CCT, "315", "315", nullptr},
      {CK_CCT, "12", nullptr, "0 to 315 in steps of 5"},
      {CK_KEY, "8", nullptr, "0 to 7"},
      {CK_TA, "9", "09", nullptr},  // a spreadsheet's "09"
      {CK_TA, "0G", nullptr, "two hexadecimal digits"},
      {CK_NAME, "ENG 12", "ENG 12", nullptr},
      {CK_NAME, "ENGINE", "ENGINE", nullptr},
      {CK_NAME, "ENGINE1", nullptr, "too long (at most 6 characters)"},
  };
  const PersonalityFile pf = load("vhf_system.txt");
  // The frequency cases are written for range 1, so the test stops if the example is moved to
  // another.
  ASSERT_EQ(personality_range(pf), 1);
  for (const Case& c : cases) {
    // Each case starts from a new copy of the same channel, so a stored value cannot help or
    // hinder the next one.
    PersonalityChannel ch = *personality_channel(pf, 1, 1);
    const PersonalityChannel before = ch;
    std::string error;
    // The last text before the error is what the message starts with: a refusal reads \"mode 1
    // channel 1: x = \" and goes on from there, which is checked below.
    const int ok = text_channel_set(ch, 1, c.key, c.typed, "mode 1 channel 1: x", &error);
    const std::string what = std::string(CHANNEL_KEYS[c.key]) + " \"" + c.typed + "\"";
    if (c.shown_after) {
      EXPECT_EQ(ok, 1) << what << ": " << error;
      EXPECT_EQ(text_channel_cell(ch, 1, c.key), c.shown_after) << what;
    } else {
      EXPECT_EQ(ok, 0) << what;
      EXPECT_NE(error.find(c.message), std::string::npos) << what << ": " << error;
      EXPECT_EQ(error.rfind("mode 1 channel 1: x = ", 0), 0u) << error;
      // The whole channel is compared, not just the field named, so a refusal that had stored part
      // of its value would be caught.
      EXPECT_EQ(std::memcmp(&ch, &before, sizeof ch), 0) << what << ": a refusal changed the channel";
    }
  }
}

TEST(ChannelValueTest, NearestFrequenciesAreOnesTheRadioMakesNearestFirst) {
  double near[4];
  // The distances are 1.9 kHz to 150.005, 3.1 kHz to 150.000 and 3.15 kHz to 150.00625, which
  // fixes the order of the first three. The fourth is only held to being a frequency the radio
  // makes.
  ASSERT_EQ(text_frequency_nearest(1, 150.0031, 0, near, 4), 4);
  EXPECT_NEAR(near[0], 150.005, 1e-9);
  EXPECT_NEAR(near[1], 150.000, 1e-9);
  EXPECT_NEAR(near[2], 150.00625, 1e-9);  // 6.25 kHz steps count too
  std::string error;
  for (double mhz : near) {
    // Each suggestion goes back through the check that typed frequencies get, so nothing is
    // offered that would then be refused.
    unsigned code;
    EXPECT_TRUE(text_frequency_value(1, mhz, 0, "rx", &code, &error)) << mhz << ": " << error;
  }
  // Below the band: the band's lowest frequencies.
  ASSERT_EQ(text_frequency_nearest(1, 100.0, 0, near, 1), 1);
  EXPECT_NEAR(near[0], 150.0, 1e-9);
}

// A spreadsheet's rewrite: semicolons, decimal commas, leading zeros of
// numbers dropped, every cell quoted that needs it (Python's csv module).
const char SPREADSHEET_REWRITE[] = R"(
import csv, re, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
out = csv.writer(open(sys.argv[2], 'w', newline=''), delimiter=';', quoting=csv.QUOTE_MINIMAL)
def as_number(cell):
    if re.fullmatch(r'\d+', cell):
        return str(int(cell))
    if re.fullmatch(r'\d+\.\d+', cell):
        whole, fraction = cell.split('.')
        fraction = fraction.rstrip('0')
        return whole + (',' + fraction if fraction else '')
    return cell
out.writerow(rows[0])
for row in rows[1:]:
    out.writerow([as_number(c) for c in row])
)";

// The script turns 023 into 23 and 154.28000 into 154,28, so the import has to restore codes and
// frequencies from their shortened form. It runs under python3, and its output is then imported
// over a damaged copy of the plan.
TEST(ChannelTableTest, SpreadsheetRewriteReadsBackAsTheSameFile) {
  tq_test::TempDir dir("table.");
  ASSERT_TRUE(tq_test::write_file(dir / "rewrite.py", SPREADSHEET_REWRITE));
  for (const char* name : {"vhf_system.tqp", "uhf_scan.tqp", "800_talkaround.tqp"}) {
    PersonalityFile pf = load(name);
    // A mode name with a comma and a quote, as customers name them.
    personality_set_text(pf, pf_mode_name_text(1), "F,\"D\" 1");
    std::string table;
    text_table_export(pf, table);
    ASSERT_TRUE(tq_test::write_file(dir / "out.csv", table));
    tq_test::shell("python3 " + dir / "rewrite.py" + " " + dir / "out.csv" + " " +
                   dir / "sheet.csv");
    const std::string sheet = tq_test::read_text(dir / "sheet.csv");
    // The script writes semicolons between the cells, so a sheet without one means that it did not
    // run, for example because python3 is missing. Without this the failure would look like a
    // fault of the import.
    ASSERT_NE(sheet.find(';'), std::string::npos) << name << ": no rewrite";
    // Loaded anew, so it lacks the changed name of mode 1: that name can only come back through
    // the table, with its comma and quotes intact.
    PersonalityFile back = load(name);
    // The filler makes a byte that the import leaves unwritten differ from the expected file
    // instead of matching by chance.
    std::memset(&back.modes, 0x5A, sizeof back.modes);  // the table replaces every mode
    std::vector<TableFault> faults;
    ASSERT_TRUE(text_table_import(sheet.data(), sheet.size(), back, &faults))
        << name << ": " << (faults.empty() ? "" : text_table_fault_line("sheet", faults[0]))
        << "\n" << sheet;
    // The comparison covers the whole file, so the import must also leave what lies outside the
    // modes as it was loaded.
    EXPECT_EQ(std::memcmp(&back, &pf, sizeof pf), 0) << name;
  }
}

TEST(ChannelTableTest, BadTablesAreRefusedWithLineColumnAndWhatIsAllowed) {
  const std::string HEADER = "mode,mode_name,ch,rx,tx,tx_guard,rx_guard,tne,name\n";
  struct Case {
    std::string table;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {HEADER + "1,A,1,155.19,0,023,None,Y,ONE\n1,A,2,150.0031,0,None,None,N,TWO\n",
       {"t.csv:3: rx: 150.0031 MHz is off the raster of range 1 (steps of 1.25 kHz)"}},
      {HEADER + "1,A,1,155.19,0,67,None,Y,\n",
       {"t.csv:2: tx_guard: 67 could be the digital code 067 or the tone 67.0 Hz (write D067 or "
        "67.0)"}},
      {HEADER + "1,A,1,155.19,0,23,77,Y,X\n",  // 023 and 77.0 Hz: no doubt
       {}},
      {HEADER + "1,A,1,155.19,0,None,None,maybe,ENGINE12\n",
       {"t.csv:2: tne: maybe: Y or N is needed",
        "t.csv:2: name: ENGINE12 is too long (at most 6 characters)"}},
      {HEADER + "1,A,1,155.19,0,None,None,Y,\n1,A,3,155.19,0,None,None,Y,\n",
       {"t.csv:3: ch: 3 where channel 2 was expected (channels numbered 1, 2, 3 ... in each mode)"}},
      {HEADER + "2,A,1,155.19,0,None,None,Y,\n",
       {"t.csv:2: mode: 2 where mode 1 was expected (modes 1 to 8, numbered in order, each "
        "mode's rows together)"}},
      {HEADER + "1,A,1,155.19,0,None,None,Y,\n1,B,2,155.19,0,None,None,Y,\n",
       {"t.csv:3: mode_name: \"B\" where mode 1 is \"A\" (one name per mode; an empty cell takes "
        "the mode's)"}},
      {"mode,ch,colour\n1,1,red\n",
       {"t.csv:1: colour: no such column (mode, mode_name, ch, rx, tx, tx_guard, rx_guard, tne, "
        "hi, ko, scn, os, lit, t99, tq, cct, key, ta, ra, name)",
        "t.csv:1: rx: the column is missing"}},
      {HEADER, {"t.csv: the table holds no channel (a header row, then a row per channel)"}},
      {HEADER + "1,\"A,1,155.19\n", {"t.csv:2: a quoted cell is not closed"}},
      {HEADER + "1,A,1,155.19,0,None,None,Y\n", {"t.csv:2: 8 cells where the header has 9"}},
  };
  const PersonalityFile plan = load("vhf_system.txt");
  for (const Case& c : cases) {
    // A new copy for each table, with plan kept untouched as the reference for the comparison
    // after a refusal.
    PersonalityFile pf = plan;
    std::vector<TableFault> faults;
    const int ok = text_table_import(c.table.data(), c.table.size(), pf, &faults);
    std::vector<std::string> lines;
    for (const TableFault& f : faults) lines.push_back(text_table_fault_line("t.csv", f));
    // The full list is compared, so a follow-on fault caused by the first one would fail the case
    // as well.
    EXPECT_EQ(lines, c.faults) << c.table;
    EXPECT_EQ(ok, c.faults.empty() ? 1 : 0) << c.table;
    if (!ok) {
      EXPECT_EQ(std::memcmp(&pf, &plan, sizeof pf), 0) << "a refused table changed the plan";
    }
  }
}

TEST(ChannelTableTest, TheRadiosLimitsHold) {
  std::string table = "mode,ch,rx\n";
  for (int m = 1; m <= 2; m++)
    for (int c = 1; c <= 40; c++)
      table += std::to_string(m) + "," + std::to_string(c) + ",155.19\n";
  PersonalityFile pf = load("vhf_system.txt");
  std::vector<TableFault> faults;
  EXPECT_FALSE(text_table_import(table.data(), table.size(), pf, &faults));
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(text_table_fault_line("t.csv", faults[0]),
            "t.csv:76: channel 75 in all; the radio holds at most 74 channels");
}

}  // namespace
