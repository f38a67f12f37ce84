// The simulated radio's protocol side: handshake and the "G" commands.
#include "sim/sim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/store.h"

namespace {

// Turns the bytes a program sends into a radio's answers, one character at a time. sim_receive
// hands each byte to receive_byte, which deals with pulses and wake-ups at once and gathers other
// characters until command_size says the frame is complete. obey then reads or writes the memory
// and queues the reply through queue_reply, where the line faults act, into the output buffer. The
// state lives in the SimRadio, so sim_init must run first, and commands count only between a
// prompt and "G9".
constexpr char SIM_WAKE_CHAR = 'W';
constexpr char SIM_PROMPT_CHAR = '>';
constexpr int SIM_FRAME_HEADER = 8;  // "G1" NN AAAA, "G4" NN AAAA
constexpr uint8_t SIM_PULSE_BYTE = 0x00;
constexpr char SIM_CORRUPT_CHAR = 'X';
constexpr uint8_t SIM_NOISE_BYTE = 0xFF;
constexpr char SIM_G7_TRAILER = '\r';
constexpr int SIM_HEADER_CHECKSUM_AT = 67;
constexpr int SIM_NAME_BLOCK_START = 4096;
constexpr int SIM_NAME_CHECKSUM_AT = 6143;
constexpr char HEX[] = "0123456789ABCDEF";

// Factory tracking levels: (offset, value) pairs; the 800 MHz talkaround
// points only on range 10.
struct TrackingPoint {
  int offset;
  uint8_t value;
};
const TrackingPoint factory_points[] = {
    {6112, 0x60}, {6114, 0x62}, {6116, 0x64},  // squelch opening
    {6117, 0xC0}, {6119, 0xC4}, {6121, 0xC8},  // transmit high power
    {6122, 0x10}, {6124, 0x12}, {6126, 0x14},  // transmit modulation
    {6127, 0x50}, {6128, 0x54}, {6129, 0x58},  // transmit low power
};
const TrackingPoint factory_talkaround[] = {
    {6130, 0x48}, {6131, 0x4C}, {6132, 0x50},  // talkaround low power
    {6133, 0xB0}, {6135, 0xB4}, {6137, 0xB8},  // talkaround high power
    {6138, 0x0E}, {6140, 0x10}, {6142, 0x12},  // talkaround modulation
};
constexpr int SIM_TALKAROUND_RANGE = 10;

// Returns the byte that brings the sum of from..to (both inclusive) plus itself to 0 modulo 256.
// If 0x10 is the only nonzero byte, the result is 0xF0. The sum is unsigned, so negating it wraps
// in a defined way.
uint8_t area_checksum(const uint8_t* memory, int from, int to) {
  unsigned sum = 0;
  for (int i = from; i <= to; ++i) sum += memory[i];
  return static_cast<uint8_t>(-sum & 0xFF);
}

void log_event(SimRadio* radio, const char* text) {
  if (radio->log == nullptr) return;
  fprintf(radio->log, "%s\n", text);
  // Flushed per event, so the log is current even while the radio is still running.
  fflush(radio->log);
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte at command[at], command[at + 1] (both checked hex digits).
int command_byte(const SimRadio* radio, int at) {
  // "1F" gives 1 * 16 + 15 = 31. hex_value returns -1 for anything else, so the digits must have
  // been checked; receive_byte does that by restarting on a non-hex character.
  return hex_value(radio->command[at]) * 16 + hex_value(radio->command[at + 1]);
}

void queue_raw(SimRadio* radio, uint8_t c) {
  // The pending characters move to the front only when the end of the buffer is reached, which
  // keeps most calls to a plain store. If nothing has been taken out yet there is no room to gain,
  // and the new character is dropped.
  if (radio->output_end == SIM_OUTPUT_SIZE && radio->output_start > 0) {
    int pending = radio->output_end - radio->output_start;
    memmove(radio->output, radio->output + radio->output_start, static_cast<size_t>(pending));
    radio->output_start = 0;
    radio->output_end = pending;
  }
  if (radio->output_end == SIM_OUTPUT_SIZE) return;
  radio->output[radio->output_end++] = c;
}

// Only sets the flag and logs it, once. Output already queued stays, since the server hangs up
// after sending it.
void vanish(SimRadio* radio) {
  if (radio->vanished) return;
  radio->vanished = 1;
  log_event(radio, "vanish");
}

// A hex digit `shift` places (1..15 modulo 16) further on: what one flipped
// bit on the line turns a digit into, always still a digit.
char other_hex_digit(char c, long shift) {
  const char* at = static_cast<const char*>(memchr(HEX, c, 16));
  // A character outside HEX, such as the "G7" trailer, passes unchanged.
  if (at == nullptr) return c;
  // The step is always 1 to 15 for a shift from 1 up, so the digit never maps to itself: shift 15
  // gives 15, shift 16 gives 1 again. 'F' with shift 1 becomes '0'.
  const long step = 1 + (shift - 1) % 15;
  return HEX[(at - HEX + step) % 16];
}

// Starts the reply of a command: the alter-each fault counts from here.
void begin_reply(SimRadio* radio, bool g4 = false) {
  radio->reply_position = 0;
  radio->reply_is_g4 = g4 ? 1 : 0;
  // Also serves as the shift for alter_each, so a repeated read is garbled differently each time.
  ++radio->replies;
}

// One character of a command reply, subject to the stall, corruption,
// drop, noise and vanish faults.
void queue_reply(SimRadio* radio, char c) {
  if (radio->vanished) return;
  // A limit of 0 must be caught before anything is counted; the test at the end first sees a count
  // of 1.
  if (radio->options.vanish_after == 0) {
    vanish(radio);
    return;
  }
  if (radio->options.stall_after >= 0 && radio->stats.reply_chars >= radio->options.stall_after) {
    radio->stalled = 1;
    return;
  }
  // Counted before the fault tests, so positions start at 1 and an option of 0 never matches.
  ++radio->stats.reply_chars;
  ++radio->reply_position;
  if (radio->stats.reply_chars == radio->options.alter_at) c = other_hex_digit(c, 1);
  if (radio->reply_position == radio->options.alter_each) c = other_hex_digit(c, radio->replies);
  if (radio->reply_is_g4 && radio->reply_position == radio->options.alter_g4_at)
    c = other_hex_digit(c, 1);
  // Comes after the alterations, so the non-hex character wins when several faults name the same
  // position.
  if (radio->stats.reply_chars == radio->options.corrupt_at) c = SIM_CORRUPT_CHAR;
  if (radio->stats.reply_chars == radio->options.noise_at) queue_raw(radio, SIM_NOISE_BYTE);
  // A dropped character has still been counted, so the positions of later faults do not shift.
  if (radio->stats.reply_chars != radio->options.drop_at) queue_raw(radio, static_cast<uint8_t>(c));
  if (radio->stats.reply_chars == radio->options.vanish_after) vanish(radio);
}

void queue_hex_byte(SimRadio* radio, uint8_t value) {
  queue_reply(radio, HEX[value >> 4]);
  queue_reply(radio, HEX[value & 0x0F]);
}

// Addresses outside the memory read as 0, so a read running past the end keeps its full length: 4
// bytes from 17FE (6142) give two stored bytes and then "0000".
uint8_t memory_at(const SimRadio* radio, int address) {
  return address >= 0 && address < SIM_MEMORY_SIZE ? radio->memory[address] : 0;
}

// Characters a command needs in all, known once its first `length`
// characters are in; 0 when it is not a command.
int command_size(const SimRadio* radio) {
  if (radio->command_length < 2) return 2;
  switch (radio->command[1]) {
    case '1':
      // The count digits are at 2 and 3, so ask for 4 characters first and work out the full size
      // after that.
      if (radio->command_length < 4) return 4;
      {
        int count = command_byte(radio, 2);
        // A count of 00 stands for 256 data bytes, two characters each. Count 10 (hex) makes 8 + 2
        // * 16 = 40 characters, count 00 makes 520.
        return SIM_FRAME_HEADER + 2 * (count == 0 ? 256 : count);
      }
    case '4': return SIM_FRAME_HEADER;
    case '2':
    case '7':
    case '9': return 2;
    default: return 0;
  }
}

// What follows an obeyed read: the line stops taking characters once the
// read that hold_after_reads names is obeyed, the radio falls silent after
// the one silent_after_reads names; that read's reply still goes out.
void after_read(SimRadio* radio) {
  const long reads = radio->stats.reads;
  if (radio->options.hold_after_reads > 0 && !radio->hold_due &&
      reads >= radio->options.hold_after_reads) {
    // The flag doubles as a latch, so further reads do not log the hold again while it is set.
    radio->hold_due = 1;
    log_event(radio, "hold");
  }
  if (radio->options.silent_after_reads > 0 && !radio->options.silent &&
      reads >= radio->options.silent_after_reads) {
    radio->options.silent = 1;
    log_event(radio, "silent");
  }
}

void obey(SimRadio* radio) {
  char text[64];
  const char* command = radio->command;
  switch (command[1]) {
    case '1': {
      int count = command_byte(radio, 2);
      int address = command_byte(radio, 4) * 256 + command_byte(radio, 6);
      int bytes = count == 0 ? 256 : count;
      ++radio->stats.writes;
      // A faulted frame is counted and logged like any other; zeroing bytes only skips the store
      // and leaves dirty alone.
      if (radio->stats.writes == radio->options.drop_write) bytes = 0;
      bool vanishing = radio->stats.writes == radio->options.vanish_at_write;
      if (vanishing) bytes = 0;
      const bool silencing = radio->stats.writes == radio->options.silent_at_write;
      if (silencing) {
        bytes = 0;
        radio->options.silent = 1;
      }
      for (int i = 0; i < bytes; ++i) {
        int at = address + i;
        // Bytes addressed beyond the memory are ignored, while the rest of the frame is stored.
        if (at < SIM_MEMORY_SIZE)
          radio->memory[at] = static_cast<uint8_t>(command_byte(radio, SIM_FRAME_HEADER + 2 * i));
      }
      if (bytes > 0) radio->dirty = 1;
      // command has no terminating zero, so the precisions in the format are what bound the reads.
      snprintf(text, sizeof text, "G1 %.2s %.4s len=%d", command + 2, command + 4,
               radio->command_length);
      log_event(radio, text);
      if (vanishing) vanish(radio);
      if (silencing) log_event(radio, "silent");
      break;
    }
    case '2':
      log_event(radio, "G2");
      begin_reply(radio);
      queue_hex_byte(radio, radio->options.revision[0]);
      queue_hex_byte(radio, radio->options.revision[1]);
      break;
    case '4': {
      int count = command_byte(radio, 2);
      int address = command_byte(radio, 4) * 256 + command_byte(radio, 6);
      snprintf(text, sizeof text, "G4 %.2s %.4s", command + 2, command + 4);
      log_event(radio, text);
      ++radio->stats.reads;
      // Runs before the reply is queued, yet does not suppress it: queue_reply does not look at
      // options.silent, only wake and receive_byte do.
      after_read(radio);
      begin_reply(radio, true);
      for (int i = 0; i < count; ++i) queue_hex_byte(radio, memory_at(radio, address + i));
      break;
    }
    case '7':
      log_event(radio, "G7");
      ++radio->stats.reads;
      after_read(radio);
      begin_reply(radio);
      // 6144 bytes make 12288 digits, plus the trailer 12289 characters, well within
      // SIM_OUTPUT_SIZE.
      for (int i = 0; i < SIM_MEMORY_SIZE; ++i) queue_hex_byte(radio, radio->memory[i]);
      queue_reply(radio, SIM_G7_TRAILER);
      break;
    case '9':
      log_event(radio, "G9");
      ++radio->stats.ends;
      radio->programming = 0;
      // Under answer_after_pulse the next session needs a fresh pulse as well as a wake-up.
      radio->pulsed = 0;
      radio->save_due = 1;
      break;
    default: break;
  }
}

// A radio woken again gives up what it had left to send.
void drop_output(SimRadio* radio) { radio->output_start = radio->output_end = 0; }

void wake(SimRadio* radio) {
  ++radio->stats.wakes;
  log_event(radio, "wake");
  drop_output(radio);
  // A silent or stalled radio still counts the wake-up and loses its pending output, but sends no
  // prompt.
  if (radio->options.silent || radio->stalled) return;
  if (radio->options.answer_after_pulse && !radio->pulsed) return;
  // Goes straight to queue_raw, so prompts are neither counted as reply characters nor hit by the
  // reply faults.
  queue_raw(radio, static_cast<uint8_t>(SIM_PROMPT_CHAR));
  ++radio->stats.prompts;
  radio->programming = 1;
  log_event(radio, "prompt");
  if (radio->options.hold_from_prompt > 0 &&
      radio->stats.prompts >= radio->options.hold_from_prompt && !radio->hold_due) {
    radio->hold_due = 1;
    log_event(radio, "hold");
  }
}

void receive_byte(SimRadio* radio, uint8_t c) {
  if (radio->vanished) return;
  // Tested before anything else about the byte, so a pulse cuts off a half-received command and is
  // noted even by a silent radio.
  if (c == SIM_PULSE_BYTE) {
    ++radio->stats.pulses;
    radio->pulsed = 1;
    drop_output(radio);
    radio->command_length = 0;
    log_event(radio, "pulse");
    return;
  }
  // A character that cannot continue the command starts over.
  if (radio->command_length > 0 && hex_value(c) < 0) radio->command_length = 0;
  // Follows the restart above, so a 'W' in the middle of a command abandons it and wakes the
  // radio. A 'G' there likewise becomes the first character of a new command.
  if (radio->command_length == 0 && c == static_cast<uint8_t>(SIM_WAKE_CHAR)) {
    wake(radio);
    return;
  }
  if (!radio->programming || radio->options.silent) return;
  if (radio->command_length == 0 && c != 'G') return;
  // Keeps the store below within the array. The longest frame is 520 characters, against room for
  // 528.
  if (radio->command_length >= SIM_COMMAND_SIZE) {
    radio->command_length = 0;
    return;
  }
  radio->command[radio->command_length++] = static_cast<char>(c);
  // Asked again after each character, because the answer grows as a "G1" frame reveals its count.
  int size = command_size(radio);
  if (size == 0) {
    radio->command_length = 0;
    return;
  }
  if (radio->command_length < size) return;
  obey(radio);
  radio->command_length = 0;
}

}  // namespace

void sim_default_options(SimOptions* options) {
  memset(options, 0, sizeof *options);
  options->baud = SIM_DEFAULT_BAUD;
  // Zero would silence the radio from the first reply character, so "never" is -1 here and for
  // vanish_after; the other faults are off at the 0 from memset.
  options->stall_after = -1;
  options->vanish_after = -1;
  options->corrupt_at = 0;
  options->revision[0] = 1;
  options->revision[1] = 0;
}

void sim_init(SimRadio* radio, const SimOptions* options, const uint8_t* memory) {
  // Overwrites the log pointer too, so a radio already in use needs sim_finish first. Without
  // `memory` the contents stay zero.
  memset(radio, 0, sizeof *radio);
  if (options != nullptr)
    radio->options = *options;
  else
    sim_default_options(&radio->options);
  if (memory != nullptr) memcpy(radio->memory, memory, SIM_MEMORY_SIZE);
  if (radio->options.log_path[0] != '\0') {
    radio->log = fopen(radio->options.log_path, "a");
    // Not fatal: the radio runs on without a log, as log_event returns on a null one.
    if (radio->log == nullptr)
      fprintf(stderr, "radsim: cannot append to log %s: %s\n", radio->options.log_path,
              strerror(errno));
  }
}

void sim_finish(SimRadio* radio) {
  if (radio->log != nullptr) fclose(radio->log);
  radio->log = nullptr;
}

void sim_receive(SimRadio* radio, const uint8_t* bytes, size_t count) {
  // A command split between calls continues where it stopped, since its characters are kept in the
  // radio.
  for (size_t i = 0; i < count; ++i) receive_byte(radio, bytes[i]);
}

int sim_factory_memory(uint8_t* memory, int type, int range) {
  // Checked before the buffer is touched, so a refused call leaves it as it was.
  if (type < 0 || type > 3 || range < 0 || range > 10) return 0;
  memset(memory, 0, SIM_MEMORY_SIZE);
  // The type is stored one higher in the upper four bits, the range in the lower four: type 3,
  // range 10 gives 0x4A.
  memory[0] = static_cast<uint8_t>(((type + 1) << 4) | range);
  for (const TrackingPoint& point : factory_points) memory[point.offset] = point.value;
  if (range == SIM_TALKAROUND_RANGE)
    for (const TrackingPoint& point : factory_talkaround) memory[point.offset] = point.value;
  memory[SIM_HEADER_CHECKSUM_AT] = area_checksum(memory, 0, SIM_HEADER_CHECKSUM_AT - 1);
  // Must come after the tracking points, which lie inside the summed area 4096..6142.
  memory[SIM_NAME_CHECKSUM_AT] =
      area_checksum(memory, SIM_NAME_BLOCK_START, SIM_NAME_CHECKSUM_AT - 1);
  return 1;
}

int sim_load_image(const char* path, uint8_t* memory) {
  // One byte more than an image, so that a longer file shows up as got == 6145 instead of passing
  // as a cut-off one.
  uint8_t bytes[SIM_MEMORY_SIZE + 1];
  size_t got = 0;
  const int read = store_read_start(path, bytes, sizeof bytes, &got);
  if (read == 0) {
    fprintf(stderr, "radsim: cannot open %s: %s\n", path, strerror(errno));
    return 0;
  }
  if (read < 0 || got != SIM_MEMORY_SIZE) {
    fprintf(stderr, "radsim: %s is not a %d-byte radio image (%zu bytes%s)\n", path,
            SIM_MEMORY_SIZE, got == sizeof bytes ? static_cast<size_t>(SIM_MEMORY_SIZE) + 1 : got,
            got == sizeof bytes ? " or more" : "");
    return 0;
  }
  // Copied only once the size is right, so a failed load leaves the caller's memory unchanged.
  memcpy(memory, bytes, SIM_MEMORY_SIZE);
  return 1;
}

int sim_save_image(const char* path, const uint8_t* memory) {
  if (store_file(path, memory, SIM_MEMORY_SIZE)) return 1;
  fprintf(stderr, "radsim: cannot save %s: %s\n", path, strerror(errno));
  return 0;
}
