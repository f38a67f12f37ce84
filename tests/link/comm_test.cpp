// The serial driver over a bare pseudo-terminal: the ring, time-outs, open
// and close failures, exclusivity, restored settings, the trace.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "link/comm.h"
#include "platform/serial.h"
#include "tests/link/fixture.h"
#include "tests/support/files.h"
#include "tests/support/com_port.h"

namespace {

// Runs the serial driver on one end of a pseudo-terminal while the test plays the device at the
// other end through RawPeer. SetUp names the slave end in TQ_COM1, which has to happen before
// com_open(1); tests then read, write and inspect the port at com_ports[0]. Those ports and the
// environment outlive a test, so TearDown closes what is still open and unsets the variables.
// Tests that end the program by a signal or change user do it in a forked child, and the parent
// checks what is left behind. LatencyTest adds a sysfs tree of its own to the same set-up.
class CommTest : public ::testing::Test {
 protected:
  RawPeer peer;

  void SetUp() override {
    term_select(TERM_LINE);
    ASSERT_TRUE(peer.open_pair());
    setenv("TQ_COM1", peer.slave.c_str(), 1);
  }
  void TearDown() override {
    // A port that is not open has fd -1 and is skipped, because closing it would fail with a
    // message. Open ports are closed while the peer's end still exists.
    for (int n = 1; n <= 4; ++n)
      if (tq_test::com_ports[n - 1].fd >= 0) comm_close(tq_test::com_ports[n - 1]);
    peer.close_pair();
    unsetenv("TQ_COM1");
    unsetenv("TQ_COM2");
    unsetenv("TQ_TRACE");
  }
};

TEST_F(CommTest, GetByteWithTimeoutZeroChecksOnceAndTakesTheOldest) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), -1);
  peer.send(std::string("A\xFF", 2));
  // A time-out of 0 does not wait, so the bytes need time to arrive before the first read.
  usleep(50000);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), 'A');
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), 255);  // distinct from the time-out
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), -1);
}

TEST_F(CommTest, TakeByteOnAnEmptyRingGivesZeroAndChangesNothing) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  const CommPort& port = tq_test::com_ports[0];
  // The 0 given for an empty ring looks like a received zero byte; only the count tells them
  // apart.
  EXPECT_EQ(comm_take_byte(tq_test::com_ports[0]), 0);
  EXPECT_EQ(port.rx_count, 0);
  EXPECT_EQ(port.rx_head, 0);
  EXPECT_EQ(port.rx_tail, 0);
}

TEST_F(CommTest, RingWrapsAfter12288BytesKeepingTheirOrder) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  const CommPort& port = tq_test::com_ports[0];
  std::string first(COMM_RX_CAPACITY, '\0');
  // The pattern repeats every 251 bytes, which does not divide 12288, so a byte lost, doubled or
  // read from the wrong place in the ring shows up as a wrong value.
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i % 251);
  // The sender needs its own thread: the terminal may hold less than 12288 bytes, and the send
  // could then block until this thread reads.
  std::thread writer([&] { peer.send(first); });
  for (size_t i = 0; i < first.size(); ++i) {
    int byte = comm_get_byte(tq_test::com_ports[0], 100);
    ASSERT_EQ(byte, static_cast<int>(i % 251)) << "at " << i;
  }
  writer.join();
  // Exactly one lap brings both indexes from 0 back to 0; the ten bytes sent next are stored from
  // the start again and leave both at 10.
  EXPECT_EQ(port.rx_head, 0);
  EXPECT_EQ(port.rx_tail, 0);
  EXPECT_EQ(port.rx_count, 0);

  peer.send("0123456789");
  std::string again;
  for (int i = 0; i < 10; ++i)
    again += static_cast<char>(comm_get_byte(tq_test::com_ports[0], 100));
  EXPECT_EQ(again, "0123456789");
  EXPECT_EQ(port.rx_head, 10);
  EXPECT_EQ(port.rx_tail, 10);
}

TEST_F(CommTest, FlushDiscardsWhatWasReceived) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  peer.send("stale");
  usleep(50000);
  // Counting first proves that all five bytes had arrived, so the 0 after the flush comes from the
  // flush and not from a slow line.
  EXPECT_EQ(comm_input_count(tq_test::com_ports[0]), 5);
  comm_flush_input(tq_test::com_ports[0]);
  EXPECT_EQ(comm_input_count(tq_test::com_ports[0]), 0);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), -1);
}

TEST_F(CommTest, TimeOutWaitsAtLeastTheRequestedTime) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  timespec before{}, after{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  // Time-outs are in hundredths of a second: 15 means 150 ms, and the check below allows 5 ms less
  // for the clock.
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 15), -1);
  clock_gettime(CLOCK_MONOTONIC, &after);
  double waited = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
  EXPECT_GE(waited, 0.145);
}

TEST_F(CommTest, ReplyWaitStartsOnceWhatWasWrittenHasLeftTheLine) {
  // 480 characters need half a second at 9600 baud; a pseudo-terminal
  // takes them at once, and the wait for the answer still starts when
  // they would be on the wire.
  ASSERT_NE(tq_test::com_open(1), nullptr);
  // At 10 bits a character, 480 characters are 4800 bits, or 0.5 s at 9600 baud. With the time-out
  // of 10, the read should end after about 0.6 s; the test asks for at least 0.585 s.
  const std::string frames(480, 'G');
  ASSERT_EQ(comm_put_string(frames.c_str(), tq_test::com_ports[0]), 480);
  timespec before{}, after{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 10), -1);
  clock_gettime(CLOCK_MONOTONIC, &after);
  double waited = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
  EXPECT_GE(waited, 0.49 + 0.095);
  EXPECT_EQ(peer.receive(480), frames);
  // An answer that comes sooner than the line time is taken, not missed.
  ASSERT_EQ(comm_put_string(frames.c_str(), tq_test::com_ports[0]), 480);
  // The answer is there while the 480 characters would still be on the wire, so the wait for the
  // line time must also watch for input.
  peer.send("P");
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 10), 'P');
}

TEST_F(CommTest, ExpectedReplyComesWholeOrStopsWhereTheLineStopped) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  std::string reply;
  // The characters run from '0' to 'Z' and start over after 43, so the reply has no control
  // characters and a missing piece shifts the text.
  for (int i = 0; i < 300; ++i) reply += static_cast<char>('0' + i % 43);
  struct Case {
    const char* what;
    size_t sent;  // of the 300 expected
  } cases[] = {{"whole", 300}, {"stopped after 1", 1}, {"stopped after 130", 130}};
  for (const Case& c : cases) {
    comm_flush_input(tq_test::com_ports[0]);
    // Announces the length of the reply; the cases that send less show that the driver still hands
    // over what came and then times out. The count goes back to 0 after each case so that it does
    // not affect the next read.
    comm_expect(tq_test::com_ports[0], 300);
    std::thread line([&] {
      // In pieces, as a device hands a reply over.
      for (size_t at = 0; at < c.sent; at += 37)
        peer.send(reply.substr(at, std::min<size_t>(37, c.sent - at)));
    });
    std::string got;
    for (int i = 0; i < 300; ++i) {
      int byte = comm_get_byte(tq_test::com_ports[0], 20);
      if (byte < 0) break;
      got += static_cast<char>(byte);
    }
    line.join();
    comm_expect(tq_test::com_ports[0], 0);
    EXPECT_EQ(got, reply.substr(0, c.sent)) << c.what;
    EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), -1) << c.what;
  }
}

TEST_F(CommTest, HungUpLineTimesOutLikeASilentOne) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  // Reads on a terminal whose other end is closed return at once, so without a wait of its own the
  // driver would report the time-out too early.
  peer.close_pair();
  timespec before{}, after{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 20), -1);
  clock_gettime(CLOCK_MONOTONIC, &after);
  double waited = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
  EXPECT_GE(waited, 0.195);  // a time-out, not an instant error
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), -1);
}

TEST_F(CommTest, FramesReachTheDeviceWhole) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  EXPECT_EQ(comm_put_string("G10100000A", tq_test::com_ports[0]), 10);
  EXPECT_EQ(comm_put_byte('W', tq_test::com_ports[0]), 1);
  EXPECT_EQ(peer.receive(11), "G10100000AW");
}

TEST_F(CommTest, WakePulseArrivesAsOneZeroAndLeavesTheLineAt9600) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  comm_set_line(tq_test::com_ports[0], COMM_BAUD_PROGRAMMING, 1);
  comm_wake_fast(tq_test::com_ports[0]);
  // A pseudo-terminal passes on bytes but not their duration, so the pulse shows here only as its
  // zero byte. The speed is checked apart, in the port's record and in the device.
  EXPECT_EQ(peer.receive(1), std::string(1, '\0'));
  EXPECT_EQ(tq_test::com_ports[0].baud, 9600);
  termios settings{};
  ASSERT_EQ(tcgetattr(tq_test::com_ports[0].fd, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B9600));
}

TEST_F(CommTest, CloseRestoresTheDeviceSettings) {
  // Terminal settings belong to the device, not to a descriptor. Holding this one open keeps the
  // device in use throughout and lets the test read the settings before, during and after the
  // driver's use.
  int fd = open(peer.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios before{};
  tcgetattr(fd, &before);
  // Echo, line mode and 1200 baud differ from what the driver sets, so a close that restored
  // nothing would be noticed.
  before.c_lflag |= ECHO | ICANON;
  cfsetospeed(&before, B1200);
  cfsetispeed(&before, B1200);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &before), 0);
  // Read back because tcsetattr succeeds even if only some of the changes were made; the
  // comparison needs what the device really holds.
  tcgetattr(fd, &before);

  ASSERT_NE(tq_test::com_open(1), nullptr);
  termios during{};
  tcgetattr(fd, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  ASSERT_EQ(comm_close(tq_test::com_ports[0]), 1);

  termios after{};
  tcgetattr(fd, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  close(fd);
}

TEST_F(CommTest, SignalRestoresTheDeviceSettings) {
  int fd = open(peer.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios before{};
  tcgetattr(fd, &before);
  before.c_lflag |= ECHO | ICANON;
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &before), 0);
  pid_t child = fork();
  if (child == 0) {
    // The child leaves through _exit so that it never runs the rest of the tests or the parent's
    // clean-up. Status 2 means that it survived the signal.
    if (tq_test::com_open(1) == nullptr) _exit(1);
    raise(SIGTERM);
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The driver has to restore the device and still let the signal end the process, so that a
  // parent process sees the true cause.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  termios after{};
  tcgetattr(fd, &after);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  close(fd);
}

TEST_F(CommTest, SecondOpenOfTheSameDeviceIsRefusedUntilClosed) {
  // Both port numbers now lead to one device, so the refusal must go by the device and not by the
  // number.
  setenv("TQ_COM2", peer.slave.c_str(), 1);
  ASSERT_NE(tq_test::com_open(1), nullptr);
  std::string shown = messages_of([] { EXPECT_EQ(tq_test::com_open(2), nullptr); });
  EXPECT_NE(shown.find("Failed to initialize Comm Port."), std::string::npos) << shown;
  EXPECT_NE(shown.find(peer.slave + ": port in use by another program"), std::string::npos)
      << shown;
  ASSERT_EQ(comm_close(tq_test::com_ports[0]), 1);
  EXPECT_NE(tq_test::com_open(2), nullptr);
  EXPECT_EQ(comm_close(tq_test::com_ports[1]), 1);
}

TEST_F(CommTest, OpenFailuresNameTheDeviceAndTheReason) {
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/nonexistent/ttyUSB9", "/nonexistent/ttyUSB9: no such device"},
      {"/dev/null", "/dev/null: not a serial device"},
  };
  for (const Case& c : cases) {
    setenv("TQ_COM2", c.path, 1);
    std::string shown = messages_of([] { EXPECT_EQ(tq_test::com_open(2), nullptr); });
    EXPECT_NE(shown.find("Failed to initialize Comm Port."), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
    // A failed open must leave fd at -1, since TearDown takes any other value from 0 up as an open
    // port.
    EXPECT_EQ(tq_test::com_ports[1].fd, -1);
  }
}

// The hint names the device's group only when joining it would give read
// and write access (a terminal's 0620 lets its group write only).
TEST_F(CommTest, DeviceWithoutPermissionNamesTheGroupOnlyWhenItCanReadAndWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  struct Case {
    mode_t mode;
    bool names_group;
  };
  const Case cases[] = {{0660, true}, {0620, false}, {0600, false}};
  for (const Case& c : cases) {
    // The trace prints the mode in decimal: 432 for 0660, 400 for 0620 and 384 for 0600.
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(peer.slave.c_str(), c.mode), 0);
    char out_path[] = "/tmp/tq_comm_permXXXXXX";
    int out = mkstemp(out_path);
    ASSERT_GE(out, 0);
    pid_t child = fork();
    if (child == 0) {
      dup2(out, 2);
      // The group changes first, because a process that has given up root may no longer change it.
      // Status 3 keeps a failure here apart from an open that wrongly succeeded, which is 1.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(tq_test::com_open(1) == nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream file(out_path);
    std::stringstream text;
    text << file.rdbuf();
    unlink(out_path);
    close(out);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop to another user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(text.str().find("permission denied"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("join group") != std::string::npos, c.names_group) << text.str();
  }
}

TEST_F(CommTest, CloseOfAPortThatIsNotOpenFailsWithItsMessage) {
  std::string shown = messages_of([] { EXPECT_EQ(comm_close(tq_test::com_ports[1]), 0); });
  EXPECT_NE(shown.find("Failed to Restore initialized Comm Port.  ERROR:  Interrupts still active"),
            std::string::npos)
      << shown;
}

TEST_F(CommTest, TraceLogsBothDirectionsAndTimeOuts) {
  char trace_path[] = "/tmp/tq_traceXXXXXX";
  int fd = mkstemp(trace_path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The trace file is named before the port opens, and the port is closed before the log is read.
  setenv("TQ_TRACE", trace_path, 1);
  ASSERT_NE(tq_test::com_open(1), nullptr);
  comm_put_string("G2", tq_test::com_ports[0]);
  EXPECT_EQ(peer.receive(2), "G2");
  peer.send("0100");
  for (int i = 0; i < 4; ++i) EXPECT_GE(comm_get_byte(tq_test::com_ports[0], 100), 0);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 1), -1);
  comm_close(tq_test::com_ports[0]);
  std::ifstream file(trace_path);
  std::stringstream text;
  text << file.rdbuf();
  unlink(trace_path);
  const std::string log = text.str();
  // The log marks sent bytes with > and received ones with <, in hex: "G2" is 47 32. The four
  // received bytes are expected together on one line, although they are read one at a time.
  EXPECT_NE(log.find("> 47 32"), std::string::npos) << log;
  EXPECT_NE(log.find("|G2|"), std::string::npos) << log;
  EXPECT_NE(log.find("< 30 31 30 30"), std::string::npos) << log;
  EXPECT_NE(log.find("* timeout 1"), std::string::npos) << log;
  // Every line names its port: with several cables the lines stay apart.
  std::istringstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_NE(line.find(" [" + peer.slave + "] "), std::string::npos) << line;
  EXPECT_GT(count, 4);
}

// An FTDI adapter's latency timer, in a sysfs of the test's own beside the
// pseudo-terminal that stands for the adapter's device.
class LatencyTest : public CommTest {
 protected:
  tq_test::TempDir tree{"latency_test."};
  std::string timer;

  void SetUp() override {
    CommTest::SetUp();
    ASSERT_TRUE(tree.ok());
    // Only the last part of the path names the device in sysfs: /dev/pts/5 gives
    // sys/class/tty/5/device.
    const std::string name = peer.slave.substr(peer.slave.rfind('/') + 1);
    const std::string folder = tree / ("sys/class/tty/" + name + "/device");
    ASSERT_EQ(tq_test::shell("mkdir -p " + tq_test::shell_quote(folder) + " && echo ok"), "ok\n");
    timer = folder + "/latency_timer";
    ASSERT_TRUE(tq_test::write_file(timer, "16\n"));
    // From here on the driver looks for sysfs under the test's folder; TearDown sets the root back
    // to empty for the tests that follow.
    serial_set_root(tree.path().c_str());
  }
  void TearDown() override {
    serial_set_root("");
    CommTest::TearDown();
  }
  std::string value() { return tq_test::read_text(timer); }

  // Runs `body` in a child process (standard error into `err`); returns
  // its wait status.
  template <typename Body>
  int in_child(Body body, std::string* err) {
    const std::string err_path = tree / "stderr";
    pid_t child = fork();
    if (child == 0) {
      // Opened before the body runs, so that a body which gives up root can still write its
      // messages here.
      int out = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 2);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    *err = tq_test::read_text(err_path);
    return status;
  }
};

TEST_F(LatencyTest, OneMillisecondForTheRunAndTheOldValueBackAtClose) {
  ASSERT_NE(tq_test::com_open(1), nullptr);
  // The port must be open at this point: the short time holds only between open and close.
  EXPECT_EQ(value(), "1\n");
  EXPECT_EQ(comm_close(tq_test::com_ports[0]), 1);
  EXPECT_EQ(value(), "16\n");
  // One already short is left as it is.
  ASSERT_TRUE(tq_test::write_file(timer, "1\n"));
  ASSERT_NE(tq_test::com_open(1), nullptr);
  EXPECT_EQ(comm_close(tq_test::com_ports[0]), 1);
  EXPECT_EQ(value(), "1\n");
}

TEST_F(LatencyTest, TheOldValueBackWhenASignalEndsTheProgram) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string err;
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      if (tq_test::com_open(1) == nullptr) _exit(3);
      char byte = 'r';
      // The byte tells the parent that the port is open and the timer changed; a signal sent
      // sooner could end the child before there was anything to restore.
      if (write(ready[1], &byte, 1) != 1) _exit(4);
      for (;;) pause();
    }
    // With its own copy of the writing end closed, the parent's read ends instead of hanging if
    // the child exits before it writes.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(value(), "1\n");
    kill(child, sig);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(value(), "16\n");
  }
}

// A timer this user may not write stays as it is, and the program says so
// once, however often it opens the port.
TEST_F(LatencyTest, ATimerThatMayNotBeWrittenIsNamedOnce) {
  const bool root = geteuid() == 0;
  // Root may write whatever the mode says, so the test run as root gives up root in the child,
  // where 0644 allows only reading. For another user, who owns the file, 0444 is needed.
  ASSERT_EQ(chmod(timer.c_str(), root ? 0644 : 0444), 0);
  if (root) {
    ASSERT_EQ(chmod(peer.slave.c_str(), 0666), 0);
    ASSERT_EQ(chmod(tree.path().c_str(), 0755), 0);  // the timer readable to all
  }
  std::string err;
  const int status = in_child(
      [&] {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
        // Both runs are in one process, since the message is to appear once per program and not
        // once per open. The different return values tell which step failed.
        for (int run = 0; run < 2; run++) {
          if (tq_test::com_open(1) == nullptr) return 4;
          if (serial_latency_slow(tq_test::com_ports[0].saved) != 16) return 5;
          comm_close(tq_test::com_ports[0]);
        }
        return 0;
      },
      &err);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(value(), "16\n");
  const std::string said = "The cable's adapter delays each reply up to 16 ms.";
  // An ASSERT, because the next line searches from one place past this match and needs a real
  // position to start from.
  ASSERT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << err;
  EXPECT_NE(err.find("For 1 ms: radports --for " + peer.slave), std::string::npos) << err;
}

}  // namespace
