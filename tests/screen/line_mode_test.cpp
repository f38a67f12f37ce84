// Line mode: the reader and writer behind a pipe. Standard input and
// standard error are swapped for a pipe and a file for the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/term.h"
#include "screen/keys.h"
#include "screen/message.h"

namespace {

class Redirect {
 public:
  // The member initialisers run before the body, so saved_ holds the original file by the time
  // dup2 points fd at the replacement. The replacement stays the caller's to close.
  Redirect(int fd, int replacement) : fd_(fd), saved_(dup(fd)) { dup2(replacement, fd); }
  ~Redirect() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

std::string read_all(int fd) {
  std::string s;
  // Descriptors made by dup2 share one file offset, so after writes through standard error it
  // stands at the end and reading must first go back.
  lseek(fd, 0, SEEK_SET);
  char buffer[256];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<size_t>(got));
  return s;
}

TEST(LineMode, MessageBoxesAreLinesAndEndOfInputAnswersNo) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(write(input[1], "y\n", 2), 2);
  // With no write end left open, a read after the two bytes reports end of input instead of
  // blocking.
  close(input[1]);
  char path[] = "/tmp/tq_line_mode_XXXXXX";
  int err = mkstemp(path);
  ASSERT_GE(err, 0);
  // The nameless file lasts until its last descriptor closes, so a failed assertion leaves nothing
  // in /tmp.
  unlink(path);
  {
    Redirect in(STDIN_FILENO, input[0]);
    Redirect error(STDERR_FILENO, err);
    term_select(TERM_LINE);
    ASSERT_EQ(screen_start(), 1);
    fflush(stderr);
    EXPECT_EQ(message_box(0x0E, "Failed to initialize Comm Port.", MSG_WAIT, nullptr), 1);
    EXPECT_EQ(message_box(0x0E, "Failed to Restore initialized Comm Port.", MSG_STANDBY,
                          "   ERROR:  Interrupts still active     "),
              1);
    EXPECT_EQ(
        message_box(0x0E, "File exists. Press 'Y' to overwrite, 'N' to quit.", MSG_CHOICE, nullptr),
        1);
    // The escape byte must come out as '?', which leaves "[2J" as plain text.
    message_box(0x0E, "bad\x1b[2Jname", MSG_STANDBY, nullptr);
    // MSG_WAIT did not take the 'y'.
    EXPECT_EQ(key_read(), 'y');
    EXPECT_EQ(key_read(), KC_ENTER);
    // The pipe is now drained: further reads give 'N', F10 and 'N' in turn.
    EXPECT_EQ(key_read(), 'N');
    EXPECT_EQ(key_read(), KC_F10);
    EXPECT_EQ(key_read(), 'N');
    EXPECT_EQ(screen_end(), 1);
    // Text still buffered has to reach the file before the destructors put the real standard error
    // back.
    fflush(stderr);
  }
  close(input[0]);
  EXPECT_EQ(
      read_all(err),
      "Failed to initialize Comm Port.  Press enter to continue.\n"
      "Failed to Restore initialized Comm Port.  ERROR:  Interrupts still active  Please Stand By.\n"
      "File exists. Press 'Y' to overwrite, 'N' to quit.  Please enter choice.\n"
      "bad?[2Jname  Please Stand By.\n");
  close(err);
}

TEST(LineMode, ATransfersProgressIsALineAtEachTenthIntoAFile) {
  char path[] = "/tmp/tq_line_progress_XXXXXX";
  int err = mkstemp(path);
  ASSERT_GE(err, 0);
  unlink(path);
  {
    Redirect error(STDERR_FILENO, err);
    term_select(TERM_LINE);
    ASSERT_EQ(screen_start(), 1);
    message_box(0x0E, "Reading radio personality.", MSG_STANDBY, nullptr);
    static const char* const status = "Reading radio personality.";
    // Steps of 3 skip some tenths and stop at 99: 12 is the first value past 10 and must print
    // 10%, and 100% needs the call after the loop.
    for (int percent = 0; percent <= 100; percent += 3) EXPECT_EQ(term_progress(status, percent), 1);
    EXPECT_EQ(term_progress(status, 100), 1);
    message_box(0x0E, "Verifying write", MSG_STANDBY, nullptr);
    EXPECT_EQ(screen_end(), 1);
    fflush(stderr);
  }
  std::string expected = "Reading radio personality.  Please Stand By.\n";
  for (int tenth = 0; tenth <= 10; tenth++) {
    char line[64];
    snprintf(line, sizeof line, "Reading radio personality.  %3d%%\n", tenth * 10);
    expected += line;
  }
  expected += "Verifying write  Please Stand By.\n";
  EXPECT_EQ(read_all(err), expected);
  close(err);
}

}  // namespace
