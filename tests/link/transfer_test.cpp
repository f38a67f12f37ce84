// Handshake and whole-memory transfers against a scripted peer and the
// simulated radio.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "link/comm.h"
#include "link/link.h"
#include "data/image.h"
#include "link/transfer.h"
#include "tests/link/fixture.h"
#include "tests/support/com_port.h"

namespace {

// Answers the n-th wake-up character with script[n-1] ('-' or past the
// end: no answer) and counts wake-ups and pulses.
class ScriptedRadio {
 public:
  // Terminal pair whose master end run() reads and answers on; the port under test opens the slave
  // end.
  RawPeer peer;
  std::string script;
  // Doubles as the index into script: run() takes the value before the increment, so the first
  // wake-up reads script[0].
  std::atomic<int> wakes{0};
  std::atomic<int> pulses{0};

  // Set script before this call, because run() reads it without a lock. Call stop() before the
  // object goes away, since destroying a joinable std::thread ends the program.
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;

  void run() {
    while (!done_) {
      pollfd entry{peer.master, POLLIN, 0};
      // The 20 ms limit lets the loop look at done_ again even when nothing arrives, so stop()
      // does not hang in its join.
      if (poll(&entry, 1, 20) <= 0 || (entry.revents & POLLIN) == 0) continue;
      char c = 0;
      if (read(peer.master, &c, 1) != 1) continue;
      // A pulse is counted as a received zero byte.
      if (c == '\0') ++pulses;
      if (c != LINK_WAKE_CHAR) continue;
      size_t n = static_cast<size_t>(wakes++);
      if (n < script.size() && script[n] != '-') peer.send(std::string(1, script[n]));
    }
  }
};

TEST(Handshake, TriesCyclesAndPulsesAsTheRadioAnswers) {
  struct Case {
    const char* name;
    const char* script;
    int result;
    int wakes;
    int pulses;
  };
  // A cycle is three wake-ups, and a pulse follows each cycle that fails. "---->" fails wake-ups 1
  // to 3, gets a pulse, fails the 4th and succeeds on the 5th: 5 wake-ups, 1 pulse. Success on the
  // 12th comes in the fourth cycle, after 3 pulses.
  const Case cases[] = {
      {"first wake-up", ">", 1, 1, 0},
      {"second wake-up, no pulse", "->", 1, 2, 0},
      {"other byte is a failed try", "x>", 1, 2, 0},
      {"second cycle, after one pulse", "---->", 1, 5, 1},
      {"last try of the last cycle", "----------->", 1, 12, 3},
  };
  term_select(TERM_LINE);
  for (const Case& c : cases) {
    ScriptedRadio radio;
    ASSERT_TRUE(radio.peer.open_pair());
    radio.script = c.script;
    setenv("TQ_COM1", radio.peer.slave.c_str(), 1);
    ASSERT_NE(tq_test::com_open(1), nullptr);
    radio.start();
    link_set_speed(tq_test::com_ports[0]);
    EXPECT_EQ(link_handshake(tq_test::com_ports[0]), c.result) << c.name;
    // stop() ends the loop without draining the line, so this gives the thread time to count
    // characters still on their way.
    usleep(50000);
    radio.stop();
    EXPECT_EQ(radio.wakes, c.wakes) << c.name;
    EXPECT_EQ(radio.pulses, c.pulses) << c.name;
    comm_close(tq_test::com_ports[0]);
    radio.peer.close_pair();
  }
}

class TransferTest : public SimRadioTest {
 protected:
  uint8_t memory[SIM_MEMORY_SIZE];

  void SetUp() override {
    SimRadioTest::SetUp();
    // The multiplier is odd, so the pattern repeats only after 256 bytes, and neighbouring 32-byte
    // frames differ. A frame stored one place off therefore shows in a comparison.
    for (int i = 0; i < SIM_MEMORY_SIZE; ++i) memory[i] = static_cast<uint8_t>(i * 13 + 5);
    // Its areas add up, as in a programmed radio: one read takes it.
    image_seal_all(*reinterpret_cast<RadioImage*>(memory));
  }

  std::string log_text() {
    std::ifstream file(log_path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Stays empty unless with_log() made a file; TearDown() uses that to decide whether there is one
  // to remove.
  char log_path[64] = "";

  // Call before start(), which takes the options. mkstemp fills in the X's and creates the file;
  // only the name is needed, so the descriptor is closed at once.
  void with_log(SimOptions* options) {
    strcpy(log_path, "/tmp/tq_simlogXXXXXX");
    int fd = mkstemp(log_path);
    close(fd);
    strcpy(options->log_path, log_path);
  }

  void TearDown() override {
    SimRadioTest::TearDown();
    if (log_path[0] != '\0') unlink(log_path);
  }
};

TEST_F(TransferTest, SilentRadioGetsTwelveWakeUpsAndFourPulses) {
  SimOptions options = unpaced();
  options.silent = 1;
  start(&options, memory);
  uint8_t buffer[SIM_MEMORY_SIZE] = {};
  int result = 0;
  std::string shown = messages_of(
      [&] { result = transfer_read(buffer, SIM_MEMORY_SIZE, tq_test::com_ports[0]).status; });
  EXPECT_EQ(result, LINK_READ_FAILED);
  EXPECT_NE(shown.find("Beginning radio handshake sequence."), std::string::npos);
  EXPECT_NE(shown.find("Error - Check Connections. Recycle power on radio."), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Reading radio personality."), std::string::npos);
  SimStats s = stats();
  // Four cycles of three wake-ups. The last cycle fails too and gets its pulse, hence 4 here
  // against 3 when the twelfth wake-up is answered.
  EXPECT_EQ(s.wakes, 12);
  EXPECT_EQ(s.pulses, 4);
}

TEST_F(TransferTest, RadioThatWaitsForAPulseIsReachedInTheSecondCycle) {
  SimOptions options = unpaced();
  options.answer_after_pulse = 1;
  start(&options, memory);
  link_set_speed(tq_test::com_ports[0]);
  EXPECT_EQ(link_handshake(tq_test::com_ports[0]), 1);
  SimStats s = stats();
  // Three unanswered wake-ups, the pulse, then the first wake-up of the second cycle.
  EXPECT_EQ(s.wakes, 4);
  EXPECT_EQ(s.pulses, 1);
}

TEST_F(TransferTest, ReadGivesTheWholeMemoryAndTheRevision) {
  SimOptions options = unpaced();
  options.revision[0] = 12;
  options.revision[1] = 3;
  start(&options, memory);
  uint8_t buffer[SIM_MEMORY_SIZE] = {};
  int seen_done = 0, seen_expected = 0, calls = 0;
  // A lambda without captures can be passed as a plain function pointer, so the counters reach it
  // through the context pointer.
  struct Seen {
    int* done;
    int* expected;
    int* calls;
  } seen{&seen_done, &seen_expected, &calls};
  link_set_progress(
      tq_test::com_ports[0],
      [](int done, int expected, void* context) {
        Seen* s = static_cast<Seen*>(context);
        // Progress may repeat a value but must not go back.
        EXPECT_GE(done, *s->done);
        *s->done = done;
        *s->expected = expected;
        ++*s->calls;
      },
      &seen);
  TransferResult read = {};
  std::string shown =
      messages_of([&] { read = transfer_read(buffer, SIM_MEMORY_SIZE, tq_test::com_ports[0]); });
  // The callback's context is a local of this test, so it is detached before that goes out of
  // scope.
  link_set_progress(tq_test::com_ports[0], nullptr, nullptr);
  EXPECT_EQ(read.status, 6144);
  EXPECT_EQ(memcmp(buffer, memory, sizeof buffer), 0);
  // The revision bytes 12 and 3 appear as decimal numbers with nothing between them.
  EXPECT_STREQ(read.identity.revision_text, "123");
  EXPECT_NE(shown.find("Reading radio personality.  Please Stand By."), std::string::npos) << shown;
  EXPECT_EQ(seen_done, 6144);
  EXPECT_EQ(seen_expected, 6144);
  EXPECT_GT(calls, 10);
}

TEST_F(TransferTest, PrepareChangesOnlyTheTypeByteAndTrackingData) {
  start(nullptr, memory);
  uint8_t buffer[SIM_MEMORY_SIZE];
  // The filler marks bytes that the call leaves alone.
  memset(buffer, 0xEE, sizeof buffer);
  std::string shown =
      messages_of([&] { EXPECT_EQ(transfer_prepare(buffer, tq_test::com_ports[0]).status, 32); });
  EXPECT_NE(shown.find("Preparing radio personality."), std::string::npos) << shown;
  for (int i = 0; i < SIM_MEMORY_SIZE; ++i) {
    // Byte 0 is the type byte; 6111 to 6142 are the 32 tracking bytes, the number the status
    // gives.
    bool read = i == 0 || (i >= 6111 && i <= 6142);
    ASSERT_EQ(buffer[i], read ? memory[i] : 0xEE) << "byte " << i;
  }
}

TEST_F(TransferTest, WriteSends192FramesOf72CharactersInAddressOrder) {
  SimOptions options = unpaced();
  with_log(&options);
  start(&options, nullptr);
  link_set_speed(tq_test::com_ports[0]);
  ASSERT_EQ(link_handshake(tq_test::com_ports[0]), 1);
  EXPECT_EQ(link_write_image(memory, tq_test::com_ports[0]).status, 1);
  // The log and the snapshot are complete only once the simulator has worked through the last
  // frames.
  sim_server_wait_idle(&server, 5000);

  std::istringstream lines(log_text());
  std::string line;
  std::vector<std::string> frames;
  while (std::getline(lines, line))
    if (line.rfind("G1 ", 0) == 0) frames.push_back(line);
  ASSERT_EQ(frames.size(), 192u);
  for (size_t i = 0; i < frames.size(); ++i) {
    char expected[32];
    // The length is 8 characters plus two hex digits for each of the 32 bytes: 8 + 64 = 72. Frame
    // 1 is at 0020, and the last, 191, at 17E0 (6112).
    snprintf(expected, sizeof expected, "G1 20 %04zX len=72", i * 32);
    EXPECT_EQ(frames[i], expected);
  }
  // The log gives only addresses and lengths, so the data itself is compared from the radio's
  // memory.
  uint8_t radio[SIM_MEMORY_SIZE];
  sim_server_snapshot(&server, radio, nullptr);
  EXPECT_EQ(memcmp(radio, memory, sizeof radio), 0);
}

TEST_F(TransferTest, VerifyFindsAnySingleDifference) {
  start(nullptr, nullptr);
  link_set_speed(tq_test::com_ports[0]);
  ASSERT_EQ(link_handshake(tq_test::com_ports[0]), 1);
  ASSERT_EQ(link_write_image(memory, tq_test::com_ports[0]).status, 1);
  uint8_t readback[SIM_MEMORY_SIZE];
  EXPECT_EQ(link_verify_image(memory, readback, SIM_MEMORY_SIZE, tq_test::com_ports[0]).status, 1);
  // The first byte, the last of the first half and the last of all; one flipped bit must be
  // enough.
  for (int at : {0, 3071, 6143}) {
    uint8_t changed[SIM_MEMORY_SIZE];
    memcpy(changed, memory, sizeof changed);
    changed[at] ^= 0x01;
    EXPECT_EQ(link_verify_image(changed, readback, SIM_MEMORY_SIZE, tq_test::com_ports[0]).status,
              0)
        << at;
  }
}

TEST_F(TransferTest, VerifyFailsWhenTheRadioLostAFrame) {
  SimOptions options = unpaced();
  // Counts from 1: the 100th frame covers bytes 3168 to 3199. The write still returns 1, and only
  // the verify notices the loss.
  options.drop_write = 100;
  start(&options, nullptr);
  link_set_speed(tq_test::com_ports[0]);
  ASSERT_EQ(link_handshake(tq_test::com_ports[0]), 1);
  ASSERT_EQ(link_write_image(memory, tq_test::com_ports[0]).status, 1);
  uint8_t readback[SIM_MEMORY_SIZE];
  EXPECT_EQ(link_verify_image(memory, readback, SIM_MEMORY_SIZE, tq_test::com_ports[0]).status, 0);
  EXPECT_EQ(memcmp(readback, memory, 99 * 32), 0);
  // The start of the lost frame still holds the radio's initial 0, where the pattern has 229.
  EXPECT_EQ(readback[99 * 32], 0);
}

TEST_F(TransferTest, ABrokenReplyIsReadAgainAndAStoppedRadioFails) {
  struct Case {
    const char* name;
    // Reply characters sent before the radio stops; -1 in the rows without a stall, while the next
    // three fields use 0 for no fault.
    long stall_after;
    // Characters count from 1, two per byte with the high digit first. After the 8 of "G2", 3001
    // is the high digit of byte 1500 and 12288 the low digit of byte 6143.
    long corrupt_at;
    long drop_at;
    long noise_at;
    bool read;  // the memory is read (else the read fails with its message)
    // A broken reply is asked for once more, giving 2; when no character of the memory came, there
    // is no second try.
    long reads;  // "G7" the radio obeyed
    int silent = 0;  // not one character of the memory came
  };
  // 8 reply characters go to "G2", read twice, before the memory; a broken
  // reply's rest is drained before the next "G7".
  const Case cases[] = {
      {"stall in the memory", 8 + 5000, 0, 0, 0, false, 2},
      {"stall before the memory", 8, 0, 0, 0, false, 1, 1},
      {"corrupt high digit", -1, 8 + 3001, 0, 0, true, 2},
      {"corrupt low digit", -1, 8 + 12288, 0, 0, true, 2},
      {"the first character lost", -1, 0, 8 + 1, 0, true, 2},
      {"a character lost at the end", -1, 0, 8 + 12288, 0, true, 2},
      {"a stray byte in the middle", -1, 0, 0, 8 + 6000, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions options = unpaced();
    options.stall_after = c.stall_after;
    options.corrupt_at = c.corrupt_at;
    options.drop_at = c.drop_at;
    options.noise_at = c.noise_at;
    start(&options, memory);
    uint8_t buffer[SIM_MEMORY_SIZE] = {};
    TransferResult result = {};
    std::string shown = messages_of(
        [&] { result = transfer_read(buffer, SIM_MEMORY_SIZE, tq_test::com_ports[0]); });
    EXPECT_EQ(result.status, c.read ? SIM_MEMORY_SIZE : LINK_READ_FAILED);
    EXPECT_EQ(shown.find("Read failed. Check Connection.") != std::string::npos, !c.read) << shown;
    if (c.read) {
      EXPECT_EQ(memcmp(buffer, memory, SIM_MEMORY_SIZE), 0);
    }
    EXPECT_EQ(result.check.silent, c.silent);
    SimStats stats;
    sim_server_snapshot(&server, nullptr, &stats);
    EXPECT_EQ(stats.reads, c.reads);
    // Each case starts its own simulator, so port and server are closed here and not left to the
    // end of the test.
    comm_close(tq_test::com_ports[0]);
    sim_server_close(&server);
    opened = false;
  }
}

TEST_F(TransferTest, TypeCheckOfASilentRadioPassesAndKeepsTheIdentity) {
  SimOptions options = unpaced();
  options.silent = 1;
  start(&options, nullptr);
  LinkIdentity identity = {};
  // A marker: with no answer from the radio, the check must return 1, show nothing and leave this
  // text in place.
  strcpy(identity.revision_text, "77");
  std::string shown =
      messages_of([&] { EXPECT_EQ(link_check_type(tq_test::com_ports[0], &identity), 1); });
  EXPECT_EQ(shown, "");
  EXPECT_STREQ(identity.revision_text, "77");
}

}  // namespace
