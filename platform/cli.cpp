// Command-line conventions shared by the programs.
#include "platform/cli.h"

#include <getopt.h>
#include <stdio.h>
#include <string.h>

#include "platform/ports.h"

#ifndef TQ_VERSION
// Wraps getopt_long so that the programs word their option errors alike, and parses the command
// line of the radio programs on top of that. cli_next fetches one option and turns a failure into
// a printed line and CLI_BAD; cli_radio_command_line loops over it, offers each option to
// cli_take_backup first and checks the operands once the options run out. Its result is -1 when
// the program should go on, otherwise the exit code. The position lives in getopt's own globals,
// so only one command line can be parsed at a time, and cli_restart must come before another.
#define TQ_VERSION "unknown"
#endif

namespace {

// The option text as the user typed it, without an "=value".
void option_text(char** argv, int index, char* out, size_t size) {
  const char* text = argv[index] != nullptr ? argv[index] : "";
  // "--image=x.bin" gives "--image"; text without "=" is taken whole. A longer text is cut to size
  // - 1 characters to leave room for the NUL, so size must be at least 1.
  size_t length = strcspn(text, "=");
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = '\0';
}

// How many long options start with `text` (after its "--").
int long_matches(const struct option* long_options, const char* text) {
  // Counts prefixes the way getopt_long accepts abbreviations: with RADIO_OPTIONS, "--st" fits
  // both "status" and "strict" and gives 2, which cli_next reports as ambiguous.
  if (strncmp(text, "--", 2) != 0) return 0;
  const size_t length = strlen(text + 2);
  int count = 0;
  for (const struct option* o = long_options; o->name != nullptr; o++)
    if (strncmp(o->name, text + 2, length) == 0) count++;
  return count;
}

}  // namespace

int cli_next(int argc, char** argv, const char* program, const char* short_options,
             const struct option* long_options, const char** argument) {
  // The leading ':' makes getopt_long return ':' for a missing argument instead of '?', so the two
  // errors can be told apart below. Short options beyond 62 characters would be cut off.
  char optstring[64];
  snprintf(optstring, sizeof optstring, ":%s", short_options);
  // Silences getopt's own messages, leaving just the ones printed here.
  opterr = 0;
  const int before = optind;
  const int c = getopt_long(argc, argv, optstring, long_options, nullptr);
  *argument = optarg;
  if (c != '?' && c != ':') return c;
  char name[64];
  if (c == ':') {
    option_text(argv, optind - 1, name, sizeof name);
    fprintf(stderr, "%s: option '%s' needs an argument\n", program, name);
  } else if (optopt != 0) {
    // An unknown letter, possibly inside a group such as -xv.
    fprintf(stderr, "%s: unknown option '-%c'\n", program, optopt);
  } else {
    // optopt is 0 for an unknown or ambiguous long option, so the name has to come from argv: the
    // word just passed if optind moved, else the one it still points at.
    option_text(argv, optind > before ? optind - 1 : before, name, sizeof name);
    if (long_matches(long_options, name) > 1)
      fprintf(stderr, "%s: option '%s' is ambiguous\n", program, name);
    else
      fprintf(stderr, "%s: unknown option '%s'\n", program, name);
  }
  return CLI_BAD;
}

// The index in argv of the first operand, meaningful once cli_next has returned -1.
int cli_operands(void) { return optind; }

// Returns 1 when the option was taken, 0 when it is not a backup option and the caller must handle
// it, and -1 with *error set when the folder is missing or empty.
int cli_take_backup(int c, const char* argument, CliBackup* backup, const char** error) {
  if (c == CLI_NO_BACKUP) {
    backup->none = true;
    return 1;
  }
  if (c != CLI_BACKUP_DIR) return 0;
  if (argument == nullptr || argument[0] == '\0') {
    *error = "--backup-dir needs a folder";
    return -1;
  }
  backup->folder = argument;
  return 1;
}

// 0 rather than 1 makes glibc's getopt start afresh, forgetting any position inside a group of
// short options.
void cli_restart(void) { optind = 0; }

int cli_version(const char* program) {
  printf("%s (ZAN TQ radio service suite) %s\n", program, TQ_VERSION);
  return CLI_EXIT_OK;
}

int cli_help(const char* usage) {
  fputs(usage, stdout);
  return CLI_EXIT_OK;
}

// reason is nullptr when cli_next has already printed what was wrong; then only the synopsis and
// the hint follow.
int cli_usage_error(const char* program, const char* usage, const char* reason) {
  if (reason != nullptr) fprintf(stderr, "%s: %s\n", program, reason);
  // The synopsis: the "usage:" line and the lines under it.
  const char* line = usage;
  // Stops at the first line that starts with neither "usage:" nor six spaces, so the option
  // descriptions further down are left out.
  while (*line != '\0' && (strncmp(line, "usage:", 6) == 0 || strncmp(line, "      ", 6) == 0)) {
    const char* end = strchr(line, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - line) : strlen(line);
    fprintf(stderr, "%.*s\n", static_cast<int>(length), line);
    // A last line without a newline advances by its length alone, so the loop lands on the NUL and
    // not past it.
    line += length + (end != nullptr ? 1 : 0);
  }
  fprintf(stderr, "Try '%s --help' for more.\n", program);
  return CLI_EXIT_USAGE;
}

namespace {

// These values come back through the same variable as 'p', 'h' and the other CLI_ codes, so each
// must differ from all of those.
enum {
  OPTION_STATUS = CLI_OPTION,
  OPTION_LIST_PORTS,
  OPTION_IMAGE,
  OPTION_FORCE,
  OPTION_FULL,
  OPTION_COMPARE,
  OPTION_STRICT
};

// One table serves every radio program; cli_radio_command_line turns away what a program does not
// take. Abbreviations are still matched against the whole table, so a new name can make a short
// form ambiguous everywhere.
const struct option RADIO_OPTIONS[] = {
    {"port", required_argument, nullptr, 'p'},
    {"status", no_argument, nullptr, OPTION_STATUS},
    {"list-ports", no_argument, nullptr, OPTION_LIST_PORTS},
    {"backup-dir", required_argument, nullptr, CLI_BACKUP_DIR},
    {"no-backup", no_argument, nullptr, CLI_NO_BACKUP},
    {"image", required_argument, nullptr, OPTION_IMAGE},
    {"force", no_argument, nullptr, OPTION_FORCE},
    {"full", no_argument, nullptr, OPTION_FULL},
    {"compare", no_argument, nullptr, OPTION_COMPARE},
    {"strict", no_argument, nullptr, OPTION_STRICT},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, CLI_VERSION},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Options act in the order given: the first error, --help or --version ends the parse, so a bad
// option before --help still gives the usage error.
int cli_radio_command_line(int argc, char** argv, const char* program, const char* usage,
                           CliRadioOperands takes, unsigned options, CliRadioLine* line) {
  *line = CliRadioLine{nullptr, false, nullptr, CliBackup(), nullptr, false, false, false, false};
  bool list_ports = false;
  for (;;) {
    const char* argument = nullptr;
    const int c = cli_next(argc, argv, program, "p:h", RADIO_OPTIONS, &argument);
    if (c == -1) break;
    // An option of another program is unknown here, as getopt_long says it.
    const bool backup = c == CLI_BACKUP_DIR || c == CLI_NO_BACKUP;
    // Either flag admits --image, while --force needs CLI_RADIO_RESTORE and the three write
    // options need CLI_RADIO_WRITE.
    const bool image = c == OPTION_IMAGE && !(options & (CLI_RADIO_RESTORE | CLI_RADIO_SAVE_IMAGE));
    const bool force = c == OPTION_FORCE && !(options & CLI_RADIO_RESTORE);
    const bool write = (c == OPTION_FULL || c == OPTION_COMPARE || c == OPTION_STRICT) &&
                       !(options & CLI_RADIO_WRITE);
    if ((backup && !(options & CLI_RADIO_BACKUP)) || image || force || write) {
      const char* name = "";
      for (const struct option* o = RADIO_OPTIONS; o->name != nullptr; o++)
        if (o->val == c) name = o->name;
      char text[64];
      snprintf(text, sizeof text, "unknown option '--%s'", name);
      return cli_usage_error(program, usage, text);
    }
    const char* error = nullptr;
    const int taken = cli_take_backup(c, argument, &line->backup, &error);
    if (taken < 0) return cli_usage_error(program, usage, error);
    if (taken > 0) continue;
    switch (c) {
      case OPTION_IMAGE:
        if (argument[0] == '\0')
          return cli_usage_error(program, usage,
                                 options & CLI_RADIO_RESTORE
                                     ? "--image needs a backup image file"
                                     : "--image needs a file to save the radio image in");
        line->image = argument;
        break;
      case OPTION_FORCE: line->force = true; break;
      case OPTION_FULL: line->full = true; break;
      case OPTION_COMPARE: line->compare = true; break;
      case OPTION_STRICT: line->strict = true; break;
      case 'p': line->device = argument; break;
      case OPTION_STATUS:
        if (takes == CLI_RADIO_NONE)
          return cli_usage_error(program, usage, "unknown option '--status'");
        line->status = true;
        break;
      case OPTION_LIST_PORTS: list_ports = true; break;
      case 'h': return cli_help(usage);
      case CLI_VERSION: return cli_version(program);
      // CLI_BAD ends up here with its message already printed, hence no reason.
      default: return cli_usage_error(program, usage, nullptr);
    }
  }
  const int operands = argc - optind;
  // Checked after the loop, so a -p or --status is caught on either side of --list-ports.
  if (list_ports) {
    if (operands != 0 || line->device != nullptr || line->status)
      return cli_usage_error(program, usage, "--list-ports takes nothing else");
    ports_print(stdout);
    return CLI_EXIT_OK;
  }
  if (line->device != nullptr && line->device[0] == '\0')
    return cli_usage_error(program, usage, "-p needs a device path");
  if (takes == CLI_RADIO_NONE) {
    if (operands != 0) return cli_usage_error(program, usage, "no arguments are taken");
    return -1;
  }
  if (operands == 0) {
    // line->file stays nullptr, which tells the caller that no file was named.
    if (takes == CLI_RADIO_FILE_OPTIONAL) return -1;
    return cli_usage_error(program, usage, "no personality-file given");
  }
  if (operands > 1) return cli_usage_error(program, usage, "one personality-file only");
  line->file = argv[optind];
  if (line->file[0] == '\0')
    return cli_usage_error(program, usage, "the personality-file name is empty");
  return -1;
}

std::string cli_shell_word(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
          c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c == ',' || c == '@' ||
          c == '%'))
      plain = false;
  // The empty word is not plain, so word[0] is not looked at for it and it comes out as ''.
  if (plain && word[0] != '-') return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
  // it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
