// radwrite on a real terminal: tmux runs it against radsim, paced, and the
// screen is read back with capture-pane while the transfers run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/image.h"
#include "tests/support/files.h"
#include "tests/support/radsim_process.h"
#include "tests/support/tmux_session.h"
#include "tests/writer/fixture.h"

namespace {

bool wait_for(const std::function<bool()>& done, int seconds = 20) {
  return tq_test::wait_until(done, std::chrono::seconds(seconds));
}

class RadwriteInTmux : public ::testing::Test {
 protected:
  // Torn down in reverse: the tmux server, then radsim, then the directory.
  tq_test::TempDir tmp{"radwrite_tmux_", "/tmp"};
  tq_test::RadsimProcess radsim;
  tq_test::TmuxSession tmux{"radwrite_test"};
  std::string dir = tmp.path(), bin;

  void SetUp() override {
    if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const char* b = std::getenv("TQ_BIN_DIR");
    ASSERT_NE(b, nullptr);
    bin = b;
    ASSERT_TRUE(tmp.ok());

    // Faster than a real cable, slow enough for the read-back to take
    // a few seconds.
    ASSERT_TRUE(
        radsim.start({"--factory", "1,1", "--baud", "38400"}, dir + "/com1", dir + "/radio.img"));

    PersonalityFile pf;
    fixture::personality(pf, 1, 1);
    for (int c = 1; c <= 20; c++) fixture::channel(pf, 1, c, 150.0 + 0.5 * c, 150.0 + 0.5 * c);
    ASSERT_TRUE(tq_test::write_file(dir + "/radio.tqp", personality_bytes(pf), PERS_SIZE));
  }

  std::string screen() { return tmux.capture(); }
};

// The whole write reads the whole memory back, long enough to watch.
TEST_F(RadwriteInTmux, StandByBoxShowsTheReadBackProgress) {
  std::string command = "cd '" + dir + "' && TQ_COM1='" + dir + "/com1' '" + bin +
                        "/radwrite' --full radio.tqp 2>stderr.out; touch finished; sleep 60";
  tmux.start(command);

  // Percentages seen in the box while "Verifying write" is up.
  std::vector<int> seen;
  std::string finished = dir + "/finished";
  bool answered = false;  // the box of what will not read back as written, first
  ASSERT_TRUE(wait_for(
      [&] {
        if (!answered && screen().find("Some values will not read back") != std::string::npos) {
          tmux.send("Y");
          answered = true;
        }
        std::istringstream rows(screen());
        std::string row;
        bool verifying = false;
        while (std::getline(rows, row)) {
          if (row.find("Verifying write") != std::string::npos) verifying = true;
          size_t percent = row.find('%');
          if (verifying && percent != std::string::npos && percent >= 3) {
            int value = std::atoi(row.substr(percent - 3, 3).c_str());
            if (seen.empty() || seen.back() != value) seen.push_back(value);
          }
        }
        return access(finished.c_str(), F_OK) == 0;
      },
      60))
      << "radwrite did not end";

  ASSERT_GE(seen.size(), 3u) << "progress seen: " << seen.size();
  for (size_t i = 1; i < seen.size(); i++) EXPECT_GT(seen[i], seen[i - 1]);

  // The screen is back as before and the outcome is on standard error.
  EXPECT_EQ(screen().find("Please Stand By."), std::string::npos) << screen();
  std::string err = tq_test::read_text(dir + "/stderr.out");
  EXPECT_NE(err.find("radwrite: radio.tqp: written to the radio and verified"), std::string::npos)
      << err;
}

}  // namespace

namespace {

// A restore of a backup of another radio asks on the screen: 'y' writes it,
// any other key leaves the radio as it was.
TEST_F(RadwriteInTmux, RestoreOfAnotherRadiosImageAsksOnTheScreen) {
  std::string image = tq_test::read_text(dir + "/radio.img");
  ASSERT_EQ(image.size(), 6144u);
  image.replace(6071, 6, "OTHER1");
  image[6143] = char(image_checksum(reinterpret_cast<const uint8_t*>(image.data()) + 4096, 2047));
  ASSERT_TRUE(tq_test::write_file(dir + "/other.img", image));
  for (const char* key : {"n", "y"}) {
    SCOPED_TRACE(key);
    tmux.kill_server();
    unlink((dir + "/finished").c_str());
    std::string command =
        "cd '" + dir + "' && TQ_COM1='" + dir + "/com1' '" + bin +
        "/radwrite' --backup-dir backups --image other.img 2>stderr.out; touch finished; sleep 60";
    tmux.start(command);
    ASSERT_TRUE(tmux.wait_for("Image serial number differs - Press 'Y' to Overwrite", 30))
        << screen();
    tmux.send(key);
    ASSERT_TRUE(wait_for([&] { return access((dir + "/finished").c_str(), F_OK) == 0; }, 60))
        << screen();
    const std::string err = tq_test::read_text(dir + "/stderr.out");
    if (std::string(key) == "y")
      EXPECT_NE(err.find("radwrite: other.img: written to the radio and verified"),
                std::string::npos)
          << err;
    else
      EXPECT_NE(
          err.find(
              "radwrite: other.img: refused: the image's serial number is not the radio's; nothing "
              "written"),
          std::string::npos)
          << err;
  }
}

}  // namespace
