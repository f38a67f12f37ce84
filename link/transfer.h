#pragma once
// Whole operations on the radio's memory: speed, wake-up handshake, type
// check, and reading, preparing, writing and verifying a 6144-byte image.
// The port is opened by comm_open before and the caller ends with "G9"
// (link_end) and comm_close.

#include <cstdint>

#include "data/image.h"

// Handshake timing: tries per cycle, cycles, wait per try (hundredths).
constexpr int LINK_HANDSHAKE_TRIES = 3;
constexpr int LINK_HANDSHAKE_CYCLES = 4;
constexpr int LINK_HANDSHAKE_WAIT_CS = 40;
constexpr int LINK_PREPARE_ADDRESS = 6111;    // tracking data, 0x17DF
constexpr int LINK_PREPARE_COUNT = 32;

// What the last type check found.
struct LinkIdentity {
    char revision_text[7];   // first "G2" byte then second, in decimal
};
extern LinkIdentity link_identity;

// Progress of a long transfer: `done` of `expected` bytes.
typedef void (*LinkProgressHook)(int done, int expected, void* context);

// Installs the progress hook (nullptr: none). It is called as reads and
// writes go on, and once with done == expected at the end of each.
void link_set_progress(LinkProgressHook hook, void* context);

// 9600 baud 8N1. Returns 1.
int link_set_speed(int port_index, int family);

// Wakes the radio: flush, up to 4 cycles of 3 tries (wake-up character,
// 40 hundredths for the prompt character), the pulse between cycles.
// Returns 1 when the radio answered, 0 otherwise.
int link_handshake(int port_index, int family);

// Reads the revision ("G2", 60 hundredths per character) twice into
// link_identity; a silent radio, an answer with a character that is not a
// hex digit, or two answers that differ leave it as it was. Returns 1.
int link_check_type(int port_index, int family);

// "G7" for `length` bytes at 60 hundredths per character.
// Returns length or -3 (after the read's message).
int link_read_image(uint8_t* buffer, int length, int port_index, int family);

// What the checked reads found. The line has no check of its own: one
// flipped bit turns a hex digit into another. A read is taken as the radio's
// when its areas add up, or when two reads agree byte for byte.
struct TransferCheck {
    int reads;       // whole reads (or tracking reads) made by the last checked read
    int corrupt;     // 1: no two of three reads agreed; nothing was taken
    ImageCheck areas;  // whole reads: the areas that fail in what was taken
};
extern TransferCheck transfer_check;

// The whole memory ("G7", `length` = 6144), checked: when an area fails
// its checksum the memory is read again, up to three times, and taken once
// two reads agree (then transfer_check.areas says what fails in it, as the
// radio holds it). Returns length, or -3 after "Read failed. Check
// Connection." when a read failed or no two of three agreed
// (transfer_check.corrupt). Another length is read once, unchecked.
int link_read_image_checked(uint8_t* buffer, int length, int port_index, int family);

// Reads byte 0 ("G4", 60 hundredths), then 32 bytes at 6111 (20
// hundredths), and again: the two must agree (a third read settles a
// difference). Only these 33 bytes of the 6144-byte `buffer` change.
// Returns 32, or -3 after the read's message (transfer_check.corrupt when
// no two of three agreed).
int link_prepare_image(uint8_t* buffer, int length, int port_index, int family);

// Writes all 6144 bytes of `image` in 192 "G1" frames of 32 bytes at
// 0000, 0020, ..., 17E0 (`length` is not used). Returns 1, or 0 after
// "Write failed. Check Connection." (MSG_WAIT) when the device would not
// take a frame.
int link_write_image(const uint8_t* image, int length, int port_index, int family);

// Frames link_write_image sent whole in its last run (0..192).
extern int link_frames_sent;

// Flushes input, reads the radio into `readback` (6144 bytes) and compares
// the first `length` bytes with `image`. A read that differs is read again:
// a read equal to the image proves the write, two reads that agree with
// each other and not with the image prove a difference. Returns 1 when
// equal; 0 when the radio holds something else; -3 when the read failed
// (after its message) or no two of three reads agreed.
int link_verify_image(const uint8_t* image, uint8_t* readback, int length, int port_index,
                      int family);

// 1 when the last transfer_read or transfer_prepare woke the radio (its
// handshake answered), whatever became of the read after it; 0 otherwise.
extern int transfer_answered;

// Speed, "Beginning radio handshake sequence." (MSG_STANDBY), handshake
// ("Error - Check Connections. Recycle power on radio.", MSG_WAIT, -3 on
// failure), type check, "Reading radio personality." (MSG_STANDBY), then
// link_read_image. Returns its result or -3.
int transfer_read(uint8_t* buffer, int length, int family, int port_index);

// As transfer_read with "Preparing radio personality." and
// link_prepare_image. Returns 32 or -3.
int transfer_prepare(uint8_t* buffer, int length, int family, int port_index);
