// radfleet on a real terminal: tmux runs it against four radsim radios, and
// the live table is read back with capture-pane while the cables work, on
// the usual 80x24 terminal and on a larger one that it fills until the
// window shrinks.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/radsim_process.h"
#include "tests/support/tmux_session.h"

namespace {

struct Size {
  int columns, rows;
};
void PrintTo(const Size& size, std::ostream* out) { *out << size.columns << "x" << size.rows; }

class RadfleetInTmux : public ::testing::TestWithParam<Size> {};

TEST_P(RadfleetInTmux, TheLiveTableShowsEveryCable) {
  if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const Size size = GetParam();
  constexpr int CABLES = 4;
  // Torn down in reverse: the tmux server, then the radios, then the folder.
  tq_test::TempDir tmp{"radfleet_tmux_", "/tmp"};
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  tq_test::RadsimProcess radios[CABLES];
  tq_test::TmuxSession tmux{"radfleet_test"};
  // Paced so that a transfer lasts a second or so.
  std::string csv = "port,ko_star_id\n";
  for (int i = 0; i < CABLES; i++) {
    const std::string n = std::to_string(i + 1);
    ASSERT_TRUE(radios[i].start({"--factory", "3,1", "--baud", "115200"}, dir + "/com" + n,
                                dir + "/radio" + n + ".img"));
    csv += "com" + n + ",1" + n + "\n";
  }
  ASSERT_TRUE(tq_test::write_file(dir + "/fleet.csv", csv));
  tmux.start("cd '" + dir + "' && '" + tq_test::bin_dir() + "/radfleet' --backup-dir backups '" +
                 TQ_TEST_SOURCE_DIR +
                 "/examples/vhf_system.tqp' fleet.csv 2>stderr.out; echo $? >finished; sleep 60",
             size.columns, size.rows);

  constexpr const char* TITLE = "radfleet: programming a fleet";
  constexpr const char* FOOTER = "Ctrl-C stops every cable at a safe point.";
  ASSERT_TRUE(tmux.wait_for(TITLE)) << tmux.capture();
  EXPECT_EQ(tmux.ascii_at(2, 0, 66),
            "Port                  Radio serial Row      Phase     %    Outcome")
      << tmux.capture();
  EXPECT_EQ(tmux.ascii_at(size.rows - 1, 0, 41), FOOTER) << tmux.capture();
  // A larger window made the usual size while the cables work: the table is
  // drawn anew at that size.
  Size now = size;
  if (size.rows > 24) {
    now = Size{80, 24};
    tmux.resize(now.columns, now.rows);
    EXPECT_TRUE(tq_test::wait_until(
        [&] { return tmux.ascii_at(0, 0, 29) == TITLE && tmux.ascii_at(23, 0, 41) == FOOTER; },
        std::chrono::seconds(5), std::chrono::milliseconds(20)))
        << tmux.capture();
  }
  // Every cable on its line, one of them caught with its percentage.
  const bool busy = tq_test::wait_until(
      [&] {
        std::string lines;
        for (int row = 3; row < 3 + CABLES; row++) lines += tmux.ascii_at(row, 0, now.columns);
        for (int i = 1; i <= CABLES; i++)
          if (lines.find("com" + std::to_string(i)) == std::string::npos) return false;
        return lines.find("line 5") != std::string::npos && lines.find('%') != std::string::npos;
      },
      std::chrono::seconds(20), std::chrono::milliseconds(20));
  EXPECT_TRUE(busy) << tmux.capture();
  ASSERT_TRUE(tq_test::wait_until([&] { return !tq_test::read_text(dir + "/finished").empty(); },
                                  std::chrono::seconds(30)));
  EXPECT_EQ(tq_test::read_text(dir + "/finished"), "0\n");
  EXPECT_NE(
      tq_test::read_text(dir + "/stderr.out").find("radfleet: 4 radios: 4 programmed and verified"),
      std::string::npos)
      << tq_test::read_text(dir + "/stderr.out");
  // The table's last state stays on the terminal, a line per cable.
  const std::string pane = tmux.capture();
  for (const char* cable : {"com1", "com2", "com3", "com4"}) {
    bool found = false;
    for (const std::string& line : tq_test::lines_of(pane))
      if (line.find(cable) != std::string::npos && line.find("done") != std::string::npos &&
          line.find("programmed and verified") != std::string::npos)
        found = true;
    EXPECT_TRUE(found) << cable << " in\n" << pane;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, RadfleetInTmux, ::testing::Values(Size{80, 24}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                           return std::to_string(size.param.columns) + "x" +
                                  std::to_string(size.param.rows);
                         });

}  // namespace
