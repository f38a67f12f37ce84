#pragma once
// Command-line conventions shared by the programs: options through
// getopt_long, -h/--help and --version, usage errors with status 2, and the
// exit statuses that --status gives a script.

// Exit statuses. Without --status radwrite keeps its status 1 in every
// case and radread its 0 (stored or kept) / 1 (not stored); usage errors
// are CLI_EXIT_USAGE in every program.
enum CliStatus {
  CLI_EXIT_OK = 0,           // written and verified / read and stored
  CLI_EXIT_FAILED = 1,       // the plain failure status
  CLI_EXIT_USAGE = 2,        // unknown option, missing or extra argument
  CLI_EXIT_REFUSED = 3,      // the radio or the file was refused, or the user said no
  CLI_EXIT_NO_ANSWER = 4,    // the radio never answered the wake-up
  CLI_EXIT_VERIFY = 5,       // the memory did not read back as written
  CLI_EXIT_INTERRUPTED = 6,  // the transfer broke off after the radio answered
  CLI_EXIT_FILE = 7,  // the personality file is missing, unreadable, short or cannot be stored
  CLI_EXIT_PORT = 8,  // the serial device could not be opened
  CLI_EXIT_UNVERIFIED = 9,  // written, the verify skipped by the settings file
  CLI_EXIT_UNREAD = 10,     // written, the read-back failed: not verified
  CLI_EXIT_DIFFERS = 11,    // radwrite --compare: a write would change the radio
};

// getopt_long's results beside the options' own short letters.
enum {
  CLI_BAD = '?',           // unknown option or missing argument (already reported)
  CLI_VERSION = 0x100,     // --version
  CLI_BACKUP_DIR = 0x180,  // --backup-dir DIR, in the table of every program that keeps backups
  CLI_NO_BACKUP = 0x181,   // --no-backup, likewise
  CLI_OPTION = 0x101,      // first id free for a program's long-only options
};

// The backup choices of a command line.
struct CliBackup {
  const char* folder = nullptr;  // --backup-dir DIR
  bool none = false;             // --no-backup
};

// Takes option `c` with its `argument` into `backup` when it is
// CLI_BACKUP_DIR or CLI_NO_BACKUP: 1 when taken, 0 when `c` is another
// option, -1 with the reason in *error ("--backup-dir needs a folder").
int cli_take_backup(int c, const char* argument, CliBackup* backup, const char** error);

struct option;

// getopt_long over argv with `short_options` (without the leading ':') and
// `long_options` (ending in a zero entry). Returns the option's value as
// getopt_long does, -1 after the last option ("--" ends them), or CLI_BAD
// after "PROGRAM: unknown option '--x'" or "PROGRAM: option '-p' needs an
// argument" on standard error. The argument, if any, is in *argument.
int cli_next(int argc, char** argv, const char* program, const char* short_options,
             const struct option* long_options, const char** argument);

// Index of the first operand once cli_next has returned -1.
int cli_operands(void);

// Before a second command line is parsed in the same process.
void cli_restart(void);

// "PROGRAM (ZAN TQ radio service suite) VERSION" on standard output; returns
// CLI_EXIT_OK.
int cli_version(const char* program);

// `usage` on standard output; returns CLI_EXIT_OK.
int cli_help(const char* usage);

// "PROGRAM: reason" when reason is not null, the synopsis of `usage` (its
// "usage:" line and the indented lines under it) and "Try 'PROGRAM --help'
// for more." on standard error; returns CLI_EXIT_USAGE.
int cli_usage_error(const char* program, const char* usage, const char* reason);

// The command line of the programs that talk to the radio: radread and
// radwrite take one personality-file (`takes_file`), radmaint none.
struct CliRadioLine {
  const char* device;  // -p/--port DEVICE, null when not given
  bool status;         // --status (programs with a file only)
  const char* file;    // the personality-file, null for radmaint
  CliBackup backup;    // --backup-dir DIR, --no-backup
  const char* image;   // --image FILE (radwrite's restore, radread's copy), null when not given
  bool force;          // --force (with --image)
  bool full;           // --full: every frame, the whole memory read back (radwrite)
  bool compare;        // --compare: what a write would change, nothing written (radwrite)
  bool strict;         // --strict: a value that will not read back as written refuses the write
};

// Parses -p/--port DEVICE, --status, --list-ports, -h/--help, --version,
// --backup-dir DIR and --no-backup, --image FILE and --force (the
// options of `options` only: others are unknown) and the operands into `line`. Returns -1 when the
// program goes on, else the exit status it ends with: after the help, the version, the list of
// serial devices, or a usage error (an empty file or device name is one). What a radio program
// takes beside the options: one personality-file and
// --status (radread, radwrite); --status and at most one operand, put in
// `file` for the program to judge (radwrite's restore, whose image comes
// with --image); or nothing (radmaint).
enum CliRadioOperands { CLI_RADIO_NONE, CLI_RADIO_FILE, CLI_RADIO_FILE_OPTIONAL };
// The options beyond the port's, --status's and --list-ports' (bits).
// CLI_RADIO_RESTORE: --image FILE and --force (radwrite); CLI_RADIO_SAVE_IMAGE:
// --image FILE alone (radread's copy of the memory).
// CLI_RADIO_WRITE: --full, --compare and --strict (radwrite).
enum CliRadioOptions {
  CLI_RADIO_BACKUP = 1,
  CLI_RADIO_RESTORE = 2,
  CLI_RADIO_WRITE = 4,
  CLI_RADIO_SAVE_IMAGE = 8
};

int cli_radio_command_line(int argc, char** argv, const char* program, const char* usage,
                           CliRadioOperands takes, unsigned options, CliRadioLine* line);

#include <string>

// `word` as one word of a command line a person copies into a shell: as it
// is when it holds only characters no shell gives a meaning, else in single
// quotes (a backup path with a blank, a serial such as "=2+5 A").
std::string cli_shell_word(const std::string& word);
