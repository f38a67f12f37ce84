// Writes of only the frames that changed: the plan (which frames, which
// bytes are confirmed before the write and read back after it, the cheaper
// read) and the write and proof against the simulated radio: a garbled
// carried-over byte in a written frame is caught before the write, a
// garbled plan byte in a frame not written is read back and caught, a frame
// the radio drops fails the proof, a garbled read-back is read again.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/image.h"
#include "link/partial.h"
#include "tests/link/fixture.h"
#include "tests/support/com_port.h"

namespace {

// A programmed radio: two modes of 3 and 2 channels, every area sealed.
RadioImage programmed() {
  RadioImage image{};
  for (int i = 0; i < IMAGE_SIZE; i++) image.bytes[i] = uint8_t(i * 7 + 1);
  std::memset(image.bytes + 141, 0, 2048 - 141);  // not used
  std::memset(image.bytes + IMAGE_MODE_TABLE, 0, IMAGE_MODES * IMAGE_MODE_ENTRY_SIZE);
  const int counts[2] = {3, 2};
  int first = IMAGE_CHANNEL_AREA;
  for (int m = 0; m < 2; m++) {
    image.bytes[image_mode_entry_offset(m) + MODETAB_COUNT] = uint8_t(counts[m]);
    image_put_word(image, image_mode_entry_offset(m) + MODETAB_FIRST, unsigned(first));
    first += counts[m] * IMAGE_RECORD_SIZE;
  }
  image_seal_all(image);
  return image;
}

int first_frame(const LinkPlan& plan) {
  for (int f = 0; f < LINK_FRAMES; f++)
    if (plan.send[f]) return f;
  return -1;
}

TEST(LinkPlan, WhatOneReadProves) {
  const RadioImage image = programmed();
  uint8_t known[IMAGE_SIZE];
  link_known_bytes(image, 1, known);
  const struct {
    int offset;
    int known;
  } cases[] = {
      {0, 1},    {67, 1},   {68, 0},  {140, 0}, {2047, 0},  // mode count and headers are in no area
      {2048, 1}, {2319, 1},                                 // the options block
      {2320, 1}, {2320 + 5 * 24 - 1, 1},                    // the five listed records
      {2320 + 5 * 24, 0}, {4095, 0},                        // the records no mode lists
      {4096, 1}, {6143, 1},                                 // the name block
  };
  for (const auto& c : cases) EXPECT_EQ(known[c.offset], c.known) << c.offset;

  RadioImage broken = image;
  broken.bytes[2320 + 24 + 3] ^= 1;  // record 2 fails its checksum
  link_known_bytes(broken, 1, known);
  EXPECT_EQ(known[2320 + 24 + 3], 0);
  EXPECT_EQ(known[2320], 1);
  // Two reads that agreed are the radio's memory, areas or not.
  link_known_bytes(broken, 2, known);
  for (int i = 0; i < IMAGE_SIZE; i++) ASSERT_EQ(known[i], 1) << i;
}

// What the build carried over from the read in `programmed()`: the unused
// bytes and the records no mode lists.
void carried_unused(uint8_t* carried) {
  std::memset(carried, 0, IMAGE_SIZE);
  std::memset(carried + 141, 0xFF, 2048 - 141);
  std::memset(carried + 2320 + 5 * 24, 0xFF, 4096 - (2320 + 5 * 24));
}

TEST(LinkPlan, OnlyTheChangedFramesAndTheCheaperProof) {
  const RadioImage before = programmed();
  uint8_t all_known[IMAGE_SIZE];
  std::memset(all_known, 1, sizeof all_known);
  RadioImage after = before;
  after.bytes[2330] ^= 0x40;  // in frame 72
  LinkPlan plan;
  link_plan_write(before, all_known, after, nullptr, 0, plan);
  EXPECT_EQ(plan.frames, 1);
  EXPECT_EQ(first_frame(plan), 2330 / 32);
  EXPECT_EQ(plan.confirm.count, 0);
  EXPECT_EQ(plan.proof.count, 32);
  EXPECT_FALSE(plan.proof.whole_read);
  ASSERT_EQ(plan.proof.run_count, 1);
  EXPECT_EQ(plan.proof.runs[0].address, 2330 / 32 * 32);
  EXPECT_EQ(plan.proof.runs[0].count, 32);
  EXPECT_EQ(plan.write_chars, 72);
  EXPECT_EQ(plan.proof.chars, 8 + 64);

  // Nothing to write, nothing to prove.
  link_plan_write(before, all_known, before, nullptr, 0, plan);
  EXPECT_EQ(plan.frames, 0);
  EXPECT_EQ(plan.proof.chars, 0);

  // Every byte the plan's: what one read left unproved is read back, in
  // runs of at most 255.
  uint8_t known[IMAGE_SIZE];
  link_known_bytes(before, 1, known);
  link_plan_write(before, known, after, nullptr, 0, plan);
  int unknown = 0;
  for (uint8_t k : known) unknown += !k;
  EXPECT_EQ(plan.proof.count, unknown + 32);
  long chars = 0;
  for (int r = 0; r < plan.proof.run_count; r++) {
    EXPECT_LE(plan.proof.runs[r].count, LINK_READ_BLOCK_MAX);
    chars += 8 + 2 * plan.proof.runs[r].count;
  }
  EXPECT_EQ(plan.proof.chars, plan.proof.whole_read ? 12291 : chars);

  // Everything differs: one "G7" is cheaper than the runs.
  RadioImage other;
  for (int i = 0; i < IMAGE_SIZE; i++) other.bytes[i] = uint8_t(~before.bytes[i]);
  link_plan_write(before, all_known, other, nullptr, 0, plan);
  EXPECT_EQ(plan.frames, 192);
  EXPECT_TRUE(plan.proof.whole_read);
  // The whole write sends all 192 frames and reads the memory back whole.
  link_plan_write(before, all_known, before, nullptr, 1, plan);
  EXPECT_EQ(plan.frames, 192);
  EXPECT_TRUE(plan.proof.whole_read);
  EXPECT_EQ(plan.proof.count, IMAGE_SIZE);
}

// The proof of each byte after one read, by where it comes from and
// whether its frame is written.
TEST(LinkPlan, WhatIsConfirmedReadBackOrLeft) {
  const RadioImage before = programmed();
  uint8_t known[IMAGE_SIZE], carried[IMAGE_SIZE];
  link_known_bytes(before, 1, known);
  carried_unused(carried);
  carried[40] = 0xE0;  // a byte of the header with bits of both
  RadioImage after = before;
  after.bytes[130] ^= 1;  // frame 4 (128..159): a plan byte, unused bytes from 141
  LinkPlan plan;
  link_plan_write(before, known, after, carried, 0, plan);
  EXPECT_EQ(plan.frames, 1);
  const struct {
    int offset;
    int confirm, proof;
  } cases[] = {
      {130, 0, 1},   // the plan's, written
      {150, 1, 1},   // carried, unproved, written: confirmed first
      {100, 0, 1},   // the plan's, unproved, not written: read back
      {40, 0, 0},    // bits of both in a checked area that adds up
      {200, 0, 0},   // carried, not written: left as the radio holds it
      {2440, 0, 0},  // a record no mode lists
      {2330, 0, 0},  // a listed record: the read proved it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan.confirm.mark[c.offset], c.confirm) << c.offset;
    EXPECT_EQ(plan.proof.mark[c.offset], c.proof) << c.offset;
  }
  EXPECT_EQ(plan.left, (2048 - 160) + (4096 - 2440));
  EXPECT_EQ(plan.confirm.count, 160 - 141);
  EXPECT_EQ(plan.proof.count, (141 - 68) + 32 - (141 - 128));

  // A carried byte of a checked area that did not add up is confirmed
  // though its frame is not written: the area's checksum counts it.
  RadioImage broken = before;
  broken.bytes[2100] ^= 1;  // the options block no longer adds up
  link_known_bytes(broken, 1, known);
  carried[2060] = 0xFF;
  link_plan_write(broken, known, broken, carried, 0, plan);
  EXPECT_EQ(plan.frames, 0);
  EXPECT_EQ(plan.confirm.mark[2060], 1);
  EXPECT_EQ(plan.confirm.count, 1);
}

class PartialWrite : public SimRadioTest {
 protected:
  RadioImage before = programmed();
  RadioImage after = before;
  uint8_t known[IMAGE_SIZE];
  char log_path[64] = "";
  SimOptions options = unpaced();

  void SetUp() override {
    SimRadioTest::SetUp();
    std::memset(known, 1, sizeof known);
    after.bytes[2330] ^= 0x40;
    after.bytes[5000] ^= 0x01;
    image_seal_all(after);  // the record's and the name block's checksums change too
    std::strcpy(log_path, "/tmp/tq_partialXXXXXX");
    close(mkstemp(log_path));
    std::strcpy(options.log_path, log_path);
  }
  void TearDown() override {
    SimRadioTest::TearDown();
    unlink(log_path);
  }
  std::vector<std::string> log_lines(const char* prefix) {
    std::ifstream file(log_path);
    std::vector<std::string> out;
    for (std::string line; std::getline(file, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // The radio holds `memory` (`before` when null).
  void wake(const uint8_t* memory = nullptr) {
    start(&options, memory != nullptr ? memory : before.bytes);
    link_set_speed(tq_test::com_ports[0]);
    ASSERT_EQ(link_handshake(tq_test::com_ports[0]), 1);
  }
};

TEST_F(PartialWrite, SendsOnlyTheChangedFramesAndProvesThem) {
  wake();
  LinkPlan plan;
  link_plan_write(before, known, after, nullptr, 0, plan);
  // 2330, the record's checksum at 2343, 5000 and the name block's checksum
  ASSERT_EQ(plan.frames, 4);
  EXPECT_EQ(link_write_frames(after.bytes, plan, tq_test::com_ports[0]).frames_sent, 4);
  RadioImage readback = before;
  EXPECT_EQ(link_verify_plan(after.bytes, plan, readback.bytes, tq_test::com_ports[0]).status, 1);
  sim_server_wait_idle(&server, 5000);
  EXPECT_EQ(log_lines("G1 "),
            (std::vector<std::string>{"G1 20 0900 len=72", "G1 20 0920 len=72",
                                      "G1 20 1380 len=72", "G1 20 17E0 len=72"}));
  EXPECT_EQ(log_lines("G4 "),
            (std::vector<std::string>{"G4 40 0900", "G4 20 1380", "G4 20 17E0"}));
  EXPECT_TRUE(log_lines("G7").empty());
  uint8_t radio[SIM_MEMORY_SIZE];
  sim_server_snapshot(&server, radio, nullptr);
  EXPECT_EQ(std::memcmp(radio, after.bytes, IMAGE_SIZE), 0);
}

// The read under the handshake garbled byte 150, which the build carried
// over into frame 4, written for byte 130: the second and third reads
// before the write agree with each other and not with it, and nothing is
// written. Read again as the radio holds it, the byte is confirmed.
TEST_F(PartialWrite, AGarbledCarriedByteInAWrittenFrameIsCaughtBeforeTheWrite) {
  const RadioImage radio = before;
  before.bytes[150] ^= 0x10;  // as the read gave it
  uint8_t carried[IMAGE_SIZE];
  carried_unused(carried);
  link_known_bytes(before, 1, known);
  after = before;
  after.bytes[130] ^= 1;
  wake(radio.bytes);
  LinkPlan plan;
  link_plan_write(before, known, after, carried, 0, plan);
  ASSERT_EQ(plan.confirm.mark[150], 1);
  const TransferResult confirmed = link_confirm_plan(plan, before, known, tq_test::com_ports[0]);
  EXPECT_EQ(confirmed.status, 0);
  EXPECT_EQ(confirmed.check.reads, 2);
  EXPECT_EQ(known[150], 0);
  EXPECT_EQ(link_confirm_plan(plan, radio, known, tq_test::com_ports[0]).status, 1);
  EXPECT_EQ(known[150], 1);
  sim_server_wait_idle(&server, 5000);
  EXPECT_TRUE(log_lines("G1 ").empty());
  EXPECT_EQ(log_lines("G4 ").size(), 3u);
}

// The read gave byte 100 (the plan's, outside every checked area) as the
// plan has it, so its frame is not written; the read-back finds what the
// radio holds.
TEST_F(PartialWrite, AGarbledPlanByteInAFrameNotWrittenIsReadBackAndCaught) {
  RadioImage radio = before;
  radio.bytes[100] ^= 0x08;
  uint8_t carried[IMAGE_SIZE];
  carried_unused(carried);
  link_known_bytes(before, 1, known);
  wake(radio.bytes);
  LinkPlan plan;
  link_plan_write(before, known, before, carried, 0, plan);
  ASSERT_EQ(plan.frames, 0);
  ASSERT_EQ(plan.proof.mark[100], 1);
  RadioImage readback = before;
  const TransferResult verify =
      link_verify_plan(before.bytes, plan, readback.bytes, tq_test::com_ports[0]);
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(readback.bytes[100], radio.bytes[100]);
}

TEST_F(PartialWrite, AFrameTheRadioDropsFailsTheProof) {
  options.drop_write = 3;  // the frame at 1380, which holds byte 5000
  wake();
  LinkPlan plan;
  link_plan_write(before, known, after, nullptr, 0, plan);
  ASSERT_EQ(link_write_frames(after.bytes, plan, tq_test::com_ports[0]).status, 1);
  RadioImage readback = before;
  const TransferResult verify =
      link_verify_plan(after.bytes, plan, readback.bytes, tq_test::com_ports[0]);
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(verify.check.reads, 2);  // the difference was read twice before it was believed
  EXPECT_EQ(readback.bytes[5000], before.bytes[5000]);
}

// One garbled character: the read that differs is read again and the write
// is proved. A line that garbles every read proves nothing.
TEST_F(PartialWrite, AGarbledReadBackIsReadAgainOrProvesNothing) {
  options.alter_at = 10;
  wake();
  LinkPlan plan;
  link_plan_write(before, known, after, nullptr, 0, plan);
  ASSERT_EQ(link_write_frames(after.bytes, plan, tq_test::com_ports[0]).status, 1);
  RadioImage readback = before;
  TransferResult verify =
      link_verify_plan(after.bytes, plan, readback.bytes, tq_test::com_ports[0]);
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(verify.check.reads, 2);
}

TEST_F(PartialWrite, ALineThatGarblesEveryReadProvesNothing) {
  options.alter_each = 3;
  wake();
  LinkPlan plan;
  link_plan_write(before, known, after, nullptr, 0, plan);
  ASSERT_EQ(link_write_frames(after.bytes, plan, tq_test::com_ports[0]).status, 1);
  RadioImage readback = before;
  std::string seen = messages_of([&] {
    EXPECT_EQ(link_verify_plan(after.bytes, plan, readback.bytes, tq_test::com_ports[0]).status,
              LINK_READ_FAILED);
  });
  EXPECT_NE(seen.find("Read failed. Check Connection."), std::string::npos) << seen;
}

}  // namespace
