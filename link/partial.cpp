// Writes of only the frames that changed, and their proof.
#include "link/partial.h"

#include <cstring>
#include <memory>

#include "link/progress.h"

namespace {

constexpr int READS_MAX = 3;  // reads of one thing until two agree
constexpr int WHOLE_READ_CHARS = 2 + 2 * LINK_MEMORY_SIZE + 1;  // "G7", the reply and its trailer
constexpr int RUN_GAP_MERGED = LINK_FRAME_HEADER / 2;  // a gap cheaper read than a new "G4"

void mark(uint8_t* marks, int first, int count) {
  std::memset(marks + first, 1, size_t(count));
}

// The runs of `reads.mark`, and whether one "G7" is cheaper.
void plan_reads(LinkReads& reads) {
  reads.count = 0;
  reads.run_count = 0;
  long chars = 0;
  for (int i = 0; i < LINK_MEMORY_SIZE;) {
    if (!reads.mark[i]) {
      i++;
      continue;
    }
    int end = i + 1;  // one past the run
    for (;;) {
      while (end < LINK_MEMORY_SIZE && reads.mark[end] && end - i < LINK_READ_BLOCK_MAX) end++;
      if (end - i >= LINK_READ_BLOCK_MAX) break;
      int next = end;
      while (next < LINK_MEMORY_SIZE && !reads.mark[next] && next - end < RUN_GAP_MERGED) next++;
      if (next >= LINK_MEMORY_SIZE || !reads.mark[next] || next - i >= LINK_READ_BLOCK_MAX) break;
      end = next;
    }
    reads.runs[reads.run_count++] = LinkRun{uint16_t(i), uint16_t(end - i)};
    chars += LINK_FRAME_HEADER + 2L * (end - i);
    i = end;
  }
  for (uint8_t m : reads.mark) reads.count += m;
  reads.whole_read = reads.count > 0 && chars >= WHOLE_READ_CHARS;
  reads.chars = reads.count == 0 ? 0 : reads.whole_read ? WHOLE_READ_CHARS : chars;
}

// Reads the runs (or the whole memory) into `into`. Returns 1, or 0 when a
// reply broke off; `heard` counts the characters taken.
int read_marked(const LinkReads& reads, uint8_t* into, CommPort& port, long* heard) {
  LinkReply reply;
  if (reads.whole_read) {
    const int got = link_read_hex_all_reply(into, LINK_MEMORY_SIZE, port, LINK_TIMEOUT_CS, &reply);
    *heard += reply.chars;
    return got == LINK_MEMORY_SIZE;
  }
  int done = 0;
  for (int r = 0; r < reads.run_count; r++) {
    const LinkRun& run = reads.runs[r];
    const int got =
        link_read_hex_block_reply(run.address, into, run.count, port, LINK_TIMEOUT_CS, &reply);
    *heard += reply.chars;
    if (got != run.count) return 0;
    done += run.count;
    link_progress_report(port.hooks, done, reads.count);
  }
  return 1;
}

bool marked_equal(const LinkReads& reads, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < LINK_MEMORY_SIZE; i++)
    if (reads.mark[i] && a[i] != b[i]) return false;
  return true;
}

// Reads the marked bytes into `into` until a read equals `want` there
// (status 1) or two reads agree with each other and not with it (status 0,
// `into` holds them); -3 after "Read failed. Check Connection." when no two
// of `reads_max` agreed (check.corrupt) or the last read broke off. A read
// that breaks off is one of the reads and leaves no copy; one the radio
// does not answer at all ends the reads (check.silent when no read heard
// anything).
TransferResult read_until_agreed(const LinkReads& reads, const uint8_t* want, uint8_t* into,
                                 int reads_max, CommPort& port) {
  TransferResult result = {};
  result.status = 1;
  if (reads.count == 0) return result;
  auto copies = std::make_unique<uint8_t[]>(size_t(reads_max) * LINK_MEMORY_SIZE);
  int kept = 0;
  bool broke = false;
  long heard = 0;
  for (int k = 0; k < reads_max; k++) {
    if (k > 0 && link_stopped(port.hooks)) {
      result.stopped = 1;
      result.status = LINK_READ_FAILED;
      return result;
    }
    uint8_t* copy = copies.get() + size_t(kept) * LINK_MEMORY_SIZE;
    std::memcpy(copy, into, LINK_MEMORY_SIZE);
    comm_flush_input(port);
    result.check.reads = k + 1;
    const long before = heard;
    broke = !read_marked(reads, copy, port, &heard);
    if (broke) {
      result.check.silent = heard == 0;
      if (heard == before) break;
      link_drain_reply(port);
      continue;
    }
    std::memcpy(into, copy, LINK_MEMORY_SIZE);
    if (marked_equal(reads, copy, want)) return result;
    for (int j = 0; j < kept; j++)
      if (marked_equal(reads, copy, copies.get() + size_t(j) * LINK_MEMORY_SIZE)) {
        result.status = 0;
        return result;
      }
    kept++;
  }
  result.check.corrupt = !broke;
  link_notice(port.hooks, LINK_NOTICE_READ_FAILED);
  result.status = LINK_READ_FAILED;
  return result;
}

}  // namespace

void link_known_bytes(const RadioImage& read, int reads, uint8_t* known) {
  if (reads > 1) {
    mark(known, 0, LINK_MEMORY_SIZE);
    return;
  }
  std::memset(known, 0, LINK_MEMORY_SIZE);
  for (const ImageArea& area : image_areas(read)) {
    if (image_checksum(read.bytes + area.first, area.count) != read.bytes[area.checksum]) continue;
    mark(known, area.first, area.count);
    known[area.checksum] = 1;
  }
}

void link_plan_write(const RadioImage& before, const uint8_t* known, const RadioImage& after,
                     const uint8_t* carried, int full, LinkPlan& plan) {
  plan.frames = 0;
  plan.left = 0;
  std::memset(plan.confirm.mark, 0, sizeof plan.confirm.mark);
  for (int f = 0; f < LINK_FRAMES; f++) {
    const int at = f * LINK_WRITE_BLOCK;
    const int send =
        full || std::memcmp(before.bytes + at, after.bytes + at, LINK_WRITE_BLOCK) != 0;
    plan.send[f] = uint8_t(send);
    plan.frames += send;
    for (int i = at; i < at + LINK_WRITE_BLOCK; i++) {
      const unsigned from_read = carried != nullptr ? carried[i] : 0;
      const bool from_plan = from_read != 0xFF;
      // A written byte is read back; the plan's byte in a frame not
      // written is read back unless the read proved it.
      plan.proof.mark[i] = uint8_t(send || (from_plan && !known[i]));
      // What a written frame carries over goes out only once accepted.
      plan.confirm.mark[i] |= uint8_t(send && from_read != 0 && !known[i]);
      plan.left += !send && !from_plan;
    }
  }
  // A checksum the plan sets counts the carried bytes of its area.
  if (carried != nullptr)
    for (const ImageArea& area : image_areas(after))
      for (int i = area.first; i < area.first + area.count; i++)
        if (carried[i] != 0 && !known[i]) plan.confirm.mark[i] = 1;
  plan.write_chars = long(plan.frames) * (LINK_FRAME_HEADER + 2 * LINK_WRITE_BLOCK);
  plan_reads(plan.confirm);
  plan_reads(plan.proof);
  if (full) plan.proof.whole_read = 1, plan.proof.chars = WHOLE_READ_CHARS;
}

TransferResult link_confirm_plan(const LinkPlan& plan, const RadioImage& before, uint8_t* known,
                                 CommPort& port) {
  // The backup's read is the first of three: two more at most.
  auto read = std::make_unique<RadioImage>(before);
  const TransferResult result = read_until_agreed(plan.confirm, before.bytes, read->bytes, 2, port);
  if (result.status == 1)
    for (int i = 0; i < LINK_MEMORY_SIZE; i++) known[i] |= plan.confirm.mark[i];
  return result;
}

TransferResult link_write_frames(const uint8_t* image, const LinkPlan& plan, CommPort& port) {
  TransferResult result = {};
  char frame[LINK_FRAME_SIZE];
  int sent_bytes = 0;
  for (int f = 0; f < LINK_FRAMES; f++) {
    if (!plan.send[f]) continue;
    if (link_stopped(port.hooks)) {
      result.stopped = 1;
      return result;
    }
    const int address = f * LINK_WRITE_BLOCK;
    const int length =
        link_format_write(image + address, frame, sizeof frame, LINK_WRITE_BLOCK, address);
    if (comm_put_string(frame, port) != length) {
      link_notice(port.hooks, LINK_NOTICE_WRITE_FAILED);
      return result;
    }
    ++result.frames_sent;
    comm_wait_queued(port, length);
    sent_bytes += LINK_WRITE_BLOCK;
    link_progress_report(port.hooks, sent_bytes, plan.frames * LINK_WRITE_BLOCK);
  }
  result.status = 1;
  return result;
}

TransferResult link_verify_plan(const uint8_t* image, const LinkPlan& plan, uint8_t* readback,
                                CommPort& port) {
  return read_until_agreed(plan.proof, image, readback, READS_MAX, port);
}
