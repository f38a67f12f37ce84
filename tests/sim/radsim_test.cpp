// The radsim program: device path, link, reopen, saves, options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "platform/term.h"
#include "sim/sim.h"
#include "tests/support/com_port.h"

namespace {

// A file that cannot be opened reads as "", so a caller that polls for a file still to be written
// just sees a size of 0.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class RadsimTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the six X's in place, so this has to be a writable array; after SetUp it
  // holds the path of the test's own directory.
  char directory[64] = "/tmp/tq_radsimXXXXXX";
  pid_t child = -1;
  FILE* output = nullptr;
  std::string device;

  void SetUp() override {
    term_select(TERM_LINE);
    ASSERT_NE(mkdtemp(directory), nullptr);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so the port may still be open here.
    if (tq_test::com_ports[0].fd >= 0) comm_close(tq_test::com_ports[0]);
    stop();
    std::string command = std::string("rm -rf ") + directory;
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string at(const char* name) const { return std::string(directory) + "/" + name; }

  static std::string program() {
    const char* bin = getenv("TQ_BIN_DIR");
    return std::string(bin != nullptr ? bin : "bin") + "/radsim";
  }

  // Runs radsim with `args`; returns the first line of its output ("" when
  // it ended without one).
  std::string launch(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return "";
    child = fork();
    if (child == 0) {
      // Standard output becomes the write end of the pipe, so the first line radsim prints is what
      // fgets in the parent gets.
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv;
      std::string path = program();
      argv.push_back(path.data());
      // execv wants writable char pointers and args is const. The pointers in argv point into this
      // copy, so it must not change or go away before the call.
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      // Reached only when execv failed. _exit skips the exit handlers the child inherited from the
      // test process; the pipe closes without a line and launch returns "".
      _exit(127);
    }
    // While the parent held this end open, fgets would wait forever for a radsim that ended
    // without printing a line.
    close(out[1]);
    output = fdopen(out[0], "r");
    char line[4096] = "";
    if (fgets(line, sizeof line, output) == nullptr) return "";
    line[strcspn(line, "\n")] = '\0';
    device = line;
    return device;
  }

  // Ends radsim with `signal_number`; returns its exit status (-1: signal).
  int stop(int signal_number = SIGTERM) {
    // child is -1 before a launch and after a stop, so the call in TearDown does nothing when the
    // test has already stopped radsim. The check also keeps -1 away from kill, where it means
    // every process we may signal.
    if (child <= 0) return -1;
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
    if (output != nullptr) fclose(output);
    output = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Exit status of a radsim run that should end by itself, with its
  // standard error.
  static int run_to_end(const std::vector<std::string>& args, std::string* errors) {
    std::string command = program();
    // Single quotes carry each argument through the shell as one word, as long as the argument
    // holds no single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    // The order counts: standard error first takes over the popen pipe from standard output, and
    // only then does standard output go to /dev/null. The other way round both would be lost.
    command += " 2>&1 >/dev/null";
    FILE* pipe_in = popen(command.c_str(), "r");
    char buffer[4096];
    std::string text;
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe_in)) > 0) text.append(buffer, n);
    int status = pclose(pipe_in);
    if (errors != nullptr) *errors = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(RadsimTest, ServesAFactoryRadioThroughItsLinkAcrossReopens) {
  std::string image = at("radio.img");
  std::string link = at("com1");
  ASSERT_NE(
      launch({"--factory", "2,5", "--link", link, "--baud", "0", "--revision", "3,14", image}), "");
  EXPECT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  char target[256] = "";
  // readlink adds no terminator. The zeroed buffer and the byte held back provide it.
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(device, target);
  EXPECT_EQ(read_file(image).size(), static_cast<size_t>(SIM_MEMORY_SIZE));

  // com_open(1) takes its device from TQ_COM1, so the rounds below open the radio through the
  // symbolic link, not by its /dev/pts name.
  setenv("TQ_COM1", link.c_str(), 1);
  for (int round = 0; round < 3; ++round) {
    // Zeroed anew each round, so the checks cannot pass on bytes left from the round before.
    uint8_t memory[SIM_MEMORY_SIZE] = {};
    ASSERT_NE(tq_test::com_open(1), nullptr) << round;
    testing::internal::CaptureStderr();
    const TransferResult read = transfer_read(memory, SIM_MEMORY_SIZE, tq_test::com_ports[0]);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.status, SIM_MEMORY_SIZE) << round;
    EXPECT_EQ(memory[0], 0x35);
    EXPECT_STREQ(read.identity.revision_text, "314");
    link_end(tq_test::com_ports[0]);
    ASSERT_EQ(comm_close(tq_test::com_ports[0]), 1);
  }
  // 0 means that radsim caught SIGTERM and exited by itself; death by the signal would give -1.
  EXPECT_EQ(stop(), 0);
  struct stat info {};
  // lstat looks at the link itself. stat would follow it and could fail on a dangling link, which
  // would then pass for a removed one.
  EXPECT_NE(lstat(link.c_str(), &info), 0) << "link left behind";
  unsetenv("TQ_COM1");
}

TEST_F(RadsimTest, SavesAfterG9AndAtExit) {
  std::string image = at("radio.img");
  std::string saved = at("saved.img");
  std::string log = at("events.log");
  std::string fresh(SIM_MEMORY_SIZE, '\0');
  {
    std::ofstream file(image, std::ios::binary);
    file << fresh;
  }
  ASSERT_NE(launch({"--baud", "0", "--save", saved, "--log", log, image}), "");
  setenv("TQ_COM1", device.c_str(), 1);
  ASSERT_NE(tq_test::com_open(1), nullptr);
  link_set_speed(tq_test::com_ports[0]);
  ASSERT_EQ(link_handshake(tq_test::com_ports[0]), 1);
  uint8_t bytes[2] = {0xAB, 0xCD};
  char frame[LINK_FRAME_SIZE];
  // Two bytes for address 0x0100: the same write is checked below at 0x100 and 0x101 of the saved
  // image and as "G1 02 0100" in the log.
  link_format_write(bytes, frame, sizeof frame, 2, 0x0100);
  comm_put_string(frame, tq_test::com_ports[0]);
  link_end(tq_test::com_ports[0]);
  comm_close(tq_test::com_ports[0]);
  unsetenv("TQ_COM1");
  std::string contents;
  // The save happens in the other process at its own pace, so this polls for up to 200 times 10
  // ms, about 2 seconds. Waiting for the full size passes over a file that is missing or half
  // written.
  for (int i = 0; i < 200 && contents.size() != static_cast<size_t>(SIM_MEMORY_SIZE); ++i) {
    usleep(10000);
    contents = read_file(saved);
  }
  ASSERT_EQ(contents.size(), static_cast<size_t>(SIM_MEMORY_SIZE));
  EXPECT_EQ(static_cast<uint8_t>(contents[0x100]), 0xAB);
  EXPECT_EQ(static_cast<uint8_t>(contents[0x101]), 0xCD);
  EXPECT_EQ(read_file(image), fresh);  // --save leaves IMAGE alone
  // Ended before the log is read, so that nothing more can be added to it.
  EXPECT_EQ(stop(SIGINT), 0);
  EXPECT_EQ(read_file(log), "wake\nprompt\nG1 02 0100 len=12\nG9\n");
}

TEST_F(RadsimTest, BadStartsSayWhy) {
  std::string short_image = at("short.img");
  {
    std::ofstream file(short_image, std::ios::binary);
    file << "too short";
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 goes with a command line that is wrong in itself, 1 with options that are well formed
  // but name an image or a link that cannot be used.
  const Case cases[] = {
      {{}, 2, "no IMAGE"},
      {{"--baud", "fast", "x.img"}, 2, "--baud"},
      {{"--factory", "4,0", "x.img"}, 2, "--factory"},
      {{"--corrupt-at", "0", "x.img"}, 2, "--corrupt-at"},
      {{"--bogus", "x.img"}, 2, "unknown option"},
      {{at("missing.img")},
       1,
       "missing.img does not exist (--factory TYPE,RANGE makes a factory-fresh radio)"},
      {{short_image}, 1, "is not a 6144-byte radio image"},
      // Refused after the options: no new image is left behind.
      {{"--factory", "1,1", "--link", short_image, at("new.img")},
       1,
       "exists and is not a symbolic link"},
      {{"--factory", "1,1", "--link", at("no-such-dir/com1"), at("new.img")}, 1, "cannot link"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(run_to_end(c.args, &errors), c.status) << c.says;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    EXPECT_NE(access(at("new.img").c_str(), F_OK), 0) << c.says << ": a new image was left behind";
  }
}

}  // namespace
