#pragma once
// Writes of only the frames that changed, and the proof of them. Under one
// handshake the radio's memory has just been read (the backup); the write
// sends only the 32-byte frames where the new image differs from it, and a
// success needs every byte of the memory proved: by a read-back after the
// write, or by that read where the read was taken as the radio's (its
// checked areas add up, or two reads agreed) and the frame was not written.
// A byte outside every checked area that was read once is not proved by it
// and is read back too. The read-back takes the cheaper way: "G4" runs of
// the bytes to prove, or one "G7".

#include <cstdint>

#include "data/image.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"

constexpr int LINK_FRAMES = LINK_MEMORY_SIZE / LINK_WRITE_BLOCK;  // 192
constexpr int LINK_READ_BLOCK_MAX = 255;  // bytes one "G4" reads at most

// One "G4" of the read-back.
struct LinkRun {
  uint16_t address;
  uint16_t count;  // 1..255
};

struct LinkPlan {
  uint8_t send[LINK_FRAMES];        // 1: the frame is written
  int frames;                       // frames written
  uint8_t prove[LINK_MEMORY_SIZE];  // 1: the byte is read back
  int proved;                       // bytes read back
  int whole_read;                   // 1: one "G7" proves them (cheaper than the runs)
  LinkRun runs[LINK_MEMORY_SIZE / 2];  // the "G4" runs when not whole_read
  int run_count;
  long write_chars;  // characters of the frames on the line
  long proof_chars;  // characters of the read-back, both ways
};

// Marks in `known` (6144 bytes) what a read taken by link_read_image_checked
// proves: every byte when two reads agreed (`reads` > 1, the read is the
// radio's whether or not its areas add up), else the bytes of the checked
// areas that add up (header, options block, name block, each listed channel
// record with its checksum byte).
void link_known_bytes(const RadioImage& read, int reads, uint8_t* known);

// The plan of writing `after` into a radio read as `before` with `known`
// proved: the frames that differ, and the bytes to prove. `full` writes all
// 192 frames and proves them with one "G7" (the whole write).
void link_plan_write(const RadioImage& before, const uint8_t* known, const RadioImage& after,
                     int full, LinkPlan& plan);

// Sends the plan's frames of `image` in ascending order. As
// link_write_image: status 1, or 0 (the notice given, or stopped);
// frames_sent counts the frames that went out whole.
TransferResult link_write_frames(const uint8_t* image, const LinkPlan& plan, CommPort& port);

// Reads back what the plan proves into `readback` (the rest of it is left
// as it is) and compares it with `image`: a read that differs is read again,
// so that a read equal to the image proves the write and two reads that
// agree with each other and not with the image prove a difference. Status 1
// when equal, 0 when the radio holds something else, -3 when a read failed
// (its notice given) or no two of three agreed.
TransferResult link_verify_plan(const uint8_t* image, const LinkPlan& plan, uint8_t* readback,
                                CommPort& port);
