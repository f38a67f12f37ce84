// The exit clean-up list, in child processes: every way out runs the
// registered functions once, in list order, then the last word, and a signal
// still ends the program by that signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cleanup.h"

namespace {

int report_fd = -1;

void say(void* arg) {
  const char* text = static_cast<const char*>(arg);
  ssize_t ignored = write(report_fd, text, strlen(text));
  (void)ignored;
}

enum class Exit { RETURN, SIGNAL_TERM, SIGNAL_INT, SIGNAL_HUP, SIGNAL_QUIT, TWO_INTERRUPTS };

// With an interrupt flag: the first Ctrl-C only sets it, the second runs the
// list and ends the program.
std::atomic<int> interrupted{0};

struct Outcome {
  std::string said;
  int status;
};

// With `ignored` the child starts with the signal ignored (as under nohup or
// in a background job) and goes on to a normal exit with status 4.
Outcome run_child(Exit how, bool ignored = false) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed", 0};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    // The last word is set first and still runs after every entry.
    cleanup_final(say, const_cast<char*>("last "));
    cleanup_add(say, const_cast<char*>("terminal "));
    int serial = cleanup_add(say, const_cast<char*>("serial "));
    cleanup_add(say, const_cast<char*>("removed "));
    cleanup_remove(serial + 1);
    const int sig = how == Exit::SIGNAL_TERM   ? SIGTERM
                    : how == Exit::SIGNAL_INT  ? SIGINT
                    : how == Exit::SIGNAL_HUP  ? SIGHUP
                    : how == Exit::SIGNAL_QUIT ? SIGQUIT
                                               : 0;
    if (ignored && sig != 0) signal(sig, SIG_IGN);
    cleanup_signals_install();
    if (how == Exit::TWO_INTERRUPTS) {
      cleanup_interrupt_flag(&interrupted);
      raise(SIGINT);
      say(const_cast<char*>(interrupted.load() == 1 ? "flagged " : "not flagged "));
      raise(SIGINT);
      _exit(98);
    }
    if (sig == 0) exit(3);
    raise(sig);
    if (ignored) exit(4);
    _exit(99);
  }
  close(fds[1]);
  std::string said;
  char buffer[128];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
    said.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {said, status};
}

TEST(Cleanup, EveryWayOutRunsTheListOnce) {
  const struct {
    Exit how;
    int signal;  // 0: normal exit with status 3
  } cases[] = {
      {Exit::RETURN, 0},          {Exit::SIGNAL_TERM, SIGTERM}, {Exit::SIGNAL_INT, SIGINT},
      {Exit::SIGNAL_HUP, SIGHUP}, {Exit::SIGNAL_QUIT, SIGQUIT},
  };
  for (const auto& c : cases) {
    Outcome o = run_child(c.how);
    EXPECT_EQ(o.said, "terminal serial last ") << c.signal;
    if (c.signal == 0) {
      ASSERT_TRUE(WIFEXITED(o.status));
      EXPECT_EQ(WEXITSTATUS(o.status), 3);
    } else {
      ASSERT_TRUE(WIFSIGNALED(o.status)) << c.signal;
      EXPECT_EQ(WTERMSIG(o.status), c.signal);
    }
  }
}

TEST(Cleanup, AFirstCtrlCSetsTheFlagASecondEndsAtOnce) {
  Outcome o = run_child(Exit::TWO_INTERRUPTS);
  EXPECT_EQ(o.said, "flagged terminal serial last ");
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGINT);
}

TEST(Cleanup, ASignalStartedIgnoredStaysIgnored) {
  for (Exit how : {Exit::SIGNAL_TERM, Exit::SIGNAL_INT, Exit::SIGNAL_HUP, Exit::SIGNAL_QUIT}) {
    Outcome o = run_child(how, true);
    ASSERT_TRUE(WIFEXITED(o.status)) << static_cast<int>(how);
    EXPECT_EQ(WEXITSTATUS(o.status), 4);
    EXPECT_EQ(o.said, "terminal serial last ");
  }
}

// Far more entries than a block holds (ten cables, their backups, the
// terminal): every one gets a handle and runs, in the order of its place.
std::vector<int> ran;
void note(void* arg) { ran.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg))); }

TEST(Cleanup, TheListGrowsForAnyNumberOfEntries) {
  EXPECT_EQ(cleanup_add(nullptr, nullptr), 0);
  constexpr int COUNT = 200;
  std::vector<int> handles;
  for (int i = 0; i < COUNT; i++) {
    handles.push_back(cleanup_add(note, reinterpret_cast<void*>(static_cast<intptr_t>(i))));
    EXPECT_EQ(handles.back(), i + 1);
  }
  cleanup_remove(handles[3]);
  cleanup_remove(handles[150]);
  cleanup_remove(0);
  cleanup_remove(100000);
  ran.clear();
  cleanup_run();
  std::vector<int> expected;
  for (int i = 0; i < COUNT; i++)
    if (i != 3 && i != 150) expected.push_back(i);
  EXPECT_EQ(ran, expected);
  // Every place is free again; the first is taken first.
  const int again = cleanup_add(note, nullptr);
  EXPECT_EQ(again, 1);
  cleanup_remove(again);
}

}  // namespace
