// The simulated radio served on the master side of a pseudo-terminal, its
// replies paced like a serial line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/tty.h"
#include "sim/sim.h"

namespace {

constexpr int SIM_BITS_PER_CHAR = 10;
constexpr int SIM_MIN_BATCH_MS = 5;  // a going radio looks this often for its line to be read
// Characters cross the line in batches this far apart (a USB adapter hands
// them over in shorter ones; fewer wake-ups cost the simulated radio less),
// while the first of a burst and the last one waiting go at their own time,
// so that no transfer takes longer for it. The program's characters are
// answered only at the end of a command, so they are taken in longer batches.
constexpr int SIM_BATCH_MS = 48;
constexpr int SIM_INPUT_BATCH_MS = 96;
constexpr int SIM_READ_CHUNK = 4096;

int fail(const char* what) {
  fprintf(stderr, "radsim: %s: %s\n", what, strerror(errno));
  return 0;
}

void save_if_due(SimServer* server, bool at_exit) {
  SimRadio* radio = &server->radio;
  if (!radio->save_due && !at_exit) return;
  radio->save_due = 0;
  if (!radio->dirty || radio->options.save_path[0] == '\0') return;
  if (sim_save_image(radio->options.save_path, radio->memory)) radio->dirty = 0;
}

// A radio that vanished hangs up once the program has taken everything sent
// before (the line quiet for a while: written bytes reach the other side a
// moment later): both sides of the pseudo-terminal close and the device is
// gone. `quiet_since` keeps when the line was first seen quiet (-1 not yet).
// Returns true when the line is down.
bool hang_up_if_gone(SimServer* server, int64_t* quiet_since) {
  constexpr int SIM_HANG_UP_QUIET_MS = 50;
  SimRadio* radio = &server->radio;
  if (server->master_fd < 0) return true;
  if (!radio->vanished) return false;
  int unread = 0;
  if (server->slave_fd >= 0) ioctl(server->slave_fd, FIONREAD, &unread);
  int64_t now = clock_milliseconds();
  if (radio->output_end != radio->output_start || unread > 0) {
    *quiet_since = -1;
    return false;
  }
  if (*quiet_since < 0) *quiet_since = now;
  if (now - *quiet_since < SIM_HANG_UP_QUIET_MS) return false;
  close(server->master_fd);
  server->master_fd = -1;
  if (server->slave_fd >= 0) close(server->slave_fd);
  server->slave_fd = -1;
  return true;
}

// The program's characters reach the radio at the line's speed: a burst
// starts when the line was idle and the first character is there, and each
// following character comes one character time after the one before, as
// long as the program keeps the line busy.
struct InputLine {
  bool active = false;  // a burst is on the line
  int64_t origin = 0;   // when its first character started, milliseconds
  long taken = 0;       // characters of the burst taken
};

// Characters of the burst on the line by `now` (whole ones arrived).
long input_arrived(const InputLine& line, int64_t now, int baud) {
  return static_cast<long>((now - line.origin) * baud / (SIM_BITS_PER_CHAR * 1000));
}

// When the character `n` of the burst (from 1) has arrived, milliseconds.
int64_t input_time(const InputLine& line, long n, int baud) {
  return line.origin + (n * SIM_BITS_PER_CHAR * 1000 + baud - 1) / baud;
}

// What the serving loop keeps from one turn to the next.
struct ServeState {
  int64_t pace_origin = 0;      // when the current burst of replies began
  long pace_sent = 0;           // characters of the burst sent
  bool drained = true;          // the queue ran empty since the last send
  InputLine input;              // the program's characters under way
  bool output_blocked = false;  // the last write found no room
  int64_t quiet_since = -1;     // a vanished radio's line quiet since then
  int64_t held_since = -1;      // the adapter holds characters short of a packet since then
  int64_t tick_origin = 0;      // the adapter's timer last started then
};

// What one turn of the loop does: the reply characters to send, the
// program's characters to take and how long it may wait otherwise.
struct Turn {
  long due = 0;             // reply characters that go now
  int timeout = -1;         // ms until more of them are due; -1 none
  long arrived = 0;         // the program's characters on the line, not yet taken
  bool input_wait = false;  // more of the program's characters are on their way
  int input_timeout = -1;   // ms until the next batch of them has arrived
};

// A USB adapter between the radio and the program: of the turn.due
// characters the line has brought (of `pending`), whole packets go at once,
// and what is short of one waits for the adapter's next tick unless a packet
// fills up first. Its timer runs out every `latency_ms` (with nothing to
// send it sends its status) and starts again with each packet:
// state.tick_origin is when it last did. Cuts turn.due to what goes now;
// when nothing does, turn.timeout becomes the time until something may.
void adapter_hold(int latency_ms, long pending, int baud, ServeState& state, Turn& turn) {
  const int64_t now = clock_milliseconds();
  const long arrived = turn.due < pending ? turn.due : pending;
  if (arrived >= SIM_PACKET_CHARS) {
    turn.due = arrived / SIM_PACKET_CHARS * SIM_PACKET_CHARS;
    state.held_since = -1;
    state.tick_origin = now;
    return;
  }
  if (arrived <= 0) return;
  if (state.held_since < 0) state.held_since = now;
  const int64_t tick =
      state.tick_origin + ((state.held_since - state.tick_origin) / latency_ms + 1) * latency_ms;
  if (now >= tick) {
    state.held_since = -1;
    state.tick_origin = tick;
    return;  // the timer ran out: all of it goes
  }
  turn.due = 0;
  int64_t wake = tick;
  // On a paced line the packet may fill before the tick.
  if (baud > 0 && pending >= SIM_PACKET_CHARS) {
    const int64_t full =
        state.pace_origin +
        ((state.pace_sent + SIM_PACKET_CHARS - 1) * SIM_BITS_PER_CHAR * 1000 + baud - 1) / baud;
    if (full < wake) wake = full;
  }
  const int wait = static_cast<int>(wake > now ? wake - now : 1);
  if (turn.timeout < 0 || wait < turn.timeout) turn.timeout = wait;
}

// The reply characters due of the `pending` ones: on a paced line those
// whose time on the line has begun, else all of them.
void pace_output(ServeState& state, long pending, int baud, Turn& turn) {
  turn.due = pending;
  if (pending <= 0 || baud <= 0) return;
  int64_t now = clock_milliseconds();
  // A burst after an idle line starts its own schedule; one that follows
  // before the last character has left goes on with it.
  if (state.drained &&
      now >= state.pace_origin + state.pace_sent * SIM_BITS_PER_CHAR * 1000 / baud) {
    state.pace_origin = now;
    state.pace_sent = 0;
  }
  state.drained = false;
  // A character goes out when its time on the line begins, so that the
  // first of a reply leaves at once.
  long on_line =
      static_cast<long>((now - state.pace_origin) * baud / (SIM_BITS_PER_CHAR * 1000)) + 1;
  turn.due = on_line - state.pace_sent;
  if (turn.due > 0) return;
  turn.due = 0;
  // A batch's worth, or the last character waiting.
  long batch = static_cast<long>(baud) * SIM_BATCH_MS / (SIM_BITS_PER_CHAR * 1000);
  if (batch < 1) batch = 1;
  long last = state.pace_sent + (pending < batch ? pending : batch) - 1;
  int64_t next = state.pace_origin + (last * SIM_BITS_PER_CHAR * 1000 + baud - 1) / baud;
  turn.timeout = static_cast<int>(next - now);
  if (turn.timeout < 1) turn.timeout = 1;
}

// The program's characters: taken as they arrive, in batches, the last one
// waiting taken at its own time.
void pace_input(const SimServer* server, const ServeState& state, int baud, Turn& turn) {
  if (baud <= 0 || !state.input.active) return;
  int64_t now = clock_milliseconds();
  turn.arrived = input_arrived(state.input, now, baud) - state.input.taken;
  if (turn.arrived > 0) return;
  turn.arrived = 0;
  int waiting = 0;
  ioctl(server->master_fd, FIONREAD, &waiting);
  long batch = static_cast<long>(baud) * SIM_INPUT_BATCH_MS / (SIM_BITS_PER_CHAR * 1000);
  if (batch < 1) batch = 1;
  if (waiting < 1) waiting = 1;
  long target = state.input.taken + (waiting < batch ? waiting : batch);
  turn.input_timeout = static_cast<int>(input_time(state.input, target, baud) - now);
  if (turn.input_timeout < 1) turn.input_timeout = 1;
  turn.input_wait = true;
}

// This turn's plan, for `pending` reply characters queued.
Turn plan_turn(const SimServer* server, ServeState& state, long pending, bool vanishing) {
  const SimOptions& options = server->radio.options;
  Turn turn;
  pace_output(state, pending, options.baud, turn);
  // Through a USB adapter: whole packets at once, the rest at its tick.
  if (options.latency_ms > 0 && pending > 0)
    adapter_hold(options.latency_ms, pending, options.baud, state, turn);
  pace_input(server, state, options.baud, turn);
  // Going away: look again soon for the program to have read the rest.
  if (vanishing && turn.due == 0 && (turn.timeout < 0 || turn.timeout > SIM_MIN_BATCH_MS))
    turn.timeout = SIM_MIN_BATCH_MS;
  return turn;
}

// Waits for what the turn needs on the line and for a stop. Characters due
// go straight out; the line is asked for room only when it had none the
// last time. Returns what poll() returns.
int wait_turn(const ServeState& state, const Turn& turn, bool vanishing, pollfd entries[2]) {
  // While a burst is on its way its characters are known to be there.
  if (!turn.input_wait && turn.arrived == 0) entries[0].events |= POLLIN;
  if (turn.due > 0) entries[0].events |= POLLOUT;
  int wait_ms = turn.due > 0 ? -1 : turn.timeout;
  if (turn.input_wait && (wait_ms < 0 || turn.input_timeout < wait_ms))
    wait_ms = turn.input_timeout;
  if (turn.arrived > 0) wait_ms = 0;
  if (turn.due > 0 && !state.output_blocked && turn.arrived == 0 && !vanishing) {
    entries[0].revents = POLLOUT;
    return 1;
  }
  return poll(entries, 2, wait_ms);
}

// How many of the program's characters to take now (at most *most), after
// poll() said `revents`: on a paced line the first character of a burst
// only starts it, and then those that have crossed the line are taken.
// Returns whether any are.
bool input_due(ServeState& state, int baud, short revents, long* most) {
  const bool readable = (revents & POLLIN) != 0;
  if (baud <= 0) return readable;
  if (!state.input.active) {
    // The first character of a burst starts on the line now.
    if (readable) {
      state.input.active = true;
      state.input.origin = clock_milliseconds();
      state.input.taken = 0;
    }
    return false;
  }
  const long arrived = input_arrived(state.input, clock_milliseconds(), baud) - state.input.taken;
  if (arrived < *most) *most = arrived;
  return arrived > 0;
}

// Reads up to `most` of the program's characters and obeys them, under the
// lock, so that sim_server_wait_idle never sees input that has left the
// line but is not yet obeyed.
void take_input(SimServer* server, ServeState& state, int baud, long most) {
  SimRadio* radio = &server->radio;
  uint8_t chunk[SIM_READ_CHUNK];
  pthread_mutex_lock(&server->lock);
  ssize_t got = read(server->master_fd, chunk, static_cast<size_t>(most));
  if (baud > 0 && state.input.active) {
    // Fewer than the line brought: it has gone idle.
    if (got < most) state.input.active = false;
    if (got > 0) state.input.taken += got;
  }
  if (got > 0) {
    sim_receive(radio, chunk, static_cast<size_t>(got));
    save_if_due(server, false);
    // Held before the prompt leaves: nothing the program sends after it
    // gets through.
    if (radio->hold_due && !server->held && server->slave_fd >= 0 &&
        tty_hold_output(server->slave_fd, 1))
      server->held = 1;
  }
  pthread_mutex_unlock(&server->lock);
}

// Writes up to `due` queued reply characters.
void send_output(SimServer* server, ServeState& state, long due) {
  SimRadio* radio = &server->radio;
  pthread_mutex_lock(&server->lock);
  long count = radio->output_end - radio->output_start;
  if (count > due) count = due;
  ssize_t written =
      write(server->master_fd, radio->output + radio->output_start, static_cast<size_t>(count));
  state.output_blocked = written <= 0;
  if (written > 0) {
    radio->output_start += static_cast<int>(written);
    state.pace_sent += written;
    if (radio->output_start == radio->output_end) {
      radio->output_start = radio->output_end = 0;
      state.drained = true;
    }
  }
  pthread_mutex_unlock(&server->lock);
}

// The reply characters queued (*pending) and whether the radio is going
// away (*vanishing); true when its line is down already.
bool look_at_radio(SimServer* server, ServeState& state, long* pending, bool* vanishing) {
  pthread_mutex_lock(&server->lock);
  *pending = server->radio.output_end - server->radio.output_start;
  const bool down = hang_up_if_gone(server, &state.quiet_since);
  *vanishing = server->radio.vanished && !down;
  pthread_mutex_unlock(&server->lock);
  return down;
}

void* serve_thread(void* arg) {
  sim_server_run(static_cast<SimServer*>(arg));
  return nullptr;
}

}  // namespace

int sim_server_open(SimServer* server, const SimOptions* options, const uint8_t* memory) {
  memset(server, 0, sizeof *server);
  server->master_fd = -1;
  server->slave_fd = -1;
  server->stop_pipe[0] = server->stop_pipe[1] = -1;
  pthread_mutex_init(&server->lock, nullptr);
  sim_init(&server->radio, options, memory);

  server->master_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (server->master_fd < 0) return fail("cannot create a pseudo-terminal");
  if (grantpt(server->master_fd) != 0 || unlockpt(server->master_fd) != 0 ||
      ptsname_r(server->master_fd, server->slave_path, sizeof server->slave_path) != 0)
    return fail("cannot set up the pseudo-terminal");
  // Our own descriptor on the slave keeps the line up while programs
  // close and reopen it.
  server->slave_fd = open(server->slave_path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (server->slave_fd < 0) return fail("cannot open the pseudo-terminal");
  tty_make_raw(server->slave_fd);
  int flags = fcntl(server->master_fd, F_GETFL);
  fcntl(server->master_fd, F_SETFL, flags | O_NONBLOCK);
  if (pipe2(server->stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return fail("cannot create a pipe");
  return 1;
}

int sim_server_run(SimServer* server) {
  ServeState state;
  int status = 1;
  for (;;) {
    long pending = 0;
    bool vanishing = false;
    if (look_at_radio(server, state, &pending, &vanishing)) {
      // The line is down: nothing more to do until the stop.
      pollfd stop_entry{server->stop_pipe[0], POLLIN, 0};
      if (poll(&stop_entry, 1, -1) < 0 && errno == EINTR) continue;
      break;
    }
    const Turn turn = plan_turn(server, state, pending, vanishing);
    pollfd entries[2] = {{server->master_fd, 0, 0}, {server->stop_pipe[0], POLLIN, 0}};
    if (wait_turn(state, turn, vanishing, entries) < 0) {
      if (errno == EINTR) continue;
      status = fail("poll");
      break;
    }
    if (entries[1].revents != 0) break;
    const int baud = server->radio.options.baud;
    long most = SIM_READ_CHUNK;
    if (input_due(state, baud, entries[0].revents, &most)) take_input(server, state, baud, most);
    if ((entries[0].revents & POLLOUT) != 0 && turn.due > 0) send_output(server, state, turn.due);
    if ((entries[0].revents & (POLLERR | POLLNVAL)) != 0) {
      status = 0;
      fprintf(stderr, "radsim: the pseudo-terminal failed\n");
      break;
    }
  }
  pthread_mutex_lock(&server->lock);
  save_if_due(server, true);
  pthread_mutex_unlock(&server->lock);
  return status;
}

int sim_server_start(SimServer* server) {
  if (pthread_create(&server->thread, nullptr, serve_thread, server) != 0) return 0;
  server->thread_running = 1;
  return 1;
}

void sim_server_stop(SimServer* server) {
  if (server->stop_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(server->stop_pipe[1], &byte, 1);
    (void)ignored;
  }
  if (server->thread_running) {
    pthread_join(server->thread, nullptr);
    server->thread_running = 0;
  }
}

void sim_server_close(SimServer* server) {
  sim_server_stop(server);
  for (int* fd :
       {&server->master_fd, &server->slave_fd, &server->stop_pipe[0], &server->stop_pipe[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  sim_finish(&server->radio);
  pthread_mutex_destroy(&server->lock);
}

void sim_server_release(SimServer* server) {
  pthread_mutex_lock(&server->lock);
  SimRadio* radio = &server->radio;
  // Released for good: neither hold comes back.
  radio->hold_due = 0;
  radio->options.hold_from_prompt = 0;
  radio->options.hold_after_reads = 0;
  if (server->held && server->slave_fd >= 0 && tty_hold_output(server->slave_fd, 0)) {
    server->held = 0;
    if (radio->log != nullptr) {
      fputs("release\n", radio->log);
      fflush(radio->log);
    }
  }
  pthread_mutex_unlock(&server->lock);
}

void sim_server_snapshot(SimServer* server, uint8_t* memory, SimStats* stats) {
  pthread_mutex_lock(&server->lock);
  if (memory != nullptr) memcpy(memory, server->radio.memory, SIM_MEMORY_SIZE);
  if (stats != nullptr) *stats = server->radio.stats;
  pthread_mutex_unlock(&server->lock);
}

int sim_server_wait_idle(SimServer* server, int timeout_ms) {
  // Bytes a program wrote reach the master a moment later, so the radio
  // counts as idle only when it stayed so for a while.
  constexpr int SIM_IDLE_MS = 20;
  int64_t start = clock_milliseconds();
  int64_t idle_since = -1;
  for (;;) {
    int unread = 0;
    pthread_mutex_lock(&server->lock);
    ioctl(server->master_fd, FIONREAD, &unread);
    int pending = server->radio.output_end - server->radio.output_start;
    pthread_mutex_unlock(&server->lock);
    int64_t now = clock_milliseconds();
    if (unread == 0 && pending == 0) {
      if (idle_since < 0) idle_since = now;
      if (now - idle_since >= SIM_IDLE_MS) return 1;
    } else {
      idle_since = -1;
    }
    if (now - start >= timeout_ms) return 0;
    clock_sleep_ms(2);
  }
}

double sim_server_cpu_seconds(SimServer* server) {
  if (!server->thread_running) return 0.0;
  clockid_t id;
  timespec used{};
  if (pthread_getcpuclockid(server->thread, &id) != 0 || clock_gettime(id, &used) != 0) return 0.0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}
