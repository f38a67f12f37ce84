// The live table of a fleet run on the headless screen: one line per cable
// with its port (a long one loses its beginning), serial, row, phase,
// percentage and outcome; more cables than lines end in "... N more".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/report.h"
#include "tests/screen/headless_fixture.h"

namespace {

class FleetTable : public HeadlessScreen {
 protected:
  void TearDown() override {
    table_end();
    HeadlessScreen::TearDown();
  }
};

TEST_F(FleetTable, OneLinePerCable) {
  CableView writing;
  writing.device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  writing.serial = "SN-0042";
  writing.assignment = "line 3";
  writing.phase = CABLE_WRITING;
  writing.percent = 42;
  CableView partly = writing;
  partly.device = "/dev/ttyUSB1";
  partly.phase = CABLE_DONE;
  partly.outcome = CABLE_PARTLY;
  partly.reason =
      "partly written: stopped by Ctrl-C after frame 80 of 192: restore from /b/SN-0042/x.img";
  std::vector<std::vector<std::string>> rows = {fleet_table_row(writing), fleet_table_row(partly)};
  ASSERT_EQ(table_show("radfleet", FLEET_COLUMNS, FLEET_COLUMN_COUNT, rows, "Ctrl-C stops"), 1);
  EXPECT_EQ(shown(2, 0, 80),
            "Port                  Radio serial Row      Phase     %    Outcome              ");
  EXPECT_EQ(shown(3, 0, 80),
            "...50285BI-if00-port0 SN-0042      line 3   writing   42%                       ");
  EXPECT_EQ(shown(4, 0, 80),
            "/dev/ttyUSB1          SN-0042      line 3   done           failed: partly wri...");
  EXPECT_EQ(shown(24, 0, 12), "Ctrl-C stops");

  rows.assign(25, fleet_table_row(writing));
  ASSERT_EQ(table_show("radfleet", FLEET_COLUMNS, FLEET_COLUMN_COUNT, rows, ""), 1);
  EXPECT_EQ(shown(TABLE_LAST_ROW - 1, 0, 3), "...");
  EXPECT_EQ(shown(TABLE_LAST_ROW, 0, 11), "... 6 more ");
}

}  // namespace
