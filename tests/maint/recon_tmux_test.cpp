// One technician's session with radmaint in a real terminal: tmux runs it
// against radsim, the keys go in through tmux send-keys and the screen comes
// back through capture-pane. Menu, F1, PgDn, a changed level, F5, F10, F10,
// and then the radio's memory holds the change; on the usual 80x24 terminal
// and on one of the screen's own size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/image.h"
#include "tests/maint/recon_fixture.h"
#include "tests/support/files.h"
#include "tests/support/radsim_process.h"
#include "tests/support/tmux_session.h"

namespace {

using tq_test::read_text;

bool eventually(const std::function<bool()>& done) { return tq_test::wait_until(done); }

class ReconInTmux : public ::testing::TestWithParam<int> {
 protected:
  // Torn down in reverse: the tmux server, then radsim, then the directory.
  tq_test::TempDir dir_{"recon_tmux_"};
  tq_test::RadsimProcess radsim_;
  tq_test::TmuxSession tmux_{"recon"};
  std::string bin_ = tq_test::bin_dir();
  std::string image_ = dir_ / "radio.img";
  std::string log_ = dir_ / "sim.log";
  tq_test::ScreenPlace place_ = tq_test::screen_place(80, GetParam());

  void SetUp() override {
    if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(dir_.ok());
    const RadioImage radio = fixture_system_radio();
    ASSERT_TRUE(tq_test::write_file(image_, radio.bytes, IMAGE_SIZE));
    ASSERT_TRUE(radsim_.start({"--baud", "0"}, dir_ / "com1", image_, log_));
  }

  // SIGTERM makes radsim save its memory into the image file.
  void stop_radsim() { radsim_.stop(); }

  void keys(const std::string& names) { tmux_.send(names); }
  bool shows(const std::string& text) const { return tmux_.shows(text); }
  // Text at a cell of the 80x25 screen, wherever the pane shows it.
  std::string at(int row, int column, int length) const {
    return tmux_.ascii_at(place_.row(row), place_.column(column), length);
  }
};

TEST_P(ReconInTmux, ChangedLevelOnPageTwoIsWrittenIntoTheRadio) {
  const std::string done = dir_ / "status";
  tmux_.start("env TQ_COM1=" + dir_ / "com1" + " " + bin_ + "/radmaint; " +
                  tq_test::exit_status_to(done) + "; sleep 60",
              80, GetParam());
  ASSERT_TRUE(eventually([&] { return shows("W A R N I N G"); })) << "no menu";

  keys("F1");
  ASSERT_TRUE(eventually([&] { return shows("Channel Data Screen"); })) << "no channel screen";
  ASSERT_TRUE(eventually([&] { return at(11, 20, 9) == "450.00000"; })) << "page 1 not shown";
  EXPECT_EQ(at(7, 43, 19), "LOM System (16 Key)");
  EXPECT_EQ(at(23, 33, 6), " Prog ");
  EXPECT_EQ(at(23, 73, 5), " Back");  // capture-pane drops trailing blanks

  keys("PageDown");
  ASSERT_TRUE(eventually([&] { return at(11, 3, 2) == "9 "; })) << "page 2 not shown";
  EXPECT_EQ(at(11, 20, 9), "450.20000");
  EXPECT_EQ(at(11, 37, 2), "A8");

  // From the mode field to row 1's high-power level, 5A, then F5.
  keys("Down Right 5 A");
  ASSERT_TRUE(eventually([&] { return at(11, 37, 2) == "5A"; }));
  keys("F5");
  const int record = FIXTURE_MODE1 + 8 * IMAGE_RECORD_SIZE;  // channel 9 of mode 1
  char written[32];
  std::snprintf(written, sizeof written, "G1 18 %04X len=56", record);
  ASSERT_TRUE(eventually([&] { return read_text(log_).find(written) != std::string::npos; }))
      << read_text(log_);
  ASSERT_TRUE(eventually([&] { return at(11, 75, 3) == "***"; })) << "no written marker";

  keys("F10");
  ASSERT_TRUE(eventually([&] { return shows("W A R N I N G") && shows("Maintenance"); }));
  keys("F10");
  ASSERT_TRUE(eventually([&] { return access(done.c_str(), F_OK) == 0; }))
      << "radmaint did not end";
  EXPECT_EQ(read_text(done), "0\n");

  stop_radsim();
  const std::string memory = read_text(image_);
  ASSERT_EQ(memory.size(), static_cast<size_t>(IMAGE_SIZE));
  const RadioImage before = fixture_system_radio();
  std::vector<int> changed;
  for (int i = 0; i < IMAGE_SIZE; ++i)
    if (static_cast<uint8_t>(memory[static_cast<size_t>(i)]) != before.bytes[i])
      changed.push_back(i);
  EXPECT_EQ(changed, (std::vector<int>{record + 15, record + 23}));
  EXPECT_EQ(static_cast<uint8_t>(memory[static_cast<size_t>(record + 15)]), 0x5A);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReconInTmux, ::testing::Values(24, 25),
                         [](const ::testing::TestParamInfo<int>& size) {
                           return "80x" + std::to_string(size.param);
                         });

}  // namespace
