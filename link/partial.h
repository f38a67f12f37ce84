#pragma once
// Writes of only the frames that changed, and the proof of them.
//
// Under one handshake the radio's memory has just been read (the backup),
// and the new image was built over that memory: where the build sets a
// byte it holds the plan's value, where the build leaves it it holds what
// was read (`carried`, per byte the bits the build took over). Only the
// 32-byte frames where the new image differs from the read are sent, and a
// success claims what the plan sets, no more:
//
//  - a byte the plan sets is proved by the read-back after the write, or,
//    in a frame not written, by the read under the handshake where that
//    read is accepted (its checked area adds up, or two reads agreed);
//    else it is read back too;
//  - a byte carried over from the read into a frame that is written must
//    itself be accepted before the frame goes out: in a checked area that
//    adds up, or confirmed by a second read of just those bytes that agrees
//    with the first (a third when the second does not). Else a garbled
//    read would be written into the radio and then found "verified" by the
//    read-back. A carried byte inside a
//    checked area of the new image is confirmed likewise wherever it is,
//    since the area's checksum, which the plan sets, is counted over it;
//  - a byte carried over in a frame not written is left as the radio holds
//    it: not written, not claimed, not read back.
//
// Each read takes the cheaper way: "G4" runs of its bytes, or one "G7".

#include <cstdint>

#include "data/image.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"

constexpr int LINK_FRAMES = LINK_MEMORY_SIZE / LINK_WRITE_BLOCK;  // 192
constexpr int LINK_READ_BLOCK_MAX = 255;  // bytes one "G4" reads at most

// One "G4".
struct LinkRun {
  uint16_t address;
  uint16_t count;  // 1..255
};

// Bytes to read, and how.
struct LinkReads {
  uint8_t mark[LINK_MEMORY_SIZE];  // 1: the byte is read
  int count;                       // bytes marked
  int whole_read;                  // 1: one "G7" reads them (cheaper than the runs)
  LinkRun runs[LINK_MEMORY_SIZE / 2];  // the "G4" runs when not whole_read
  int run_count;
  long chars;  // characters of one read on the line, both ways; 0 when nothing is read
};

struct LinkPlan {
  uint8_t send[LINK_FRAMES];  // 1: the frame is written
  int frames;                 // frames written
  LinkReads confirm;          // carried-over bytes read again before the write
  LinkReads proof;            // bytes read back after the write
  int left;                   // bytes left as the radio holds them (carried, not written)
  long write_chars;           // characters of the frames on the line
};

// Marks in `known` (6144 bytes) what a read taken by link_read_image_checked
// proves: every byte when two reads agreed (`reads` > 1, the read is the
// radio's whether or not its areas add up), else the bytes of the checked
// areas that add up (header, options block, name block, each listed channel
// record with its checksum byte).
void link_known_bytes(const RadioImage& read, int reads, uint8_t* known);

// The plan of writing `after` into a radio read as `before` with `known`
// proved. `carried` (6144 bytes, null: none) holds per byte the bits the
// build of `after` took over from `before`; every other bit is the plan's.
// `full` writes all 192 frames and proves them with one "G7" (the whole
// write); what it carries over is confirmed all the same.
void link_plan_write(const RadioImage& before, const uint8_t* known, const RadioImage& after,
                     const uint8_t* carried, int full, LinkPlan& plan);

// Reads the plan's confirm bytes again, up to twice. Status 1 when a read
// agrees with `before` there (the radio holds them as read), and the bytes
// are marked in `known`; 0 when the two reads agree with each other and not
// with `before`: the whole read and the short ones disagree, as on a line
// that garbles a place of each reply alike, and nothing may be written;
// -3 when a read failed (its notice given) or no two of three agreed.
TransferResult link_confirm_plan(const LinkPlan& plan, const RadioImage& before, uint8_t* known,
                                 CommPort& port);

// Sends the plan's frames of `image` in ascending order. As
// link_write_image: status 1, or 0 (the notice given, or stopped);
// frames_sent counts the frames that went out whole.
TransferResult link_write_frames(const uint8_t* image, const LinkPlan& plan, CommPort& port);

// Reads back the plan's proof bytes into `readback` (the rest of it is left
// as it is) and compares them with `image`: a read that differs is read
// again, so that a read equal to the image proves the write and two reads
// that agree with each other and not with the image prove a difference.
// Status 1 when equal, 0 when the radio holds something else, -3 when a
// read failed (its notice given) or no two of three agreed.
TransferResult link_verify_plan(const uint8_t* image, const LinkPlan& plan, uint8_t* readback,
                                CommPort& port);
