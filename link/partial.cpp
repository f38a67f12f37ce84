// Writes of only the frames that changed, and their proof.
#include "link/partial.h"

#include <cstring>
#include <memory>

#include "link/progress.h"

namespace {

constexpr int READS_MAX = 3;     // reads of one thing until two agree
constexpr int WHOLE_READ_CHARS = 2 + 2 * LINK_MEMORY_SIZE + 1;  // "G7", the reply and its trailer
constexpr int RUN_GAP_MERGED = LINK_FRAME_HEADER / 2;  // a gap cheaper read than a new "G4"

void mark(uint8_t* known, int first, int count) {
  std::memset(known + first, 1, size_t(count));
}

void mark_area(const RadioImage& read, const ImageArea& area, uint8_t* known) {
  if (image_checksum(read.bytes + area.first, area.count) == read.bytes[area.checksum]) {
    mark(known, area.first, area.count);
    known[area.checksum] = 1;
  }
}

void plan_runs(LinkPlan& plan) {
  plan.run_count = 0;
  long chars = 0;
  for (int i = 0; i < LINK_MEMORY_SIZE;) {
    if (!plan.prove[i]) {
      i++;
      continue;
    }
    int end = i + 1;  // one past the run
    for (;;) {
      while (end < LINK_MEMORY_SIZE && plan.prove[end] && end - i < LINK_READ_BLOCK_MAX) end++;
      if (end - i >= LINK_READ_BLOCK_MAX) break;
      int next = end;
      while (next < LINK_MEMORY_SIZE && !plan.prove[next] && next - end < RUN_GAP_MERGED) next++;
      if (next >= LINK_MEMORY_SIZE || !plan.prove[next] || next - i >= LINK_READ_BLOCK_MAX) break;
      end = next;
    }
    plan.runs[plan.run_count++] = LinkRun{uint16_t(i), uint16_t(end - i)};
    chars += LINK_FRAME_HEADER + 2L * (end - i);
    i = end;
  }
  plan.whole_read = plan.proved > 0 && chars >= WHOLE_READ_CHARS;
  plan.proof_chars = plan.proved == 0 ? 0 : plan.whole_read ? WHOLE_READ_CHARS : chars;
}

// Reads the plan's runs (or the whole memory) into `into`. Returns 1, or
// LINK_READ_FAILED after the read's notice.
int read_proof(const LinkPlan& plan, uint8_t* into, CommPort& port) {
  if (plan.whole_read)
    return link_read_hex_all(into, LINK_MEMORY_SIZE, port, LINK_TIMEOUT_CS) == LINK_MEMORY_SIZE
               ? 1
               : LINK_READ_FAILED;
  for (int r = 0; r < plan.run_count; r++) {
    const LinkRun& run = plan.runs[r];
    if (link_read_hex_block(run.address, into, run.count, port, LINK_TIMEOUT_CS) != run.count)
      return LINK_READ_FAILED;
  }
  return 1;
}

bool proved_equal(const LinkPlan& plan, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < LINK_MEMORY_SIZE; i++)
    if (plan.prove[i] && a[i] != b[i]) return false;
  return true;
}

}  // namespace

void link_known_bytes(const RadioImage& read, int reads, uint8_t* known) {
  if (reads > 1) {
    mark(known, 0, LINK_MEMORY_SIZE);
    return;
  }
  std::memset(known, 0, LINK_MEMORY_SIZE);
  mark_area(read, IMAGE_AREA_HEADER, known);
  mark_area(read, IMAGE_AREA_OPTIONS, known);
  mark_area(read, IMAGE_AREA_NAMES, known);
  for (int i = 0; i < IMAGE_MODES; i++) {
    const int count = image_mode_channels(read, i);
    if (count == 0) break;
    for (int j = 0; j < count; j++) {
      const int at = image_record_offset(read, i, j);
      if (at < 0) break;
      if (image_checksum(read.bytes + at, CHREC_CHECKSUM) == read.bytes[at + CHREC_CHECKSUM])
        mark(known, at, IMAGE_RECORD_SIZE);
    }
  }
}

void link_plan_write(const RadioImage& before, const uint8_t* known, const RadioImage& after,
                     int full, LinkPlan& plan) {
  plan.frames = 0;
  plan.proved = 0;
  for (int f = 0; f < LINK_FRAMES; f++) {
    const int at = f * LINK_WRITE_BLOCK;
    plan.send[f] = full || std::memcmp(before.bytes + at, after.bytes + at, LINK_WRITE_BLOCK) != 0;
    plan.frames += plan.send[f];
    for (int i = at; i < at + LINK_WRITE_BLOCK; i++) {
      plan.prove[i] = full || plan.send[f] || !known[i];
      plan.proved += plan.prove[i];
    }
  }
  plan.write_chars = long(plan.frames) * (LINK_FRAME_HEADER + 2 * LINK_WRITE_BLOCK);
  plan_runs(plan);
  if (full) plan.whole_read = 1, plan.proof_chars = WHOLE_READ_CHARS;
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
      link_notice(port.hooks, 1, "Write failed. Check Connection.", nullptr);
      return result;
    }
    ++result.frames_sent;
    sent_bytes += LINK_WRITE_BLOCK;
    link_progress_report(port.hooks, sent_bytes, plan.frames * LINK_WRITE_BLOCK);
  }
  result.status = 1;
  return result;
}

TransferResult link_verify_plan(const uint8_t* image, const LinkPlan& plan, uint8_t* readback,
                                CommPort& port) {
  TransferResult result = {};
  result.status = 1;
  if (plan.proved == 0) return result;
  auto copies = std::make_unique<uint8_t[]>(size_t(READS_MAX) * LINK_MEMORY_SIZE);
  for (int k = 0; k < READS_MAX; k++) {
    if (k > 0 && link_stopped(port.hooks)) {
      result.stopped = 1;
      result.status = LINK_READ_FAILED;
      return result;
    }
    uint8_t* copy = copies.get() + size_t(k) * LINK_MEMORY_SIZE;
    std::memcpy(copy, readback, LINK_MEMORY_SIZE);
    comm_flush_input(port);
    result.check.reads = k + 1;
    if (read_proof(plan, copy, port) != 1) {
      result.status = LINK_READ_FAILED;
      return result;
    }
    std::memcpy(readback, copy, LINK_MEMORY_SIZE);
    if (proved_equal(plan, copy, image)) return result;
    for (int j = 0; j < k; j++)
      if (proved_equal(plan, copy, copies.get() + size_t(j) * LINK_MEMORY_SIZE)) {
        result.status = 0;
        return result;
      }
  }
  result.check.corrupt = 1;
  link_notice(port.hooks, 1, "Read failed. Check Connection.", nullptr);
  result.status = LINK_READ_FAILED;
  return result;
}
