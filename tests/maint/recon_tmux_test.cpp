// One technician's session with radmaint in a real terminal: tmux runs it
// against radsim, the keys go in through tmux send-keys and the screen comes
// back through capture-pane. Menu, F1, PgDn, a changed level, F5, F10, F10,
// and then the radio's memory holds the change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/image.h"
#include "tests/maint/recon_fixture.h"

extern char** environ;

namespace {

std::string environment(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

// Standard output of a shell command.
std::string shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool eventually(const std::function<bool()>& done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReconInTmux : public ::testing::Test {
 protected:
  std::string dir_, socket_, bin_, image_, log_;
  pid_t radsim_ = -1;

  void SetUp() override {
    if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    bin_ = environment("TQ_BIN_DIR", TQ_TEST_BIN_DIR);
    dir_ = environment("TMPDIR", "/tmp") + "/recon_tmux_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    socket_ = "recon_" + std::to_string(getpid());
    image_ = dir_ + "/radio.img";
    log_ = dir_ + "/sim.log";

    const RadioImage radio = fixture_system_radio();
    std::ofstream(image_, std::ios::binary)
        .write(reinterpret_cast<const char*>(radio.bytes), IMAGE_SIZE);

    const std::string radsim = bin_ + "/radsim", link = dir_ + "/com1";
    std::vector<std::string> args = {radsim, "--baud", "0", "--link", link, "--log", log_, image_};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&radsim_, radsim.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(eventually([&] { return access(link.c_str(), F_OK) == 0; })) << "no radsim";
  }

  void TearDown() override {
    if (!socket_.empty()) shell("tmux -L " + socket_ + " kill-server 2>/dev/null");
    stop_radsim();
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }

  // SIGTERM makes radsim save its memory into the image file.
  void stop_radsim() {
    if (radsim_ <= 0) return;
    kill(radsim_, SIGTERM);
    int status = 0;
    waitpid(radsim_, &status, 0);
    radsim_ = -1;
  }

  void keys(const std::string& names) { shell("tmux -L " + socket_ + " send-keys " + names); }

  // The screen rows with every character outside ASCII shown as '?'.
  std::vector<std::string> screen() {
    std::vector<std::string> rows;
    std::istringstream in(shell("tmux -L " + socket_ + " capture-pane -p 2>/dev/null"));
    for (std::string line; std::getline(in, line);) {
      std::string row;
      for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
          row += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
          row += '?';
        }
      }
      rows.push_back(row);
    }
    return rows;
  }

  bool shows(const std::string& text) {
    for (const std::string& row : screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  std::string at(int row, int column, int length) {
    const std::vector<std::string> rows = screen();
    if (row >= static_cast<int>(rows.size())) return "";
    const std::string& line = rows[static_cast<size_t>(row)];
    if (column >= static_cast<int>(line.size())) return "";
    return line.substr(static_cast<size_t>(column), static_cast<size_t>(length));
  }
};

TEST_F(ReconInTmux, ChangedLevelOnPageTwoIsWrittenIntoTheRadio) {
  const std::string done = dir_ + "/status";
  const std::string command = "env TQ_COM1=" + dir_ + "/com1 " + bin_ + "/radmaint; echo $? > " +
                              done + ".part; mv " + done + ".part " + done + "; sleep 60";
  shell("tmux -L " + socket_ + " new-session -d -x 80 -y 25 '" + command + "'");
  ASSERT_TRUE(eventually([&] { return shows("W A R N I N G"); })) << "no menu";

  keys("F1");
  ASSERT_TRUE(eventually([&] { return shows("Channel Data Screen"); })) << "no channel screen";
  ASSERT_TRUE(eventually([&] { return at(11, 20, 9) == "450.00000"; })) << "page 1 not shown";
  EXPECT_EQ(at(7, 43, 19), "LOM System (16 Key)");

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
  ASSERT_TRUE(eventually([&] { return file_text(log_).find(written) != std::string::npos; }))
      << file_text(log_);
  ASSERT_TRUE(eventually([&] { return at(11, 75, 3) == "***"; })) << "no written marker";

  keys("F10");
  ASSERT_TRUE(eventually([&] { return shows("W A R N I N G") && shows("Maintenance"); }));
  keys("F10");
  ASSERT_TRUE(eventually([&] { return access(done.c_str(), F_OK) == 0; })) << "radmaint did not end";
  EXPECT_EQ(file_text(done), "0\n");

  stop_radsim();
  std::ifstream saved(image_, std::ios::binary);
  const std::vector<char> memory((std::istreambuf_iterator<char>(saved)),
                                 std::istreambuf_iterator<char>());
  ASSERT_EQ(memory.size(), static_cast<size_t>(IMAGE_SIZE));
  const RadioImage before = fixture_system_radio();
  std::vector<int> changed;
  for (int i = 0; i < IMAGE_SIZE; ++i)
    if (static_cast<uint8_t>(memory[static_cast<size_t>(i)]) != before.bytes[i]) changed.push_back(i);
  EXPECT_EQ(changed, (std::vector<int>{record + 15, record + 23}));
  EXPECT_EQ(static_cast<uint8_t>(memory[static_cast<size_t>(record + 15)]), 0x5A);
}

}  // namespace
