// radsim: one simulated radio on a pseudo-terminal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <getopt.h>
#include <unistd.h>

#include "platform/cli.h"
#include "sim/sim.h"

namespace {

// Shared by main, catch_signals and publish; its stop pipe and slave path are used only after
// sim_server_open has succeeded.
SimServer server;
// Write end of the server's stop pipe, kept here because a signal handler takes no context
// argument; -1 until catch_signals sets it.
int stop_fd = -1;

const char USAGE[] =
    "usage: radsim [options] IMAGE\n"
    "Serves one simulated radio with the 6144-byte memory IMAGE on a pseudo-terminal\n"
    "and prints the device path as the first line of standard output.\n"
    "  -h, --help             show this help\n"
    "      --version          show the version\n"
    "  --link PATH            also make PATH a symbolic link to the device\n"
    "  --factory TYPE,RANGE   create a missing IMAGE as a factory-fresh radio\n"
    "                         (type 0-3, range 0-10)\n"
    "  --save FILE            save the memory to FILE instead of IMAGE\n"
    "  --revision B1,B2       software revision bytes reported to \"G2\" (default 1,0)\n"
    "  --baud N               pace the line at N baud both ways, 10 bits a\n"
    "                         character (default 9600; 0 = as fast as possible)\n"
    "  --log FILE             append one line per event to FILE\n"
    "  --silent               never answer\n"
    "  --answer-after-pulse   ignore wake-ups until a pulse arrived\n"
    "  --stall-after N        stop replying after N reply characters\n"
    "  --corrupt-at N         make the Nth reply character a non-hex character\n"
    "  --alter-at N           send the Nth reply character as another hex digit (a noisy line)\n"
    "  --alter-each N         send the Nth character of every reply as another hex digit\n"
    "  --alter-tracking N     send the Nth character of every \"G4\" reply as the same other\n"
    "                         hex digit each time\n"
    "  --drop-write N         take the Nth \"G1\" frame without storing it\n"
    "  --drop-at N            never send the Nth reply character\n"
    "  --noise-at N           send a stray byte (FFh) before the Nth reply character\n"
    "  --vanish-after N       hang up the device after N reply characters\n"
    "  --vanish-at-write N    hang up the device on the Nth \"G1\" frame (not stored)\n"
    "  --silent-at-write N    from the Nth \"G1\" frame on, store and answer nothing (the\n"
    "                         line still takes every character)\n"
    "  --hold-from-prompt N   from the Nth prompt on, take no more characters\n"
    "  --latency MS           a USB adapter's latency timer: replies reach the program\n"
    "                         in packets of 62 characters, the rest when the timer\n"
    "                         runs out (default 0: at once)\n";

// Only write is called, since a handler may use async-signal-safe functions only. The saving and
// closing are left to the normal flow in main once the serving has ended.
void on_signal(int) {
  char byte = 1;
  ssize_t ignored = write(stop_fd, &byte, 1);
  (void)ignored;
}

int usage_error(const char* text, const char* value) {
  char reason[512];
  // The value is cut to 400 characters, so a very long argument cannot crowd the explanation out
  // of the 512-byte reason. With "--baud needs a rate (0 = unpaced)" and "x" the reason ends in ":
  // x".
  snprintf(reason, sizeof reason, "%s%s%.400s", text, value != nullptr ? ": " : "",
           value != nullptr ? value : "");
  return cli_usage_error("radsim", USAGE, reason);
}

// A decimal number in [low, high]. Returns 1 or 0.
int parse_number(const char* text, long low, long high, long* value) {
  // An empty text must be caught here: strtol would give 0 with *end at the terminator, and it
  // would pass as the number 0.
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  long number = strtol(text, &end, 10);
  // *end must be the terminator, so "12x" is refused whole and not read as 12. On refusal *value
  // keeps what it held.
  if (errno != 0 || *end != '\0' || number < low || number > high) return 0;
  *value = number;
  return 1;
}

// "A,B" with A in [low_a, high_a] and B in [low_b, high_b]. Returns 1 or 0.
int parse_pair(const char* text, long high_a, long high_b, long* a, long* b) {
  if (text == nullptr) return 0;
  const char* comma = strchr(text, ',');
  // At most 15 characters may precede the comma, which leaves the last byte of first[16] for the
  // terminator.
  if (comma == nullptr || comma - text > 15) return 0;
  char first[16];
  memcpy(first, text, static_cast<size_t>(comma - text));
  first[comma - text] = '\0';
  // Both lower bounds are 0. "2,10" with limits 3 and 10 gives a = 2 and b = 10; "2,11" fails on
  // the second number, after *a has already been set. In "1,2,3" the second part is "2,3" and
  // fails at its comma.
  return parse_number(first, 0, high_a, a) && parse_number(comma + 1, 0, high_b, b);
}

// Copies a path into a buffer of SIM_PATH_SIZE bytes. A text of exactly that length is refused
// too, because strcpy also writes the terminator. Returns 1, or 0 with `out` untouched.
int copy_path(char* out, const char* text) {
  if (text == nullptr || strlen(text) >= SIM_PATH_SIZE) return 0;
  strcpy(out, text);
  return 1;
}

// Codes for getopt's long options. Those with a row in COUNT_OPTIONS are handled by that table,
// the others by the switch in take_option.
enum {
  OPT_LINK = CLI_OPTION,
  OPT_FACTORY,
  OPT_SAVE,
  OPT_REVISION,
  OPT_BAUD,
  OPT_LOG,
  OPT_SILENT,
  OPT_ANSWER_AFTER_PULSE,
  OPT_STALL_AFTER,
  OPT_CORRUPT_AT,
  OPT_ALTER_AT,
  OPT_ALTER_EACH,
  OPT_ALTER_TRACKING,
  OPT_DROP_WRITE,
  OPT_DROP_AT,
  OPT_NOISE_AT,
  OPT_VANISH_AFTER,
  OPT_VANISH_AT_WRITE,
  OPT_SILENT_AT_WRITE,
  OPT_HOLD_FROM_PROMPT,
  OPT_LATENCY,
};

const struct option LONG_OPTIONS[] = {
    {"link", required_argument, nullptr, OPT_LINK},
    {"factory", required_argument, nullptr, OPT_FACTORY},
    {"save", required_argument, nullptr, OPT_SAVE},
    {"revision", required_argument, nullptr, OPT_REVISION},
    {"baud", required_argument, nullptr, OPT_BAUD},
    {"log", required_argument, nullptr, OPT_LOG},
    {"silent", no_argument, nullptr, OPT_SILENT},
    {"answer-after-pulse", no_argument, nullptr, OPT_ANSWER_AFTER_PULSE},
    {"stall-after", required_argument, nullptr, OPT_STALL_AFTER},
    {"corrupt-at", required_argument, nullptr, OPT_CORRUPT_AT},
    {"alter-at", required_argument, nullptr, OPT_ALTER_AT},
    {"alter-each", required_argument, nullptr, OPT_ALTER_EACH},
    {"alter-tracking", required_argument, nullptr, OPT_ALTER_TRACKING},
    {"drop-write", required_argument, nullptr, OPT_DROP_WRITE},
    {"drop-at", required_argument, nullptr, OPT_DROP_AT},
    {"noise-at", required_argument, nullptr, OPT_NOISE_AT},
    {"vanish-after", required_argument, nullptr, OPT_VANISH_AFTER},
    {"vanish-at-write", required_argument, nullptr, OPT_VANISH_AT_WRITE},
    {"silent-at-write", required_argument, nullptr, OPT_SILENT_AT_WRITE},
    {"hold-from-prompt", required_argument, nullptr, OPT_HOLD_FROM_PROMPT},
    {"latency", required_argument, nullptr, OPT_LATENCY},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, CLI_VERSION},
    {nullptr, 0, nullptr, 0},
};

// The fault options that take a count: where the value goes, its lowest
// value and what the usage error says.
struct CountOption {
  int id;
  // A pointer to member, so that one loop can fill a different SimOptions field for each row; the
  // field must be a long.
  long SimOptions::*field;
  // 0 for the options that act after N characters, where none is a valid count; 1 for those that
  // name the Nth character, frame or prompt.
  long low;
  const char* need;
};

const CountOption COUNT_OPTIONS[] = {
    {OPT_STALL_AFTER, &SimOptions::stall_after, 0, "--stall-after needs a count"},
    {OPT_CORRUPT_AT, &SimOptions::corrupt_at, 1, "--corrupt-at needs a position from 1"},
    {OPT_ALTER_AT, &SimOptions::alter_at, 1, "--alter-at needs a position from 1"},
    {OPT_ALTER_EACH, &SimOptions::alter_each, 1, "--alter-each needs a position from 1"},
    {OPT_ALTER_TRACKING, &SimOptions::alter_g4_at, 1, "--alter-tracking needs a position from 1"},
    {OPT_DROP_WRITE, &SimOptions::drop_write, 1, "--drop-write needs a frame number from 1"},
    {OPT_DROP_AT, &SimOptions::drop_at, 1, "--drop-at needs a position from 1"},
    {OPT_NOISE_AT, &SimOptions::noise_at, 1, "--noise-at needs a position from 1"},
    {OPT_VANISH_AFTER, &SimOptions::vanish_after, 0, "--vanish-after needs a count"},
    {OPT_VANISH_AT_WRITE, &SimOptions::vanish_at_write, 1,
     "--vanish-at-write needs a position from 1"},
    {OPT_SILENT_AT_WRITE, &SimOptions::silent_at_write, 1,
     "--silent-at-write needs a frame number from 1"},
    {OPT_HOLD_FROM_PROMPT, &SimOptions::hold_from_prompt, 1,
     "--hold-from-prompt needs a position from 1"},
};

// Fits a 32-bit long, so the limit means the same on every platform.
constexpr long COUNT_MAX = 1000000000;

// What the command line asks for.
struct Command {
  SimOptions options;
  const char* image_path = nullptr;
  const char* link_path = nullptr;
  // Stays negative unless --factory was parsed; load_memory tests this to decide whether a missing
  // IMAGE may be made.
  long factory_type = -1;  // -1: no --factory
  long factory_range = -1;
  // Kept apart from save_path, since only after all options are read is it known whether IMAGE
  // must serve as the save path.
  bool save_given = false;
};

// One option other than help and version into `command`. Returns -1 when
// parsing goes on, else the exit status after a usage error.
int take_option(int c, const char* value, Command* command) {
  SimOptions& options = command->options;
  long a = 0;
  long b = 0;
  // Count options are finished inside this loop, by the return after the store or the usage error;
  // only an option without a row reaches the switch.
  for (const CountOption& count : COUNT_OPTIONS) {
    if (count.id != c) continue;
    if (!parse_number(value, count.low, COUNT_MAX, &a)) return usage_error(count.need, value);
    options.*(count.field) = a;
    return -1;
  }
  switch (c) {
    case OPT_SILENT: options.silent = 1; break;
    case OPT_ANSWER_AFTER_PULSE: options.answer_after_pulse = 1; break;
    // Only the pointer into argv is kept, which lasts as long as the program; the save and log
    // paths are copied into fixed buffers and can be too long.
    case OPT_LINK: command->link_path = value; break;
    case OPT_FACTORY:
      if (!parse_pair(value, 3, 10, &command->factory_type, &command->factory_range))
        return usage_error("--factory needs TYPE,RANGE (0-3,0-10)", value);
      break;
    case OPT_SAVE:
      if (!copy_path(options.save_path, value)) return usage_error("--save needs a file", value);
      command->save_given = true;
      break;
    case OPT_REVISION:
      if (!parse_pair(value, 255, 255, &a, &b))
        return usage_error("--revision needs B1,B2 (0-255 each)", value);
      // The range check to 255 above makes these casts lossless.
      options.revision[0] = static_cast<uint8_t>(a);
      options.revision[1] = static_cast<uint8_t>(b);
      break;
    case OPT_BAUD:
      if (!parse_number(value, 0, 4000000, &a))
        return usage_error("--baud needs a rate (0 = unpaced)", value);
      options.baud = static_cast<int>(a);
      break;
    case OPT_LATENCY:
      if (!parse_number(value, 0, 255, &a))
        return usage_error("--latency needs milliseconds (0-255)", value);
      options.latency_ms = static_cast<int>(a);
      break;
    case OPT_LOG:
      if (!copy_path(options.log_path, value)) return usage_error("--log needs a file", value);
      break;
    default: return cli_usage_error("radsim", USAGE, nullptr);
  }
  return -1;
}

// The whole command line into `command`. Returns -1 when radsim goes on,
// else the exit status it ends with (help, version, a usage error).
int parse_command_line(int argc, char** argv, Command* command) {
  // The defaults go in first, so that each option given overrides its own field and the rest keep
  // theirs.
  sim_default_options(&command->options);
  for (;;) {
    const char* value = nullptr;
    const int c = cli_next(argc, argv, "radsim", "h", LONG_OPTIONS, &value);
    if (c == -1) break;
    if (c == 'h') return cli_help(USAGE);
    if (c == CLI_VERSION) return cli_version("radsim");
    const int ended = take_option(c, value, command);
    if (ended >= 0) return ended;
  }
  const int first = cli_operands();
  if (argc - first > 1) return usage_error("only one IMAGE", argv[first + 1]);
  if (argc - first == 1) command->image_path = argv[first];
  if (command->image_path == nullptr) return usage_error("no IMAGE given", nullptr);
  // Without --save the memory goes back to IMAGE itself, and the path must then fit the save
  // buffer. Done after the loop, so --save may stand anywhere among the options.
  if (!command->save_given && !copy_path(command->options.save_path, command->image_path))
    return usage_error("IMAGE path too long", command->image_path);
  return -1;
}

// The radio's memory: IMAGE as it is, or a factory-fresh radio when IMAGE
// is missing and --factory was given (*missing tells; nothing is made yet).
// Returns 1, or 0 after its message.
int load_memory(const Command& command, uint8_t* memory, bool* missing) {
  // A link may only replace a link: a radsim that refuses to start leaves
  // neither a new image nor a link behind.
  if (command.link_path != nullptr) {
    struct stat existing {};
    // lstat looks at the link itself, so a link whose target is gone still counts as a link and
    // may be replaced. Nothing is removed yet; publish does that once the device exists.
    if (lstat(command.link_path, &existing) == 0 && !S_ISLNK(existing.st_mode)) {
      fprintf(stderr, "radsim: %s exists and is not a symbolic link\n", command.link_path);
      return 0;
    }
  }
  // Only ENOENT counts as missing. Any other failure, such as a folder that may not be searched,
  // goes on to sim_load_image, so --factory does not take its place.
  struct stat info {};
  *missing = stat(command.image_path, &info) != 0 && errno == ENOENT;
  if (*missing && command.factory_type < 0) {
    fprintf(stderr,
            "radsim: %s does not exist (--factory TYPE,RANGE makes a factory-fresh radio)\n",
            command.image_path);
    return 0;
  }
  // An existing IMAGE wins over --factory: it is loaded as it is and the type and range go unused.
  if (!*missing) return sim_load_image(command.image_path, memory);
  sim_factory_memory(memory, static_cast<int>(command.factory_type),
                     static_cast<int>(command.factory_range));
  return 1;
}

// Ctrl-C, a kill and closing radsim's terminal all end the serving and
// save the memory.
void catch_signals() {
  // Set before any handler is installed, since on_signal writes to it; the server must therefore
  // be open already.
  stop_fd = server.stop_pipe[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // Writing to a pipe whose reader has gone then fails with EPIPE and does not kill radsim before
  // the memory is saved.
  signal(SIGPIPE, SIG_IGN);
}

// Once the device is there: the new radio's image, then the link, so that
// whoever waits for the link finds the image too. Returns 1, or 0 after its
// message with nothing of them left.
int publish(const Command& command, bool missing, const uint8_t* memory) {
  // An image that existed before is not written here; only a factory-fresh one is.
  if (missing && !sim_save_image(command.image_path, memory)) return 0;
  if (command.link_path == nullptr) return 1;
  // symlink fails when the name exists, so an old link goes first. The result is ignored because
  // there is often no link to remove.
  unlink(command.link_path);
  if (symlink(server.slave_path, command.link_path) == 0) return 1;
  fprintf(stderr, "radsim: cannot link %s: %s\n", command.link_path, strerror(errno));
  // Takes back only the image made a moment ago; one that was there before stays.
  if (missing) unlink(command.image_path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static Command command;
  const int ended = parse_command_line(argc, argv, &command);
  if (ended >= 0) return ended;
  static uint8_t memory[SIM_MEMORY_SIZE];
  bool missing = false;
  if (!load_memory(command, memory, &missing)) return 1;
  // The device must exist before publish, which links to the server's slave_path.
  if (!sim_server_open(&server, &command.options, memory)) return 1;
  // Before publish, so that a signal arriving while the image and link are made leaves its byte in
  // the pipe and does not end radsim with them left behind.
  catch_signals();
  if (!publish(command, missing, memory)) {
    sim_server_close(&server);
    return 1;
  }
  printf("%s\n", server.slave_path);
  // Standard output to a pipe or file is block-buffered; without the flush a script waiting for
  // the device path would not see it while radsim serves.
  fflush(stdout);
  const int ok = sim_server_run(&server);
  // Removed while the device is still open, so the link does not outlive what it points to.
  if (command.link_path != nullptr) unlink(command.link_path);
  sim_server_close(&server);
  return ok ? 0 : 1;
}
