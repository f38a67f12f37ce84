// radfleet on a real terminal: tmux runs it against two radsim radios, and
// the live table is read back with capture-pane while the cables work.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/files.h"
#include "tests/support/radsim_process.h"
#include "tests/support/tmux_session.h"

namespace {

TEST(RadfleetInTmux, TheLiveTableShowsEveryCable) {
  if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  // Torn down in reverse: the tmux server, then the radios, then the folder.
  tq_test::TempDir tmp{"radfleet_tmux_", "/tmp"};
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  tq_test::RadsimProcess radios[2];
  tq_test::TmuxSession tmux{"radfleet_test"};
  // Paced so that a transfer lasts a second or so.
  for (int i = 0; i < 2; i++)
    ASSERT_TRUE(radios[i].start({"--factory", "3,1", "--baud", "115200"},
                                dir + "/com" + std::to_string(i + 1),
                                dir + "/radio" + std::to_string(i + 1) + ".img"));
  ASSERT_TRUE(tq_test::write_file(dir + "/fleet.csv", "port,ko_star_id\ncom1,11\ncom2,12\n"));
  tmux.start("cd '" + dir + "' && '" + tq_test::bin_dir() + "/radfleet' --backup-dir backups '" +
             TQ_TEST_SOURCE_DIR +
             "/examples/vhf_system.tqp' fleet.csv 2>stderr.out; echo $? >finished; sleep 60");

  ASSERT_TRUE(tmux.wait_for("radfleet: programming a fleet")) << tmux.capture();
  EXPECT_TRUE(tmux.shows("Port                  Radio serial Row      Phase     %    Outcome"))
      << tmux.capture();
  // Both cables on their lines, one of them caught with its percentage.
  const bool busy = tq_test::wait_until(
      [&] {
        const std::string row = tmux.ascii_at(3, 0, 80) + tmux.ascii_at(4, 0, 80);
        return row.find("com1") != std::string::npos && row.find("com2") != std::string::npos &&
               row.find("line 2") != std::string::npos && row.find('%') != std::string::npos;
      },
      std::chrono::seconds(20), std::chrono::milliseconds(20));
  EXPECT_TRUE(busy) << tmux.capture();
  EXPECT_TRUE(tmux.shows("Ctrl-C stops every cable at a safe point.")) << tmux.capture();
  ASSERT_TRUE(tq_test::wait_until([&] { return !tq_test::read_text(dir + "/finished").empty(); },
                                  std::chrono::seconds(30)));
  EXPECT_EQ(tq_test::read_text(dir + "/finished"), "0\n");
  EXPECT_NE(
      tq_test::read_text(dir + "/stderr.out").find("radfleet: 2 radios: 2 programmed and verified"),
      std::string::npos)
      << tq_test::read_text(dir + "/stderr.out");
  // The table's last state stays on the terminal, a line per cable.
  const std::string pane = tmux.capture();
  for (const char* cable : {"com1", "com2"}) {
    bool found = false;
    for (const std::string& line : tq_test::lines_of(pane))
      if (line.find(cable) != std::string::npos && line.find("done") != std::string::npos &&
          line.find("programmed and verified") != std::string::npos)
        found = true;
    EXPECT_TRUE(found) << cable << " in\n" << pane;
  }
}

}  // namespace
