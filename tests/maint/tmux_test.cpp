// radmaint in a real terminal: tmux runs it against radsim, keys travel
// through tmux send-keys as a user's would, and the screen is read back
// with capture-pane.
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
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Runs a command through the shell and returns its standard output.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// A UTF-8 line as one code point per screen column.
std::u32string columns_of(const std::string& line) {
  std::u32string out;
  for (size_t i = 0; i < line.size();) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < line.size(); k++) cp = (cp << 6) | (line[i + k] & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

class RadmaintInTmux : public ::testing::Test {
 protected:
  std::string dir_, socket_, bin_;
  pid_t radsim_ = -1;

  void SetUp() override {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    bin_ = env_or("TQ_BIN_DIR", ".");
    dir_ = env_or("TMPDIR", "/tmp") + "/maint_tmux_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    socket_ = "maint_test_" + std::to_string(getpid());

    std::string radsim = bin_ + "/radsim";
    std::string link = dir_ + "/com1", image = dir_ + "/radio.img", log = dir_ + "/sim.log";
    std::vector<std::string> args = {radsim,  "--factory", "0,9",   "--baud", "0",
                                     "--link", link,        "--log", log,      image};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&radsim_, radsim.c_str(), &actions, nullptr, argv.data(), environ);
    ASSERT_EQ(spawned, 0) << radsim << ": " << std::strerror(spawned);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_TRUE(wait_for([&] { return access(link.c_str(), F_OK) == 0; })) << "radsim did not start";
  }

  void TearDown() override {
    if (!socket_.empty()) run("tmux -L " + socket_ + " kill-server 2>/dev/null");
    stop_radsim();
    if (!dir_.empty()) run("rm -rf '" + dir_ + "'");
  }

  void stop_radsim() {
    if (radsim_ > 0) {
      kill(radsim_, SIGTERM);
      int status;
      waitpid(radsim_, &status, 0);
      radsim_ = -1;
    }
  }

  template <typename F>
  static bool wait_for(F done, int seconds = 15) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::vector<std::u32string> screen() {
    std::vector<std::u32string> rows;
    std::istringstream in(run("tmux -L " + socket_ + " capture-pane -p 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) rows.push_back(columns_of(line));
    return rows;
  }

  bool screen_has(const std::string& text) {
    for (const std::u32string& row : screen()) {
      std::string narrow;
      for (char32_t c : row) narrow += c < 0x80 ? static_cast<char>(c) : '?';
      if (narrow.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string at(int row, int column, int length) {
    std::vector<std::u32string> rows = screen();
    std::string out;
    if (row >= static_cast<int>(rows.size())) return out;
    for (int i = column; i < column + length && i < static_cast<int>(rows[row].size()); i++)
      out += rows[row][i] < 0x80 ? static_cast<char>(rows[row][i]) : '?';
    return out;
  }

  void send(const std::string& keys) { run("tmux -L " + socket_ + " send-keys " + keys); }

  std::string pane(const char* format) {
    std::string out = run("tmux -L " + socket_ + " display-message -p '" + format + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // Starts radmaint in a new 80x25 session after a line of text; the shell
  // writes radmaint's exit status into `exit_file` and stays.
  void start_radmaint(const std::string& exit_file) {
    std::string command = "echo before radmaint; env TQ_COM1=" + dir_ + "/com1 " + bin_ +
                          "/radmaint; echo $? > " + exit_file + ".part; mv " + exit_file + ".part " + exit_file +
                          "; sleep 60";
    run("tmux -L " + socket_ + " new-session -d -x 80 -y 25 '" + command + "'");
  }

  // The terminal is back as it was: the main screen, not the program's.
  void expect_terminal_restored() {
    EXPECT_EQ(pane("#{alternate_on}"), "0");
    EXPECT_TRUE(screen_has("before radmaint"));
    EXPECT_FALSE(screen_has("W A R N I N G"));
  }
};

TEST_F(RadmaintInTmux, TrackingValueChangedAndWrittenThroughTheMenu) {
  std::string exit_file = dir_ + "/exit";
  start_radmaint(exit_file);

  ASSERT_TRUE(wait_for([&] { return screen_has("W A R N I N G"); })) << "no menu";
  EXPECT_EQ(at(2, 25, 30), "ZAN TQ RADIO PROGRAMMING (3.0)");
  EXPECT_EQ(at(7, 22, 33), "*    *    W A R N I N G    *    *");
  EXPECT_EQ(at(14, 19, 37), "- AUTHORIZED SERVICE PERSONNEL ONLY -");
  EXPECT_EQ(at(17, 18, 4), "COM1");
  EXPECT_EQ(at(23, 1, 6), "Recon ");
  EXPECT_EQ(at(23, 25, 6), "RadTyp");
  EXPECT_EQ(at(23, 73, 5), " Back");   // capture-pane drops trailing blanks

  send("F3");
  ASSERT_TRUE(wait_for([&] { return screen_has("Pwr-High"); })) << "no tracking form";
  EXPECT_EQ(at(11, 36, 2), "C0");   // factory Pwr-High Low of the simulated radio
  send("4 2 Enter");
  send("F5");
  ASSERT_TRUE(wait_for([&] { return screen_has("Are you sure?"); })) << "no confirmation";
  send("F1");
  ASSERT_TRUE(wait_for([&] {
    std::ifstream log(dir_ + "/sim.log");
    std::string line, all;
    while (std::getline(log, line)) all += line + "\n";
    return all.find("G1 12 17E0") != std::string::npos;
  })) << "nothing written";
  ASSERT_TRUE(wait_for([&] { return !screen_has("Are you sure?"); }));
  send("F10");
  ASSERT_TRUE(wait_for([&] { return screen_has("Maintenance"); }));
  send("F10");
  ASSERT_TRUE(wait_for([&] { return access(exit_file.c_str(), F_OK) == 0; })) << "did not end";
  std::ifstream status(exit_file);
  int code = -1;
  status >> code;
  EXPECT_EQ(code, 0);
  expect_terminal_restored();

  stop_radsim();
  std::ifstream image(dir_ + "/radio.img", std::ios::binary);
  std::vector<char> memory((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
  ASSERT_EQ(memory.size(), 6144u);
  EXPECT_EQ(static_cast<unsigned char>(memory[6117]), 0x42);
}

TEST_F(RadmaintInTmux, TerminalComesBackAfterASignal) {
  std::string exit_file = dir_ + "/exit";
  start_radmaint(exit_file);
  ASSERT_TRUE(wait_for([&] { return screen_has("W A R N I N G"); })) << "no menu";
  // radmaint is the child of the pane's shell.
  std::string shell = pane("#{pane_pid}");
  std::string children = run("cat /proc/" + shell + "/task/" + shell + "/children");
  int program = std::atoi(children.c_str());
  ASSERT_GT(program, 0) << children;
  kill(program, SIGTERM);
  ASSERT_TRUE(wait_for([&] { return access(exit_file.c_str(), F_OK) == 0; })) << "did not end";
  std::ifstream status(exit_file);
  int code = -1;
  status >> code;
  EXPECT_EQ(code, 128 + SIGTERM);
  expect_terminal_restored();
}

TEST_F(RadmaintInTmux, WithoutATerminalItRefusesBeforeTouchingThePort) {
  std::string out = run("env TQ_COM1=" + dir_ + "/com1 " + bin_ + "/radmaint </dev/null 2>&1; echo status=$?");
  EXPECT_NE(out.find("needs a terminal"), std::string::npos) << out;
  EXPECT_NE(out.find("status=2"), std::string::npos) << out;
  std::ifstream log(dir_ + "/sim.log");
  std::string first;
  EXPECT_FALSE(std::getline(log, first)) << "the radio heard something: " << first;
}

}  // namespace
