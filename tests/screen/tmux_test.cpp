// The screen on a real terminal: screen_demo runs in a shell inside a
// private tmux server, and the pane is read back with capture-pane.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, got);
  pclose(p);
  return out;
}

// One line of the pane as code points, so that columns can be counted.
std::u32string decode(const std::string& line) {
  std::u32string out;
  for (size_t i = 0; i < line.size();) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra && i + k < line.size(); k++)
      cp = (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    out += cp;
    i += 1 + extra;
  }
  return out;
}

class Tmux {
 public:
  explicit Tmux(int columns, int rows) {
    static int serial = 0;
    socket_ = "tq-screen-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    run("env LANG=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null new-session -d -x " +
        std::to_string(columns) + " -y " + std::to_string(rows) +
        " 'env LANG=C.UTF-8 TERM=tmux-256color PS1=\"$ \" sh' 2>&1");
  }
  ~Tmux() { run(tmux() + " kill-server 2>/dev/null"); }

  std::string tmux() const { return "tmux -u -L " + socket_; }

  void send(const std::string& keys) { run(tmux() + " send-keys -t 0 " + keys); }
  void type(const std::string& text) { run(tmux() + " send-keys -t 0 -l '" + text + "'"); }

  std::vector<std::u32string> screen() {
    std::vector<std::u32string> rows;
    std::string all = run(tmux() + " capture-pane -p -t 0");
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      rows.push_back(decode(all.substr(start, end - start)));
      start = end + 1;
    }
    return rows;
  }
  std::string screen_text() { return run(tmux() + " capture-pane -p -t 0"); }

  // Whether some SGR sequence of the pane sets the parameter (e.g. "41").
  bool has_sgr(const std::string& parameter) {
    std::string all = run(tmux() + " capture-pane -e -p -t 0");
    for (size_t at = all.find("\033["); at != std::string::npos; at = all.find("\033[", at + 1)) {
      size_t end = all.find('m', at);
      if (end == std::string::npos) break;
      std::string params = ";" + all.substr(at + 2, end - at - 2) + ";";
      if (params.find(";" + parameter + ";") != std::string::npos) return true;
    }
    return false;
  }

  bool wait_for(const std::string& text, int tenths = 100) {
    for (int i = 0; i < tenths; i++) {
      if (screen_text().find(text) != std::string::npos) return true;
      usleep(100000);
    }
    return false;
  }

  // Text at (row, column) of the pane, as code points.
  std::u32string at(int row, int column, size_t length) {
    std::vector<std::u32string> rows = screen();
    if (row >= static_cast<int>(rows.size())) return U"";
    std::u32string line = rows[row];
    line.resize(column + length, U' ');
    return line.substr(column, length);
  }

 private:
  std::string socket_;
};

std::u32string u32(const char* ascii) {
  std::u32string s;
  for (; *ascii != 0; ascii++) s += static_cast<char32_t>(*ascii);
  return s;
}

bool have_tmux() { return system("tmux -V >/dev/null 2>&1") == 0; }

#define REQUIRE_TMUX() \
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed"

void start_demo(Tmux& t, const std::string& arguments, bool echo_exit = true,
                const std::string& environment = "");

TEST(Tmux, HeaderKeyBarAndBoxThenTheShellComesBack) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  start_demo(t, "draw");
  ASSERT_TRUE(t.wait_for("Press enter to continue.")) << t.screen_text();

  EXPECT_EQ(t.at(0, 0, 13), U"┌─ZAN Service");
  EXPECT_EQ(t.at(0, 79, 1), U"┐");
  EXPECT_EQ(t.at(1, 1, 2), U"┌─");
  EXPECT_EQ(t.at(2, 5, 11), u32("Maintenance"));
  EXPECT_EQ(t.at(2, 25, 30), u32("ZAN TQ RADIO PROGRAMMING (3.0)"));
  EXPECT_EQ(t.at(2, 71, 4), u32("L0-A"));
  EXPECT_EQ(t.at(4, 0, 1), U"└");
  EXPECT_EQ(t.at(4, 79, 1), U"┘");

  EXPECT_EQ(t.at(10, 10, 3), U"┌──");
  EXPECT_EQ(t.at(10, 70, 1), U"┐");
  EXPECT_EQ(t.at(11, 10, 1), U"│");
  EXPECT_EQ(t.at(16, 70, 1), U"│");
  EXPECT_EQ(t.at(17, 10, 2), U"└─");
  EXPECT_EQ(t.at(17, 70, 1), U"┘");
  EXPECT_EQ(t.at(12, 28, 24), u32("Radio is not responding."));
  EXPECT_EQ(t.at(13, 28, 16), u32("Check the cable."));
  EXPECT_EQ(t.at(15, 27, 24), u32("Press enter to continue."));

  EXPECT_EQ(t.at(22, 1, 6), u32("  F1  "));
  EXPECT_EQ(t.at(22, 73, 6), u32("  F10 "));
  EXPECT_EQ(t.at(23, 1, 6), u32(" Back "));
  EXPECT_EQ(t.at(23, 33, 6), u32(" Prog "));
  EXPECT_EQ(t.at(24, 15, 49), u32("Press F9 for field help, Shift F9 for window help"));
  EXPECT_EQ(t.screen_text().find("SHELL-SCREEN-MARK"), std::string::npos);

  // Colours: the red of the box frame, the cyan of the key names.
  EXPECT_TRUE(t.has_sgr("41"));
  EXPECT_TRUE(t.has_sgr("46"));

  t.send("Enter");
  ASSERT_TRUE(t.wait_for("DEMO-EXIT=0")) << t.screen_text();
  std::string after = t.screen_text();
  EXPECT_NE(after.find("SHELL-SCREEN-MARK"), std::string::npos);
  EXPECT_EQ(after.find("Press enter to continue."), std::string::npos);
  EXPECT_EQ(after.find("L0-A"), std::string::npos);
}

void start_demo(Tmux& t, const std::string& arguments, bool echo_exit,
                const std::string& environment) {
  ASSERT_TRUE(t.wait_for("$"));
  t.type("echo SHELL-SCREEN-MARK");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("SHELL-SCREEN-MARK\n"));
  t.type(environment + SCREEN_DEMO + " " + arguments + (echo_exit ? "; echo DEMO-EXIT=$?" : ""));
  t.send("Enter");
}

TEST(Tmux, NoColourGivesMonochrome) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  start_demo(t, "draw", true, "NO_COLOR=1 ");
  ASSERT_TRUE(t.wait_for("Press enter to continue."));
  EXPECT_EQ(t.at(10, 10, 1), U"┌");
  EXPECT_FALSE(t.has_sgr("41"));
  EXPECT_FALSE(t.has_sgr("46"));
  EXPECT_TRUE(t.has_sgr("7"));  // the key names (30h) in reverse video
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("DEMO-EXIT=0"));
}

TEST(Tmux, InterruptRestoresTheTerminal) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  start_demo(t, "draw");
  ASSERT_TRUE(t.wait_for("Press enter to continue."));
  t.send("C-c");
  ASSERT_TRUE(t.wait_for("SHELL-SCREEN-MARK")) << t.screen_text();
  EXPECT_EQ(t.screen_text().find("Press enter to continue."), std::string::npos);
  // Echo and line editing are back: the typed command shows and runs.
  t.type("echo SANE-$((20+22))");
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("SANE-42\n")) << t.screen_text();
  EXPECT_TRUE(t.wait_for("echo SANE-$((20+22))"));
}

TEST(Tmux, TerminateRestoresTheTerminalAndEndsBySignal) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  char path[] = "/tmp/tq_screen_pid_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(t.wait_for("$"));
  t.type("echo SHELL-SCREEN-MARK");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("SHELL-SCREEN-MARK\n"));
  t.type(std::string("sh -c \"echo \\$\\$ >") + path + "; exec " + SCREEN_DEMO +
         " draw\"; echo DEMO-EXIT=$?");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("Press enter to continue."));
  std::string pid = run(std::string("cat ") + path);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  unlink(path);
  ASSERT_FALSE(pid.empty());
  run("kill -TERM " + pid);
  ASSERT_TRUE(t.wait_for("DEMO-EXIT=143")) << t.screen_text();
  EXPECT_NE(t.screen_text().find("SHELL-SCREEN-MARK"), std::string::npos);
  t.type("echo SANE-$((20+22))");
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("SANE-42\n")) << t.screen_text();
}

TEST(Tmux, HangUpEndsTheProgram) {
  REQUIRE_TMUX();
  char path[] = "/tmp/tq_screen_pid_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string pid;
  {
    Tmux t(80, 25);
    ASSERT_TRUE(t.wait_for("$"));
    t.type(std::string("sh -c \"echo \\$\\$ >") + path + "; exec " + SCREEN_DEMO + " draw\"");
    t.send("Enter");
    ASSERT_TRUE(t.wait_for("Press enter to continue."));
    pid = run(std::string("cat ") + path);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    unlink(path);
    ASSERT_FALSE(pid.empty());
  }  // the server and its terminal go away
  bool gone = false;
  for (int i = 0; i < 50 && !gone; i++) {
    gone = run("kill -0 " + pid + " 2>/dev/null && echo alive").find("alive") == std::string::npos;
    if (!gone) usleep(100000);
  }
  EXPECT_TRUE(gone) << "screen_demo " << pid << " still runs";
  if (!gone) run("kill -KILL " + pid);
}

TEST(Tmux, SmallTerminalIsRefused) {
  REQUIRE_TMUX();
  Tmux t(70, 20);
  start_demo(t, "draw");
  ASSERT_TRUE(t.wait_for("DEMO-EXIT=2")) << t.screen_text();
  EXPECT_TRUE(t.wait_for("The screen needs 80 x 25; this terminal is 70 x 20."))
      << t.screen_text();
}

TEST(Tmux, ResizeRedraws) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  start_demo(t, "draw");
  ASSERT_TRUE(t.wait_for("Press enter to continue."));
  run(t.tmux() + " resize-window -t 0 -x 60 -y 20");
  EXPECT_TRUE(t.wait_for("Enlarge the terminal")) << t.screen_text();
  run(t.tmux() + " resize-window -t 0 -x 90 -y 30");
  ASSERT_TRUE(t.wait_for("Press enter to continue.")) << t.screen_text();
  EXPECT_EQ(t.at(12, 28, 24), u32("Radio is not responding."));
  EXPECT_EQ(t.at(10, 10, 1), U"┌");
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("DEMO-EXIT=0"));
}

TEST(Tmux, SuspendAndResume) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  start_demo(t, "draw", false);
  ASSERT_TRUE(t.wait_for("Press enter to continue."));
  t.send("C-z");
  ASSERT_TRUE(t.wait_for("Stopped")) << t.screen_text();
  EXPECT_NE(t.screen_text().find("SHELL-SCREEN-MARK"), std::string::npos);
  EXPECT_EQ(t.screen_text().find("Press enter to continue."), std::string::npos);
  t.type("fg");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("Press enter to continue.")) << t.screen_text();
  EXPECT_EQ(t.at(12, 28, 24), u32("Radio is not responding."));
  EXPECT_EQ(t.at(0, 0, 1), U"┌");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("SHELL-SCREEN-MARK")) << t.screen_text();
  t.type("echo DEMO-EXIT=$?");
  t.send("Enter");
  EXPECT_TRUE(t.wait_for("DEMO-EXIT=0")) << t.screen_text();
}

TEST(Tmux, KeysArriveAsTheKeyTableSays) {
  REQUIRE_TMUX();
  struct Case {
    const char* key;  // tmux key name
    const char* code;
  };
  const Case cases[] = {
      {"F1", "BA"},     {"F8", "C1"},      {"F9", "DB"},     {"F10", "D8"},   {"Escape", "D8"},
      {"S-F9", "E2"},   {"F12", "E2"},     {"BTab", "B5"},   {"Tab", "DE"},   {"Enter", "1E"},
      {"BSpace", "AA"}, {"C-h", "AD"},     {"C-x", "AD"},    {"C-e", "DA"},   {"Up", "A5"},
      {"Down", "A7"},   {"Left", "A1"},    {"Right", "A3"},  {"Home", "AE"},  {"End", "AF"},
      {"PPage", "B1"},  {"NPage", "B2"},   {"IC", "A9"},     {"DC", "AB"},    {"C-Left", "A2"},
      {"C-Right", "A4"}, {"+", "2B"},      {"a", "61"},
  };
  Tmux t(80, 25);
  char path[] = "/tmp/tq_screen_keys_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  start_demo(t, std::string("keys ") + path);
  ASSERT_TRUE(t.wait_for("Key test")) << t.screen_text();
  std::string want;
  for (const Case& c : cases) {
    t.send(std::string("'") + c.key + "'");
    usleep(150000);  // longer than the escape delay
    want += std::string(c.code) + "\n";
  }
  t.send("q");
  EXPECT_TRUE(t.wait_for("DEMO-EXIT=0")) << t.screen_text();
  std::string got = run(std::string("cat ") + path);
  unlink(path);
  EXPECT_EQ(got, want);
}

}  // namespace
