// radedit in a real terminal, as a technician uses it: tmux runs it on a
// copy of the example text, the keys go in through send-keys and the screen
// comes back through capture-pane; at the end the file holds exactly the
// changes made (the same changes made through the document give the same
// text), or nothing when nothing was saved.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "edit/doc.h"
#include "tests/support/files.h"
#include "tests/support/tmux_session.h"
#include "text/channel.h"
#include "text/layout.h"
#include "text/text.h"

namespace {

using tq_test::read_text;

const std::string EXAMPLE = std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.txt";

struct Size {
  int columns, rows;
};

class RadeditInTmux : public ::testing::TestWithParam<Size> {
 protected:
  tq_test::TempDir dir_{"radedit_tmux_"};
  tq_test::TmuxSession tmux_{"radedit"};
  std::string file_ = dir_ / "plan.txt";
  std::string done_ = dir_ / "status";

  void SetUp() override {
    if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(tq_test::write_file(file_, read_text(EXAMPLE)));
    tmux_.start(tq_test::bin_dir() + "/radedit " + file_ + "; " +
                    tq_test::exit_status_to(done_) + "; sleep 60",
                GetParam().columns, GetParam().rows);
    ASSERT_TRUE(shows_soon("Mode 1 of 4: FIRE")) << tmux_.capture();
  }
  void keys(const std::string& names) { tmux_.send(names); }
  bool shows_soon(const std::string& text) {
    return tq_test::wait_until([&] { return tmux_.shows(text); }, std::chrono::seconds(10));
  }
  bool ended() {
    return tq_test::wait_until([&] { return access(done_.c_str(), F_OK) == 0; });
  }
};

TEST_P(RadeditInTmux, EditsSavedAreExactlyTheChangesMade) {
  // A terminal of 132 columns shows every column at once, down to ra.
  EXPECT_EQ(tmux_.shows("%ra"), GetParam().columns >= 132) << tmux_.capture();
  keys("F3 Down Down Right");  // mode 2, channel 3, rx
  ASSERT_TRUE(shows_soon("Mode 2 of 4: EMS")) << tmux_.capture();
  tmux_.type("155.19");
  keys("Enter");
  ASSERT_TRUE(shows_soon("155.19000")) << tmux_.capture();
  keys("Right F2");  // tx_guard from the list of tones and codes
  ASSERT_TRUE(shows_soon("Tones and digital codes")) << tmux_.capture();
  keys("Home Down Down Enter");  // None, 67.0, 69.3
  ASSERT_TRUE(shows_soon("69.3")) << tmux_.capture();
  keys("F5 F4 F6");  // the row copied into mode 1, below its channel 3
  ASSERT_TRUE(shows_soon("Mode 1 of 4: FIRE   7 channels")) << tmux_.capture();
  keys("Left Left Left");  // name
  tmux_.type("XX");
  keys("Enter");
  ASSERT_TRUE(shows_soon(" 4 XX ")) << tmux_.capture();
  keys("F7");  // the name back
  ASSERT_TRUE(shows_soon(" 4 EMS 2")) << tmux_.capture();
  keys("F1");
  ASSERT_TRUE(shows_soon("saved to " + file_)) << tmux_.capture();
  keys("F10");
  ASSERT_TRUE(ended()) << tmux_.capture();
  EXPECT_EQ(read_text(done_), "0\n");

  // The same changes through the document.
  PersonalityFile pf;
  PersonalitySource source;
  ASSERT_TRUE(personality_source_load(EXAMPLE.c_str(), pf, source));
  EditDoc doc;
  edit_open(&doc, pf);
  std::string error;
  ASSERT_TRUE(edit_set_cell(&doc, 2, 3, CK_RX, "155.19", &error)) << error;
  ASSERT_TRUE(edit_set_cell(&doc, 2, 3, CK_TX_GUARD, "69.3", &error)) << error;
  ASSERT_TRUE(edit_insert_rows(&doc, 1, 4, edit_rows(doc, 2, 3, 3), &error)) << error;
  std::string expected;
  text_export(doc.pf, expected);
  EXPECT_EQ(read_text(file_), expected);
}

TEST_P(RadeditInTmux, ARefusedEntryShowsTheTextFormsMessageAndNothingIsSaved) {
  keys("F3 Down Down Right");
  ASSERT_TRUE(shows_soon("Mode 2 of 4: EMS")) << tmux_.capture();
  tmux_.type("150.0031");
  keys("Enter");
  // The nearest frequencies the radio makes are offered under the message.
  ASSERT_TRUE(shows_soon("rx = 150.0031 MHz is off the raster of range 1 (steps of 1.25 kHz)"))
      << tmux_.capture();
  EXPECT_TRUE(tmux_.shows("150.00500"));
  keys("Escape");
  ASSERT_TRUE(shows_soon("mode 2 channel 3: rx = 150.0031 MHz is off the raster")) << tmux_.capture();
  EXPECT_FALSE(tmux_.shows("[modified]"));

  // A change, then leaving: the editor asks, and N leaves the file alone.
  keys("Space");  // on rx: nothing to flip
  keys("Right Right Right Right");  // tne
  keys("Space");
  ASSERT_TRUE(shows_soon("[modified]")) << tmux_.capture();
  // Ctrl-C is the terminal's interrupt: it asks as F10 does and drops nothing.
  keys("C-c");
  ASSERT_TRUE(shows_soon("The changes are not saved")) << tmux_.capture();
  keys("Escape");  // stays
  ASSERT_TRUE(shows_soon("[modified]")) << tmux_.capture();
  keys("F10");
  ASSERT_TRUE(shows_soon("The changes are not saved")) << tmux_.capture();
  keys("n");
  ASSERT_TRUE(ended()) << tmux_.capture();
  EXPECT_EQ(read_text(file_), read_text(EXAMPLE));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RadeditInTmux, ::testing::Values(Size{80, 25}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                           return std::to_string(size.param.columns) + "x" +
                                  std::to_string(size.param.rows);
                         });

}  // namespace

namespace {

// Ctrl-Z stops the editor with the terminal given back to the shell; fg
// brings the screen back as it was.
TEST(RadeditSuspend, CtrlZGivesTheTerminalBackAndFgRestoresTheScreen) {
  if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  tq_test::TempDir dir("radedit_suspend_");
  const std::string file = dir / "plan.txt";
  ASSERT_TRUE(tq_test::write_file(file, read_text(EXAMPLE)));
  tq_test::TmuxSession tmux("radedit_z");
  tmux.start("bash --norc --noprofile");
  auto soon = [&](const std::string& text) {
    return tq_test::wait_until([&] { return tmux.shows(text); }, std::chrono::seconds(10));
  };
  tmux.type(tq_test::bin_dir() + "/radedit " + file);
  tmux.send("Enter");
  ASSERT_TRUE(soon("Mode 1 of 4: FIRE")) << tmux.capture();
  tmux.send("C-z");
  ASSERT_TRUE(soon("Stopped")) << tmux.capture();
  EXPECT_FALSE(tmux.shows("Mode 1 of 4: FIRE"));
  tmux.type("fg");
  tmux.send("Enter");
  ASSERT_TRUE(soon("Mode 1 of 4: FIRE")) << tmux.capture();
  EXPECT_TRUE(tmux.shows("Channel Editor"));
  tmux.send("F10");
  ASSERT_TRUE(tq_test::wait_until([&] { return !tmux.shows("Channel Editor"); }));
}

}  // namespace
