// The live table of a fleet run on the headless screen: one line per cable
// with its port (a long one loses its beginning), serial, row, phase,
// percentage and outcome, over the whole terminal whatever its size: the
// columns that fit, and "... N more" for the cables past its rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fleet/report.h"
#include "tests/screen/headless_fixture.h"

namespace {

// Draws tables of cables on the headless terminal, reads the cells back and compares them
// character by character, then checks the text of a run's summary. A CableView goes through
// fleet_table_row to become the cells of one line, table_show draws the lines, and shown(row,
// column, width) reads them back, counting from 0. The fixture starts the screen before each table
// test and ends the table after it, putting back the whole-window switch so that later tests don't
// inherit it. The summary test needs no screen.
class FleetTable : public HeadlessScreen {
 protected:
  void SetUp() override {
    term_select(TERM_HEADLESS);
    term_headless_reset();
    term_whole_window(1);
    ASSERT_EQ(screen_start(), 1);
  }
  void TearDown() override {
    table_end();
    HeadlessScreen::TearDown();
    term_whole_window(0);
  }

  // The path has 62 characters, far more than the 21 cells of the Port column; tests copy this
  // view and change only what they need.
  static CableView writing() {
    CableView v;
    v.device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    v.serial = "SN-0042";
    v.assignment = "line 3";
    v.phase = CABLE_WRITING;
    v.percent = 42;
    return v;
  }
};

TEST_F(FleetTable, OneLinePerCable) {
  CableView partly = writing();
  partly.device = "/dev/ttyUSB1";
  // percent stays 42 in the copy, yet the line expected below has an empty % cell: a finished
  // cable shows no percentage.
  partly.phase = CABLE_DONE;
  partly.outcome = CABLE_PARTLY;
  partly.reason =
      "partly written: stopped by Ctrl-C after frame 80 of 192: restore from /b/SN-0042/x.img";
  std::vector<std::vector<std::string>> rows = {fleet_table_row(writing()),
                                                fleet_table_row(partly)};
  ASSERT_EQ(table_show("radfleet", FLEET_COLUMNS, FLEET_COLUMN_COUNT, rows, "Ctrl-C stops"), 1);
  EXPECT_EQ(shown(2, 0, 80),
            "Port                  Radio serial Row      Phase     %    Outcome              ");
  EXPECT_EQ(shown(3, 0, 80),
            "...50285BI-if00-port0 SN-0042      line 3   writing   42%                       ");
  // An outcome loses its end, not its beginning: 18 characters and "..." fill the 21 cells from
  // column 59 to 79.
  EXPECT_EQ(shown(4, 0, 80),
            "/dev/ttyUSB1          SN-0042      line 3   done           failed: partly wri...");
  EXPECT_EQ(shown(24, 0, 12), "Ctrl-C stops");
}

// 25 cables on terminals of several sizes, one after the other as a user
// resizes the window: each drawing takes the size the terminal has then.
TEST_F(FleetTable, UsesTheRowsAndColumnsItHas) {
  CableView done = writing();
  done.device = "/dev/ttyUSB7";
  done.phase = CABLE_DONE;
  done.outcome = CABLE_REFUSED;
  done.reason = "the radio is a UHF radio (range 5), the plan is for range 1";
  const std::vector<std::vector<std::string>> rows(25, fleet_table_row(done));
  struct Case {
    int rows, columns;
    const char* titles;  // the column titles as shown
    // At 60 columns Radio serial and Row are dropped, which leaves Outcome 60 - 37 = 23 cells; at
    // 40 Phase and % go too, which leaves 40 - 22 = 18.
    const char* line;    // a cable's line
    // With 24 rows the cables take rows 3 to 20, 18 of the 25, so row 21 counts 7 more.
    int more_row;        // where "... N more" goes (-1: every cable shows)
    const char* more;
  } cases[] = {
      {24, 80, "Port                  Radio serial Row      Phase     %    Outcome",
       "/dev/ttyUSB7          SN-0042      line 3   done           refused: the radio...", 21,
       "... 7 more"},
      {43, 132, "Port                  Radio serial Row      Phase     %    Outcome",
       "/dev/ttyUSB7          SN-0042      line 3   done           refused: the radio is a UHF "
       "radio (range 5), the plan is for range 1",
       -1, ""},
      {20, 60, "Port                  Phase     %    Outcome",
       "/dev/ttyUSB7          done           refused: the radio i...", 17, "... 11 more"},
      {6, 40, "Port                  Outcome", "/dev/ttyUSB7          refused: the ra...", 4,
       "... 23 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    term_headless_resize(c.rows, c.columns);
    ASSERT_EQ(table_show("radfleet", FLEET_COLUMNS, FLEET_COLUMN_COUNT, rows, "Ctrl-C stops"), 1);
    // The titles sit just above the first cable: on row 2, or on row 1 when the terminal has fewer
    // than 8 rows.
    const int first = c.rows >= 8 ? 3 : 2;
    EXPECT_EQ(shown(first - 1, 0, int(strlen(c.titles))), c.titles);
    // Padding to the full width also proves that nothing of an earlier drawing is left to the
    // right.
    EXPECT_EQ(shown(first, 0, c.columns),
              std::string(c.line) + std::string(size_t(c.columns) - strlen(c.line), ' '));
    if (c.more_row >= 0) {
      EXPECT_EQ(shown(c.more_row - 1, 0, 12), "/dev/ttyUSB7");
      EXPECT_EQ(shown(c.more_row, 0, int(strlen(c.more)) + 1), std::string(c.more) + " ");
    } else {
      // The 25th cable is at row 3 + 24 = 27, and row 28 must be blank.
      EXPECT_EQ(shown(first + 24, 0, 12), "/dev/ttyUSB7");
      EXPECT_EQ(shown(first + 25, 0, 12), std::string(12, ' '));
    }
    EXPECT_EQ(shown(c.rows - 1, 0, 12), "Ctrl-C stops");
  }
}

TEST(FleetSummary, SaysCtrlCAndTheVerifyThatWentOnThrough) {
  CableView verified;
  verified.device = "/dev/ttyUSB0";
  verified.serial = "SN-1";
  verified.outcome = CABLE_PROGRAMMED;
  CableView through = verified;
  through.device = "/dev/ttyUSB1";
  through.serial = "SN-2";
  through.reason = "its verify was under way at Ctrl-C and went on to the end";
  std::vector<std::string> lines;
  // Ctrl-C alone does not change the exit code when both radios ended programmed. Only the cable
  // with a reason gets a line under the totals.
  EXPECT_EQ(fleet_summary({verified, through}, {}, true, &lines), FLEET_EXIT_ALL);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 radios: 2 programmed and verified, 0 refused, 0 failed (stopped by Ctrl-C)",
                       "/dev/ttyUSB1 (serial \"SN-2\"): programmed and verified; its verify was "
                       "under way at Ctrl-C and went on to the end"}));
  lines.clear();
  fleet_summary({verified}, {}, false, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1 radio: 1 programmed and verified, 0 refused, 0 failed"}));
}

}  // namespace
