// Link protocol: "G" command frames and hex replies.
#include "link/link.h"

#include <cstdio>

#include "link/progress.h"

namespace {

constexpr int LINK_BAD_DIGIT = -1;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The value of an upper-case hex digit, or LINK_BAD_DIGIT for anything else
// (a damaged reply fails the read instead of becoming wrong bytes).
int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return LINK_BAD_DIGIT;
}

// Takes one hex digit into *digit; counts the character in `reply` and
// says there what ended the reply when it is late or not hex. 1 or 0.
int take_counted(CommPort& port, int timeout_cs, LinkReply* reply, int* digit) {
  const int c = comm_get_byte(port, timeout_cs);
  if (c < 0) return 0;
  ++reply->chars;
  *digit = digit_value(c);
  if (*digit >= 0) return 1;
  reply->bad = 1;
  return 0;
}

// Decodes 2 * count characters into bytes[0 .. count-1], reporting progress
// when `report` is set. Returns 1, or 0 at the first late or bad character
// (bytes before it stay stored); `reply` counts the characters taken.
int read_hex(uint8_t* bytes, int count, CommPort& port, int timeout_cs, bool report,
             LinkReply* reply) {
  for (int i = 0; i < count; ++i) {
    int high = 0, low = 0;
    if (!take_counted(port, timeout_cs, reply, &high)) return 0;
    if (!take_counted(port, timeout_cs, reply, &low)) return 0;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
    if (report) link_progress_report(port.hooks, i + 1, count);
  }
  return 1;
}

int read_hex(uint8_t* bytes, int count, CommPort& port, int timeout_cs, bool report) {
  LinkReply ignored = {};
  return read_hex(bytes, count, port, timeout_cs, report, &ignored);
}

// A reply of `chars` characters read by `read`, the driver told to expect it.
template <typename Read>
int read_reply(CommPort& port, long chars, Read read) {
  comm_expect(port, chars);
  int result = read();
  comm_expect(port, 0);
  return result;
}

void put_hex2(char* out, int value) {
  out[0] = HEX_DIGITS[(value >> 4) & 0x0F];
  out[1] = HEX_DIGITS[value & 0x0F];
}

int read_failed(const CommPort& port) {
  link_notice(port.hooks, LINK_NOTICE_READ_FAILED);
  return LINK_READ_FAILED;
}

}  // namespace

int link_format_write(const uint8_t* data, char* frame, size_t frame_size, int count, int address) {
  if (frame_size > 0) frame[0] = '\0';
  if (count < 0) return 0;
  size_t length = LINK_FRAME_HEADER + 2 * static_cast<size_t>(count);
  if (length + 1 > frame_size) return 0;
  frame[0] = 'G';
  frame[1] = '1';
  put_hex2(frame + 2, count > 255 ? 0 : count);
  put_hex2(frame + 4, (address >> 8) & 0xFF);
  put_hex2(frame + 6, address & 0xFF);
  for (int i = 0; i < count; ++i) put_hex2(frame + LINK_FRAME_HEADER + 2 * i, data[i]);
  frame[length] = '\0';
  return static_cast<int>(length);
}

const char* link_hex4(unsigned value) {
  static char text[5];
  put_hex2(text, static_cast<int>((value >> 8) & 0xFF));
  put_hex2(text + 2, static_cast<int>(value & 0xFF));
  text[4] = '\0';
  return text;
}

int link_read_id(uint8_t* buffer, CommPort& port, int timeout_cs) {
  comm_put_string(LINK_CMD_READ_ID, port);
  int ok = read_reply(port, 4, [&] { return read_hex(buffer, 2, port, timeout_cs, false); });
  return ok ? 2 : LINK_READ_FAILED;
}

int link_read_hex_block_reply(int address, uint8_t* buffer, int count, CommPort& port,
                              int timeout_cs, LinkReply* reply) {
  *reply = {};
  if (count < 1 || count > 255 || address < 0 || address + count > LINK_MEMORY_SIZE) return 0;
  char frame[LINK_FRAME_HEADER + 1];
  frame[0] = 'G';
  frame[1] = '4';
  put_hex2(frame + 2, count);
  put_hex2(frame + 4, (address >> 8) & 0xFF);
  put_hex2(frame + 6, address & 0xFF);
  frame[LINK_FRAME_HEADER] = '\0';
  comm_put_string(frame, port);
  int ok = read_reply(port, 2L * count, [&] {
    return read_hex(buffer + address, count, port, timeout_cs, false, reply);
  });
  return ok ? count : LINK_READ_FAILED;
}

int link_read_hex_block(int address, uint8_t* buffer, int count, CommPort& port, int timeout_cs) {
  LinkReply reply;
  const int got = link_read_hex_block_reply(address, buffer, count, port, timeout_cs, &reply);
  return got == LINK_READ_FAILED ? read_failed(port) : got;
}

int link_read_hex_all_reply(uint8_t* buffer, int count, CommPort& port, int timeout_cs,
                            LinkReply* reply) {
  *reply = {};
  if (count < 1 || count > LINK_MEMORY_SIZE) return 0;
  comm_put_string(LINK_CMD_READ_ALL, port);
  int ok = read_reply(port, 2L * count + 1, [&] {
    if (!read_hex(buffer, count, port, timeout_cs, true, reply)) return 0;
    comm_get_byte(port, timeout_cs);
    return 1;
  });
  return ok ? count : LINK_READ_FAILED;
}

int link_read_hex_all(uint8_t* buffer, int count, CommPort& port, int timeout_cs) {
  LinkReply reply;
  const int got = link_read_hex_all_reply(buffer, count, port, timeout_cs, &reply);
  return got == LINK_READ_FAILED ? read_failed(port) : got;
}

int link_end(CommPort& port) { return comm_put_string(LINK_CMD_END, port) == 2 ? 1 : 0; }
