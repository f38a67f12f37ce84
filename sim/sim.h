#pragma once
// The simulated radio: a TQ radio's side of the link (handshake, "G1",
// "G2", "G4", "G7", "G9") over the master side of a pseudo-terminal. The
// programs open the slave path exactly as they would open a serial device.
// Used by the radsim program and, in-process on a thread, by tests.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <pthread.h>

// The simulated radio keeps every constant of the radio's side of its own:
// the memory size and layout, the characters and frame sizes of the
// commands, the checksum places, the factory levels. It is the peer the
// programs are tested against, so it takes nothing from the link or data
// layers: a value shared with them would agree with itself when it is wrong,
// and the tests could not see it. Where both sides must hold the same value,
// the tests compare the two.
constexpr int SIM_MEMORY_SIZE = 6144;
constexpr int SIM_PATH_SIZE = 4096;
constexpr int SIM_OUTPUT_SIZE = 32768;  // pending reply characters
constexpr int SIM_COMMAND_SIZE = 2 * 256 + 16;
constexpr int SIM_DEFAULT_BAUD = 9600;
constexpr int SIM_TRACKING_ADDRESS = 6111;  // 32 bytes of tracking data
constexpr int SIM_TRACKING_SIZE = 32;
constexpr int SIM_PACKET_CHARS = 62;  // characters of a USB adapter's packet to the computer

struct SimOptions {
  int baud;                 // line pacing both ways, 10 bits a character; 0 = unpaced
  int silent;               // 1: never answers anything
  int answer_after_pulse;   // 1: wake-ups are ignored until a pulse arrived
  long stall_after;         // silent after this many reply characters; -1 never
  long corrupt_at;          // this reply character (from 1) becomes non-hex; 0 never
                            // (reply characters: those of "G2", "G4" and "G7"
                            // replies, counted from the start; prompts are not)
  long alter_at;            // this reply character (from 1) goes out as another hex
                            // digit, as a noisy line delivers it; 0 never
  long alter_each;          // this character (from 1) of every reply goes out as another
                            // hex digit, a different one in each reply; 0 never
  long alter_g4_at;         // this character (from 1) of every "G4" reply goes out as another
                            // hex digit, the same one each time (a line that garbles that
                            // place of the reply alike, read after read); 0 never
  long drop_write;          // this "G1" frame (from 1) is taken but not stored; 0 never
  long drop_at;             // this reply character (from 1) is never sent; 0 never
  long noise_at;            // a stray byte (0xFF) goes out before this reply character; 0 never
  long vanish_after;        // hangs up the line after this many reply characters; -1 never
  long vanish_at_write;     // hangs up the line on this "G1" frame (not stored); 0 never
  long silent_at_write;     // from this "G1" frame (from 1) on, stores and answers nothing,
                            // the line still taking every character (a radio switched off
                            // behind its cable's adapter); 0 never
  long hold_from_prompt;    // from this prompt (from 1) on, the line takes no more
                            // characters from the program (a stalled adapter); 0 never
  long silent_after_reads;  // falls silent once this "G4" or "G7" (from 1) is obeyed; its
                            // reply still goes out; 0 never
  long hold_after_reads;    // once this "G4" or "G7" (from 1) is obeyed, the line takes
                            // no more characters from the program until
                            // sim_server_release (an adapter that stalls with the
                            // port still open); 0 never
  int latency_ms;           // a USB adapter's latency timer, ms: what the radio sends reaches
                            // the program in packets of SIM_PACKET_CHARS at once, and
                            // what is short of a packet when the timer next runs out
                            // (its ticks latency_ms apart); 0 at once
  uint8_t revision[2];      // the "G2" answer
  char log_path[SIM_PATH_SIZE];   // event log appended to; "" none
  char save_path[SIM_PATH_SIZE];  // memory saved here after "G9" and at exit; "" none
};

// Counts of what the radio saw, for tests.
struct SimStats {
  long wakes;        // wake-up characters received
  long pulses;       // pulses received
  long prompts;      // prompt characters sent
  long writes;       // "G1" frames received (a dropped one included)
  long reads;        // "G4" and "G7" obeyed
  long ends;         // "G9" obeyed
  long reply_chars;  // characters of command replies sent (prompts not counted)
};

struct SimRadio {
  SimOptions options;
  uint8_t memory[SIM_MEMORY_SIZE];
  SimStats stats;
  int programming;  // 1 between a prompt and "G9"
  int pulsed;       // a pulse arrived (for answer_after_pulse)
  int dirty;        // memory changed since the last save
  char command[SIM_COMMAND_SIZE];
  int command_length;   // characters of the command being received
  long reply_position;  // characters of the reply being queued
  long replies;         // "G2", "G4" and "G7" replies begun
  int reply_is_g4;      // the reply being queued answers "G4"
  uint8_t output[SIM_OUTPUT_SIZE];
  int output_start;  // first pending reply character
  int output_end;    // one past the last
  int save_due;      // "G9" arrived: the server saves the memory
  int stalled;       // the stall limit was reached: silent from now on
  int vanished;      // the radio is gone: the server hangs up once output is sent
  int hold_due;      // the server holds the line before the next prompt leaves
  FILE* log;         // event log, nullptr when none
};

// Closes the radio's log.
void sim_finish(SimRadio* radio);

// Sets the radio up with `memory` (6144 bytes) and `options`; default
// options: sim_default_options.
void sim_init(SimRadio* radio, const SimOptions* options, const uint8_t* memory);

// Options as radsim starts with: 9600 baud, no faults, revision 1,0.
void sim_default_options(SimOptions* options);

// Feeds `count` received bytes; commands may arrive split anywhere. Reply
// characters are queued in radio->output. Events go to the log.
void sim_receive(SimRadio* radio, const uint8_t* bytes, size_t count);

// A factory-fresh memory for type 0-3 and range 0-10: the type/range byte,
// plausible tracking data, zeros elsewhere. Returns 1, or 0 for a bad
// type or range.
int sim_factory_memory(uint8_t* memory, int type, int range);

// Loads a 6144-byte image file. Returns 1, or 0 (with a message on stderr)
// when it is missing, unreadable or not 6144 bytes.
int sim_load_image(const char* path, uint8_t* memory);

// Saves the memory atomically (temporary file and rename). Returns 1 or 0.
int sim_save_image(const char* path, const uint8_t* memory);

// A radio served on a pseudo-terminal.
struct SimServer {
  SimRadio radio;
  int master_fd;     // our side
  int slave_fd;      // kept open so that closes by programs cause no hang-up
  int held;          // the line is held (hold_from_prompt)
  int stop_pipe[2];  // a byte written to [1] ends sim_server_run
  char slave_path[SIM_PATH_SIZE];
  pthread_t thread;
  int thread_running;
  pthread_mutex_t lock;  // guards radio while the server runs
};

// Creates the pseudo-terminal (raw) and the radio. Returns 1, or 0 with a
// message on stderr.
int sim_server_open(SimServer* server, const SimOptions* options, const uint8_t* memory);

// Serves until sim_server_stop or a byte on stop_pipe[1]; saves on exit
// when options.save_path is set and the memory changed. Returns 1, or 0 on
// a device error.
int sim_server_run(SimServer* server);

// Runs sim_server_run on a thread. Returns 1 or 0.
int sim_server_start(SimServer* server);

// Ends the thread (or a running sim_server_run) and waits for it.
void sim_server_stop(SimServer* server);

// Closes everything sim_server_open made. A radio that vanished has already
// closed both sides of its pseudo-terminal (the device is gone).
void sim_server_close(SimServer* server);

// Lets a held line (hold_from_prompt, hold_after_reads) take characters
// again; what the program sends from then on reaches the radio. Nothing when
// the line is not held.
void sim_server_release(SimServer* server);

// Copies the radio's memory and counts under the lock (either may be nullptr).
void sim_server_snapshot(SimServer* server, uint8_t* memory, SimStats* stats);

// Waits up to `timeout_ms` until the radio has had no unread input and no
// pending output for 20 ms (everything sent to it is obeyed). Returns 1 when
// idle, 0 on time-out.
int sim_server_wait_idle(SimServer* server, int timeout_ms);

// CPU time the serving thread has used so far, seconds (0 when it is not
// running).
double sim_server_cpu_seconds(SimServer* server);
