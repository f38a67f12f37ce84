// Command frames and hex replies.
#include <cstring>
#include <string>
#include <thread>

#include "link/comm.h"
#include "link/link.h"
#include "tests/link/fixture.h"
#include "tests/support/com_port.h"

namespace {

// A frame is "G1", two hex digits of count, four of address and two per data byte, so 8 + 2 *
// count characters: 32 bytes at 0x0040 give "G1", "20", "0040" and 64 digits, 72 in all.
TEST(LinkFormatWrite, BuildsG1Frames) {
  uint8_t data[300];
  for (int i = 0; i < 300; ++i) data[i] = static_cast<uint8_t>(i);
  // 0x0A shows in one byte that a leading zero is kept and that letters are upper case.
  data[0] = 0x0A;
  struct Case {
    int count;
    int address;
    const char* begins;
    int length;
  };
  const Case cases[] = {
      {1, 0x0000, "G10100000A", 10},
      {32, 0x0040, "G12000400A0102", 72},
      {255, 0x17E0, "G1FF17E00A", 8 + 510},
      {256, 0x0100, "G100", 8 + 512},  // 256 or more are sent as "00"
      {0, 0x1234, "G1001234", 8},
  };
  for (const Case& c : cases) {
    char frame[2 * 300 + 20];
    EXPECT_EQ(link_format_write(data, frame, sizeof frame, c.count, c.address), c.length)
        << c.begins;
    EXPECT_EQ(std::string(frame).rfind(c.begins, 0), 0u) << frame;
    // The NUL must stand right after the last digit, and the returned length doesn't count it.
    EXPECT_EQ(strlen(frame), static_cast<size_t>(c.length));
  }
}

// A refusal returns 0 and leaves an empty string. 32 bytes make 72 characters and a NUL, so 73 is
// the smallest size that works; a negative count is refused whatever the size.
TEST(LinkFormatWrite, RefusesAFrameThatDoesNotFit) {
  uint8_t data[32] = {};
  char frame[LINK_FRAME_SIZE];
  EXPECT_EQ(link_format_write(data, frame, 72, 32, 0), 0);  // no room for the NUL
  EXPECT_STREQ(frame, "");
  EXPECT_EQ(link_format_write(data, frame, 73, 32, 0), 72);
  EXPECT_EQ(link_format_write(data, frame, sizeof frame, -1, 0), 0);
}

TEST(LinkHex4, FourUpperCaseDigits) {
  EXPECT_STREQ(link_hex4(0x17DF), "17DF");
  EXPECT_STREQ(link_hex4(0), "0000");
  // Only the low 16 bits are kept.
  EXPECT_STREQ(link_hex4(0x1ABCD), "ABCD");
}

// The test plays the radio by hand from the master side, while COM1 is opened on the slave.
// TQ_COM1 has to be set before com_open, and line mode puts messages on standard error, where
// messages_of can capture them.
class LinkReplyTest : public ::testing::Test {
 protected:
  RawPeer peer;
  uint8_t memory[LINK_MEMORY_SIZE] = {};

  void SetUp() override {
    term_select(TERM_LINE);
    ASSERT_TRUE(peer.open_pair());
    setenv("TQ_COM1", peer.slave.c_str(), 1);
    ASSERT_NE(tq_test::com_open(1), nullptr);
  }
  void TearDown() override {
    comm_close(tq_test::com_ports[0]);
    peer.close_pair();
    unsetenv("TQ_COM1");
  }
};

TEST_F(LinkReplyTest, BlockReadSendsG4AndStoresAtTheBlocksAddress) {
  peer.send("0AFF");  // answered before it is asked: the reply waits in the line
  EXPECT_EQ(link_read_hex_block(0x17DF, memory, 2, tq_test::com_ports[0], 20), 2);
  EXPECT_EQ(peer.receive(8), "G40217DF");
  EXPECT_EQ(memory[0x17DF], 0x0A);
  EXPECT_EQ(memory[0x17E0], 0xFF);
  EXPECT_EQ(memory[0x17DE], 0);
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 0), -1);  // nothing read after the last pair
}

TEST_F(LinkReplyTest, G4FrameFor32BytesAt17DF) {
  std::string reply(64, '0');
  peer.send(reply);
  EXPECT_EQ(link_read_hex_block(6111, memory, 32, tq_test::com_ports[0], 20), 32);
  EXPECT_EQ(peer.receive(8), "G42017DF");
}

TEST_F(LinkReplyTest, BlockOutsideTheMemoryIsNotAsked) {
  // 6143 is the last address, so a second byte would fall outside the memory; 256 is over the
  // block limit of 255.
  EXPECT_EQ(link_read_hex_block(6143, memory, 2, tq_test::com_ports[0], 20), 0);
  EXPECT_EQ(link_read_hex_block(0, memory, 256, tq_test::com_ports[0], 20), 0);
  // Silence is the expected result, so the wait is kept short.
  EXPECT_EQ(peer.receive(1, 100), "");
}

// 6144 bytes at two digits each, plus the closing character, make 12289.
TEST_F(LinkReplyTest, WholeReadConsumes12289Characters) {
  std::string reply;
  for (int i = 0; i < LINK_MEMORY_SIZE; ++i) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02X", (i * 7) & 0xFF);
    reply += pair;
  }
  reply += "\r";  // the one character after the memory
  reply += "Z";   // not part of the reply
  // The reply is sent from a second thread because a pseudo-terminal may not buffer it all, and
  // send would then block before the read began.
  std::thread writer([&] { peer.send(reply); });
  EXPECT_EQ(link_read_hex_all(memory, LINK_MEMORY_SIZE, tq_test::com_ports[0], 60),
            LINK_MEMORY_SIZE);
  writer.join();
  EXPECT_EQ(peer.receive(2), "G7");
  for (int i = 0; i < LINK_MEMORY_SIZE; ++i) ASSERT_EQ(memory[i], (i * 7) & 0xFF) << i;
  EXPECT_EQ(comm_get_byte(tq_test::com_ports[0], 50), 'Z');
}

TEST_F(LinkReplyTest, DamagedOrLateReplyFailsTheRead) {
  struct Case {
    const char* reply;
    int stored;  // bytes stored before the failure
  };
  const Case cases[] = {
      {"0A1", 1},   // late: the second byte's low digit never comes
      {"0Ag1", 1},  // not a hex digit
      {"0Aab", 1},  // lower case is not what the radio sends
      {"0A \n", 1},
  };
  for (const Case& c : cases) {
    // A fill that is neither zero nor in a reply shows which bytes were stored.
    memset(memory, 0x55, sizeof memory);
    // Characters left unread by the previous case would otherwise lead this reply.
    comm_flush_input(tq_test::com_ports[0]);
    peer.send(c.reply);
    int result = 0;
    std::string shown =
        messages_of([&] { result = link_read_hex_block(0, memory, 2, tq_test::com_ports[0], 10); });
    EXPECT_EQ(result, LINK_READ_FAILED) << c.reply;
    EXPECT_NE(shown.find("Read failed. Check Connection."), std::string::npos) << shown;
    EXPECT_EQ(memory[0], 0x0A) << c.reply;
    EXPECT_EQ(memory[1], 0x55) << c.reply;
    // Takes the eight-character request off the line before the next case.
    peer.receive(8, 100);
  }
}

TEST_F(LinkReplyTest, ReadIdFailsWithoutAMessage) {
  uint8_t id[2] = {};
  peer.send("0");
  std::string shown;
  shown = messages_of(
      [&] { EXPECT_EQ(link_read_id(id, tq_test::com_ports[0], 10), LINK_READ_FAILED); });
  EXPECT_EQ(shown, "");
  // The lone "0" must be gone by now: left in the line, it would shift the pairs to 01 and C0.
  peer.send("1C05");
  EXPECT_EQ(link_read_id(id, tq_test::com_ports[0], 10), 2);
  EXPECT_EQ(id[0], 0x1C);
  EXPECT_EQ(id[1], 0x05);
}

}  // namespace
