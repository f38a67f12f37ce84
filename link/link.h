#pragma once
// Link protocol: the "G" command frames and the primitives that send one
// command and decode its hexadecimal reply. Memory travels as upper-case
// hex text, two characters per byte, high nibble first.

#include <cstddef>
#include <cstdint>

#include "link/comm.h"

constexpr int LINK_MEMORY_SIZE = 6144;  // the radio's personality memory
constexpr int LINK_READ_FAILED = -3;    // a character late, missing or not hex

// Handshake characters, shared with the simulated radio.
constexpr char LINK_WAKE_CHAR = 'W';
constexpr char LINK_PROMPT_CHAR = '>';

// Command texts.
constexpr const char* LINK_CMD_WRITE = "G1";
constexpr const char* LINK_CMD_READ_ID = "G2";
constexpr const char* LINK_CMD_READ_BLOCK = "G4";
constexpr const char* LINK_CMD_READ_ALL = "G7";
constexpr const char* LINK_CMD_END = "G9";

constexpr int LINK_FRAME_HEADER = 8;                        // "G1" NN AAAA
constexpr int LINK_WRITE_BLOCK = 32;                        // bytes per frame of a whole write
constexpr int LINK_FRAME_SIZE = 2 * LINK_WRITE_BLOCK + 20;  // frame buffer, characters

// Per-character time-outs, hundredths.
constexpr int LINK_TIMEOUT_CS = 60;
constexpr int LINK_TIMEOUT_TRACKING_CS = 20;

// Builds the "G1" frame writing `count` bytes of `data` at `address` into
// `frame` of `frame_size` characters: "G1", the count as two hex digits
// ("00" when count > 255), the address as four, then the data as two each,
// NUL-terminated (8 + 2 * count characters). Returns the frame length, or 0
// (frame = "" when it has room) when it does not fit or count < 0.
int link_format_write(const uint8_t* data, char* frame, size_t frame_size, int count, int address);

// The low 16 bits of `value` as four upper-case hex digits in a static
// buffer that the next call overwrites.
const char* link_hex4(unsigned value);

// Sends "G2" and decodes 4 hex characters into buffer[0..1].
// Returns 2, or -3 without a message when a character is late or not hex.
int link_read_id(uint8_t* buffer, CommPort& port, int timeout_cs);

// Sends "G4" NN AAAA and decodes 2 * count characters into
// buffer[address .. address + count - 1]; `buffer` is a whole memory of
// LINK_MEMORY_SIZE bytes. Returns count; -3 after the notice "Read failed.
// Check Connection." (wait) when a character is late or not hex (bytes
// already stored stay); 0 when count is not 1-255 or the block does not lie
// inside the memory (nothing sent).
int link_read_hex_block(int address, uint8_t* buffer, int count, CommPort& port, int timeout_cs);

// Sends "G7" and decodes 2 * count characters into buffer[0 .. count - 1],
// then takes and ignores one more character (a time-out there is ignored).
// Returns count, -3 as link_read_hex_block, 0 when count is not 1-6144.
int link_read_hex_all(uint8_t* buffer, int count, CommPort& port, int timeout_cs);

// How a reply ended.
struct LinkReply {
  long chars;  // characters taken (0: the radio did not answer at all)
  int bad;     // 1: a character that is not a hex digit ended it; 0: it came whole or was late
};

// As link_read_hex_all without the notice: a read that fails returns -3
// and `reply` tells how far it came and why it ended, for the caller to
// read again or to report.
int link_read_hex_all_reply(uint8_t* buffer, int count, CommPort& port, int timeout_cs,
                            LinkReply* reply);
// As link_read_hex_block without the notice, `reply` as above.
int link_read_hex_block_reply(int address, uint8_t* buffer, int count, CommPort& port,
                              int timeout_cs, LinkReply* reply);

// Sends "G9", which ends programming mode. Returns 1, or 0 when the
// device did not take it.
int link_end(CommPort& port);
