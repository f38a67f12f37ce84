#pragma once
// Whole operations on the radio's memory: speed, wake-up handshake, type
// check, and reading, preparing, writing and verifying a 6144-byte image.
// The port is opened by comm_open before and the caller ends with "G9"
// (link_end) and comm_close. What happens is told to the port's hooks, and
// each operation returns its result; nothing is kept between calls.

#include <cstdint>

#include "data/image.h"
#include "link/comm.h"

// Handshake timing: tries per cycle, cycles, wait per try (hundredths).
constexpr int LINK_HANDSHAKE_TRIES = 3;
constexpr int LINK_HANDSHAKE_CYCLES = 4;
constexpr int LINK_HANDSHAKE_WAIT_CS = 40;
constexpr int LINK_PREPARE_ADDRESS = 6111;  // tracking data, 0x17DF
constexpr int LINK_PREPARE_COUNT = 32;

// What a type check found.
struct LinkIdentity {
  char revision_text[7];  // first "G2" byte then second, in decimal; "" when unread
};

// Installs the progress hook of `port` (nullptr: none). It is called as
// reads and writes go on, and once with done == expected at the end of each.
void link_set_progress(CommPort& port, LinkProgressHook hook, void* context);

// 9600 baud 8N1. Returns 1.
int link_set_speed(CommPort& port);

// Wakes the radio: flush, up to 4 cycles of 3 tries (wake-up character,
// 40 hundredths for the prompt character), the pulse between cycles.
// Returns 1 when the radio answered, 0 otherwise.
int link_handshake(CommPort& port);

// Reads the revision ("G2", 60 hundredths per character) twice into
// `identity`; a silent radio, an answer with a character that is not a
// hex digit, or two answers that differ leave it as it was. Returns 1.
int link_check_type(CommPort& port, LinkIdentity* identity);

// "G7" for `length` bytes at 60 hundredths per character.
// Returns length or -3 (after the read's message).
int link_read_image(uint8_t* buffer, int length, CommPort& port);

// What the checked reads found. The line has no check of its own: one
// flipped bit turns a hex digit into another. A read is taken as the radio's
// when its areas add up, or when two reads agree byte for byte.
struct TransferCheck {
  int reads;         // whole reads (or tracking reads) made by the checked read
  int corrupt;       // 1: no two of three reads agreed; nothing was taken
  int silent;        // 1: the radio answered none of the reads, not one character
  ImageCheck areas;  // whole reads: the areas that fail in what was taken
};

// What a whole operation did.
struct TransferResult {
  int status;             // its value: the length, 32, 1, 0 or -3 as each says
  int answered;           // transfer_read/transfer_prepare: the handshake answered
  int stopped;            // the port's stop flag ended it (no notice)
  LinkIdentity identity;  // transfer_read/transfer_prepare: the revision read
  TransferCheck check;    // the checked reads and the verify
  int frames_sent;        // link_write_image: frames sent whole (0..192)
};

// Takes and drops what is left of a reply that broke off until the line is
// quiet, so that it cannot become the start of the next reply.
void link_drain_reply(CommPort& port);

// The whole memory ("G7", `length` = 6144), checked: when an area fails
// its checksum, or a reply breaks off (a character that is not a hex digit,
// one lost or late), the memory is read again, up to three reads in all,
// and taken once two whole reads agree (then check.areas says what fails in
// it, as the radio holds it); a first whole read whose areas add up is
// taken at once. A read the radio does not answer at all ends the reads.
// Status length, or -3 after "Read failed. Check Connection." when the last
// read broke off or no two of three agreed (check.corrupt). Another length
// is read once, unchecked.
TransferResult link_read_image_checked(uint8_t* buffer, int length, CommPort& port);

// Reads byte 0 ("G4", 60 hundredths), then 32 bytes at 6111 (20
// hundredths), and again: the two must agree (a third read settles a
// difference). Only these 33 bytes of the 6144-byte `buffer` change.
// Status 32, or -3 after the read's notice (check.corrupt when no two of
// three agreed).
TransferResult link_prepare_image(uint8_t* buffer, CommPort& port);

// Writes all 6144 bytes of `image` in 192 "G1" frames of 32 bytes at
// 0000, 0020, ..., 17E0. Status 1, or 0 after
// "Write failed. Check Connection." (wait) when the device would not take a
// frame, or 0 without a notice when the stop flag was set before a frame
// (stopped); frames_sent says how many went out whole.
TransferResult link_write_image(const uint8_t* image, CommPort& port);

// Flushes input, reads the radio into `readback` (6144 bytes) and compares
// the first `length` bytes with `image`. A read that differs is read again:
// a read equal to the image proves the write, two reads that agree with
// each other and not with the image prove a difference. Status 1 when
// equal; 0 when the radio holds something else; -3 when the read failed
// (after its notice) or no two of three reads agreed.
TransferResult link_verify_image(const uint8_t* image, uint8_t* readback, int length,
                                 CommPort& port);

// Speed, "Beginning radio handshake sequence." (stand-by), handshake
// ("Error - Check Connections. Recycle power on radio.", wait, -3 on
// failure), type check, "Reading radio personality." (stand-by), then
// link_read_image_checked. Status its status or -3; answered is 1 when the
// handshake answered, whatever became of the read after it.
TransferResult transfer_read(uint8_t* buffer, int length, CommPort& port);

// As transfer_read with "Preparing radio personality." and
// link_prepare_image. Status 32 or -3.
TransferResult transfer_prepare(uint8_t* buffer, CommPort& port);
