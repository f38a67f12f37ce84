// Whole-memory operations: speed, handshake, type check, read, prepare,
// write and verify.
#include "link/transfer.h"

#include <cstdio>
#include <cstring>

#include <memory>

#include "link/comm.h"
#include "link/link.h"
#include "link/progress.h"

namespace {

constexpr int LINK_SETTLE_CS = 20;     // quiet that ends what is left of a broken answer
constexpr int LINK_SETTLE_LIMIT = 64;  // characters of it discarded at most
constexpr int LINK_READS_MAX = 3;      // reads of one thing until two agree

// What is left of a broken answer: discarded until the line is quiet.
void settle(CommPort& port) {
  for (int i = 0; i < LINK_SETTLE_LIMIT && comm_get_byte(port, LINK_SETTLE_CS) >= 0; ++i) {
  }
}

// Reads of one whole memory, kept until two agree.
struct ReadCopies {
  uint8_t copy[LINK_READS_MAX][LINK_MEMORY_SIZE];
};

}  // namespace

int link_set_speed(CommPort& port) {
  comm_set_line(port, COMM_BAUD_PROGRAMMING, 1);
  return 1;
}

int link_handshake(CommPort& port) {
  comm_flush_input(port);
  for (int cycle = 0; cycle < LINK_HANDSHAKE_CYCLES; ++cycle) {
    for (int attempt = 0; attempt < LINK_HANDSHAKE_TRIES; ++attempt) {
      comm_put_byte(LINK_WAKE_CHAR, port);
      if (comm_get_byte(port, LINK_HANDSHAKE_WAIT_CS) == LINK_PROMPT_CHAR) return 1;
    }
    comm_wake_fast(port);
    comm_flush_input(port);
  }
  return 0;
}

void link_set_progress(CommPort& port, LinkProgressHook hook, void* context) {
  port.hooks.progress = hook;
  port.hooks.progress_context = context;
}

int link_check_type(CommPort& port, LinkIdentity* identity) {
  uint8_t first[2] = {}, second[2] = {};
  if (link_read_id(first, port, LINK_TIMEOUT_CS) != 2 ||
      link_read_id(second, port, LINK_TIMEOUT_CS) != 2) {
    // An answer broken by a bad character goes on arriving: what is left
    // of it must not become the start of the next reply.
    settle(port);
    return 1;
  }
  if (first[0] != second[0] || first[1] != second[1]) return 1;
  snprintf(identity->revision_text, sizeof identity->revision_text, "%u%u", first[0], first[1]);
  return 1;
}

int link_read_image(uint8_t* buffer, int length, CommPort& port) {
  return link_read_hex_all(buffer, length, port, LINK_TIMEOUT_CS);
}

namespace {

constexpr int AGREED_READ_FAILED = -1;  // the last read broke off ("Read failed. Check Connection.")
constexpr int AGREED_NONE = -2;  // no two reads agreed ("Read failed. Check Connection." shown)

// Reads the whole memory into `copies`, up to LINK_READS_MAX times (the
// input flushed before each read, or before each but the first), until
// `take` accepts a whole copy or a copy equals an earlier one. A read that
// breaks off (a character that is not a hex digit, a lost or late one) is
// one of the reads and leaves no copy; one the radio does not answer at all
// ends the reads. Returns the index of the copy, with *accepted saying
// which it was and *kept counting the whole copies; `result` counts the
// reads, marks a line that never agreed, a radio that stopped answering
// (check.silent), or the stop flag before a read.
int read_until_agreed(CommPort& port, bool flush_first, ReadCopies& copies,
                      bool (*take)(int k, const uint8_t* copy, const void* context),
                      const void* context, bool* accepted, int* kept, TransferResult* result) {
  *kept = 0;
  bool broke = false;
  long heard = 0;  // characters of every read so far
  for (int k = 0; k < LINK_READS_MAX; ++k) {
    if (k > 0 && link_stopped(port.hooks)) {
      result->stopped = 1;
      return AGREED_READ_FAILED;
    }
    if (k > 0 || flush_first) comm_flush_input(port);
    const int n = *kept;
    LinkReply reply;
    const int got =
        link_read_hex_all_reply(copies.copy[n], LINK_MEMORY_SIZE, port, LINK_TIMEOUT_CS, &reply);
    result->check.reads = k + 1;
    heard += reply.chars;
    broke = got != LINK_MEMORY_SIZE;
    if (broke) {
      // A radio that has stopped answering gets no more reads.
      result->check.silent = heard == 0 ? 1 : 0;
      if (reply.chars == 0) break;
      link_drain_reply(port);
      continue;
    }
    *kept = n + 1;
    *accepted = take(n, copies.copy[n], context);
    if (*accepted) return n;
    for (int j = 0; j < n; ++j)
      if (memcmp(copies.copy[j], copies.copy[n], LINK_MEMORY_SIZE) == 0) return n;
  }
  link_notice(port.hooks, LINK_NOTICE_READ_FAILED);
  if (broke) return AGREED_READ_FAILED;
  result->check.corrupt = 1;
  return AGREED_NONE;
}

// A first whole read whose areas all add up is the radio's memory.
bool areas_add_up(int k, const uint8_t* copy, const void*) {
  return k == 0 && image_check(*reinterpret_cast<const RadioImage*>(copy)).fails == 0;
}

struct Expected {
  const uint8_t* image;
  int length;
};

// A read equal to what was written proves the write.
bool equals_written(int, const uint8_t* copy, const void* context) {
  const Expected& expected = *static_cast<const Expected*>(context);
  return memcmp(expected.image, copy, static_cast<size_t>(expected.length)) == 0;
}

}  // namespace

// What is left of a reply that broke off goes on arriving (at most a whole
// memory and some).
void link_drain_reply(CommPort& port) {
  for (long i = 0; i < 2L * LINK_MEMORY_SIZE + LINK_SETTLE_LIMIT &&
                   comm_get_byte(port, LINK_SETTLE_CS) >= 0;
       ++i) {
  }
}


TransferResult link_read_image_checked(uint8_t* buffer, int length, CommPort& port) {
  TransferResult result = {};
  if (length != LINK_MEMORY_SIZE) {
    result.status = link_read_image(buffer, length, port);
    return result;
  }
  auto copies = std::make_unique<ReadCopies>();
  bool accepted = false;
  int kept = 0;
  const int k =
      read_until_agreed(port, false, *copies, areas_add_up, nullptr, &accepted, &kept, &result);
  if (k < 0) {
    result.status = LINK_READ_FAILED;
    return result;
  }
  memcpy(buffer, copies->copy[k], LINK_MEMORY_SIZE);
  result.check.areas = image_check(*reinterpret_cast<const RadioImage*>(copies->copy[k]));
  result.status = length;
  return result;
}

TransferResult link_prepare_image(uint8_t* buffer, CommPort& port) {
  TransferResult result = {};
  // Byte 0 and the tracking data of each read, side by side.
  uint8_t reads[LINK_READS_MAX][1 + LINK_PREPARE_COUNT];
  auto scratch = std::make_unique<uint8_t[]>(LINK_MEMORY_SIZE);
  for (int k = 0; k < LINK_READS_MAX; ++k) {
    int got = link_read_hex_block(0, scratch.get(), 1, port, LINK_TIMEOUT_CS);
    if (got == 1)
      got = link_read_hex_block(LINK_PREPARE_ADDRESS, scratch.get(), LINK_PREPARE_COUNT, port,
                                LINK_TIMEOUT_TRACKING_CS);
    result.check.reads = k + 1;
    if (got != LINK_PREPARE_COUNT) {
      result.status = got;
      return result;
    }
    reads[k][0] = scratch[0];
    memcpy(reads[k] + 1, scratch.get() + LINK_PREPARE_ADDRESS, LINK_PREPARE_COUNT);
    for (int j = 0; j < k; ++j) {
      if (memcmp(reads[j], reads[k], sizeof reads[k]) != 0) continue;
      buffer[0] = reads[k][0];
      memcpy(buffer + LINK_PREPARE_ADDRESS, reads[k] + 1, LINK_PREPARE_COUNT);
      result.status = LINK_PREPARE_COUNT;
      return result;
    }
  }
  result.check.corrupt = 1;
  link_notice(port.hooks, LINK_NOTICE_READ_FAILED);
  result.status = LINK_READ_FAILED;
  return result;
}

TransferResult link_write_image(const uint8_t* image, CommPort& port) {
  TransferResult result = {};
  char frame[LINK_FRAME_SIZE];
  for (int address = 0; address < LINK_MEMORY_SIZE; address += LINK_WRITE_BLOCK) {
    if (link_stopped(port.hooks)) {
      result.stopped = 1;
      return result;
    }
    int frame_length =
        link_format_write(image + address, frame, sizeof frame, LINK_WRITE_BLOCK, address);
    if (comm_put_string(frame, port) != frame_length) {
      link_notice(port.hooks, LINK_NOTICE_WRITE_FAILED);
      return result;
    }
    ++result.frames_sent;
    comm_wait_queued(port, frame_length);
    link_progress_report(port.hooks, address + LINK_WRITE_BLOCK, LINK_MEMORY_SIZE);
  }
  result.status = 1;
  return result;
}

TransferResult link_verify_image(const uint8_t* image, uint8_t* readback, int length,
                                 CommPort& port) {
  TransferResult result = {};
  if (length < 0 || length > LINK_MEMORY_SIZE) return result;
  auto copies = std::make_unique<ReadCopies>();
  const Expected expected = {image, length};
  bool accepted = false;
  int kept = 0;
  const int k =
      read_until_agreed(port, true, *copies, equals_written, &expected, &accepted, &kept, &result);
  // The read-back holds the last read the radio answered whole.
  const int last = k >= 0 ? k : kept - 1;
  if (last >= 0) memcpy(readback, copies->copy[last], LINK_MEMORY_SIZE);
  result.status = k < 0 ? LINK_READ_FAILED : accepted ? 1 : 0;
  return result;
}

namespace {

// Speed, handshake and type check under their notices. Returns 1, or -3
// after the handshake's failure notice.
int begin(CommPort& port, LinkNoticeCode what, TransferResult* result) {
  link_set_speed(port);
  link_notice(port.hooks, LINK_NOTICE_HANDSHAKE);
  if (!link_handshake(port)) {
    link_notice(port.hooks, LINK_NOTICE_NO_ANSWER);
    return LINK_READ_FAILED;
  }
  result->answered = 1;
  link_check_type(port, &result->identity);
  link_notice(port.hooks, what);
  return 1;
}

// A whole operation after begin, its status and checks in the result.
TransferResult after_begin(const TransferResult& begun, const TransferResult& done) {
  TransferResult result = done;
  result.answered = begun.answered;
  result.identity = begun.identity;
  return result;
}

}  // namespace

TransferResult transfer_read(uint8_t* buffer, int length, CommPort& port) {
  TransferResult begun = {};
  begun.status = begin(port, LINK_NOTICE_READING, &begun);
  if (begun.status != 1) return begun;
  return after_begin(begun, link_read_image_checked(buffer, length, port));
}

TransferResult transfer_prepare(uint8_t* buffer, CommPort& port) {
  TransferResult begun = {};
  begun.status = begin(port, LINK_NOTICE_PREPARING, &begun);
  if (begun.status != 1) return begun;
  return after_begin(begun, link_prepare_image(buffer, port));
}
