// SIGINT, SIGTERM and SIGHUP in the middle of a transfer, for each
// interactive program on a real terminal: tmux runs the program against the
// simulated radio paced at 9600 baud (a whole read lasts about 13 s), the
// signal comes once the long transfer has begun, and then the pane's own
// `stty -a`, its screen, the serial device and the files are looked at.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/personality.h"
#include "sim/sim.h"

namespace {

std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string read_text(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

template <typename F>
bool wait_for(F done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The words of `stty -a` output.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (!word.empty() && word.back() == ';') word.pop_back();
    words.push_back(word);
  }
  return words;
}

bool has_word(const std::vector<std::string>& words, const char* word) {
  for (const std::string& w : words)
    if (w == word) return true;
  return false;
}

struct Program {
  const char* name;
  const char* args;          // after the program name
  const char* answer_when;   // a text on the screen that waits for...
  const char* answer;        // ...these tmux keys; nullptr: none
  const char* file;          // an old personality file in the directory, or nullptr
  const char* under_way;     // the radio's log line once the long transfer has begun
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program PROGRAMS[] = {
    {"radread", "radio.pf", "File exists.", "Y", "radio.pf", "\nG7\n"},
    {"radwrite", "radio.tqp", nullptr, nullptr, "radio.tqp", "\nG1 "},   // the write, then the read-back
    {"radmaint", "", "W A R N I N G", "F1", nullptr, "\nG7\n"},        // Reconfigure's read
};

class SignalInTransfer : public ::testing::TestWithParam<Program> {
 protected:
  SimServer server{};
  bool serving = false;
  std::string dir, socket, log;

  void SetUp() override {
    if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/tq_signal.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    log = dir + "/sim.log";
    socket = "tq_signal_" + std::to_string(getpid());
  }

  void TearDown() override {
    if (!socket.empty()) shell("tmux -L " + socket + " kill-server 2>/dev/null");
    stop();
    if (!dir.empty()) shell("rm -rf '" + dir + "'");
  }

  void serve() {
    uint8_t memory[SIM_MEMORY_SIZE];
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);   // the example's radio
    SimOptions options;
    sim_default_options(&options);
    options.baud = 9600;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    ASSERT_EQ(sim_server_open(&server, &options, memory), 1);
    ASSERT_EQ(sim_server_start(&server), 1);
    serving = true;
  }

  void stop() {
    if (serving) {
      sim_server_stop(&server);
      sim_server_close(&server);
    }
    serving = false;
  }

  std::string pane(const char* format) {
    std::string out =
        shell("tmux -L " + socket + " display-message -p '" + format + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  std::string screen() { return shell("tmux -L " + socket + " capture-pane -p 2>/dev/null"); }

  std::vector<std::string> names() {
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "sim.log") found.push_back(name);
    }
    closedir(d);
    return found;
  }
};

TEST_P(SignalInTransfer, TerminalDeviceAndFileComeBack) {
  const Program& p = GetParam();
  const std::string example = read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp");
  ASSERT_EQ(example.size(), size_t(PERS_SIZE));
  const std::string old_text =
      std::string(p.name) == "radread" ? std::string(PERS_SIZE, 'o') : example;

  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    shell("tmux -L " + socket + " kill-server 2>/dev/null");
    shell("rm -f '" + dir + "'/*");
    serve();
    // Settings no program would choose, so that a device left as the
    // program set it shows.
    termios before{};
    ASSERT_EQ(tcgetattr(server.slave_fd, &before), 0);
    cfsetispeed(&before, B2400);
    cfsetospeed(&before, B2400);
    before.c_cflag |= PARENB;
    ASSERT_EQ(tcsetattr(server.slave_fd, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(server.slave_fd, &before), 0);
    const std::string file = p.file != nullptr ? dir + "/" + p.file : "";
    if (!file.empty()) {
      FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(old_text.data(), 1, old_text.size(), f);
      std::fclose(f);
    }

    // The pane's shell runs the program, then `stty -a` on the same
    // terminal, and stays.
    const std::string command = "cd " + dir + " && echo before the program; env TQ_COM1=" +
                                server.slave_path + " " + TQ_TEST_BIN_DIR + "/" + p.name + " " +
                                p.args + "; echo $? > exit.part; stty -a > stty.out; mv exit.part exit; sleep 60";
    shell("tmux -L " + socket + " new-session -d -x 80 -y 25 '" + command + "'");
    if (p.answer != nullptr) {
      ASSERT_TRUE(wait_for([&] { return screen().find(p.answer_when) != std::string::npos; }))
          << screen();
      shell("tmux -L " + socket + " send-keys " + p.answer);
    }
    ASSERT_TRUE(wait_for([&] { return read_text(log).find(p.under_way) != std::string::npos; }))
        << "the transfer did not begin\n" << screen() << read_text(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // The program is the child of the pane's shell.
    const std::string shell_pid = pane("#{pane_pid}");
    const int program =
        std::atoi(read_text("/proc/" + shell_pid + "/task/" + shell_pid + "/children").c_str());
    ASSERT_GT(program, 0);
    kill(program, sig);
    ASSERT_TRUE(wait_for([&] { return access((dir + "/exit").c_str(), F_OK) == 0; }))
        << "did not end\n" << screen();
    EXPECT_EQ(std::atoi(read_text(dir + "/exit").c_str()), 128 + sig);

    // The terminal: canonical input with echo, the main screen.
    const std::vector<std::string> stty = words_of(read_text(dir + "/stty.out"));
    EXPECT_TRUE(has_word(stty, "icanon")) << read_text(dir + "/stty.out");
    EXPECT_TRUE(has_word(stty, "echo")) << read_text(dir + "/stty.out");
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_NE(screen().find("before the program"), std::string::npos) << screen();

    // The serial device as it was; no "G9" after a transfer cut short.
    termios after{};
    ASSERT_EQ(tcgetattr(server.slave_fd, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(read_text(log).find("G9"), std::string::npos) << read_text(log);

    // The old file whole, nothing beside it.
    std::vector<std::string> expected = {"exit", "stty.out"};
    if (!file.empty()) {
      EXPECT_EQ(read_text(file), old_text);
      expected.push_back(p.file);
    }
    std::vector<std::string> found = names();
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalInTransfer, ::testing::ValuesIn(PROGRAMS),
                         [](const ::testing::TestParamInfo<Program>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
