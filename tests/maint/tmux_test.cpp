// radmaint in a real terminal: tmux runs it against radsim, keys travel
// through tmux send-keys as a user's would, and the screen is read back
// with capture-pane.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/radsim_process.h"
#include "tests/support/tmux_session.h"

namespace {

using tq_test::read_text;

class RadmaintInTmux : public ::testing::Test {
 protected:
  // Torn down in reverse: the tmux server, then radsim, then the directory.
  tq_test::TempDir dir_{"maint_tmux_"};
  tq_test::RadsimProcess radsim_;
  tq_test::TmuxSession tmux_{"maint_test"};
  std::string bin_ = tq_test::bin_dir();
  // Where the 80x25 screen lies on the pane.
  tq_test::ScreenPlace place_;

  void SetUp() override {
    if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(radsim_.start({"--factory", "0,9", "--baud", "0"}, dir_ / "com1",
                              dir_ / "radio.img", dir_ / "sim.log"));
  }

  void stop_radsim() { radsim_.stop(); }

  static bool wait_for(const std::function<bool()>& done, int seconds = 15) {
    return tq_test::wait_until(done, std::chrono::seconds(seconds));
  }

  bool screen_has(const std::string& text) const { return tmux_.shows(text); }
  // Text at a cell of the 80x25 screen, wherever the pane shows it.
  std::string at(int row, int column, int length) const {
    return tmux_.ascii_at(place_.row(row), place_.column(column), length);
  }
  void send(const std::string& keys) { tmux_.send(keys); }

  // Starts radmaint in a new session of the size after a line of text; the
  // shell writes radmaint's exit status into `exit_file` and stays.
  void start_radmaint(const std::string& exit_file, int columns = 80, int rows = 25) {
    place_ = tq_test::screen_place(columns, rows);
    tmux_.start("echo before radmaint; env TQ_COM1=" + dir_ / "com1" + " " + bin_ + "/radmaint; " +
                    tq_test::exit_status_to(exit_file) + "; sleep 60",
                columns, rows);
  }

  // The terminal is back as it was: the main screen, not the program's.
  void expect_terminal_restored() {
    EXPECT_EQ(tmux_.pane("#{alternate_on}"), "0");
    EXPECT_TRUE(screen_has("before radmaint"));
    EXPECT_FALSE(screen_has("W A R N I N G"));
  }

  // The menu with its key bar, then F3: the tracking form.
  void open_tracking() {
    ASSERT_TRUE(wait_for([&] { return screen_has("W A R N I N G"); })) << "no menu";
    EXPECT_EQ(at(2, 25, 30), "ZAN TQ RADIO PROGRAMMING (3.0)");
    EXPECT_EQ(at(7, 22, 33), "*    *    W A R N I N G    *    *");
    EXPECT_EQ(at(14, 19, 37), "- AUTHORIZED SERVICE PERSONNEL ONLY -");
    EXPECT_EQ(at(17, 18, 4), "COM1");
    EXPECT_EQ(at(22, 1, 6), "  F1  ");
    EXPECT_EQ(at(23, 1, 6), "Recon ");
    EXPECT_EQ(at(23, 25, 6), "RadTyp");
    EXPECT_EQ(at(23, 73, 5), " Back");  // capture-pane drops trailing blanks
    EXPECT_EQ(at(24, 15, 24), "Press F9 for field help,");
    send("F3");
    ASSERT_TRUE(wait_for([&] { return screen_has("Pwr-High"); })) << "no tracking form";
    EXPECT_EQ(at(11, 36, 2), "C0");  // factory Pwr-High Low of the simulated radio
    EXPECT_EQ(at(23, 33, 6), " Prog ");
  }

  // 42 typed over Pwr-High Low, F5, F1: the radio holds it; then back out.
  void change_and_write(const std::string& exit_file) {
    send("4 2 Enter");
    send("F5");
    ASSERT_TRUE(wait_for([&] { return screen_has("Are you sure?"); })) << "no confirmation";
    send("F1");
    ASSERT_TRUE(wait_for([&] {
      return read_text(dir_ / "sim.log").find("G1 12 17E0") != std::string::npos;
    })) << "nothing written";
    ASSERT_TRUE(wait_for([&] { return !screen_has("Are you sure?"); }));
    send("F10");
    ASSERT_TRUE(wait_for([&] { return screen_has("Maintenance"); }));
    send("F10");
    ASSERT_TRUE(wait_for([&] { return access(exit_file.c_str(), F_OK) == 0; })) << "did not end";
    EXPECT_EQ(tq_test::read_exit_status(exit_file), 0);
    expect_terminal_restored();

    stop_radsim();
    const std::string memory = read_text(dir_ / "radio.img");
    ASSERT_EQ(memory.size(), 6144u);
    EXPECT_EQ(static_cast<unsigned char>(memory[6117]), 0x42);
  }
};

// On the usual 80x24 terminal and on one of the screen's own size.
class RadmaintSizes : public RadmaintInTmux, public ::testing::WithParamInterface<int> {};

TEST_P(RadmaintSizes, TrackingValueChangedAndWrittenThroughTheMenu) {
  const std::string exit_file = dir_ / "exit";
  start_radmaint(exit_file, 80, GetParam());
  open_tracking();
  change_and_write(exit_file);
}

INSTANTIATE_TEST_SUITE_P(Rows, RadmaintSizes, ::testing::Values(24, 25),
                         [](const ::testing::TestParamInfo<int>& size) {
                           return "80x" + std::to_string(size.param);
                         });

// The terminal shrinks to 80x24 while the tracking form is up, then grows
// back: each time the form is drawn again at the size, and still works.
TEST_F(RadmaintInTmux, ResizeDuringAScreenRedrawsIt) {
  const std::string exit_file = dir_ / "exit";
  start_radmaint(exit_file, 80, 25);
  open_tracking();
  tmux_.resize(80, 24);
  place_ = tq_test::screen_place(80, 24);
  ASSERT_TRUE(wait_for([&] { return at(23, 33, 6) == " Prog "; })) << tmux_.capture();
  EXPECT_EQ(at(2, 25, 30), "ZAN TQ RADIO PROGRAMMING (3.0)");
  EXPECT_EQ(at(11, 36, 2), "C0");
  tmux_.resize(80, 25);
  place_ = tq_test::screen_place(80, 25);
  ASSERT_TRUE(wait_for([&] { return at(23, 33, 6) == " Prog "; })) << tmux_.capture();
  EXPECT_EQ(at(11, 36, 2), "C0");
  EXPECT_EQ(at(24, 15, 24), "Press F9 for field help,");
  change_and_write(exit_file);
}

TEST_F(RadmaintInTmux, TerminalComesBackAfterASignal) {
  std::string exit_file = dir_ / "exit";
  start_radmaint(exit_file);
  ASSERT_TRUE(wait_for([&] { return screen_has("W A R N I N G"); })) << "no menu";
  // radmaint is the child of the pane's shell.
  const int program = tmux_.pane_program();
  ASSERT_GT(program, 0) << tmux_.pane("#{pane_pid}");
  kill(program, SIGTERM);
  ASSERT_TRUE(wait_for([&] { return access(exit_file.c_str(), F_OK) == 0; })) << "did not end";
  EXPECT_EQ(tq_test::read_exit_status(exit_file), 128 + SIGTERM);
  expect_terminal_restored();
}

TEST_F(RadmaintInTmux, WithoutATerminalItRefusesBeforeTouchingThePort) {
  std::string out = tq_test::shell("env TQ_COM1=" + dir_ / "com1" + " " + bin_ +
                                   "/radmaint </dev/null 2>&1; echo status=$?");
  EXPECT_NE(out.find("needs a terminal"), std::string::npos) << out;
  EXPECT_NE(out.find("status=2"), std::string::npos) << out;
  const std::string log = read_text(dir_ / "sim.log");
  EXPECT_TRUE(log.empty()) << "the radio heard something: " << log;
}

}  // namespace
