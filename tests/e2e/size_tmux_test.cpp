// The programs on the terminal sizes users have: 80x24 (the usual one, one
// row short of the screen), 80x25 and 132x43. On 80x24 the screen goes
// without its spare row; on a smaller terminal radread and radwrite go on in
// line mode and radmaint asks for 80x25 and otherwise refuses; a larger
// terminal shows the screen centred.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "data/personality.h"
#include "tests/support/files.h"
#include "tests/support/radsim_process.h"
#include "tests/support/tmux_session.h"
#include "tests/writer/fixture.h"

namespace {

using tq_test::read_text;

constexpr const char* LINE_MODE_NOTE =
    "The terminal is 80 x 23, the screen needs 80 x 24: messages follow as lines.";

class TerminalSizes : public ::testing::Test {
 protected:
  // Torn down in reverse: the tmux server, then radsim, then the directory.
  tq_test::TempDir tmp{"sizes_tmux_"};
  tq_test::RadsimProcess radsim;
  tq_test::TmuxSession tmux{"sizes_test"};
  std::string bin = tq_test::bin_dir();

  void SetUp() override {
    if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(tmp.ok());
    ASSERT_TRUE(radsim.start({"--factory", "1,1", "--baud", "0"}, tmp / "com1", tmp / "radio.img"));
    PersonalityFile pf;
    fixture::personality(pf, 1, 1);
    for (int c = 1; c <= 5; c++) fixture::channel(pf, 1, c, 150.0 + 0.5 * c, 150.0 + 0.5 * c);
    ASSERT_TRUE(tq_test::write_file(tmp / "radio.tqp", personality_bytes(pf), PERS_SIZE));
  }

  // Runs `program args` in a session of the size with standard error in
  // NAME.err and the exit status in NAME.status; waits for it to end,
  // answering Enter to a box that shows `box` (none when empty).
  int run(const std::string& name, const std::string& program_and_args, int columns, int rows,
          const std::string& env = "", const std::string& box = "",
          const std::string& answer = "Y") {
    tmux.start("cd " + tq_test::shell_quote(tmp.path()) + " && " + env +
                   " TQ_COM1=" + tmp / "com1" + " " + bin + "/" + program_and_args + " 2>" + name +
                   ".err; " + tq_test::exit_status_to(tmp / (name + ".status")) + "; sleep 60",
               columns, rows);
    if (!box.empty()) {
      EXPECT_TRUE(tmux.wait_for(box)) << tmux.capture();
      tmux.send(answer);
    }
    const std::string status_file = tmp / (name + ".status");
    EXPECT_TRUE(tq_test::wait_until([&] { return access(status_file.c_str(), F_OK) == 0; },
                                    std::chrono::seconds(30)))
        << name << " did not end:\n"
        << tmux.capture();
    const int status = tq_test::read_exit_status(status_file);
    tmux.kill_server();
    return status;
  }
};

TEST_F(TerminalSizes, ReadAndWriteCompleteInLineModeAt80x23) {
  EXPECT_EQ(run("write", "radwrite --status radio.tqp", 80, 23), 0);
  std::string err = read_text(tmp / "write.err");
  EXPECT_EQ(tq_test::lines_of(err).front(), LINE_MODE_NOTE) << err;
  EXPECT_EQ(err.find(LINE_MODE_NOTE, err.find(LINE_MODE_NOTE) + 1), std::string::npos)
      << "said once";
  EXPECT_NE(err.find("Writing personality to radio  Please Stand By."), std::string::npos) << err;
  EXPECT_NE(err.find("radwrite: radio.tqp: written to the radio and verified"), std::string::npos)
      << err;

  EXPECT_EQ(run("read", "radread --status back.tqp", 80, 23), 0);
  err = read_text(tmp / "read.err");
  EXPECT_EQ(tq_test::lines_of(err).front(), LINE_MODE_NOTE) << err;
  EXPECT_NE(err.find("radread: radio read into back.tqp (5 channels)"), std::string::npos) << err;
  EXPECT_EQ(read_text(tmp / "back.tqp").size(), static_cast<size_t>(PERS_SIZE));
}

// At 80x24 the boxes are on the screen: standard error holds what follows
// the screen, no box. What the file's values will read back as is a box
// before the radio is read, its list after the screen.
TEST_F(TerminalSizes, ReadAndWriteShowTheirBoxesAt80x24) {
  // Its question declined, nothing is written and the list follows.
  EXPECT_EQ(run("declined", "radwrite --status radio.tqp", 80, 24, "",
                "Some values will not read back as written", "N"),
            7);  // the file refused
  std::string err = read_text(tmp / "declined.err");
  EXPECT_NE(err.find("radio.tqp: warning: channel_count 0 does not match the 5 channels"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("value(s) will not read back as written, not confirmed; nothing written"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("written to the radio"), std::string::npos) << err;

  EXPECT_EQ(run("write", "radwrite --status radio.tqp", 80, 24, "",
                "Some values will not read back as written"),
            0);
  err = read_text(tmp / "write.err");
  EXPECT_EQ(err.find("Please Stand By."), std::string::npos) << err;
  EXPECT_NE(err.find("radio.tqp: warning: channel_count 0 does not match the 5 channels"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("radwrite: radio.tqp: written to the radio and verified"), std::string::npos)
      << err;
  EXPECT_EQ(run("read", "radread --status back.tqp", 80, 24), 0);
  err = read_text(tmp / "read.err");
  EXPECT_EQ(err.find("Please Stand By."), std::string::npos) << err;
  EXPECT_NE(err.find("radread: radio read into back.tqp (5 channels)"), std::string::npos) << err;
}

// In line mode on a terminal a question takes the key as it is pressed, as
// the screen does: "y" alone, without Enter, replaces the file.
TEST_F(TerminalSizes, LineModeTakesTheKeyWithoutEnter) {
  ASSERT_TRUE(tq_test::write_file(tmp / "back.tqp", "an older file"));
  const std::string status_file = tmp / "read.status";
  tmux.start("cd " + tq_test::shell_quote(tmp.path()) + " && TQ_COM1=" + tmp / "com1" + " " + bin +
                 "/radread --status back.tqp; " + tq_test::exit_status_to(status_file) +
                 "; sleep 60",
             80, 23);
  ASSERT_TRUE(tmux.wait_for("Please enter choice")) << tmux.capture();
  tmux.type("y");
  ASSERT_TRUE(tq_test::wait_until([&] { return access(status_file.c_str(), F_OK) == 0; },
                                  std::chrono::seconds(20)))
      << tmux.capture();
  EXPECT_EQ(tq_test::read_exit_status(status_file), 0) << tmux.capture();
  EXPECT_TRUE(tmux.shows("radread: radio read into back.tqp (0 channels)")) << tmux.capture();
  EXPECT_EQ(read_text(tmp / "back.tqp").size(), static_cast<size_t>(PERS_SIZE));
}

// Without TERM the screen cannot be drawn: one line says so, and the run
// goes on in line mode.
TEST_F(TerminalSizes, UnsetTermGoesOnInLineMode) {
  EXPECT_EQ(run("read", "radread --status back.tqp", 80, 25, "unset TERM;"), 0);
  const std::string err = read_text(tmp / "read.err");
  EXPECT_EQ(tq_test::lines_of(err).front(),
            "TERM is not set, so the screen cannot be drawn; messages follow as lines.")
      << err;
  EXPECT_NE(err.find("radread: radio read into back.tqp"), std::string::npos) << err;
}

// Below 80x24 radmaint asks for 80x25; tmux does not take the window-size
// request, so radmaint refuses; a terminal that takes it shows the menu
// instead.
TEST_F(TerminalSizes, RadmaintBelow80x24GetsTheSizeOrRefuses) {
  tmux.start("cd " + tq_test::shell_quote(tmp.path()) + " && TQ_COM1=" + tmp / "com1" + " " + bin +
                 "/radmaint 2>maint.err; " + tq_test::exit_status_to(tmp / "maint.status") +
                 "; sleep 60",
             80, 23);
  const std::string status_file = tmp / "maint.status";
  ASSERT_TRUE(tq_test::wait_until(
      [&] { return access(status_file.c_str(), F_OK) == 0 || tmux.shows("W A R N I N G"); },
      std::chrono::seconds(15)))
      << tmux.capture();
  if (tmux.shows("W A R N I N G")) {
    EXPECT_EQ(tmux.ascii_at(7, 22, 33), "*    *    W A R N I N G    *    *");
    tmux.send("F10");
    ASSERT_TRUE(tq_test::wait_until([&] { return access(status_file.c_str(), F_OK) == 0; }));
    EXPECT_EQ(tq_test::read_exit_status(status_file), 0);
    return;
  }
  EXPECT_EQ(tq_test::read_exit_status(status_file), 1);
  EXPECT_EQ(read_text(tmp / "maint.err"),
            "The screen needs 80 x 24; this terminal is 80 x 23. Enlarge it and start again.\n");
}

// At 80x24 the screen goes without its row 4 (the header's bottom edge), at
// 80x25 it fills the terminal, at 132x43 it is centred, 9 rows down and 26
// columns in, with the rest blank.
TEST_F(TerminalSizes, RadmaintScreenFitsFillsOrIsCentred) {
  struct Case {
    int columns, rows;
  };
  for (const Case& c : {Case{80, 24}, Case{80, 25}, Case{132, 43}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    const tq_test::ScreenPlace place = tq_test::screen_place(c.columns, c.rows);
    const auto at = [&](int row, int column, int length) {
      return tmux.ascii_at(place.row(row), place.column(column), length);
    };
    const std::string status_file = tmp / "maint.status";
    unlink(status_file.c_str());
    tmux.start("TQ_COM1=" + tmp / "com1" + " " + bin + "/radmaint; " +
                   tq_test::exit_status_to(status_file) + "; sleep 60",
               c.columns, c.rows);
    ASSERT_TRUE(
        tq_test::wait_until([&] { return tmux.shows("W A R N I N G"); }, std::chrono::seconds(15)))
        << tmux.capture();
    EXPECT_EQ(at(0, 3, 2), "TQ") << "the maker line";
    EXPECT_EQ(at(2, 25, 30), "ZAN TQ RADIO PROGRAMMING (3.0)");
    EXPECT_EQ(at(7, 22, 33), "*    *    W A R N I N G    *    *");
    EXPECT_EQ(at(23, 1, 6), "Recon ");
    EXPECT_EQ(at(24, 15, 24), "Press F9 for field help,");
    if (place.top > 0) {
      EXPECT_EQ(tmux.ascii_rows()[size_t(place.top - 1)].find_first_not_of(' '), std::string::npos)
          << "above the screen";
      EXPECT_EQ(tmux.ascii_at(place.top + 2, 0, place.left).find_first_not_of(' '),
                std::string::npos)
          << "left of the screen";
    }
    tmux.send("F10");
    ASSERT_TRUE(tq_test::wait_until([&] { return access(status_file.c_str(), F_OK) == 0; }));
    EXPECT_EQ(tq_test::read_exit_status(status_file), 0);
    tmux.kill_server();
  }
}

}  // namespace
