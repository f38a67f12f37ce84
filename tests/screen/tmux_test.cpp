// The screen on a real terminal: screen_demo runs in a shell inside a
// private tmux server, and the pane is read back with capture-pane.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/tmux_session.h"

namespace {

using tq_test::shell;
using tq_test::u32;

// The pane of a UTF-8 server holding a shell, with the column-exact reads
// of the screen tests.
class Tmux : public tq_test::TmuxSession {
 public:
  Tmux(int columns, int rows) : TmuxSession("tq-screen", true) {
    start("env LANG=C.UTF-8 TERM=tmux-256color PS1=\"$ \" sh", columns, rows);
  }

  std::string screen_text() const { return capture(); }

  // Text at (row, column) of the pane, as code points.
  std::u32string at(int row, int column, size_t length) const { return cells(row, column, length); }

  // Whether some SGR sequence of the pane sets the parameter (e.g. "41").
  bool has_sgr(const std::string& parameter) const {
    std::string all = capture(true);
    for (size_t at = all.find("\033["); at != std::string::npos; at = all.find("\033[", at + 1)) {
      size_t end = all.find('m', at);
      if (end == std::string::npos) break;
      // Built by appending: "x" + string trips a false -Wrestrict at -O3.
      std::string params = ";";
      params.append(all, at + 2, end - at - 2).append(";");
      std::string wanted = ";";
      wanted.append(parameter).append(";");
      if (params.find(wanted) != std::string::npos) return true;
    }
    return false;
  }
};

// The process id a shell wrote into the file, which goes.
std::string take_pid(const char* path) {
  std::string pid = tq_test::read_text(path);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  unlink(path);
  return pid;
}

#define REQUIRE_TMUX() \
  if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed"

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

// A mark on the shell's screen, to be seen again when a program has ended.
void mark_shell(Tmux& t) {
  ASSERT_TRUE(t.wait_for("$"));
  t.type("echo SHELL-SCREEN-MARK");
  t.send("Enter");
  ASSERT_TRUE(t.wait_for("SHELL-SCREEN-MARK\n"));
}

void start_demo(Tmux& t, const std::string& arguments, bool echo_exit,
                const std::string& environment) {
  mark_shell(t);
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

// A signal from the keyboard or from another process ends screen_demo with
// the terminal as it was: its box gone, the shell's screen back, echo and
// line editing working.
TEST(Tmux, SignalsRestoreTheTerminal) {
  REQUIRE_TMUX();
  struct Case {
    const char* key;     // typed in the pane, or
    const char* signal;  // sent with kill
    const char* exit_text;
  } const cases[] = {
      {"C-c", nullptr, "DEMO-EXIT=130"},
      {"C-\\", nullptr, "DEMO-EXIT=131"},
      {nullptr, "TERM", "DEMO-EXIT=143"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit_text);
    Tmux t(80, 25);
    char path[] = "/tmp/tq_screen_pid_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    mark_shell(t);
    // The pane's shell keeps going when the keyboard's signal reaches it
    // too, so that it tells how the demo ended.
    t.type("trap : INT QUIT");
    t.send("Enter");
    t.type(std::string("sh -c \"echo \\$\\$ >") + path + "; exec " + SCREEN_DEMO +
           " draw\"; echo DEMO-EXIT=$?");
    t.send("Enter");
    ASSERT_TRUE(t.wait_for("Press enter to continue.")) << t.screen_text();
    std::string pid = take_pid(path);
    ASSERT_FALSE(pid.empty());
    if (c.key != nullptr)
      t.send(c.key);
    else
      shell(std::string("kill -") + c.signal + " " + pid);
    ASSERT_TRUE(t.wait_for(c.exit_text)) << t.screen_text();
    EXPECT_NE(t.screen_text().find("SHELL-SCREEN-MARK"), std::string::npos);
    EXPECT_EQ(t.screen_text().find("Press enter to continue."), std::string::npos);
    t.type("echo SANE-$((20+22))");
    t.send("Enter");
    EXPECT_TRUE(t.wait_for("SANE-42\n")) << t.screen_text();
    EXPECT_TRUE(t.wait_for("echo SANE-$((20+22))"));
  }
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
    pid = take_pid(path);
    ASSERT_FALSE(pid.empty());
  }  // the server and its terminal go away
  bool gone = false;
  for (int i = 0; i < 50 && !gone; i++) {
    gone =
        shell("kill -0 " + pid + " 2>/dev/null && echo alive").find("alive") == std::string::npos;
    if (!gone) usleep(100000);
  }
  EXPECT_TRUE(gone) << "screen_demo " << pid << " still runs";
  if (!gone) shell("kill -KILL " + pid);
}

TEST(Tmux, SmallTerminalIsRefused) {
  REQUIRE_TMUX();
  Tmux t(70, 20);
  start_demo(t, "draw");
  ASSERT_TRUE(t.wait_for("DEMO-EXIT=2")) << t.screen_text();
  EXPECT_TRUE(t.wait_for("The terminal is 70 x 20, the screen needs 80 x 24:")) << t.screen_text();
}

TEST(Tmux, ResizeRedraws) {
  REQUIRE_TMUX();
  Tmux t(80, 25);
  start_demo(t, "draw");
  ASSERT_TRUE(t.wait_for("Press enter to continue."));
  shell(t.tmux() + " resize-window -t 0 -x 60 -y 20");
  EXPECT_TRUE(t.wait_for("Enlarge the terminal")) << t.screen_text();
  // Larger than the screen: the 80x25 screen comes back centred, 2 rows
  // down and 5 columns in.
  shell(t.tmux() + " resize-window -t 0 -x 90 -y 30");
  ASSERT_TRUE(t.wait_for("Press enter to continue.")) << t.screen_text();
  EXPECT_EQ(t.at(14, 33, 24), u32("Radio is not responding."));
  EXPECT_EQ(t.at(12, 15, 1), U"┌");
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
      {"F1", "BA"},      {"F8", "C1"},    {"F9", "DB"},    {"F10", "D8"},  {"Escape", "D8"},
      {"S-F9", "E2"},    {"F12", "E2"},   {"BTab", "B5"},  {"Tab", "DE"},  {"Enter", "1E"},
      {"BSpace", "AA"},  {"C-h", "AD"},   {"C-x", "AD"},   {"C-e", "DA"},  {"Up", "A5"},
      {"Down", "A7"},    {"Left", "A1"},  {"Right", "A3"}, {"Home", "AE"}, {"End", "AF"},
      {"PPage", "B1"},   {"NPage", "B2"}, {"IC", "A9"},    {"DC", "AB"},   {"C-Left", "A2"},
      {"C-Right", "A4"}, {"+", "2B"},     {"a", "61"},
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
  std::string got = tq_test::read_text(path);
  unlink(path);
  EXPECT_EQ(got, want);
}

}  // namespace
